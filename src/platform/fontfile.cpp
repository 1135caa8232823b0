// A configuration of its own for each lookup, destroyed after it: fontconfig's global one would live, and
// show in the leak checks, for the rest of the process. A lookup is made once per renderer.
#include "platform/fontfile.h"

#include "platform/inputfile.h"

#include <fontconfig/fontconfig.h>

std::string FindFontFile(const std::string& family)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return "";
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern != nullptr) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* file = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        if (match != nullptr)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return IsRegularFile(path.c_str()) ? path : "";
}
