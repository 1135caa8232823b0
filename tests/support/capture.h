// Standard output or error of a call made in this process, for tests that compare the exact console text.
#pragma once

#include <functional>
#include <string>

// Runs call with file descriptor 1 sent to a temporary file and returns what was written there;
// the C stream is flushed before and after, so printf output lands in the capture.
std::string CaptureStdout(const std::function<void()>& call);
// The same for file descriptor 2 and the C stream stderr.
std::string CaptureStderr(const std::function<void()>& call);
