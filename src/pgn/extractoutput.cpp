// What pgn-extract prints for the game model: the arguments that ask for it and the parser of it. Each game
// comes from two runs over the same input, one keeping broken games in coordinate moves and one with the
// legal games only, in standard notation; both with the file's comments, NAGs and variations, and the
// position after each move as a comment of its own, after the file's comments.
#include "pgn/extractoutput.h"

#include "pgn/board.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// text[begin, end) with its runs of white space made one space, trimmed: pgn-extract breaks long comments
// across lines.
std::string TidyText(const std::string& text, size_t begin = 0, size_t end = std::string::npos)
{
    end = std::min(end, text.size());
    std::string tidy;
    tidy.reserve(end > begin ? end - begin : 0);
    bool space = false;
    for (size_t i = begin; i < end; ++i) {
        if (IsSpace(text[i])) {
            space = !tidy.empty();
            continue;
        }
        if (space)
            tidy += ' ';
        space = false;
        tidy += text[i];
    }
    return tidy;
}

// Appends `text` to `to`, a space between them.
void AppendText(std::string& to, const std::string& text)
{
    if (text.empty())
        return;
    if (!to.empty())
        to += ' ';
    to += text;
}

// ---- The commands annotating software writes in comments: [%clk 1:02:03], [%cal Ge2e4] ...

// Reads 1 to maxDigits digits at text[i].
bool ReadNumber(const std::string& text, size_t& i, long& value, size_t minDigits, size_t maxDigits)
{
    const size_t start = i;
    value = 0;
    while (i < text.size() && IsDigit(text[i]) && i - start < maxDigits)
        value = value * 10 + (text[i++] - '0');
    return i - start >= minDigits && (i == text.size() || !IsDigit(text[i]));
}

bool Expect(const std::string& text, size_t& i, char c)
{
    if (i >= text.size() || text[i] != c)
        return false;
    ++i;
    return true;
}

// ".5", ".25": the fraction of a figure, if there is one.
bool ReadFraction(const std::string& text, size_t& i, double& fraction)
{
    fraction = 0.0;
    if (i == text.size() || text[i] != '.')
        return true;
    ++i;
    double scale = 0.1;
    const size_t start = i;
    for (; i < text.size() && IsDigit(text[i]); ++i, scale /= 10.0)
        fraction += (text[i] - '0') * scale;
    return i > start;
}

// h:mm:ss, with a fraction of a second if any.
bool ParseClock(const std::string& text, double& seconds)
{
    size_t i = 0;
    long hours = 0;
    long minutes = 0;
    long secs = 0;
    double fraction = 0.0;
    if (!ReadNumber(text, i, hours, 1, 6) || !Expect(text, i, ':') || !ReadNumber(text, i, minutes, 2, 2) ||
        !Expect(text, i, ':') || !ReadNumber(text, i, secs, 2, 2) || !ReadFraction(text, i, fraction))
        return false;
    if (i != text.size() || minutes > 59 || secs > 59)
        return false;
    seconds = static_cast<double>(hours * 3600 + minutes * 60 + secs) + fraction;
    return true;
}

// "1.23", "-0.5", "#4", "#-3"; some engines add their depth: "0.17,25".
bool ParseEval(const std::string& text, PgnEval& eval)
{
    const size_t comma = text.find(',');
    if (comma != std::string::npos) {
        size_t i = comma + 1;
        long depth = 0;
        if (!ReadNumber(text, i, depth, 1, 4) || i != text.size())
            return false;
    }
    const std::string figure = text.substr(0, comma);
    size_t i = 0;
    const bool mate = i < figure.size() && figure[i] == '#';
    if (mate)
        ++i;
    const bool negative = i < figure.size() && figure[i] == '-';
    if (i < figure.size() && (figure[i] == '-' || figure[i] == '+'))
        ++i;
    long whole = 0;
    double fraction = 0.0;
    const bool hasWhole = i < figure.size() && IsDigit(figure[i]);
    if (hasWhole && !ReadNumber(figure, i, whole, 1, 6))
        return false;
    if (mate) {
        if (!hasWhole || whole == 0 || i != figure.size())
            return false;
        eval = {0.0, static_cast<int>(negative ? -whole : whole)};
        return true;
    }
    const size_t fractionStart = i;
    if (!ReadFraction(figure, i, fraction) || i != figure.size() || (!hasWhole && i == fractionStart))
        return false;
    const double pawns = static_cast<double>(whole) + fraction;
    eval = {negative ? -pawns : pawns, 0};
    return true;
}

