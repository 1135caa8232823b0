// The annotations' texts and figures: clocks by side, evaluations, comments by position.
#include "viewer/annotations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

PlayerClocks ClocksAfter(const PgnGame& line, size_t ply)
{
    PlayerClocks clocks;
    ply = std::min(ply, line.plies.size());
    for (size_t i = 0; i < ply; ++i)
        if (line.plies[i].clock)
            (line.WhitePlays(i) ? clocks.white : clocks.black) = line.plies[i].clock;
    return clocks;
}

std::string EvalText(const PgnEval& eval)
{
    if (eval.mateIn != 0)
        return "#" + std::to_string(eval.mateIn);
    char text[32];
    // -0.001 reads as level, not as "-0.00".
    const double pawns = std::fabs(eval.pawns) < 0.005 ? 0.0 : eval.pawns;
    std::snprintf(text, sizeof text, pawns > 0.0 ? "+%.2f" : "%.2f", pawns);
    return text;
}

float EvalWhiteShare(const PgnEval& eval)
{
    if (eval.mateIn != 0)
        return eval.mateIn > 0 ? 1.0f : 0.0f;
    // A logistic curve: a pawn up is about 60 %, five up about 90 %; it never quite reaches the ends,
    // which stay for a mate.
    return static_cast<float>(1.0 / (1.0 + std::exp(-0.45 * eval.pawns)));
}

std::string CommentAfter(const PgnGame& line, size_t ply)
{
    if (line.plies.empty())
        return "";
    if (ply == 0)
        return line.plies.front().commentBefore;
    return line.plies[std::min(ply, line.plies.size()) - 1].comment;
}
