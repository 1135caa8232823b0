// Opening and reading the program's input files (models, images, shaders, the game plan): only a
// regular file is opened, opening cannot block, and reading stops at a size limit. Uses POSIX calls only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

// The most a model, a shader or a game plan may hold; a larger one is refused, not read.
constexpr std::size_t kInputFileLimit = std::size_t(64) << 20;

// Every call below reports a refusal in `instead`:
//  - empty when the file could not be opened (missing, no permission): the caller's own message for a
//    file it cannot read says all there is;
//  - otherwise one sentence without a final full stop naming the file and what it is instead, such as
//    "models/b_pawn.3ds is a folder, not a regular file" or "gameplan.txt is larger than 64 MB".
// Folders, FIFOs, devices and sockets are refused before they are opened (a FIFO without a writer
// would block the open, a device would never end); a symbolic link counts as what it points at.

// A file descriptor for reading (close-on-exec, blocking reads), or -1.
int OpenInputFile(const char* path, std::size_t limit, std::string& instead);

// The same as a C stream opened for reading, or null.
std::FILE* OpenInputStream(const char* path, std::size_t limit, std::string& instead);

// The whole file in `contents`; false when it is refused or a read fails (then `instead` says so).
bool ReadInputFile(const char* path, std::size_t limit, std::string& contents, std::string& instead);

// An input that may also stream, read once: a regular file, a pipe or FIFO (as process substitution
// gives), a terminal, or "-" for standard input. Folders, sockets and block devices are refused; reading
// stops one byte past `limit`, which refuses the input. Opening a FIFO waits for its writer.
bool ReadInputOnce(const char* path, std::size_t limit, std::string& contents, std::string& instead);

// For a check made before the file is used: the refusal that OpenInputFile would give, without
// opening anything. Empty for a regular file within the limit, and for a file that does not exist.
std::string DescribeUnfitInput(const char* path, std::size_t limit);

// True when the path names a regular file, a symbolic link counting as what it points at; opens nothing.
bool IsRegularFile(const char* path);

// What a file that is not a regular one is, for a message: "a folder", "a FIFO (named pipe)",
// "a character device", ...
const char* FileKind(mode_t mode);
