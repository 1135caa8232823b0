// Names of parameterised test cases: gtest takes only [A-Za-z0-9_] in them, and ctest lists them.
#pragma once

#include <string>

// The text with every other character made '_': "castle-kingside.pgn" -> "castle_kingside_pgn".
std::string ParamName(const std::string& text);
// A file's name without its folder and extension: "/games/castle-kingside.pgn" -> "castle_kingside".
std::string FileParamName(const std::string& path);

// The name generator (INSTANTIATE_TEST_SUITE_P's fourth argument) for cases that carry a `name`.
struct ByName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const
    {
        return ParamName(info.param.name);
    }
};