bool IsMarkColour(char c)
{
    return c == 'G' || c == 'R' || c == 'Y' || c == 'B';
}

// "Ge2e4,Rd8d1" or "Rd4,Ge5": every item a colour and `squares` squares; false if one is not.
template <typename Item>
bool ParseMarks(const std::string& text, size_t squares, std::vector<Item>& items,
                Item (*make)(char, const PgnSquare*))
{
    std::vector<Item> read;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = TidyText(text, start, comma);
        PgnSquare at[2];
        if (item.size() != 1 + 2 * squares || !IsMarkColour(item[0]))
            return false;
        for (size_t s = 0; s < squares; ++s)
            if (!ParsePgnSquare(item, 1 + 2 * s, at[s]))
                return false;
        read.push_back(make(item[0], at));
        start = comma + 1;
    }
    items.insert(items.end(), read.begin(), read.end());
    return true;
}

PgnArrow MakeArrow(char colour, const PgnSquare* squares)
{
    return {colour, squares[0], squares[1]};
}

PgnSquareNote MakeSquareNote(char colour, const PgnSquare* squares)
{
    return {colour, squares[0]};
}

// One command's text between "[%" and "]"; false, the ply unchanged, when it is not one of the commands
// or not well formed.
bool ApplyCommand(const std::string& body, PgnPly& ply)
{
    const std::string command = TidyText(body);
    const size_t space = command.find(' ');
    if (space == std::string::npos)
        return false;
    const std::string name = command.substr(0, space);
    const std::string value = command.substr(space + 1);
    double seconds = 0.0;
    PgnEval eval;
    if (name == "clk" && ParseClock(value, seconds)) {
        ply.clock = seconds;
    } else if (name == "emt" && ParseClock(value, seconds)) {
        ply.elapsed = seconds;
    } else if (name == "eval" && ParseEval(value, eval)) {
        ply.eval = eval;
    } else if (name == "cal") {
        return ParseMarks<PgnArrow>(value, 2, ply.arrows, &MakeArrow);
    } else if (name == "csl") {
        return ParseMarks<PgnSquareNote>(value, 1, ply.squares, &MakeSquareNote);
    } else {
        return false;
    }
    return true;
}

// The comment's text without its well-formed commands, which go into `ply`; a malformed one stays as text.
std::string TakeCommands(const std::string& comment, PgnPly& ply)
{
    std::string rest;
    size_t i = 0;
    while (i < comment.size()) {
        const size_t open = comment.find("[%", i);
        const size_t close = open == std::string::npos ? open : comment.find(']', open);
        if (close == std::string::npos) {
            rest.append(comment, i, std::string::npos);
            break;
        }
        rest.append(comment, i, open - i);
        if (ApplyCommand(comment.substr(open + 2, close - open - 2), ply))
            rest += ' ';  // the words on either side stay apart
        else
            rest.append(comment, open, close + 1 - open);
        i = close + 1;
    }
    return TidyText(rest);
}

// ---- The move text: moves, comments, NAGs and variations

bool IsMoveNumber(const std::string& token)
{
    return !token.empty() && IsDigit(token[0]) && token.back() == '.';
}

bool IsResult(const std::string& token)
{
    return token == "*" || token == "1-0" || token == "0-1" || token == "1/2-1/2";
}

// What pgn-extract writes in place of a variation it could not play.
const char* const kUnplayedVariation = "???";

// What the parser learns of a game beside its model.
struct ParsedGame {
    PgnGame game;
    bool failsInVariation = false;                // pgn-extract cut it at a variation's illegal move
    size_t mainLineNullMove = std::string::npos;  // the main line's first null move ("--"), if any
};

// Builds the tree of lines from the move text's tokens. Comments after a move are its comments, the last
// of them its position; comments where no move precedes (a line's start, after a variation) belong to
// the next move.
class MoveTreeBuilder {
public:
    MoveTreeBuilder(ParsedGame& parsedGame, std::string PgnPly::*moveNotation)
        : parsed(parsedGame), notation(moveNotation)
    {
        open.push_back({&mainLine, {}, {}, false});
    }

