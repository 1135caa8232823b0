// Text from a file, made safe to print on a terminal: no control character of the file reaches it.
// Owns nothing.
#pragma once

#include <string>

// `text` with every control character (C0, DEL, and the C1 range as UTF-8 spells it) and every byte that
// is not part of well-formed UTF-8 (an 8-bit terminal reads some of those as controls) replaced by '?'.
// Printable UTF-8 passes unchanged.
std::string PrintableText(const std::string& text);
