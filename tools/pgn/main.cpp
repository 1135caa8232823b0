// quillmoor-pgn: writes one game of a PGN file as a game plan on standard output, or lists the games.
// Uses the PGN library: pgn-extract for the chess (pgnextract) and the board tracker for the plan's
// spelling (planwriter).
#include "pgn/pgnextract.h"
#include "pgn/planwriter.h"
#include "platform/printable.h"

#include "platform/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kUsage =
    "usage: quillmoor-pgn [--game N] [--output gameplan.txt] game.pgn > gameplan.txt\n"
    "       quillmoor-pgn --list game.pgn\n"
    "Writes game N (default 1) of the PGN file as a game plan: one move a line, such as \"e2 e4\".\n"
    "--output writes the plan to a file instead, replacing it only when the whole plan is written.\n"
    "--list prints each game's number, players, event, date and result.\n"
    "A PGN file may also be a pipe, or - for standard input; it is read once, up to 64 MB.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "quillmoor-pgn: %s\n", message.c_str());
    return 1;
}

int Usage(const std::string& problem)
{
    std::fprintf(stderr, "quillmoor-pgn: %s (see --help)\n", problem.c_str());
    return 2;
}

// Where the result goes: standard output, or a file written atomically (platform/atomicfile), so a failure
// leaves any earlier file as it was.
std::string outputPath;

int WriteOutput(const std::string& text)
{
    if (outputPath.empty()) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            return Fail(std::string("cannot write the output: ") + std::strerror(errno));
        return 0;
    }
    std::string error;
    if (!WriteFileAtomically(outputPath, text, error))
        return Fail(error);
    return 0;
}

int ConvertGame(const std::string& path, const std::vector<PgnGame>& games, size_t number)
{
    std::string error;
    const PgnGame* picked = PickGame(games, number, path, error);
    if (!picked)
        return Fail(error);
    const PgnGame& game = *picked;
    const std::string name = GameName(path, number, game);
    // A plan always starts from the initial position.
    if (game.StartsFromSetUp())
        return Fail(name + " starts from a set-up position; the replay always starts from the initial one");
    if (game.plies.empty())
        return Fail(name + " has no moves");

    std::vector<PlyPlan> plan;
    if (!PlanGame(game, plan, error))
        return Fail(name + ": " + error);
    std::string text;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].promotion)
            std::fprintf(stderr,
                         "quillmoor-pgn: warning: %s, %s%s promotes to %s: the piece keeps its pawn shape in the "
                         "replay\n",
                         name.c_str(), game.MoveNumber(i).c_str(), PrintableText(game.plies[i].move.substr(0, 4)).c_str(),
                         PieceName(plan[i].promotion));
        for (const PlanStep& step : plan[i].steps)
            text += step.Text() + "\n";
    }
    return WriteOutput(text);
}

bool ParseGameNumber(const char* text, size_t& number)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1)
        return false;
    number = static_cast<size_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool list = false;
    size_t number = 1;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--output" || arg == "-o") {
            if (i + 1 >= argc)
                return Usage(arg + " needs a file name");
            outputPath = argv[++i];
        } else if (arg == "--game") {
            if (i + 1 >= argc || !ParseGameNumber(argv[i + 1], number))
                return Usage("--game needs a game number from 1 up");
            ++i;
        } else if (arg == "--") {
            if (i + 2 != argc)
                return Usage("give exactly one PGN file");
            path = argv[i + 1];
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {  // a lone "-" is standard input
            return Usage("unknown option " + arg);
        } else if (path.empty()) {
            path = arg;
        } else {
            return Usage("give exactly one PGN file");
        }
    }
    if (path.empty())
        return Usage("no PGN file given");

    std::vector<PgnGame> games;
    std::string error;
    if (!ReadPgnGames(path, games, error))
        return Fail(error);
    if (games.empty())
        return Fail("no game in " + path);
    return list ? WriteOutput(GameList(games)) : ConvertGame(path, games, number);
}
