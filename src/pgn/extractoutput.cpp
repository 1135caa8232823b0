// What pgn-extract prints for the game model: the arguments that ask for it and the parser of it. Each game
// comes from two runs over the same input, one keeping broken games in coordinate moves and one with the
// legal games only, in standard notation; both with the position after each move.
#include "pgn/extractoutput.h"

#include "pgn/board.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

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

bool IsMoveNumber(const std::string& token)
{
    return !token.empty() && std::isdigit(static_cast<unsigned char>(token[0])) && token.back() == '.';
}

bool IsResult(const std::string& token)
{
    return token == "*" || token == "1-0" || token == "0-1" || token == "1/2-1/2";
}

// A comment's position: the words between the braces, one space apart (pgn-extract may break a long
// comment across lines), without quotes.
std::string CommentFen(const std::string& comment)
{
    std::istringstream words(comment);
    std::string word;
    std::string fen;
    while (words >> word) {
        word.erase(std::remove(word.begin(), word.end(), '"'), word.end());
        if (!word.empty())
            fen += (fen.empty() ? "" : " ") + word;
    }
    return fen;
}

// Move text: moves, each followed by a comment holding the position after it. `notation` receives
// the move as written (coordinate or standard, depending on the run).
void ParseMoveText(const std::string& text, PgnGame& game, std::string PgnPly::*notation)
{
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (text[i] == '{') {
            const size_t close = text.find('}', i);
            const std::string comment =
                text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            if (!game.plies.empty() && game.plies.back().fen.empty())
                game.plies.back().fen = CommentFen(comment);
            i = close == std::string::npos ? text.size() : close + 1;
        } else {
            size_t end = i;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
                ++end;
            const std::string token = text.substr(i, end - i);
            // A game without moves still carries its result, whatever the options say.
            if (!IsResult(token) && !IsMoveNumber(token)) {
                game.plies.emplace_back();
                game.plies.back().*notation = token;
            }
            i = end;
        }
    }
}

// pgn-extract prints each game as its tag lines, a blank line, the move text and a blank line.
std::vector<PgnGame> ParseGames(const std::string& output, std::string PgnPly::*notation)
{
    std::vector<PgnGame> games;
    std::stringstream lines(output);
    std::string line;
    std::string moveText;
    bool inMoves = false;
    auto finishGame = [&]() {
        if (!games.empty())
            ParseMoveText(moveText, games.back(), notation);
        moveText.clear();
    };
    while (std::getline(lines, line)) {
        std::pair<std::string, std::string> tag;
        if (!line.empty() && line[0] == '[' && ParseTag(line, tag)) {
            if (inMoves || games.empty()) {
                finishGame();
                games.emplace_back();
                inMoves = false;
            }
            games.back().tags.push_back(tag);
        } else if (!games.empty()) {
            inMoves = true;
            moveText += line;
            moveText += '\n';
        }
    }
    finishGame();
    // Text that holds no game (notes, stray characters) comes back as a game without moves or result.
    games.erase(std::remove_if(games.begin(), games.end(),
                               [](const PgnGame& g) { return g.plies.empty() && g.Tag("Result") == "?"; }),
                games.end());
    return games;
}

// The two runs write moves differently; a game is the same when its tags and positions are.
bool SameGame(const PgnGame& a, const PgnGame& b)
{
    if (a.tags != b.tags || a.plies.size() != b.plies.size())
        return false;
    for (size_t i = 0; i < a.plies.size(); ++i)
        if (a.plies[i].fen != b.plies[i].fen)
            return false;
    return true;
}

struct Failure {
    std::string move;     // "9. cxb7"
    std::string summary;  // pgn-extract's line naming the game: "White - Black Event ..."
    bool used = false;
};

// pgn-extract reports "Failed to make move 9. cxb7 in the game:", the board, a blank line and a line
// naming the game.
std::vector<Failure> ParseFailures(const std::string& diagnostics)
{
    const std::string lead = "Failed to make move ";
    const std::string tail = " in the game:";
    std::vector<Failure> failures;
    std::stringstream lines(diagnostics);
    std::string line;
    bool awaitingSummary = false;
    bool pastBoard = false;
    while (std::getline(lines, line)) {
        if (line.compare(0, lead.size(), lead) == 0) {
            const size_t end = line.rfind(tail);
            failures.push_back(
                {line.substr(lead.size(), end == std::string::npos ? std::string::npos : end - lead.size()), "",
                 false});
            awaitingSummary = true;
            pastBoard = false;
        } else if (awaitingSummary && line.empty()) {
            pastBoard = true;
        } else if (awaitingSummary && pastBoard) {
            failures.back().summary = line;
            awaitingSummary = false;
        }
    }
    return failures;
}

// The failed move is the one after the moves that were kept; its text comes from the diagnostics.
void NameFailedMove(PgnGame& game, std::vector<Failure>& failures)
{
    const std::string prefix = game.MoveNumber(game.plies.size());
    const std::string players = game.Players();
    for (Failure& failure : failures) {
        if (!failure.used && failure.move.compare(0, prefix.size(), prefix) == 0 &&
            failure.summary.compare(0, players.size(), players) == 0) {
            failure.used = true;
            game.failedMove = failure.move;
            return;
        }
    }
    const bool white = prefix.find("...") == std::string::npos;
    game.failedMove = prefix.substr(0, prefix.size() - 1) + (white ? " (White's move)" : " (Black's move)");
}

}  // namespace

// Every game with coordinate moves (broken ones too), or only the legal ones in standard notation.
std::vector<std::string> ExtractArguments(const std::string& tool, const std::string& path, bool keepBroken)
{
    std::vector<std::string> argv = {tool,       "-s",          "--nocomments",    "--novars",
                                     "--nonags", "--noresults", "--nomovenumbers", "--fencomments",
                                     "-w1000"};
    if (keepBroken) {
        argv.push_back("--keepbroken");
        argv.push_back("-Wuci");
    }
    // A file name must never be read as an option, whatever it looks like.
    argv.push_back(!path.empty() && path[0] == '/' ? path : "./" + path);
    return argv;
}

std::vector<PgnGame> ParseExtractOutput(const std::string& allOut, const std::string& allErr,
                                        const std::string& legalOut)
{
    std::vector<PgnGame> games = ParseGames(allOut, &PgnPly::move);
    const std::vector<PgnGame> legalGames = ParseGames(legalOut, &PgnPly::san);
    std::vector<Failure> failures = ParseFailures(allErr);
    size_t next = 0;
    for (PgnGame& game : games) {
        if (next < legalGames.size() && SameGame(game, legalGames[next])) {
            for (size_t i = 0; i < game.plies.size(); ++i)
                game.plies[i].san = legalGames[next].plies[i].san;
            ++next;
            continue;
        }
        game.legal = false;
        NameFailedMove(game, failures);
    }
    return games;
}
