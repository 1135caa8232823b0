/*
 * Maps text to case names gtest accepts by replacing each non-alphanumeric byte with '_'. For file
 * paths, it first drops the folder and everything from the first dot.
 */
#include "support/paramname.h"

#include <cctype>

std::string ParamName(const std::string& text)
{
    std::string name = text;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string FileParamName(const std::string& path)
{
    const std::string file = path.substr(path.rfind('/') + 1);
    return ParamName(file.substr(0, file.find('.')));
}
