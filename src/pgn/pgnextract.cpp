// Runs pgn-extract twice over PGN text and parses what it prints: once keeping broken games, in
// coordinate moves, and once without them, in standard notation; both with the position after each
// move. A game that the second run drops is one pgn-extract found illegal.
#include "pgn/pgnextract.h"

#include "pgn/extractoutput.h"
#include "pgn/gameindex.h"
#include "platform/inputfile.h"
#include "platform/printable.h"
#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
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
    // pgn-extract's work is for this process alone: it ends with it, whatever ends it.
    streams.parentDeathSignal = SIGKILL;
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

// A list's games in one run over the main lines, without comments, NAGs or positions: pgn-extract says
// nothing of games it reads whole, so when it reads `expected` games without a word, all of them can be
// played. Only the tags are parsed; pgn-extract counts the plies (--plycount), and the model gets that many
// empty plies. False when pgn-extract says anything, or reads another number of games.
bool ReadForList(const std::string& tool, const std::string& copyName, size_t expected,
                 std::vector<PgnGame>& games)
{
    std::vector<std::string> argv = ExtractArguments(tool, copyName, true, true);
    argv.erase(std::remove(argv.begin(), argv.end(), "--fencomments"), argv.end());
    argv.insert(argv.begin() + 1, {"-C", "-N", "--plycount"});
    ToolResult run;
    std::string ignored;
    if (!RunTool(argv, run, ignored) || run.status != 0 || !run.err.empty())
        return false;
    // The tag lines and the blank lines between games; the moves stay unread.
    std::string tags;
    tags.reserve(run.out.size() / 2);
    for (size_t start = 0; start < run.out.size();) {
        const size_t end = std::min(run.out.find('\n', start), run.out.size());
        if (end == start || run.out[start] == '[')
            tags.append(run.out, start, end - start).push_back('\n');
        start = end + 1;
    }
    games = ParseExtractOutput(tags, "", "");
    for (PgnGame& game : games) {
        auto plyCount =
            std::find_if(game.tags.begin(), game.tags.end(),
                         [](const std::pair<std::string, std::string>& tag) { return tag.first == "PlyCount"; });
        if (plyCount == game.tags.end())
            return false;
        game.plies.resize(static_cast<size_t>(std::strtoul(plyCount->second.c_str(), nullptr, 10)));
        game.tags.erase(plyCount);
        game.legal = true;  // pgn-extract's silence says so
        game.failedMove.clear();
        game.problem.clear();
    }
    return games.size() == expected;
}

}  // namespace

bool ExtractPgnGames(const std::string& text, const std::string& name, std::vector<PgnGame>& games,
                     std::string& error, size_t onePassGames)
{
    const std::string tool = FindPgnExtract();
    if (tool.empty()) {
        error = "pgn-extract is not installed (Debian package pgn-extract)";
        return false;
    }
    const int copy = PrivateCopy(text, error);
    if (copy < 0)
        return false;
    const std::string copyName = "/dev/fd/" + std::to_string(copy);
    if (onePassGames > 0 && ReadForList(tool, copyName, onePassGames, games)) {
        close(copy);
        return true;
    }
    ToolResult all;
    ToolResult legal;
    bool ran = RunTool(ExtractArguments(tool, copyName, true), all, error) &&
               RunTool(ExtractArguments(tool, copyName, false), legal, error);
    // A game whose illegal move lies in a variation keeps its main line, read once more without variations.
    ToolResult mainAll;
    ToolResult mainLegal;
    const bool mainLinesWanted = ran && FailsInAVariation(all.out);
    if (mainLinesWanted)
        ran = RunTool(ExtractArguments(tool, copyName, true, true), mainAll, error) &&
              RunTool(ExtractArguments(tool, copyName, false, true), mainLegal, error);
    close(copy);
    if (!ran)
        return false;
    if (all.status != 0 || legal.status != 0) {
        std::string first = all.err.substr(0, all.err.find('\n'));
        error = "pgn-extract could not read " + name + (first.empty() ? "" : ": " + PrintableText(first));
        return false;
    }

    const MainLineRuns mainLines{mainAll.out, mainLegal.out};
    games = ParseExtractOutput(all.out, all.err, legal.out, mainLinesWanted ? &mainLines : nullptr);
    return true;
}

bool ReadPgnGames(const std::string& path, std::vector<PgnGame>& games, std::string& error)
{
    CPgnFile file;
    if (!file.Open(path, error))
        return false;
    games.clear();
    return file.ForEachGame(
        [&games](size_t, const PgnGame& game) {
            games.push_back(game);
            return true;
        },
        error);
}
