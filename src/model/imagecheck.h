// The outside check of a texture image: small readers of the PNM and BMP headers that find, before
// DevIL sees the file, what would make DevIL loop for ever or overrun memory. Reads only the header
// bytes it needs and the file's size; owns nothing.
#pragma once

// False for a file on which DevIL itself would hang or overrun memory: a PNM file (by name, or by its
// first two bytes "P1" to "P6") or a BMP file (by name or "BM") whose header does not hold together
// with the file's size, and anything that is not a regular file. Other files are DevIL's; a file that
// does not exist is true (DevIL reports it itself).
bool IsSoundForDevil(const char* path);
