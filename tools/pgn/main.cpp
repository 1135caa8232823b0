// quillmoor-pgn: writes one game of a PGN file as a game plan on standard output, or lists the games.
// Uses the PGN library: pgn-extract for the chess (pgnextract) and the board tracker for the plan's
// spelling (planwriter).
#include "pgn/gameindex.h"
#include "pgn/planwriter.h"
#include "platform/printable.h"

#include "platform/atomicfile.h"
#include "platform/cmdline.h"
#include "platform/standardstreams.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns one game of a PGN file into a game plan, or lists the file's games. Run parses the
// options, storing any --output path in outputPath, and opens the single PGN operand before
// handing the file to ListGames or ConvertGame. ConvertGame reads the requested game, rejects
// set-up starts and empty games, then builds the text from each ply's steps, one step a line. Both
// paths end in WriteOutput, which reads outputPath to choose between standard output and an atomic
// file write. Every failure goes through Fail, so the process exits with 1.
const ProgramHelp kHelp = {
    "quillmoor-pgn",
    "usage: quillmoor-pgn [options] GAME.pgn > gameplan.txt\n"
    "       quillmoor-pgn --list GAME.pgn\n",
    "Writes game N (default 1) of the PGN file as a game plan: one move a line, such as \"e2 e4\".\n"
    "  -g, --game=N         the game to write, from 1 (default 1)\n"
    "  -o, --output=FILE    write the plan to FILE, replacing it only when the whole plan is written\n"
    "  -l, --list           print each game's number, players, event, date and result\n"
    "  -h, --help           this help\n"
    "  -V, --version        the version\n"
    "A PGN file may also be a pipe, or - for standard input; it is read once, of any size, a game at a time.\n"};

// Passes the message through PrintableText before printing, and returns 1 so a caller can return
// it directly as the exit status.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "quillmoor-pgn: %s\n", PrintableText(message).c_str());
    return 1;
}

// Where the result goes: standard output, or a file written atomically (platform/atomicfile), so a failure
// leaves any earlier file as it was.
std::string outputPath;

int WriteOutput(const std::string& text)
{
    if (outputPath.empty()) {
        // The flush makes a buffered write error show up here rather than after success is
        // returned; errno then names the failing call.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            return Fail(std::string("cannot write the output: ") + std::strerror(errno));
        return 0;
    }
    std::string error;
    if (!WriteFileAtomically(outputPath, text, error))
        return Fail(error);
    return 0;
}

int ConvertGame(CPgnFile& file, size_t number)
{
    std::string error;
    PgnGame game;
    // On failure, error already holds the reason, so it is passed on unchanged.
    if (!ReadPlayableGame(file, number, game, error))
        return Fail(error);
    const std::string& path = file.Path();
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
    // A ply may give several steps, and each step becomes its own line. Promotion warnings go to
    // standard error, so the plan text holds only moves; the first four characters of a move such
    // as e7e8q give e7e8.
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].promotion)
            std::fprintf(stderr,
                         "quillmoor-pgn: warning: %s, %s%s promotes to %s: the piece keeps its pawn shape in the "
                         "replay\n",
                         PrintableText(name).c_str(), game.MoveNumber(i).c_str(),
                         PrintableText(game.plies[i].move.substr(0, 4)).c_str(), PieceName(plan[i].promotion));
        for (const PlanStep& step : plan[i].steps)
            text += step.Text() + "\n";
    }
    return WriteOutput(text);
}

// Standard output gets each game's line as it is read; --output gets the whole list at once.
int ListGames(CPgnFile& file)
{
    std::string text;
    std::string error;
    // Returns false only on a short write to standard output; with --output every line is kept and
    // written later in one piece.
    const auto write = [&text](const std::string& line) {
        if (!outputPath.empty()) {
            text += line;
            return true;
        }
        return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    };
    if (!ListPgnGames(file, write, error))
        return Fail(error.empty() ? std::string("cannot write the output: ") + std::strerror(errno) : error);
    // When writing to standard output, text is empty here, so this writes zero bytes but still
    // flushes and reports any pending write error.
    return WriteOutput(text);
}

}  // namespace

namespace {

int Run(int argc, char** argv)
{
    bool list = false;
    long number = 1;
    const std::vector<option> options = LongOptions({{"game", required_argument, nullptr, 'g'},
                                                     {"output", required_argument, nullptr, 'o'},
                                                     {"list", no_argument, nullptr, 'l'}});
    const std::string shortOptions = ShortOptions("g:o:l");
    int opt = 0;
    while ((opt = getopt_long(argc, argv, shortOptions.c_str(), options.data(), nullptr)) != -1) {
        if (opt == 'g') {
            // The lower bound of 1 rejects 0 and negative numbers, because games are numbered from
            // 1.
            if (!ParseNumber(optarg, 1, LONG_MAX, number))
                return UsageError(kHelp, "--game needs a game number from 1 up");
        } else if (opt == 'o') {
            if (!IsPathArgument(optarg))
                return UsageError(kHelp, "--output needs a file name");
            outputPath = optarg;
        } else if (opt == 'l') {
            list = true;
        } else {
            return HandleSharedOption(opt, kHelp);
        }
    }
    // After getopt_long, optind is the first operand, so exactly one operand must be left.
    if (optind == argc)
        return UsageError(kHelp, "no PGN file given");
    if (argc - optind > 1)
        return UsageError(kHelp, "give exactly one PGN file");
    const std::string path = argv[optind];  // a lone "-" is standard input

    CPgnFile file;
    std::string error;
    if (!file.Open(path, error))
        return Fail(error);
    // number was checked to be at least 1, so the conversion to size_t keeps its value.
    return list ? ListGames(file) : ConvertGame(file, static_cast<size_t>(number));
}

}  // namespace

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    // Run's status goes through FinishStandardOutput, whose result becomes the exit status.
    return FinishStandardOutput("quillmoor-pgn", Run(argc, argv));
}
