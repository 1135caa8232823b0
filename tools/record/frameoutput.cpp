// Frame output: ffmpeg started through platform/spawn (no shell), fed on a pipe, its messages kept in an
// unnamed file for the one line we report; PNG frames encoded in memory and written with every byte
// accounted for, so a full disk cannot pass unseen. The settings below were chosen by measurement on 2 cores
// that the renderer shares (docs/performance.md): x264's superfast preset at quality 23 costs about a
// seventh of a 1024 x 768 frame's drawing and makes a minute under 10 MB; zlib's level 1 makes PNGs
// a tenth larger than level 6 in a third of the time.
#include "frameoutput.h"

#include "pngencoder.h"
#include "stopsignals.h"

#include "platform/atomicfile.h"
#include "platform/spawn.h"

#include <zlib.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kVideoPreset = "superfast";
const char* const kVideoQuality = "23";  // x264's constant rate factor
constexpr int kPngLevel = 1;
constexpr int kVideoWorkers = 1;  // the frames' order is the video's
constexpr int kImageWorkers = 2;
// Frame buffers between the drawing thread and the workers: enough to ride out an uneven frame.
constexpr int kFrameSlots = 4;

// False on a failed or short write, or when a stop signal interrupted it (errno EINTR then).
bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR && !StopRequested())
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string FrameName(long frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", frame);
    return name;
}

bool IsFrameName(const char* name)
{
    unsigned number = 0;
    int length = 0;
    return std::sscanf(name, "frame-%6u.png%n", &number, &length) == 1 && length == 16 && name[length] == '\0';
}

// Permission bits for a new folder under the current umask.
mode_t NewFolderMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0777 & ~mask;
}

}  // namespace

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void RemoveFrameFolder(const std::string& folder)
{
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (IsFrameName(entry->d_name))
                unlink((folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(folder.c_str());
}

bool HoldsOnlyFrames(const std::string& folder, bool& empty)
{
    empty = true;
    bool onlyFrames = true;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            empty = false;
            onlyFrames = onlyFrames && IsFrameName(entry->d_name);
        }
        closedir(dir);
    } else {
        onlyFrames = false;
    }
    return onlyFrames;
}

CFrameOutput::~CFrameOutput()
{
    Abandon();
}

bool CFrameOutput::OpenVideo(const std::string& path, int w, int h, int fps, std::string& error)
{
    width = w;
    height = h;
    const std::string ffmpeg = FindProgram("ffmpeg");
    if (ffmpeg.empty()) {
        error = "ffmpeg is not installed (Debian package ffmpeg)";
        return false;
    }
    // The temporary name keeps the .mp4 ending and lies beside the final one.
    if (!CreateTemporaryBeside(path, ".mp4", tempPath, error))
        return false;
    RemoveAtAbruptExit(tempPath);
    videoPath = path;

    encoderLog = std::tmpfile();
    if (!encoderLog) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        Abandon();
        return false;
    }

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    SpawnOptions child;
    child.stderrFd = fileno(encoderLog);
    // Its own process group: a Ctrl-C reaches the recorder alone, which then stops ffmpeg itself.
    // Should the recorder die without that, the kernel stops ffmpeg.
    child.ownProcessGroup = true;
    child.parentDeathSignal = SIGKILL;
    // The rows come top first, as ffmpeg expects them; yuv420p is what every player plays. Our end of
    // the pipe is close-on-exec, so ffmpeg sees the end of its input when we close it.
    ChildPipes pipes;
    encoder = SpawnPiped({ffmpeg,     "-hide_banner", "-loglevel", "error",   "-y",         "-f",   "rawvideo",
                          "-pix_fmt", "rgb24",        "-s",        size,      "-r",         rate,   "-i",
                          "-",        "-c:v",         "libx264",   "-preset", kVideoPreset, "-crf", kVideoQuality,
                          "-pix_fmt", "yuv420p",      "-f",        "mp4",     tempPath},
                         true, false, child, pipes);
    if (encoder < 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        Abandon();
        return false;
    }
    pipeFd = pipes.toChild;
    workers.Start(width * 3, height, kVideoWorkers, kFrameSlots,
                  [this](int, long, const unsigned char* rows, std::string&) {
                      return WriteAll(pipeFd, rows, static_cast<size_t>(width) * height * 3);
                  });
    return true;
}

bool CFrameOutput::OpenImages(const std::string& folder, int w, int h, std::string& error)
{
    width = w;
    height = h;
    std::string temp = folder + ".tmp-XXXXXX";
    if (!mkdtemp(temp.data())) {
        error = "cannot write " + folder + ": " + std::strerror(errno);
        return false;
    }
    tempFolder = temp;
    imageFolder = folder;
    // mkdtemp makes the folder private; the frames' folder gets the usual permissions, or keeps those of
    // the folder it replaces.
    struct stat existing {};
    chmod(tempFolder.c_str(), stat(folder.c_str(), &existing) == 0 ? existing.st_mode & 07777 : NewFolderMode());

    encoded.assign(kImageWorkers, {});
    workers.Start(width * 3, height, kImageWorkers, kFrameSlots,
                  [this](int worker, long number, const unsigned char* rows, std::string& failure) {
                      return WriteImage(worker, number, rows, failure);
                  });
    return true;
}

bool CFrameOutput::Write(const unsigned char* rgb, std::string& error)
{
    if (workers.Push(rgb, error))
        return true;
    if (!StopRequested() && encoder > 0)
        EncoderFailed(error);
    Abandon();
    return false;
}