    void Move(const std::string& token)
    {
        OpenLine& current = open.back();
        FinishPly(current);
        current.line->plies.emplace_back();
        PgnPly& ply = current.line->plies.back();
        std::string move = token;
        // The coordinate run writes check marks too; the coordinate move goes without them.
        if (notation == &PgnPly::move)
            while (!move.empty() && (move.back() == '+' || move.back() == '#'))
                move.pop_back();
        ply.*notation = move;
        ply.commentBefore = JoinComments(current.before, ply);
        current.before.clear();
        current.afterMove = true;
        if (token == "--" && open.size() == 1 && parsed.mainLineNullMove == std::string::npos)
            parsed.mainLineNullMove = current.line->plies.size() - 1;
    }

    void Comment(std::string text)
    {
        OpenLine& current = open.back();
        (current.afterMove ? current.after : current.before).push_back(std::move(text));
    }

    void Nag(int nag)
    {
        PgnLine& line = *open.back().line;
        if (!line.plies.empty())
            line.plies.back().nags.push_back(nag);
    }

    void OpenVariation()
    {
        OpenLine& current = open.back();
        FinishPly(current);
        PgnLine* variation = &scratch;
        if (current.line->plies.empty()) {
            scratch.plies.clear();  // nothing for it to replace: read and dropped
        } else {
            current.line->plies.back().variations.emplace_back();
            variation = &current.line->plies.back().variations.back();
        }
        open.push_back({variation, {}, {}, false});
    }

    void CloseVariation()
    {
        if (open.size() == 1)
            return;
        CloseLine(open.back());
        const bool empty = open.back().line->plies.empty();
        open.pop_back();
        PgnLine& parent = *open.back().line;
        if (empty && !parent.plies.empty() && !parent.plies.back().variations.empty())
            parent.plies.back().variations.pop_back();
    }

    void UnplayedVariation() { parsed.failsInVariation = parsed.failsInVariation || open.size() > 1; }

    void Finish()
    {
        while (open.size() > 1)
            CloseVariation();
        CloseLine(open.back());
        parsed.game.plies = std::move(mainLine.plies);
    }

private:
    struct OpenLine {
        PgnLine* line;
        std::vector<std::string> after;   // since the line's last move: its comments, then its position
        std::vector<std::string> before;  // where no move precedes: for the next move
        bool afterMove;
    };

    // Comments where commands are taken out, one space between them.
    static std::string JoinComments(const std::vector<std::string>& comments, PgnPly& ply)
    {
        std::string text;
        for (const std::string& comment : comments)
            AppendText(text, TakeCommands(comment, ply));
        return text;
    }

    // The comments after the line's last move: the position last, pgn-extract's own.
    static void FinishPly(OpenLine& current)
    {
        if (!current.afterMove)
            return;
        PgnPly& ply = current.line->plies.back();
        if (!current.after.empty()) {
            std::string fen = TidyText(current.after.back());
            fen.erase(std::remove(fen.begin(), fen.end(), '"'), fen.end());
            ply.fen = fen;
            current.after.pop_back();
        }
        AppendText(ply.comment, JoinComments(current.after, ply));
        current.after.clear();
        current.afterMove = false;
    }

    // Comments after a line's last variation, with no move to follow, go with its last move.
    static void CloseLine(OpenLine& current)
    {
        FinishPly(current);
        if (!current.line->plies.empty()) {
            PgnPly& last = current.line->plies.back();
            AppendText(last.comment, JoinComments(current.before, last));
        }
        current.before.clear();
    }

    ParsedGame& parsed;
    std::string PgnPly::*notation;
    PgnLine mainLine;
    PgnLine scratch;  // a variation with no move to replace
    std::vector<OpenLine> open;
};

