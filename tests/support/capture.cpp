/*
 * Swaps a standard descriptor for a temporary file while a call runs, then restores the descriptor
 * and returns the file's text. Both public functions share one helper and differ only in the
 * descriptor and C stream they pass.
 */
#include "support/capture.h"

#include "support/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

std::string Capture(int descriptor, std::FILE* stream, const std::function<void()>& call)
{
    char path[] = "/tmp/quillmoor-capture-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
        throw std::runtime_error("cannot create the capture file");
    std::fflush(stream);
    // The original descriptor is kept as a duplicate so that dup2 can put it back after the call.
    const int saved = dup(descriptor);
    dup2(file, descriptor);
    call();
    std::fflush(stream);
    dup2(saved, descriptor);
    close(saved);
    close(file);
    // The file is read by its path once both descriptors are closed, then unlinked.
    const std::string text = ReadFile(path);
    unlink(path);
    return text;
}

}  // namespace

std::string CaptureStdout(const std::function<void()>& call)
{
    return Capture(1, stdout, call);
}

std::string CaptureStderr(const std::function<void()>& call)
{
    return Capture(2, stderr, call);
}
