// quillmoor-pgn on small PGN fixtures, through the real pgn-extract: the plans it writes, its messages and
// its exit status.
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The default working folder of every run, so bare fixture names resolve here.
const std::string kFixtures = QUILLMOOR_FIXTURE_DIR "/pgn";

// Prepends the binary and runs with no extra environment and the 60-second default timeout.
ProcessResult RunPgn(const std::vector<std::string>& args, const std::string& dir = kFixtures)
{
    std::vector<std::string> argv = {QUILLMOOR_PGN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, dir);
}

// Every line, the last included, ends in a newline; an empty list gives "".
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// plan is the expected standard output, one "from to" step per line; warnings is the whole
// expected standard error, "" for none.
struct PlanCase {
    const char* fixture;
    std::vector<std::string> plan;
    std::string warnings;
};

void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.fixture;
}

class PgnPlanTest : public ::testing::TestWithParam<PlanCase> {};

// Without --output the plan goes to standard output, and warnings leave the exit status at zero.
TEST_P(PgnPlanTest, WritesThePlan)
{
    const PlanCase& c = GetParam();
    const ProcessResult result = RunPgn({c.fixture});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, Lines(c.plan));
    EXPECT_EQ(result.err, c.warnings);
}

// The promotion case shows the plan holds squares only: the pawn goes g7 to h8, then on from h8 to
// g8, with each of the two promotions reported on standard error.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PgnPlanTest,
    ::testing::Values(
        // Castling: the king's move, then the rook's.
        PlanCase{"castle-kingside.pgn",
                 {"e2 e4", "e7 e5", "g1 f3", "b8 c6", "f1 c4", "f8 c5", "e1 g1", "h1 f1", "g8 f6", "d2 d3",
                  "e8 g8", "h8 f8"},
                 ""},
        PlanCase{"castle-queenside.pgn",
                 {"d2 d4", "d7 d5", "b1 c3", "b8 c6", "c1 f4", "c8 f5", "d1 d2", "d8 d7", "e1 c1", "a1 d1",
                  "e8 c8", "a8 d8"},
                 ""},
        // En passant: onto the taken pawn, then on to the target.
        PlanCase{"en-passant-white.pgn", {"e2 e4", "a7 a6", "e4 e5", "d7 d5", "e5 d5", "d5 d6", "d8 d6"}, ""},
        PlanCase{
            "en-passant-black.pgn", {"a2 a3", "e7 e5", "a3 a4", "e5 e4", "d2 d4", "e4 d4", "d4 d3", "c2 d3"}, ""},
        PlanCase{"promotion.pgn",
                 {"h2 h4", "g7 g5", "h4 g5", "h7 h5", "g5 g6", "h5 h4", "g6 g7", "h4 h3", "g7 h8", "h3 g2",
                  "h8 g8", "g2 h1"},
                 "quillmoor-pgn: warning: game 1 of promotion.pgn (White - Black), 5. g7h8 promotes to a queen: "
                 "the piece keeps its pawn shape in the replay\n"
                 "quillmoor-pgn: warning: game 1 of promotion.pgn (White - Black), 6... g2h1 promotes to a "
                 "knight: the piece keeps its pawn shape in the replay\n"},
        // Comments, variations and annotations of the first game are left out.
        PlanCase{"several-games.pgn", {"e2 e4", "e7 e5", "d1 h5", "b8 c6", "f1 c4", "g8 f6", "h5 f7"}, ""}),
    [](const ::testing::TestParamInfo<PlanCase>& plan) { return FileParamName(plan.param.fixture); });

// message is the exact, whole standard error.
struct FailureCase {
    std::vector<std::string> args;
    std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    for (const std::string& arg : c.args)
        *os << arg << ' ';
}

class PgnFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Any nonzero status passes; what is checked is the message and an empty standard output.
TEST_P(PgnFailureTest, SaysWhyAndWritesNothing)
{
    const FailureCase& c = GetParam();
    const ProcessResult result = RunPgn(c.args);
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
}

