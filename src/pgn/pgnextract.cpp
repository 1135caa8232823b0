// Runs pgn-extract twice over a PGN file and parses what it prints: once keeping broken games, in
// coordinate moves, and once without them, in standard notation; both with the position after each
// move. A game that the second run drops is one pgn-extract found illegal.
#include "pgn/pgnextract.h"

#include "platform/inputfile.h"
#include "platform/printable.h"
#include "platform/spawn.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

const char* const kDebianPath = "/usr/games/pgn-extract";

struct ToolResult {
    int status = -1;  // exit status, 128 + a signal that ended it, or -1
    std::string out;
    std::string err;
};

std::string FindPgnExtract()
{
    return access(kDebianPath, X_OK) == 0 ? kDebianPath : FindProgram("pgn-extract");
}

std::string ReadAll(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

// The child's output goes to unnamed temporary files rather than pipes, so a large output cannot
// block it while we wait.
bool RunTool(const std::vector<std::string>& argv, ToolResult& result, std::string& error)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        if (out)
            std::fclose(out);
        if (err)
            std::fclose(err);
        return false;
    }
    SpawnOptions streams;
    streams.stdinFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    streams.stdoutFd = fileno(out);
    streams.stderrFd = fileno(err);
    const pid_t pid = SpawnProgram(argv, streams);
    bool ok = pid > 0;
    if (!ok) {
        error = std::string("cannot start pgn-extract: ") + std::strerror(errno);
    } else {
        result.status = WaitForProgram(pid);
        result.out = ReadAll(out);
        result.err = ReadAll(err);
        if (result.status == 127) {
            error = "cannot run " + argv[0];
            ok = false;
        }
    }
    if (streams.stdinFd >= 0)
        close(streams.stdinFd);
    std::fclose(out);
    std::fclose(err);
    return ok;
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

// pgn-extract gets its own copy of the input, an unnamed file in memory that no other process can
// change between its two runs, named to it through /dev/fd. Returns that name's descriptor, or -1.
int PrivateCopy(const std::string& text, std::string& error)
{
    // Not close-on-exec: pgn-extract inherits it and opens it by its /dev/fd name.
    const int fd = memfd_create("quillmoor-pgn-input", 0);
    bool written = fd >= 0;
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += static_cast<size_t>(n);
    }
    if (!written) {
        error = std::string("cannot make a copy of the input for pgn-extract: ") + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool ReadPgnGames(const std::string& path, std::vector<PgnGame>& games, std::string& error)
{
    // Read once: a pipe or standard input has nothing left for a second reading.
    std::string text;
    std::string instead;
    if (!ReadInputOnce(path.c_str(), kPgnInputLimit, text, instead)) {
        error = instead.empty() ? "cannot read " + path + ": " + std::strerror(errno) : instead;
        return false;
    }
    const std::string tool = FindPgnExtract();
    if (tool.empty()) {
        error = "pgn-extract is not installed (Debian package pgn-extract)";
        return false;
    }
    const int copy = PrivateCopy(text, error);
    if (copy < 0)
        return false;
    const std::string copyName = "/dev/fd/" + std::to_string(copy);
    ToolResult all;
    ToolResult legal;
    const bool ran = RunTool(ExtractArguments(tool, copyName, true), all, error) &&
                     RunTool(ExtractArguments(tool, copyName, false), legal, error);
    close(copy);
    if (!ran)
        return false;
    if (all.status != 0 || legal.status != 0) {
        std::string first = all.err.substr(0, all.err.find('\n'));
        error = "pgn-extract could not read " + path + (first.empty() ? "" : ": " + PrintableText(first));
        return false;
    }

    games = ParseGames(all.out, &PgnPly::move);
    const std::vector<PgnGame> legalGames = ParseGames(legal.out, &PgnPly::san);
    std::vector<Failure> failures = ParseFailures(all.err);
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
    return true;
}