// The pipe to ffmpeg failed: ffmpeg ended, and its own message says why.
bool CFrameOutput::EncoderFailed(std::string& error)
{
    workers.Stop();
    error.clear();
    StopEncoder(error);
    if (error.empty())
        error = "ffmpeg stopped taking frames";
    return false;
}

bool CFrameOutput::WriteImage(int worker, long number, const unsigned char* rows, std::string& error)
{
    const std::string name = FrameName(number);
    const std::string shownName = imageFolder + "/" + name;
    std::vector<unsigned char>& png = encoded[static_cast<size_t>(worker)];
    if (!CPngEncoder(kPngLevel, Z_DEFAULT_STRATEGY).Encode(rows, width, height, png)) {
        error = "cannot encode " + shownName;
        return false;
    }
    const size_t size = png.size();
    // Every byte is written and the file is as long as the encoding: a full disk cannot pass unseen.
    const std::string path = tempFolder + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool written = fd >= 0 && WriteAll(fd, png.data(), size);
    int cause = errno;
    struct stat info {};
    if (written && (fstat(fd, &info) != 0 || info.st_size != static_cast<off_t>(size))) {
        written = false;
        cause = errno != 0 ? errno : EIO;
    }
    if (fd >= 0 && close(fd) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (!written) {
        error = "cannot write " + shownName + ": " + std::strerror(cause);
        return false;
    }
    return true;
}

bool CFrameOutput::Finish(bool overwrite, std::string& error)
{
    bool placed = workers.Finish(error);
    if (!placed && !StopRequested() && encoder > 0)
        EncoderFailed(error);
    if (placed)
        placed = imageFolder.empty() ? StopEncoder(error) && PlaceVideo(overwrite, error) : PlaceImages(error);
    if (!placed)
        Abandon();
    return placed;
}

bool CFrameOutput::PlaceVideo(bool overwrite, std::string& error)
{
    struct stat info {};
    if (stat(tempPath.c_str(), &info) != 0 || info.st_size == 0) {
        error = "ffmpeg wrote no video";
        return false;
    }
    // Without --overwrite an output that appeared during the recording is still not replaced.
    const int placed = overwrite
                           ? std::rename(tempPath.c_str(), videoPath.c_str())
                           : renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, videoPath.c_str(), RENAME_NOREPLACE);
    if (placed != 0) {
        error = "cannot write " + videoPath + ": " +
                (errno == EEXIST ? std::string("it appeared during the recording") : std::strerror(errno));
        return false;
    }
    ForgetAtAbruptExit(tempPath);
    tempPath.clear();
    return true;
}

bool CFrameOutput::PlaceImages(std::string& error)
{
    // A new folder takes the name; an existing one (empty, or an earlier recording that --overwrite lets
    // go) is exchanged with the new frames in one step, then its old frames are removed.
    if (renameat2(AT_FDCWD, tempFolder.c_str(), AT_FDCWD, imageFolder.c_str(), RENAME_NOREPLACE) == 0) {
        tempFolder.clear();
        return true;
    }
    if (errno == EEXIST &&
        renameat2(AT_FDCWD, tempFolder.c_str(), AT_FDCWD, imageFolder.c_str(), RENAME_EXCHANGE) == 0) {
        RemoveFrameFolder(tempFolder);
        tempFolder.clear();
        return true;
    }
    error = "cannot write " + imageFolder + ": " + std::strerror(errno);
    return false;
}

// Closes ffmpeg's input and waits for it; false with its first message when it failed. A stop signal
// during the wait ends ffmpeg.
bool CFrameOutput::StopEncoder(std::string& error)
{
    if (pipeFd >= 0) {
        close(pipeFd);
        pipeFd = -1;
    }
    if (encoder <= 0)
        return true;
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(encoder, &status, 0)) < 0 && errno == EINTR) {
        if (StopRequested())
            kill(encoder, SIGKILL);
    }
    encoder = -1;
    if (StopRequested()) {
        error = StoppedMessage();
        return false;
    }
    const int result = ended > 0 ? DecodeWaitStatus(status) : -1;
    const std::string message = EncoderMessage();
    if (result == 0)
        return true;
    if (result == 127)
        error = "cannot run ffmpeg";
    else if (result > 128)
        error = "ffmpeg ended early, killed by signal " + std::to_string(result - 128);
    else
        error = "ffmpeg failed" + (message.empty() ? std::string() : ": " + message);
    return false;
}

std::string CFrameOutput::EncoderMessage()
{
    if (!encoderLog)
        return "";
    std::rewind(encoderLog);
    char line[1024] = "";
    if (!std::fgets(line, sizeof line, encoderLog))
        return "";
    line[std::strcspn(line, "\n")] = '\0';
    return line;
}

void CFrameOutput::Abandon()
{
    // ffmpeg goes first: a worker blocked on its full pipe then fails at once and can be joined.
    if (encoder > 0)
        kill(encoder, SIGKILL);
    workers.Stop();
    if (pipeFd >= 0) {
        close(pipeFd);
        pipeFd = -1;
    }
    if (encoder > 0) {
        kill(encoder, SIGKILL);
        while (waitpid(encoder, nullptr, 0) < 0 && errno == EINTR) {
        }
        encoder = -1;
    }
    if (!tempPath.empty()) {
        std::remove(tempPath.c_str());
        ForgetAtAbruptExit(tempPath);
        tempPath.clear();
    }
    if (encoderLog) {
        std::fclose(encoderLog);
        encoderLog = nullptr;
    }
    if (!tempFolder.empty()) {
        RemoveFrameFolder(tempFolder);
        tempFolder.clear();
    }
}
