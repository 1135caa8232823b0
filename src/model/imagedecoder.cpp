// The decoding child: forked, not exec'd, so it starts with DevIL already initialised and needs no other
// program. It inherits the parent's GL context and X connection and must touch neither: it calls only
// DevIL and the C library, and leaves with _exit so that no exit handler of the parent runs in it.
// Parent and child talk over a socket pair: a request is a path, a reply is a PixelReply and the pixels.
#include "model/imagedecoder.h"

#include <IL/il.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <utility>

// Present only in a sanitizer build; weak, so the release build needs no sanitizer library.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

// Memory the decoder may take on top of what it inherits. Decoding the largest accepted image at 16 bits
// per channel (512 MB) into 8-bit RGBA peaks at about 1 GB here; a header that claims more (gigabytes for
// a GIF, PCX or TGA of a few bytes) makes DevIL's allocation fail instead of the machine's memory.
constexpr unsigned long long kDecoderMemory = 1536ull << 20;

// Time for one image. The largest accepted images decode here at a load average of 15 to 17 in about 4 s
// (an 8192 x 8192 RGBA PNG of 8 bits per channel) and 8 s (of 16 bits); a decoder still working after
// 20 s is caught in a loop (DevIL has readers that loop on damaged data). Each such image holds up the
// start-up this long, once.
constexpr int kDecoderSeconds = 20;

// Longest path the child takes in a request; the texture path is built in 1024 characters.
constexpr std::uint32_t kLongestPath = 4096;

// How the child ends: after a request it could not answer, or at the end of its session.
enum ChildExit { kExitDone = 0, kExitTooLarge = 65 };

// What the child answers to each request before the pixels (which follow only for kReplyDecoded).
enum ReplyKind : std::int32_t { kReplyDecoded = 1, kReplyUnreadable = 2 };
struct PixelReply {
    std::int32_t kind, width, height, bytesPerPixel, format;
};

int Channels(ILint format)
{
    switch (format) {
    case IL_RGBA:
    case IL_BGRA: return 4;
    case IL_RGB:
    case IL_BGR: return 3;
    case IL_LUMINANCE_ALPHA: return 2;
    case IL_LUMINANCE:
    case IL_ALPHA: return 1;
    default: return 0;
    }
}

bool HasAlpha(ILint format)
{
    return format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
}

// --- In the child --------------------------------------------------------------------------------------

// The upload hands OpenGL bytes with DevIL's format. A palette image (indices) or one with more than
// 8 bits per channel would give a garbled texture that way, so such images become 8-bit RGB or RGBA.
bool MakeEightBitColour()
{
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    if (format == IL_COLOUR_INDEX) {
        const ILint palette = ilGetInteger(IL_PALETTE_TYPE);
        const bool alpha = palette == IL_PAL_RGBA32 || palette == IL_PAL_BGRA32;
        if (ilConvertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) != IL_TRUE)
            return false;
    } else if (ilGetInteger(IL_IMAGE_BPC) != 1 || ilGetInteger(IL_IMAGE_BPP) != Channels(format)) {
        if (ilConvertImage(HasAlpha(format) ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) != IL_TRUE)
            return false;
    }
    // DevIL can name a format whose pixels are wider than the bytes it holds (a 16-bit TGA read as BGR
    // with 2 bytes per pixel); the upload would read past the pixels, so such an image is refused.
    const long long pixels = static_cast<long long>(ilGetInteger(IL_IMAGE_WIDTH)) * ilGetInteger(IL_IMAGE_HEIGHT);
    return ilGetInteger(IL_IMAGE_BPC) == 1 &&
           ilGetInteger(IL_IMAGE_BPP) == Channels(ilGetInteger(IL_IMAGE_FORMAT)) &&
           static_cast<long long>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) >= pixels * ilGetInteger(IL_IMAGE_BPP);
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = send(fd, at, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Blocking: the child waits for its parent's next request as long as the parent likes.
bool ReadAll(int fd, void* data, std::size_t size)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// DevIL's own allocations in the child, each at the end of its own pages and followed by a page that may
// not be touched: a reader that writes past its buffer (the GIF reader's LZW decoding does) faults at
// once, instead of spoiling the child's heap and handing back an image made of it. Blocks that DevIL
// allocated before the fork carry no guard and go back to the C library.
constexpr std::uint64_t kGuardedMagic = 0x71756172646564ull;  // marks a guarded block's record
constexpr std::size_t kGuardAlignment = 16;                   // what malloc gives, for DevIL's structures

struct GuardedRecord {
    void* mapping;
    std::size_t length;
    std::uint64_t reserved;
    std::uint64_t magic;
};
static_assert(sizeof(GuardedRecord) % kGuardAlignment == 0, "the block after the record stays aligned");

// Freed mappings kept for the next image: images of one size need blocks of one size, and a fresh
// mapping costs a page fault per page. Large ones go back at once; the cache never holds more than this.
constexpr int kCachedMappings = 4;
constexpr std::size_t kLargestCachedMapping = std::size_t(64) << 20;
struct Mapping {
    void* start;
    std::size_t length;
};
Mapping cachedMappings[kCachedMappings];

void* Map(std::size_t length)
{
    for (Mapping& cached : cachedMappings) {
        if (cached.start != nullptr && cached.length == length) {
            void* start = cached.start;
            cached.start = nullptr;
            return start;
        }
    }
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (mprotect(static_cast<char*>(start) + length - page, page, PROT_NONE) != 0) {
        munmap(start, length);
        return nullptr;
    }
    return start;
}

void Unmap(void* start, std::size_t length)
{
    if (length <= kLargestCachedMapping) {
        for (Mapping& cached : cachedMappings) {
            if (cached.start == nullptr) {
                cached = {start, length};
                return;
            }
        }
    }
    munmap(start, length);
}

void* GuardedAlloc(const ILsizei size)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t block =
        (static_cast<std::size_t>(size) + kGuardAlignment - 1) / kGuardAlignment * kGuardAlignment;
    const std::size_t used = block + sizeof(GuardedRecord);
    const std::size_t length = (used + page - 1) / page * page + page;
    void* mapping = Map(length);
    if (mapping == nullptr)
        return nullptr;
    char* guard = static_cast<char*>(mapping) + length - page;
    GuardedRecord* record = reinterpret_cast<GuardedRecord*>(guard - block) - 1;
    *record = {mapping, length, 0, kGuardedMagic};
    return record + 1;
}

