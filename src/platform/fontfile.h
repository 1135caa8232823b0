// The font file fontconfig chooses for a family name. Owns nothing.
#pragma once

#include <string>

// The file of fontconfig's best match for the family (the family itself when it is installed, else the
// font fontconfig substitutes), or "" when fontconfig knows no font file at all.
std::string FindFontFile(const std::string& family);