// Game 3 of missing-result.pgn has empty header fields, so its message quotes pgn-extract's text
// after the file name instead of players in parentheses.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PgnFailureTest,
    ::testing::Values(
        FailureCase{{"--game", "2", "illegal-move.pgn"},
                    "quillmoor-pgn: game 2 of illegal-move.pgn (Eve, Ed - Dee, Dan): illegal move 2. Ke3\n"},
        FailureCase{{"no-game.pgn"}, "quillmoor-pgn: no game in no-game.pgn\n"},
        // What pgn-extract says of a game it cannot read, not "illegal move" nor "no moves".
        FailureCase{
            {"--game", "3", "illegal-variation.pgn"},
            "quillmoor-pgn: game 3 of illegal-variation.pgn (Mover, Max - Walker, Wes): null move 1... --, not "
            "played (pgn-extract: Null moves (--) only allowed in variations)\n"},
        FailureCase{{"--game", "1", "missing-result.pgn"},
                    "quillmoor-pgn: game 1 of missing-result.pgn (Early, Eve - Late, Lou): pgn-extract: Missing "
                    "result\n"},
        FailureCase{
            {"--game", "3", "missing-result.pgn"},
            "quillmoor-pgn: game 3 of missing-result.pgn: pgn-extract: Missing result (Early, Eve - Late, Lou "
            "No result at the end Quillmoor 2022.05.07)\n"},
        FailureCase{{"--game", "4", "several-games.pgn"},
                    "quillmoor-pgn: several-games.pgn holds 3 games; there is no game 4\n"},
        FailureCase{{"missing.pgn"}, "quillmoor-pgn: cannot read missing.pgn: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& failure) {
        // The name is the file, the last argument, plus _game and the second argument when there
        // are more: --game 2 illegal-move.pgn gives the file's name then _game2. args[1] is the
        // game number because every longer case starts with --game N.
        const std::vector<std::string>& args = failure.param.args;
        return FileParamName(args.back()) + (args.size() > 1 ? "_game" + args[1] : "");
    });

TEST(PgnToolTest, PicksTheNthGame)
{
    // Game 2 of several-games.pgn, four plies, the same plan the later tests expect from it.
    const ProcessResult result = RunPgn({"--game", "2", "several-games.pgn"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, Lines({"f2 f3", "e7 e5", "g2 g4", "d8 h4"}));
}

TEST(PgnToolTest, ListsTheGames)
{
    // Fields are tab-separated: number, players, event, date, result, move count, opening code and
    // opening name (empty here), and only for a game with a problem a ninth field naming it. Game
    // 1's seven plies count as 4 moves, whole move numbers, and game 2's four plies as 2.
    const ProcessResult several = RunPgn({"--list", "several-games.pgn"});
    EXPECT_EQ(several.exitStatus, 0) << several.err;
    EXPECT_EQ(several.out, "1\tAdams, Ann - Brook, Ben\tClub championship\t2021.03.14\t1-0\t4 moves\t\t\n"
                           "2\tBrook, Ben - Adams, Ann\tClub championship\t2021.03.15\t0-1\t2 moves\t\t\n"
                           "3\tCole, Cy - Adams, Ann\tClub championship\t2021.03.16\t1/2-1/2\t2 moves\t\t\n");

    // A game that cannot be played is still listed, its problem in the last field; a single move
    // number reads 1 move.
    const ProcessResult illegal = RunPgn({"--list", "illegal-move.pgn"});
    EXPECT_EQ(illegal.out,
              "1\tDee, Dan - Eve, Ed\tA legal game\t????.??.??\t*\t2 moves\t\t\n"
              "2\tEve, Ed - Dee, Dan\tAn illegal move\t????.??.??\t*\t1 move\t\t\tillegal move 2. Ke3\n");
}

// The list names the opening when the file does, counts moves from a set-up position's number, and says
// why a game cannot be opened in the words the game's own message uses.
TEST(PgnToolTest, ListsMovesOpeningsAndProblems)
{
    EXPECT_EQ(
        RunPgn({"--list", "annotated.pgn"}).out,
        "1\tAnnotator, Ann - Reader, Rob\tAnnotated game\t2022.05.01\t1-0\t4 moves\tC20\tKing's pawn game\n");
    // 40... g1=Q+ to 43... Kb7: four move numbers.
    EXPECT_EQ(RunPgn({"--list", "set-up-position.pgn"}).out,
              "1\tWhite, Wanda - Black, Boris\tFrom a set-up position\t2026.12.17\t1/2-1/2\t4 moves\t\t\n");
    // Only game 3 carries a problem: its null move is in the main line, while games 1 and 2 keep
    // theirs in variations.
    EXPECT_EQ(RunPgn({"--list", "illegal-variation.pgn"}).out,
              "1\tMover, Max - Walker, Wes\tA king walk in a variation\t2022.05.02\t1-0\t3 moves\t\t\n"
              "2\tWalker, Wes - Mover, Max\tA null move in a variation\t2022.05.03\t0-1\t2 moves\t\t\n"
              "3\tMover, Max - Walker, Wes\tA null move in the main line\t2022.05.04\t*\t2 moves\t\t\tnull move "
              "1... --, not played (pgn-extract: Null moves (--) only allowed in variations)\n");
    // Game 3 has no header values at all, yet it is listed with 0 moves and pgn-extract's message
    // in full.
    EXPECT_EQ(RunPgn({"--list", "missing-result.pgn"}).out,
              "1\tEarly, Eve - Late, Lou\tNo result\t2022.05.05\t1-0\t0 moves\t\t\tpgn-extract: Missing result\n"
              "2\tLate, Lou - Early, Eve\tWith a result\t2022.05.06\t0-1\t1 move\t\t\n"
              "3\t\t\t\t\t0 moves\t\t\tpgn-extract: Missing result (Early, Eve - Late, Lou No result at the end "
              "Quillmoor 2022.05.07)\n");
}

// A variation's illegal move leaves the main line playable; a null move in a variation is no obstacle.
TEST(PgnToolTest, PlaysTheMainLineWhateverItsVariations)
{
    // Game 1's main line, five plies, comes out although a variation holds an illegal king walk.
    const ProcessResult kingWalk = RunPgn({"--game", "1", "illegal-variation.pgn"});
    EXPECT_EQ(kingWalk.exitStatus, 0) << kingWalk.err;
    EXPECT_EQ(kingWalk.out, Lines({"e2 e4", "e7 e5", "g1 f3", "b8 c6", "f1 b5"}));
    // Game 2 has a null move only in a variation, and its four main-line plies are played.
    const ProcessResult nullMove = RunPgn({"--game", "2", "illegal-variation.pgn"});
    EXPECT_EQ(nullMove.exitStatus, 0) << nullMove.err;
    EXPECT_EQ(nullMove.out, Lines({"e2 e4", "e7 e5", "g1 f3", "b8 c6"}));
}

// A file name is never taken for one of pgn-extract's options.
TEST(PgnToolTest, ReadsAFileNamedLikeAnOption)
{
    // The file lives in a fresh folder that is also the working folder, so the bare name resolves
    // there.
    const ScopedTempDir temp("quillmoor-pgn");
    const std::string& dir = temp.path;
    WriteFile(dir + "/-o.pgn", ReadFile(kFixtures + "/several-games.pgn"));
    // "--" ends option parsing for quillmoor-pgn, and the expected plan shows -o.pgn was then read
    // as a game file.
    const ProcessResult result = RunPgn({"--game", "2", "--", "-o.pgn"}, dir);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, Lines({"f2 f3", "e7 e5", "g2 g4", "d8 h4"}));
}