bool EndsWord(char c)
{
    return IsSpace(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == ';';
}

// Move text as pgn-extract writes it: `notation` receives each move (coordinate or standard, depending on
// the run).
void ParseMoveText(const std::string& text, ParsedGame& parsed, std::string PgnPly::*notation)
{
    MoveTreeBuilder tree(parsed, notation);
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsSpace(c) || c == '}') {
            ++i;
        } else if (c == '{' || c == ';') {
            const size_t close = std::min(text.find(c == '{' ? '}' : '\n', i), text.size());
            tree.Comment(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '(') {
            tree.OpenVariation();
            ++i;
        } else if (c == ')') {
            tree.CloseVariation();
            ++i;
        } else {
            size_t end = i;
            while (end < text.size() && !EndsWord(text[end]))
                ++end;
            const std::string token = text.substr(i, end - i);
            i = end;
            if (token[0] == '$' && token.size() > 1)
                tree.Nag(std::atoi(token.c_str() + 1));
            else if (token == kUnplayedVariation)
                tree.UnplayedVariation();
            else if (!IsResult(token) && !IsMoveNumber(token))  // a game without moves still shows its result
                tree.Move(token);
        }
    }
    tree.Finish();
}

// One tag line: [Name "value"], with PGN's backslash escapes in the value.
bool ParseTag(const std::string& line, std::pair<std::string, std::string>& tag)
{
    const size_t space = line.find(' ');
    const size_t open = line.find('"');
    if (line.size() < 2 || line[0] != '[' || space == std::string::npos || open == std::string::npos)
        return false;
    tag.first = line.substr(1, space - 1);
    tag.second.clear();
    for (size_t i = open + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        tag.second += line[i];
    }
    return true;
}

// What pgn-extract makes of text that holds no game (notes, stray characters): a game without moves whose
// tags are all unknown.
bool IsNoGame(const PgnGame& game)
{
    if (!game.plies.empty())
        return false;
    return std::all_of(game.tags.begin(), game.tags.end(), [](const std::pair<std::string, std::string>& tag) {
        return tag.second == "?" || tag.second == "????.??.??";
    });
}

// pgn-extract prints each game as its tag lines, a blank line, the move text and a blank line.
std::vector<ParsedGame> ParseGames(const std::string& output, std::string PgnPly::*notation)
{
    std::vector<ParsedGame> games;
    std::string moveText;
    bool inMoves = false;
    auto finishGame = [&]() {
        if (!games.empty())
            ParseMoveText(moveText, games.back(), notation);
        moveText.clear();
    };
    std::string line;
    bool inComment = false;  // a comment's line may start with "[" too
    for (size_t start = 0; start < output.size();) {
        const size_t end = std::min(output.find('\n', start), output.size());
        line.assign(output, start, end - start);
        start = end + 1;
        std::pair<std::string, std::string> tag;
        if (!inComment && !line.empty() && line[0] == '[' && ParseTag(line, tag)) {
            if (inMoves || games.empty()) {
                finishGame();
                games.emplace_back();
                inMoves = false;
            }
            games.back().game.tags.push_back(tag);
        } else if (!games.empty()) {
            inMoves = true;
            moveText += line;
            moveText += '\n';
            for (char c : line)
                inComment = c == '{' ? true : c == '}' ? false : inComment;
        }
    }
    finishGame();
    games.erase(std::remove_if(games.begin(), games.end(), [](const ParsedGame& g) { return IsNoGame(g.game); }),
                games.end());
    return games;
}

// The two runs write moves differently; a line is the same when its positions and variations are.
bool SameLine(const std::vector<PgnPly>& a, const std::vector<PgnPly>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].fen != b[i].fen || a[i].variations.size() != b[i].variations.size())
            return false;
        for (size_t v = 0; v < a[i].variations.size(); ++v)
            if (!SameLine(a[i].variations[v].plies, b[i].variations[v].plies))
                return false;
    }
    return true;
}

bool SameGame(const PgnGame& a, const PgnGame& b)
{
    return a.tags == b.tags && SameLine(a.plies, b.plies);
}

// Gives each ply of `to` the standard notation of the same ply of `from`, a line of the same shape.
void CopyNotation(std::vector<PgnPly>& to, const std::vector<PgnPly>& from)
{
    for (size_t i = 0; i < to.size(); ++i) {
        to[i].san = from[i].san;
        for (size_t v = 0; v < to[i].variations.size(); ++v)
            CopyNotation(to[i].variations[v].plies, from[i].variations[v].plies);
    }
}

// ---- pgn-extract's diagnostics

struct Failure {
    std::string move;     // "9. cxb7"
    std::string summary;  // pgn-extract's line naming the game: "White - Black Event ..."
    bool used = false;
};

