// Lines on standard output that must never hold up the caller (the viewer's frame): a line that cannot
// be written at once, to a reader too slow or one that is gone, is dropped and counted, and the count is
// said once on standard error when the program exits. The caller ignores SIGPIPE, so that a reader gone
// is a failed write, not the program's end. Owns the count, for the whole process.
#pragma once

#include <string>

// Writes `text` and a line break on standard output whole, at once, or not at all. A line shorter than
// PIPE_BUF (4096 bytes) is never split in a pipe. False when it was dropped.
bool WriteLineOrDrop(const char* program, const std::string& text);
