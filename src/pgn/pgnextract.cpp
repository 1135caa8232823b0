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

// pgn-extract's exit status and what it printed.
struct PgnExtractOutput {
    int status = -1;  // exit status, 128 + a signal that ended it, or -1
    std::string out;
    std::string err;
};

// One run of pgn-extract, started at once and finished later. Its output goes to unnamed temporary files
// rather than pipes, so a large output cannot block it while nobody reads it: the caller parses another
// batch meanwhile.
class CPgnExtractChild {
public:
    CPgnExtractChild() = default;
    CPgnExtractChild(const CPgnExtractChild&) = delete;
    CPgnExtractChild& operator=(const CPgnExtractChild&) = delete;
    ~CPgnExtractChild();

    bool Start(const std::vector<std::string>& argv, std::string& error);
    bool Finish(PgnExtractOutput& output, std::string& error);

private:
    std::string tool;
    pid_t pid = -1;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
};

namespace {

const char* const kDebianPath = "/usr/games/pgn-extract";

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

bool RunTool(const std::vector<std::string>& argv, PgnExtractOutput& result, std::string& error)
{
    CPgnExtractChild run;
    return run.Start(argv, error) && run.Finish(result, error);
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

// A list's run over the main lines, without comments, NAGs, positions or moves: pgn-extract says nothing of
// games it reads whole, and counts their plies (--plycount) however many of them it prints.
std::vector<std::string> ListArguments(const std::string& tool, const std::string& copyName)
{
    std::vector<std::string> argv = ExtractArguments(tool, copyName, true, true);
    argv.erase(std::remove(argv.begin(), argv.end(), "--fencomments"), argv.end());
    argv.insert(argv.begin() + 1, {"-C", "-N", "--plycount", "--plylimit", "0"});
    return argv;
}

// The games of a list's run: when pgn-extract read `expected` games without a word, all of them can be
// played. Only the tag lines are parsed; PlyCount gives the number of plies, and the model no plies. False
// when pgn-extract said anything, or read another number of games.
bool ParseListRun(const PgnExtractOutput& run, size_t expected, std::vector<PgnGame>& games)
{
    if (run.status != 0 || !run.err.empty())
        return false;
    // The tag lines and the blank lines between games.
    std::string tags;
    tags.reserve(run.out.size());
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
        game.listedPlies = static_cast<size_t>(std::strtoul(plyCount->second.c_str(), nullptr, 10));
        game.tags.erase(plyCount);
        game.legal = true;  // pgn-extract's silence says so
        game.failedMove.clear();
        game.problem.clear();
    }
    return games.size() == expected;
}

}  // namespace

CPgnExtractChild::~CPgnExtractChild()
{
    if (pid > 0) {
        // A run whose output is no longer wanted.
        kill(pid, SIGKILL);
        WaitForProgram(pid);
    }
    if (out)
        std::fclose(out);
    if (err)
        std::fclose(err);
}

bool CPgnExtractChild::Start(const std::vector<std::string>& argv, std::string& error)
{
    out = std::tmpfile();
    err = std::tmpfile();
    if (!out || !err) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    SpawnOptions streams;
    streams.stdinFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    streams.stdoutFd = fileno(out);
    streams.stderrFd = fileno(err);
    // pgn-extract's work is for this process alone: it ends with it, whatever ends it.
    streams.parentDeathSignal = SIGKILL;
    pid = SpawnProgram(argv, streams);
    const int spawnErrno = errno;
    if (streams.stdinFd >= 0)
        close(streams.stdinFd);
    if (pid <= 0) {
        error = std::string("cannot start pgn-extract: ") + std::strerror(spawnErrno);
        return false;
    }
    tool = argv[0];
    return true;
}

bool CPgnExtractChild::Finish(PgnExtractOutput& output, std::string& error)
{
    output.status = WaitForProgram(pid);
    pid = -1;
    output.out = ReadAll(out);
    output.err = ReadAll(err);
    if (output.status == 127) {
        error = "cannot run " + tool;
        return false;
    }
    return true;
}

CPgnExtractRun::CPgnExtractRun() = default;

CPgnExtractRun::~CPgnExtractRun()
{
    listRun.reset();
    if (copy >= 0)
        close(copy);
}

void CPgnExtractRun::Start(const std::string& text, const std::string& textName, size_t onePassGames)
{
    name = textName;
    expected = onePassGames;
    tool = FindPgnExtract();
    if (tool.empty()) {
        startError = "pgn-extract is not installed (Debian package pgn-extract)";
        return;
    }
    copy = PrivateCopy(text, startError);
    if (copy < 0 || expected == 0)
        return;
    listRun = std::make_unique<CPgnExtractChild>();
    std::string ignored;  // a list's run that cannot start leaves the batch to the full reading
    if (!listRun->Start(ListArguments(tool, CopyName()), ignored))
        listRun.reset();
}

std::string CPgnExtractRun::CopyName() const
{
    return "/dev/fd/" + std::to_string(copy);
}

bool CPgnExtractRun::Finish(std::vector<PgnGame>& games, std::string& error)
{
    if (!startError.empty()) {
        error = startError;
        return false;
    }
    if (listRun) {
        PgnExtractOutput run;
        std::string ignored;
        const bool ran = listRun->Finish(run, ignored);
        listRun.reset();
        if (ran && ParseListRun(run, expected, games))
            return true;
    }
    const std::string copyName = CopyName();
    PgnExtractOutput all;
    PgnExtractOutput legal;
    bool ran = RunTool(ExtractArguments(tool, copyName, true), all, error) &&
               RunTool(ExtractArguments(tool, copyName, false), legal, error);
    // A game whose illegal move lies in a variation keeps its main line, read once more without variations.
    PgnExtractOutput mainAll;
    PgnExtractOutput mainLegal;
    const bool mainLinesWanted = ran && FailsInAVariation(all.out);
    if (mainLinesWanted)
        ran = RunTool(ExtractArguments(tool, copyName, true, true), mainAll, error) &&
              RunTool(ExtractArguments(tool, copyName, false, true), mainLegal, error);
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

bool ExtractPgnGames(const std::string& text, const std::string& name, std::vector<PgnGame>& games,
                     std::string& error, size_t onePassGames)
{
    CPgnExtractRun run;
    run.Start(text, name, onePassGames);
    return run.Finish(games, error);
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