struct Reports {
    std::vector<Failure> items;
    size_t firstUnused = 0;
};

struct Diagnostics {
    Reports failures;
    Reports missingResults;    // games pgn-extract found without a result (no move named)
    std::string nullMoveLine;  // its words on a null move in a main line
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool StartsWith(const std::string& text, const std::string& lead)
{
    return text.compare(0, lead.size(), lead) == 0;
}

// pgn-extract reports "Failed to make move 9. cxb7 in the game:", the board, a blank line and a line
// naming the game; "Missing result." and the line naming the game; for the file's last game without
// a result, "Internal error: Zero move game with no result" and nothing of it on its output.
Diagnostics ParseDiagnostics(const std::string& text)
{
    const std::string failed = "Failed to make move ";
    const std::string tail = " in the game:";
    Diagnostics said;
    const std::vector<std::string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (StartsWith(line, failed)) {
            const size_t end = line.rfind(tail);
            Failure failure{line.substr(failed.size(), end == std::string::npos ? end : end - failed.size()), "",
                            false};
            size_t j = i + 1;
            while (j < lines.size() && !lines[j].empty())  // the board
                ++j;
            if (j + 1 < lines.size())
                failure.summary = lines[j + 1];
            said.failures.items.push_back(failure);
        } else if (line == "Missing result." && i + 1 < lines.size() && !lines[i + 1].empty()) {
            said.missingResults.items.push_back({"", lines[i + 1], false});
        } else if (line.find("Null moves") != std::string::npos) {
            said.nullMoveLine = line;
        }
    }
    return said;
}

// The first unused report whose line names the game by its players (and, for a failure, by its move).
Failure* FindReport(Reports& reports, const PgnGame& game, const std::string& movePrefix)
{
    // Reports come in file order, as games do: the used ones gather at the front.
    while (reports.firstUnused < reports.items.size() && reports.items[reports.firstUnused].used)
        ++reports.firstUnused;
    const std::string players = game.Players() + " ";
    for (size_t i = reports.firstUnused; i < reports.items.size(); ++i) {
        Failure& report = reports.items[i];
        if (!report.used && StartsWith(report.move, movePrefix) && StartsWith(report.summary, players))
            return &report;
    }
    return nullptr;
}

// The failed move is the one after the moves that were kept; its text comes from the diagnostics.
std::string FailedMove(const PgnGame& game, Diagnostics& said)
{
    const std::string prefix = game.MoveNumber(game.plies.size());
    if (Failure* failure = FindReport(said.failures, game, prefix)) {
        failure->used = true;
        return failure->move;
    }
    const bool white = prefix.find("...") == std::string::npos;
    return prefix.substr(0, prefix.size() - 1) + (white ? " (White's move)" : " (Black's move)");
}

// pgn-extract's own words, without its full stop: "Missing result".
std::string Quoted(const std::string& words)
{
    std::string text = TidyText(words);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return "pgn-extract: " + text;
}

// The failed move of a variation, named by the first report on the game whatever its number.
std::string VariationFailure(const PgnGame& game, Diagnostics& said)
{
    Failure* failure = FindReport(said.failures, game, "");
    if (!failure)
        return "an illegal move in a variation";
    failure->used = true;
    return "illegal move " + failure->move + " in a variation";
}

// A game the first run kept and the legal run did not: why it cannot be played.
void MarkIllegal(ParsedGame& parsed, Diagnostics& said)
{
    PgnGame& game = parsed.game;
    game.legal = false;
    if (parsed.mainLineNullMove != std::string::npos) {
        game.failedMove = game.MoveNumber(parsed.mainLineNullMove) + "--";
        const std::string words =
            said.nullMoveLine.empty() ? "Null moves only allowed in variations" : said.nullMoveLine;
        game.problem = "null move " + game.failedMove + ", not played (" + Quoted(words) + ")";
    } else if (parsed.failsInVariation) {
        game.problem = VariationFailure(game, said);
    } else {
        game.failedMove = FailedMove(game, said);
    }
}

// pgn-extract loses the moves of a game without a result and says so; such a game is not played.
void MarkMissingResult(PgnGame& game, Diagnostics& said)
{
    Failure* report = game.plies.empty() ? FindReport(said.missingResults, game, "") : nullptr;
    if (!report)
        return;
    report->used = true;
    game.legal = false;
    game.problem = Quoted("Missing result.");
}