void GuardedFree(const void* pointer)
{
    if (pointer == nullptr)
        return;
    const GuardedRecord* record = static_cast<const GuardedRecord*>(pointer) - 1;
    if (record->magic == kGuardedMagic)
        Unmap(record->mapping, record->length);
    else
        std::free(const_cast<void*>(pointer));
}

// The address space the child inherited, from /proc/self/statm (in pages).
unsigned long long InheritedAddressSpace()
{
    char text[64] = {0};
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return 0;
    return std::strtoull(text, nullptr, 10) * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

// The parent's signal handlers are the parent's business (cleaning up its files, reporting a fault of its
// own): in the child every signal takes its default action, so a fault ends it by that signal.
void DefaultSignals()
{
    struct sigaction byDefault;
    std::memset(&byDefault, 0, sizeof byDefault);
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A sanitizer (check and fuzz builds) reports what it finds itself and then calls the death callback
    // a fuzzer set, which would record the parent's input as a finding: in the child a fault is an answer.
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(nullptr);
}

void LimitChild()
{
    DefaultSignals();
    ilSetMemory(GuardedAlloc, GuardedFree);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a decoder never outlives the program
    const rlimit noCore = {0, 0};      // a crashing decoder leaves no core file beside the models
    setrlimit(RLIMIT_CORE, &noCore);
    const unsigned long long inherited = InheritedAddressSpace();
    if (inherited > 0) {
        const rlimit memory = {inherited + kDecoderMemory, inherited + kDecoderMemory};
        setrlimit(RLIMIT_AS, &memory);
    }
}

// DevIL keeps its errors on a stack: true when any since the last call was a failed allocation.
bool RanOutOfMemory()
{
    bool outOfMemory = false;
    for (ILenum error = ilGetError(); error != IL_NO_ERROR; error = ilGetError())
        outOfMemory = outOfMemory || error == IL_OUT_OF_MEMORY;
    return outOfMemory;
}

// Decodes one image and answers; a failed allocation ends the child (DevIL's state after one is not
// to be trusted), any other refusal is DevIL's ordinary "cannot read" and the child goes on.
void DecodeOne(const char* path, int socket)
{
    RanOutOfMemory();  // forgets the errors of the images before
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    const bool loaded = ilLoadImage(path) == IL_TRUE;
    if (loaded &&
        (ilGetInteger(IL_IMAGE_WIDTH) > kLargestImageSide || ilGetInteger(IL_IMAGE_HEIGHT) > kLargestImageSide))
        _exit(kExitTooLarge);
    if (!loaded || !MakeEightBitColour()) {
        if (RanOutOfMemory())
            _exit(kExitTooLarge);
        ilDeleteImage(name);
        const PixelReply refused = {kReplyUnreadable, 0, 0, 0, 0};
        if (!WriteAll(socket, &refused, sizeof refused))
            _exit(kExitDone);
        return;
    }
    const PixelReply reply = {kReplyDecoded, ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT),
                              ilGetInteger(IL_IMAGE_BPP), ilGetInteger(IL_IMAGE_FORMAT)};
    const std::size_t size =
        std::size_t(reply.width) * std::size_t(reply.height) * std::size_t(reply.bytesPerPixel);
    if (!WriteAll(socket, &reply, sizeof reply) || !WriteAll(socket, ilGetData(), size))
        _exit(kExitDone);
    ilDeleteImage(name);
}

