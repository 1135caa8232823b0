// The desktop's file chooser for a PGN file, as a child process: the XDG desktop portal's where a session
// bus offers one (through gdbus), else zenity's, else kdialog's. ChoosePgnFile waits for the user: call
// it off the frame's thread.
#pragma once

#include <string>

enum class ChooserAnswer { kChosen, kCancelled, kFailed };

// The file the user chose (`path`), or that the user cancelled, or a failure with one line in `error`
// (no chooser at all: what to install).
ChooserAnswer ChoosePgnFile(std::string& path, std::string& error);

// A file:// URI's path, its %XX escapes decoded; "" for another scheme.
std::string PathOfFileUri(const std::string& uri);
