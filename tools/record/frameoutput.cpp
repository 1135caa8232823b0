// Frame output: ffmpeg started through platform/spawn (no shell), fed on a pipe, its messages kept in a file
// for the one line we report; PNG files saved under a hidden temporary name and renamed.
#include "frameoutput.h"

#include "platform/atomicfile.h"
#include "platform/spawn.h"

#include <IL/il.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// What a crash must remove, kept where a signal handler can read it without allocating.
char unfinishedVideo[4096] = "";
volatile pid_t runningEncoder = -1;

void RememberForCrash(const std::string& path, pid_t encoder)
{
    std::snprintf(unfinishedVideo, sizeof unfinishedVideo, "%s", path.c_str());
    runningEncoder = encoder;
}

bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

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
    videoPath = path;

    std::string log = "/tmp/quillmoor-record-ffmpeg-XXXXXX";
    const int logFd = mkostemp(log.data(), O_CLOEXEC);
    if (logFd < 0) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        Abandon();
        return false;
    }
    encoderLog = log;

    // Our end of the pipe is close-on-exec, so ffmpeg sees the end of its input when we close it.
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        close(logFd);
        Abandon();
        return false;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    SpawnOptions child;
    child.stdinFd = input[0];
    child.stdoutFd = quiet;
    child.stderrFd = logFd;
    // Its own process group: a Ctrl-C reaches the recorder alone, which then stops ffmpeg itself.
    // Should the recorder die without that, the kernel stops ffmpeg.
    child.ownProcessGroup = true;
    child.parentDeathSignal = SIGKILL;
    encoder = SpawnProgram({ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                            "rgb24", "-s", size, "-r", rate, "-i", "-", "-vf", "vflip", "-c:v", "libx264",
                            "-pix_fmt", "yuv420p", "-f", "mp4", tempPath},
                           child);
    const int spawnError = errno;
    close(input[0]);
    close(logFd);
    if (quiet >= 0)
        close(quiet);
    if (encoder < 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(spawnError);
        close(input[1]);
        Abandon();
        return false;
    }
    pipeFd = input[1];
    RememberForCrash(tempPath, encoder);
    return true;
}

bool CFrameOutput::OpenImages(const std::string& folder, int w, int h, std::string& error)
{
    width = w;
    height = h;
    imageFolder = folder;
    imageName.assign(folder.size() + 32, '\0');
    imageTempName.assign(folder.size() + 40, '\0');
    ilGenImages(1, &image);
    ilBindImage(image);
    if (!ilTexImage(width, height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, nullptr)) {
        error = "cannot create a " + std::to_string(width) + " x " + std::to_string(height) + " image";
        return false;
    }
    // glReadPixels rows run bottom to top.
    ilRegisterOrigin(IL_ORIGIN_LOWER_LEFT);
    ilEnable(IL_FILE_OVERWRITE);
    return true;
}

bool CFrameOutput::Write(const unsigned char* rgb, std::string& error)
{
    if (image != 0)
        return WriteImage(rgb, error);
    if (!WriteAll(pipeFd, rgb, static_cast<size_t>(width) * height * 3)) {
        StopEncoder(error);
        if (error.empty())
            error = "ffmpeg stopped taking frames";
        return false;
    }
    ++frames;
    return true;
}

bool CFrameOutput::WriteImage(const unsigned char* rgb, std::string& error)
{
    ++frames;
    std::snprintf(imageName.data(), imageName.size(), "%s/frame-%06ld.png", imageFolder.c_str(), frames);
    std::snprintf(imageTempName.data(), imageTempName.size(), "%s/.frame-%06ld.png.tmp", imageFolder.c_str(),
                  frames);
    ilBindImage(image);
    ilSetPixels(0, 0, 0, width, height, 1, IL_RGB, IL_UNSIGNED_BYTE, const_cast<unsigned char*>(rgb));
    if (!ilSave(IL_PNG, imageTempName.data()) || std::rename(imageTempName.data(), imageName.data()) != 0) {
        std::remove(imageTempName.data());
        --frames;
        error = std::string("cannot write ") + imageName.data();
        return false;
    }
    return true;
}

bool CFrameOutput::Finish(std::string& error)
{
    if (image != 0) {
        ilDeleteImages(1, &image);
        image = 0;
        imageFolder.clear();
        return true;
    }
    if (!StopEncoder(error))
        return false;
    if (!ReplaceWithTemporary(tempPath, videoPath, error)) {
        tempPath.clear();
        Abandon();
        return false;
    }
    tempPath.clear();
    RememberForCrash("", -1);
    return true;
}

// Closes ffmpeg's input and waits for it; false with its first message when it failed.
bool CFrameOutput::StopEncoder(std::string& error)
{
    if (pipeFd >= 0) {
        close(pipeFd);
        pipeFd = -1;
    }
    if (encoder <= 0)
        return true;
    const int status = WaitForProgram(encoder);
    encoder = -1;
    const std::string message = EncoderMessage();
    if (status == 0)
        return true;
    if (status == 127)
        error = "cannot run ffmpeg";
    else if (status > 128)
        error = "ffmpeg ended early, killed by signal " + std::to_string(status - 128);
    else
        error = "ffmpeg failed" + (message.empty() ? std::string() : ": " + message);
    Abandon();
    return false;
}

std::string CFrameOutput::EncoderMessage()
{
    if (encoderLog.empty())
        return "";
    std::ifstream log(encoderLog);
    std::string line;
    std::getline(log, line);
    return line;
}

void CFrameOutput::RemoveUnfinishedVideo()
{
    if (runningEncoder > 0)
        kill(runningEncoder, SIGKILL);
    if (unfinishedVideo[0] != '\0')
        unlink(unfinishedVideo);
}

void CFrameOutput::Abandon()
{
    RememberForCrash("", -1);
    if (pipeFd >= 0) {
        close(pipeFd);
        pipeFd = -1;
    }
    if (encoder > 0) {
        kill(encoder, SIGTERM);
        waitpid(encoder, nullptr, 0);
        encoder = -1;
    }
    if (!tempPath.empty()) {
        std::remove(tempPath.c_str());
        tempPath.clear();
    }
    if (!encoderLog.empty()) {
        std::remove(encoderLog.c_str());
        encoderLog.clear();
    }
    if (image != 0) {
        // Images of an unfinished recording would pass for a whole one.
        for (long i = 1; i <= frames; ++i) {
            std::snprintf(imageName.data(), imageName.size(), "%s/frame-%06ld.png", imageFolder.c_str(), i);
            std::remove(imageName.data());
        }
        ilDeleteImages(1, &image);
        image = 0;
    }
}
