// The export format's rules that matter to readers: a tag's string escapes its quotes and backslashes, a
// comment cannot hold its closing brace, a move number stands before White's moves and before a Black move
// that opens a line or follows a comment or a variation.
#include "pgn/pgntext.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t kLineLength = 79;

std::string TagValue(const std::string& value)
{
    std::string quoted;
    for (const char c : value) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

// The words of the movetext, wrapped at word boundaries.
class CMovetext {
public:
    void Add(const std::string& word)
    {
        if (!line.empty() && line.size() + 1 + word.size() > kLineLength) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // A comment's words one by one, so that a long comment wraps like the moves.
    void AddComment(const std::string& comment)
    {
        std::string words = "{";
        for (const char c : comment)
            words += c == '}' ? ')' : (c == '\n' || c == '\r' ? ' ' : c);
        words += "}";
        size_t start = 0;
        while (start < words.size()) {
            const size_t space = words.find(' ', start);
            const size_t end = space == std::string::npos ? words.size() : space;
            if (end > start)
                Add(words.substr(start, end - start));
            start = end + 1;
        }
    }
    std::string Finish() { return text + line + "\n"; }

private:
    std::string text;
    std::string line;
};

// h:mm:ss, with tenths when the clock has them.
std::string ClockCommand(const char* name, double seconds)
{
    const double tenths = std::round(seconds * 10.0);
    const long whole = static_cast<long>(tenths / 10.0);
    const int tenth = static_cast<int>(tenths - static_cast<double>(whole) * 10.0);
    char text[64];
    std::snprintf(text, sizeof text, "[%%%s %ld:%02ld:%02ld", name, whole / 3600, whole / 60 % 60, whole % 60);
    std::string command = text;
    if (tenth != 0)
        command += "." + std::to_string(tenth);
    return command + "]";
}

std::string EvalCommand(const PgnEval& eval)
{
    if (eval.mateIn != 0)
        return "[%eval #" + std::to_string(eval.mateIn) + "]";
    char text[32];
    std::snprintf(text, sizeof text, "[%%eval %.2f]", eval.pawns);
    return text;
}

std::string SquareName(const PgnSquare& square)
{
    return {static_cast<char>('a' + square.column), static_cast<char>('1' + square.row)};
}

// The comment after a ply with its commands written back before the text.
std::string CommentAfter(const PgnPly& ply)
{
    std::vector<std::string> parts;
    if (ply.clock)
        parts.push_back(ClockCommand("clk", *ply.clock));
    if (ply.elapsed)
        parts.push_back(ClockCommand("emt", *ply.elapsed));
    if (ply.eval)
        parts.push_back(EvalCommand(*ply.eval));
    std::string squares;
    for (const PgnSquareNote& note : ply.squares)
        squares += (squares.empty() ? "" : ",") + std::string(1, note.colour) + SquareName(note.square);
    if (!squares.empty())
        parts.push_back("[%csl " + squares + "]");
    std::string arrows;
    for (const PgnArrow& arrow : ply.arrows)
        arrows += (arrows.empty() ? "" : ",") + std::string(1, arrow.colour) + SquareName(arrow.from) +
                  SquareName(arrow.to);
    if (!arrows.empty())
        parts.push_back("[%cal " + arrows + "]");
    if (!ply.comment.empty())
        parts.push_back(ply.comment);
    std::string comment;
    for (const std::string& part : parts)
        comment += (comment.empty() ? "" : " ") + part;
    return comment;
}

// The plies of a line whose first ply is ply `first` of the game counted from its start position.
void WriteLine(const PgnGame& game, const std::vector<PgnPly>& plies, size_t first, CMovetext& out)
{
    bool numberNeeded = true;
    for (size_t i = 0; i < plies.size(); ++i) {
        const PgnPly& ply = plies[i];
        const size_t index = first + i;
        if (!ply.commentBefore.empty()) {
            out.AddComment(ply.commentBefore);
            numberNeeded = true;
        }
        if (numberNeeded || game.WhitePlays(index)) {
            std::string number = game.MoveNumber(index);
            while (!number.empty() && number.back() == ' ')
                number.pop_back();
            out.Add(number);
        }
        out.Add(ply.san);
        numberNeeded = false;
        for (const int nag : ply.nags)
            out.Add("$" + std::to_string(nag));
        const std::string comment = CommentAfter(ply);
        if (!comment.empty()) {
            out.AddComment(comment);
            numberNeeded = true;
        }
        for (const PgnLine& variation : ply.variations) {
            CMovetext inner;
            WriteLine(game, variation.plies, index, inner);
            std::string text = inner.Finish();
            text.pop_back();
            out.Add("(");
            size_t start = 0;
            while (start < text.size()) {
                const size_t space = text.find_first_of(" \n", start);
                const size_t end = space == std::string::npos ? text.size() : space;
                if (end > start)
                    out.Add(text.substr(start, end - start));
                start = end + 1;
            }
            out.Add(")");
            numberNeeded = true;
        }
    }
}

}  // namespace

std::string PgnGameText(const PgnGame& game)
{
    std::string text;
    for (const auto& [name, value] : game.tags)
        text += "[" + name + " \"" + TagValue(value) + "\"]\n";
    CMovetext movetext;
    WriteLine(game, game.plies, 0, movetext);
    const std::string result = game.Tag("Result");
    movetext.Add(result.empty() ? "*" : result);
    return text + "\n" + movetext.Finish();
}