// --output replaces the file only with a whole plan; a failure leaves the earlier one and no leftovers.
TEST(PgnToolTest, OutputFileIsReplacedOnlyBySuccess)
{
    const ScopedTempDir temp("quillmoor-pgn");
    const std::string& dir = temp.path;
    const std::string plan = dir + "/gameplan.txt";
    // With --output the plan goes to the file and nothing to standard output.
    const ProcessResult written = RunPgn({"--output", plan, "--game", "2", "several-games.pgn"});
    EXPECT_EQ(written.exitStatus, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(ReadFile(plan), Lines({"f2 f3", "e7 e5", "g2 g4", "d8 h4"}));

    // Game 2 of illegal-move.pgn fails; the earlier plan must stay unchanged and ls -A must show
    // only gameplan.txt, so no temporary file is left behind.
    const ProcessResult refused = RunPgn({"--output", plan, "--game", "2", "illegal-move.pgn"});
    EXPECT_NE(refused.exitStatus, 0);
    EXPECT_EQ(ReadFile(plan), Lines({"f2 f3", "e7 e5", "g2 g4", "d8 h4"}));
    EXPECT_EQ(Shell("ls -A " + dir), "gameplan.txt");
}

}  // namespace

// The options as every program of the project takes them (getopt_long): short forms, --opt=value,
// --version, and getopt's own line for an unknown option.
TEST(PgnToolTest, OptionsFollowTheCommonConventions)
{
    // -g 2 and --game=2 must give the same plan as --game 2.
    const ProcessResult shortForms = RunPgn({"-g", "2", "several-games.pgn"});
    EXPECT_EQ(shortForms.out, Lines({"f2 f3", "e7 e5", "g2 g4", "d8 h4"}));
    const ProcessResult joined = RunPgn({"--game=2", "several-games.pgn"});
    EXPECT_EQ(joined.out, shortForms.out);
    const ProcessResult version = RunPgn({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out.substr(0, version.out.find(' ')), "quillmoor-pgn");
    // An unknown option gives status 2 and exactly two lines on standard error: getopt's, naming
    // the binary as it was run, then the usage line.
    const ProcessResult unknown = RunPgn({"--bogus", "several-games.pgn"});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_EQ(unknown.err,
              std::string(QUILLMOOR_PGN_BINARY) +
                  ": unrecognized option '--bogus'\n"
                  "usage: quillmoor-pgn [options] GAME.pgn > gameplan.txt  (see quillmoor-pgn --help)\n");
}