// Answers requests until the parent closes its end.
[[noreturn]] void ServeRequests(int socket)
{
    LimitChild();
    static char path[kLongestPath + 1];
    for (;;) {
        std::uint32_t length = 0;
        if (!ReadAll(socket, &length, sizeof length) || length > kLongestPath || !ReadAll(socket, path, length))
            _exit(kExitDone);
        path[length] = '\0';
        DecodeOne(path, socket);
    }
}

// --- In the parent -------------------------------------------------------------------------------------

long long NowMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

enum class ReadResult { kComplete, kEnded, kTimedOut };

// Reads size bytes before the deadline; with data null, reads and drops everything until the child's
// end closes (never kComplete then).
ReadResult ReadUntil(int fd, void* data, std::size_t size, long long deadline)
{
    char* at = static_cast<char*>(data);
    char dropped[4096];
    while (data == nullptr || size > 0) {
        const long long left = deadline - NowMilliseconds();
        if (left <= 0)
            return ReadResult::kTimedOut;
        pollfd ready = {fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0)
            return ReadResult::kEnded;
        if (polled == 0)
            return ReadResult::kTimedOut;
        const ssize_t got = data ? read(fd, at, size) : read(fd, dropped, sizeof dropped);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return ReadResult::kEnded;
        if (data) {
            at += got;
            size -= static_cast<std::size_t>(got);
        }
    }
    return ReadResult::kComplete;
}

bool IsSoundReply(const PixelReply& reply)
{
    return reply.width > 0 && reply.height > 0 && reply.width <= kLargestImageSide &&
           reply.height <= kLargestImageSide && reply.bytesPerPixel > 0 &&
           reply.bytesPerPixel == Channels(reply.format);
}

// One forked decoder and the parent's end of its socket.
class DecoderChild {
public:
    ~DecoderChild() { Stop(); }

    // Sends the request now; the child decodes while the parent does other work.
    void Prefetch(const char* path);
    // The image of a request sent by Prefetch, or of one sent now. Replies to other requests that come
    // first are read and kept for their own Decode calls, so prefetches may come in any order.
    DecodeResult Decode(const char* path, DecodedImage* image, std::string* why);
    // Ends the child: it leaves when its socket closes, or is killed at the deadline; reaped either way.
    void Stop() { Reap(NowMilliseconds() + kDecoderSeconds * 1000LL); }

private:
    bool Start();
    bool Request(const char* path);
    bool IsPending(const std::string& path) const;
    // A request for path on its way, by a new child if need be; false when no child can be started.
    bool EnsureRequested(const char* path);
    // Reads the oldest pending reply into `ahead`; a child that fails there is replaced later.
    void ReadAhead();
    void Reap(long long deadline);
    // Receives one reply; false when the child sent none that holds together (it ended, or ran out of time).
    bool Receive(long long deadline, DecodedImage* image, bool* unreadable);

    pid_t pid = -1;
    int socket = -1;
    bool killed = false;
    int status = 0;                   // the last child's, once reaped
    std::deque<std::string> pending;  // requests sent whose replies are not yet read, oldest first
    struct Reply {
        DecodedImage image;
        bool unreadable = false;
    };
    std::map<std::string, Reply> ahead;  // replies read before their Decode call, by path
};

bool DecoderChild::Start()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        ServeRequests(ends[1]);
    }
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return false;
    }
    pid = child;
    socket = ends[0];
    killed = false;
    return true;
}

void DecoderChild::Reap(long long deadline)
{
    if (pid < 0)
        return;
    shutdown(socket, SHUT_WR);  // the child's next read ends, and with it the child
    // The socket ends when the child does; a child that has not ended by the deadline is stopped.
    if (ReadUntil(socket, nullptr, 0, deadline) == ReadResult::kTimedOut) {
        kill(pid, SIGKILL);
        killed = true;
    }
    close(socket);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    socket = -1;
    pending.clear();
}

bool DecoderChild::Request(const char* path)
{
    const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(path));
    if (pid < 0 && !Start())
        return false;
    if (WriteAll(socket, &length, sizeof length) && WriteAll(socket, path, length)) {
        pending.push_back(path);
        return true;
    }
    return false;
}

