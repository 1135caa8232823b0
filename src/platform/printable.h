// Text from a file, made safe to print on a terminal: no control character of the file reaches it.
// Owns nothing.
#pragma once

#include <cstddef>
#include <string>

// `text` with every control character (C0, DEL, C1) and every bidirectional embedding, override and
// isolate (U+202A to U+202E, U+2066 to U+2069, which reorder what follows them on the line) replaced by
// '?'. Printable UTF-8 passes unchanged; a byte that is not part of well-formed UTF-8 is read as Latin-1,
// PGN's own character set, and written as UTF-8 (its C1 range, which an 8-bit terminal reads as
// controls, as '?'). For file names and paths in messages as for a file's text.
std::string PrintableText(const std::string& text);

// The code point of the character at text[i], moving i past it: a well-formed UTF-8 sequence, or else one
// byte read as Latin-1. i must be within the text.
unsigned ReadCharacter(const std::string& text, size_t& i);
// C0, DEL and C1.
bool IsControlCharacter(unsigned codePoint);
// The bidirectional embeddings, overrides and isolates.
bool IsBidiControl(unsigned codePoint);
