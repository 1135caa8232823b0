// The desktop's clipboard (the X CLIPBOARD selection) through xclip, run as a child process. xclip stays
// the selection's owner after it has read the text, so the text stays on the clipboard after the program
// ends. Both calls wait for xclip: call them off the frame's thread.
#pragma once

#include <string>

// The message for a program the desktop features need and the machine lacks: "install xclip (Debian
// package xclip)".
std::string InstallMessage(const std::string& program, const std::string& package);

// Puts `text` on the clipboard. False with one line in `error`.
bool CopyToClipboard(const std::string& text, std::string& error);
// The clipboard's text, at most `limit` bytes. False with one line in `error`: xclip is missing, the
// clipboard is empty or holds no text, or the text is longer than the limit.
bool ReadClipboard(std::string& text, size_t limit, std::string& error);