void DecoderChild::Prefetch(const char* path)
{
    if (std::strlen(path) > kLongestPath || IsPending(path) || ahead.count(path) != 0)
        return;
    if (!Request(path))
        Reap(NowMilliseconds());  // the child has gone; the image's own request starts another
}

bool DecoderChild::IsPending(const std::string& path) const
{
    return std::find(pending.begin(), pending.end(), path) != pending.end();
}

bool DecoderChild::EnsureRequested(const char* path)
{
    if (IsPending(path) || Request(path))
        return true;
    Reap(NowMilliseconds());
    return Request(path);
}

void DecoderChild::ReadAhead()
{
    Reply reply;
    if (!Receive(NowMilliseconds() + kDecoderSeconds * 1000LL, &reply.image, &reply.unreadable)) {
        Reap(NowMilliseconds());  // that image's fault: its own Decode call asks a new child
        return;
    }
    ahead[pending.front()] = std::move(reply);
    pending.pop_front();
}

bool DecoderChild::Receive(long long deadline, DecodedImage* image, bool* unreadable)
{
    PixelReply reply;
    if (ReadUntil(socket, &reply, sizeof reply, deadline) != ReadResult::kComplete)
        return false;
    if (reply.kind == kReplyUnreadable) {
        *unreadable = true;
        return true;
    }
    if (reply.kind != kReplyDecoded || !IsSoundReply(reply))
        return false;
    image->pixels.resize(std::size_t(reply.width) * std::size_t(reply.height) * std::size_t(reply.bytesPerPixel));
    if (ReadUntil(socket, image->pixels.data(), image->pixels.size(), deadline) != ReadResult::kComplete)
        return false;
    image->width = reply.width;
    image->height = reply.height;
    image->bytesPerPixel = reply.bytesPerPixel;
    image->format = reply.format;
    return true;
}

// Why a child that gave no image ended.
DecodeResult Describe(int status, bool killed, std::string* why)
{
    char text[128];
    DecodeResult result = DecodeResult::kCrashed;
    if (killed) {
        std::snprintf(text, sizeof text, "the image decoder took longer than %d seconds and was stopped",
                      kDecoderSeconds);
        result = DecodeResult::kTimedOut;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kExitTooLarge) {
        std::snprintf(text, sizeof text, "the image is larger than %d x %d pixels or needs more than %llu MB",
                      kLargestImageSide, kLargestImageSide, kDecoderMemory >> 20);
        result = DecodeResult::kTooLarge;
    } else if (WIFSIGNALED(status)) {
        std::snprintf(text, sizeof text, "the image decoder crashed (signal %d)", WTERMSIG(status));
    } else {
        std::snprintf(text, sizeof text, "the image decoder crashed (exit status %d)", WEXITSTATUS(status));
    }
    *why = text;
    return result;
}

DecodeResult DecoderChild::Decode(const char* path, DecodedImage* image, std::string* why)
{
    if (std::strlen(path) > kLongestPath)
        return DecodeResult::kUnreadable;
    if (const auto kept = ahead.find(path); kept != ahead.end()) {
        const bool unreadable = kept->second.unreadable;
        *image = std::move(kept->second.image);
        ahead.erase(kept);
        return unreadable ? DecodeResult::kUnreadable : DecodeResult::kDecoded;
    }
    for (;;) {
        if (!EnsureRequested(path)) {
            Reap(NowMilliseconds());
            *why = "no process for the image decoder";
            return DecodeResult::kCrashed;
        }
        if (pending.front() == path)
            break;
        ReadAhead();
    }
    pending.pop_front();
    const long long deadline = NowMilliseconds() + kDecoderSeconds * 1000LL;
    bool unreadable = false;
    if (Receive(deadline, image, &unreadable))
        return unreadable ? DecodeResult::kUnreadable : DecodeResult::kDecoded;
    *image = DecodedImage();
    Reap(deadline);  // the child failed: ended, out of time, or talking nonsense
    return Describe(status, killed, why);
}

DecoderChild* sessionChild = nullptr;

}  // namespace

DecodeResult DecodeImage(const char* path, DecodedImage* image, std::string* why)
{
    *image = DecodedImage();
    if (sessionChild != nullptr)
        return sessionChild->Decode(path, image, why);
    DecoderChild child;
    return child.Decode(path, image, why);
}

void PrefetchImage(const char* path)
{
    if (sessionChild != nullptr)
        sessionChild->Prefetch(path);
}

ImageDecoderSession::ImageDecoderSession() : outermost(sessionChild == nullptr)
{
    if (outermost)
        sessionChild = new DecoderChild();
}

ImageDecoderSession::~ImageDecoderSession()
{
    if (outermost) {
        delete sessionChild;
        sessionChild = nullptr;
    }
}
