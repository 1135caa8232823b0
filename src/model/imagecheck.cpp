// The PNM and BMP header checks. Each mirrors how DevIL 1.7.8 reads that header, so it refuses exactly
// the files DevIL would fail on badly and leaves every other file to DevIL.
#include "model/imagecheck.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// The first bytes of an open file, read on demand; the file's size comes from its status, so a check
// reads no further into the file than the header it looks at.
class HeaderReader {
public:
    HeaderReader(int file, long long fileSize) : fd(file), size(fileSize) {}

    long long Size() const { return size; }
    long long Position() const { return position; }
    // The byte at the current position, or -1 at the end of the file.
    int Peek()
    {
        if (next == filled && !Fill())
            return -1;
        return buffer[next];
    }
    void Skip()
    {
        if (Peek() >= 0) {
            ++next;
            ++position;
        }
    }

private:
    bool Fill()
    {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        filled = static_cast<std::size_t>(got);
        next = 0;
        return true;
    }

    int fd;
    long long size;
    long long position = 0;
    unsigned char buffer[256];
    std::size_t filled = 0;
    std::size_t next = 0;
};

bool HasExtension(const char* path, std::initializer_list<const char*> extensions)
{
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr || std::strchr(dot, '/') != nullptr)
        return false;
    for (const char* extension : extensions)
        if (strcasecmp(dot, extension) == 0)
            return true;
    return false;
}

// No texture is a million pixels wide, and samples have at most 16 bits.
constexpr unsigned long kLargestPnmNumber = 1000000;
// Longer than any word a PNM header may hold (a magic of two, a number of at most seven digits).
constexpr std::size_t kLongestPnmWord = 8;

bool IsPnmSeparator(int byte)
{
    return byte == ' ' || byte == '\n' || byte == '#';
}

// DevIL reads a PNM header as words: a word ends at a space, a line end or '#', and '#' starts a
// comment that runs to the line end. Reads the next word as DevIL would, stopping once it is too long
// for any header word; false when the file ends before one (where DevIL loops for ever).
bool ReadPnmWord(HeaderReader* reader, std::string* word)
{
    while (IsPnmSeparator(reader->Peek())) {
        if (reader->Peek() == '#')
            while (reader->Peek() >= 0 && reader->Peek() != '\n')
                reader->Skip();
        if (reader->Peek() < 0)
            return false;
        reader->Skip();
    }
    word->clear();
    for (int byte = reader->Peek(); byte >= 0 && !IsPnmSeparator(byte) && word->size() < kLongestPnmWord;
         byte = reader->Peek()) {
        word->push_back(static_cast<char>(byte));
        reader->Skip();
    }
    return !word->empty();
}

// A header number: a word of digits, not above kLargestPnmNumber.
bool ReadPnmNumber(HeaderReader* reader, unsigned long* value)
{
    std::string word;
    if (!ReadPnmWord(reader, &word) || word.size() > 7)
        return false;
    *value = 0;
    for (const char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        *value = *value * 10 + static_cast<unsigned long>(c - '0');
    }
    return *value <= kLargestPnmNumber;
}

// DevIL's PNM reader fails badly on damaged files: a header that ends before its words loops for
// ever, and a binary image shorter than its header says has its pixels freed twice (by
// ilReadBinaryPpm and again by ilDeleteImage).
bool IsSoundPnm(HeaderReader* reader)
{
    std::string magic;
    if (!ReadPnmWord(reader, &magic) || magic.size() != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        return false;
    const int kind = magic[1] - '0';
    const bool bitmap = kind == 1 || kind == 4;
    unsigned long width = 0, height = 0, maxValue = 1;
    if (!ReadPnmNumber(reader, &width) || !ReadPnmNumber(reader, &height) ||
        (!bitmap && !ReadPnmNumber(reader, &maxValue)))
        return false;
    if (kind <= 3)
        return true;  // text pixels: DevIL stops at the end of the file
    const unsigned long long channels = kind == 6 ? 3 : 1;
    const unsigned long long bytesPerSample = maxValue > 255 ? 2 : 1;
    const unsigned long long needed =
        kind == 4 ? (width + 7) / 8 * height
                  : static_cast<unsigned long long>(width) * height * channels * bytesPerSample;
    const long long at = reader->Position();
    return at < reader->Size() &&
           static_cast<unsigned long long>(reader->Size() - at - 1) >= needed;  // one blank after the header
}

// The BMP fields the check reads: the file header and the start of the info header.
constexpr std::size_t kBmpCoreHeader = 26;
constexpr std::size_t kBmpInfoHeader = 34;

long long LittleEndian(const unsigned char* bytes, std::size_t at, int size)
{
    unsigned long long value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return size == 4 ? static_cast<int>(static_cast<unsigned>(value)) : static_cast<long long>(value);
}

// DevIL computes the pixel size of an uncompressed BMP in 32 bits: a header claiming a huge image
// wraps round to a small buffer that the pixel read then overruns. The pixels the header claims must
// lie in the file. Run-length encoded images are left to DevIL.
bool IsSoundBmp(HeaderReader* reader)
{
    unsigned char bytes[kBmpInfoHeader];
    std::size_t got = 0;
    for (; got < kBmpInfoHeader && reader->Peek() >= 0; ++got, reader->Skip())
        bytes[got] = static_cast<unsigned char>(reader->Peek());
    if (got < kBmpCoreHeader)
        return false;
    const long long offset = LittleEndian(bytes, 10, 4);
    const long long infoSize = LittleEndian(bytes, 14, 4);
    const bool core = infoSize == 12;  // the old header: 16-bit sizes, no compression
    if (!core && (infoSize < 40 || got < kBmpInfoHeader))
        return false;
    const long long width = core ? LittleEndian(bytes, 18, 2) : LittleEndian(bytes, 18, 4);
    const long long height = core ? LittleEndian(bytes, 20, 2) : LittleEndian(bytes, 22, 4);
    const long long bitsPerPixel = core ? LittleEndian(bytes, 24, 2) : LittleEndian(bytes, 28, 2);
    const long long compression = core ? 0 : LittleEndian(bytes, 30, 4);
    if (width <= 0 || height == 0 || bitsPerPixel == 0 || offset < 0)
        return false;
    if (compression != 0 && compression != 3)  // 3: bit fields, uncompressed
        return true;
    const long long rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const long long rows = height < 0 ? -height : height;
    return rowBytes <= reader->Size() && offset + rowBytes * rows <= reader->Size();
}

bool CheckHeader(const char* path, int fd, long long size)
{
    HeaderReader reader(fd, size);
    unsigned char magic[2] = {0, 0};
    const bool twoBytes = pread(fd, magic, 2, 0) == 2;
    if (twoBytes && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6')
        return IsSoundPnm(&reader);
    if (twoBytes && magic[0] == 'B' && magic[1] == 'M')
        return IsSoundBmp(&reader);
    return !HasExtension(path, {".pnm", ".pbm", ".pgm", ".ppm", ".bmp"});
}

}  // namespace

bool IsSoundForDevil(const char* path)
{
    // Opening without blocking: a FIFO with no writer would otherwise stop the program here.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;  // DevIL reports the missing file itself
    struct stat info;
    const bool sound = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && CheckHeader(path, fd, info.st_size);
    close(fd);
    return sound;
}
