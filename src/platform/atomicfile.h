// Writing a file so that its name only ever shows a whole file: the bytes go to a temporary file in the
// same folder (so the rename stays within one file system), which is then renamed over the final name.
// A failure leaves any earlier file of that name as it was. Owns nothing beyond each call.
#pragma once

#include <string>

// Writes `contents` to `path` that way. A file being replaced keeps its permission bits; a new one gets
// the usual 0666 less the umask. A symbolic link is written through: the file it finally names is the
// one replaced, its temporary beside it in its own folder, and the link stays. Only a regular file or a
// missing one is replaced: a folder, a FIFO, a device or a socket is refused, never replaced by a file.
// False with "cannot write PATH: reason" in `error`.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error);

// The two halves, for a file that another writer fills (an encoder, an image library):
// creates an empty temporary file beside `path`, named PATH.tmp-XXXXXX plus `suffix` (a file type's
// ending such as ".mp4" that the writer may go by), with the permissions the final file will have.
bool CreateTemporaryBeside(const std::string& path, const std::string& suffix, std::string& temporary,
                           std::string& error);
// Renames the temporary file over `path`; removes it when that fails.
bool ReplaceWithTemporary(const std::string& temporary, const std::string& path, std::string& error);
