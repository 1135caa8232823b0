#include "support/capture.h"

#include "support/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

std::string CaptureStdout(const std::function<void()>& call)
{
    char path[] = "/tmp/quillmoor-stdout-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
        throw std::runtime_error("cannot create the capture file");
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(file, 1);
    call();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(file);
    const std::string text = ReadFile(path);
    unlink(path);
    return text;
}