// A game whose main line is legal but a variation not: the main line alone, from the runs without
// variations.
bool TakeMainLine(ParsedGame& parsed, const ParsedGame* mainAll, const ParsedGame* mainLegal, Diagnostics& said)
{
    if (!mainAll || !mainLegal || mainAll->game.tags != parsed.game.tags)
        return false;
    parsed.game.plies = mainAll->game.plies;
    CopyNotation(parsed.game.plies, mainLegal->game.plies);
    parsed.game.variationsLeftOut = VariationFailure(parsed.game, said);
    return true;
}

// Pairs the runs without variations with the first run's games, by file order: every game is in the first,
// the legal ones in order in the second.
std::vector<std::pair<const ParsedGame*, const ParsedGame*>> PairMainLines(const std::vector<ParsedGame>& all,
                                                                           const std::vector<ParsedGame>& legal)
{
    std::vector<std::pair<const ParsedGame*, const ParsedGame*>> pairs;
    size_t next = 0;
    for (const ParsedGame& game : all) {
        const ParsedGame* match = nullptr;
        if (next < legal.size() && SameGame(game.game, legal[next].game))
            match = &legal[next++];
        pairs.emplace_back(&game, match);
    }
    return pairs;
}

}  // namespace

std::vector<std::string> ExtractArguments(const std::string& tool, const std::string& path, bool keepBroken,
                                          bool mainLineOnly)
{
    // Comments, NAGs and variations are kept; the position follows each move as a comment of its own.
    std::vector<std::string> argv = {tool, "-s", "--noresults", "--nomovenumbers", "--fencomments", "-w1000"};
    if (mainLineOnly)
        argv.push_back("--novars");
    if (keepBroken) {
        argv.push_back("--keepbroken");
        // Long algebraic: coordinate moves (e1g1, e7e8Q) with check marks, and unlike -Wuci it keeps
        // comments and variations.
        argv.push_back("-Wlalg");
    }
    // A file name must never be read as an option, whatever it looks like.
    argv.push_back(!path.empty() && path[0] == '/' ? path : "./" + path);
    return argv;
}

bool FailsInAVariation(const std::string& allOut)
{
    return allOut.find(std::string("(") + kUnplayedVariation) != std::string::npos;
}

std::vector<PgnGame> ParseExtractOutput(const std::string& allOut, const std::string& allErr,
                                        const std::string& legalOut, const MainLineRuns* mainLines)
{
    std::vector<ParsedGame> parsed = ParseGames(allOut, &PgnPly::move);
    const std::vector<ParsedGame> legalGames = ParseGames(legalOut, &PgnPly::san);
    Diagnostics said = ParseDiagnostics(allErr);
    std::vector<ParsedGame> mainAll;
    std::vector<ParsedGame> mainLegal;
    if (mainLines) {
        mainAll = ParseGames(mainLines->allOut, &PgnPly::move);
        mainLegal = ParseGames(mainLines->legalOut, &PgnPly::san);
    }
    const auto mainPairs = PairMainLines(mainAll, mainLegal);

    std::vector<PgnGame> games;
    games.reserve(parsed.size());
    size_t next = 0;
    for (size_t i = 0; i < parsed.size(); ++i) {
        ParsedGame& game = parsed[i];
        if (next < legalGames.size() && SameGame(game.game, legalGames[next].game)) {
            CopyNotation(game.game.plies, legalGames[next].game.plies);
            ++next;
            MarkMissingResult(game.game, said);
        } else if (!game.failsInVariation || i >= mainPairs.size() ||
                   !TakeMainLine(game, mainPairs[i].first, mainPairs[i].second, said)) {
            MarkIllegal(game, said);
        }
        games.push_back(std::move(game.game));
    }
    // The file's last game without a result: pgn-extract names it only in its diagnostics.
    for (const Failure& missing : said.missingResults.items) {
        if (missing.used)
            continue;
        PgnGame lost;
        lost.legal = false;
        lost.problem = Quoted("Missing result.") + " (" + TidyText(missing.summary) + ")";
        games.push_back(lost);
    }
    return games;
}
