// quillmoor-record on a PGN game as a chess channel would publish it, the real recorder writing PNG frames:
// a stretch of the game at a time per move (its frames counted, its first position told), still at its
// start and end, the camera's view, the frame-rate read-out only when asked for, a long player's name
// inside a small frame, and the refusals of the stretch and pace options.
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include "pgn/pgnextract.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kGame = QUILLMOOR_SOURCE_DIR "/content/default-game.pgn";

// One recording into PNG frames in a folder of its own, with the recorder's own X server.
struct Recording : ScopedTempDir {
    ProcessResult result;

    Recording(const std::string& pgn, const std::vector<std::string>& options, const std::string& pgnText = "")
        : ScopedTempDir("quillmoor-record-game")
    {
        std::string game = pgn;
        if (!pgnText.empty()) {
            game = path + "/game.pgn";
            WriteFile(game, pgnText);
        }
        std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY, "--png=frames"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(game);
        result = RunProcess(argv, path, {"DISPLAY="}, 300);
    }

    int Frames() const { return std::stoi(Shell("ls " + path + "/frames | wc -l")); }
    std::string Frame(int number) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frames/frame-%06d.png", number);
        return path + name;
    }
};

// The pixels of two images that differ by more than a little.
long DifferingPixels(const std::string& a, const std::string& b)
{
    return std::stol(Shell("compare -metric AE -fuzz 3% " + a + " " + b + " null: 2>&1"));
}

// The box around the pixels that pass an -fx test, as ImageMagick writes it: "WxH+X+Y".
struct Box {
    int width = 0, height = 0, x = 0, y = 0;
};

Box BoxOf(const std::string& image, const std::string& test)
{
    Box box;
    const std::string text = Shell("convert " + image + " -fx '(" + test + ") ? 1 : 0' -format '%@' info:");
    std::sscanf(text.c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y);
    return box;
}

std::string FenBefore(size_t ply)
{
    std::vector<PgnGame> games;
    std::string error;
    EXPECT_TRUE(ReadPgnGames(kGame, games, error)) << error;
    return games.empty() ? "" : games.front().FenAfter(ply);
}

struct StretchCase {
    const char* name;
    std::vector<std::string> options;
    const char* moves;  // the stretch as the recorder names it
    size_t firstPly;    // the position before the stretch's first move
    int frames;         // a still second, each move's frames, the hold
};

void PrintTo(const StretchCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordStretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(RecordStretchTest, WritesExactlyTheStretchsFramesFromThePositionBeforeIt)
{
    const StretchCase& c = GetParam();
    const Recording recording(kGame, c.options);
    ASSERT_EQ(recording.result.exitStatus, 0) << recording.result.err;
    EXPECT_EQ(recording.Frames(), c.frames);
    EXPECT_EQ(recording.result.out,
              "quillmoor-record: " + std::string(c.moves) + ", from " + FenBefore(c.firstPly) +
                  "\nquillmoor-record: wrote " + std::to_string(c.frames) + " frames, 160 x 120 at " +
                  c.options[1].substr(6) + " fps, to " + recording.path + "/frames/frame-*.png\n");
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, RecordStretchTest,
    ::testing::Values(
        // 2 still frames, 7 plies of 4 frames, a hold of 2.
        StretchCase{"moves_12_to_15_two_seconds_each",
                    {"--size=160x120", "--fps=2", "--from=12", "--to=15", "--move-seconds=2", "--hold=1"},
                    "12. Qa3 to 15. Bc4",
                    22,
                    2 + 7 * 4 + 2},
        // 10 still frames and 20 for the move: two seconds at 10 frames a second.
        StretchCase{"one_move_of_two_seconds_at_10_fps",
                    {"--size=160x120", "--fps=10", "--from=12", "--to=12", "--move-seconds=2", "--hold=0"},
                    "12. Qa3 to 12. Qa3",
                    22,
                    10 + 20},
        StretchCase{"from_blacks_move",
                    {"--size=160x120", "--fps=4", "--from=12...", "--to=13", "--move-seconds=1", "--hold=0.5"},
                    "12... Nxc3 to 13. bxc3",
                    23,
                    4 + 2 * 4 + 2}),
    ByName());

// The still second shows the first position unchanged; the stretch ends still in the position from which
// the next stretch starts.
TEST(RecordGameTest, StillAtTheStartAndEndingWhereTheNextStretchStarts)
{
    const Recording first(kGame,
                          {"--size=160x120", "--fps=4", "--from=12", "--to=12", "--move-seconds=1", "--hold=0.5"});
    ASSERT_EQ(first.result.exitStatus, 0) << first.result.err;
    ASSERT_EQ(first.Frames(), 4 + 4 + 2);
    const Recording next(
        kGame, {"--size=160x120", "--fps=4", "--from=12...", "--to=12...", "--move-seconds=1", "--hold=0"});
    ASSERT_EQ(next.result.exitStatus, 0) << next.result.err;

    EXPECT_EQ(DifferingPixels(first.Frame(1), first.Frame(4)), 0) << "the still second moved";
    EXPECT_GT(DifferingPixels(first.Frame(4), first.Frame(10)), 100) << "the move was not played";
    EXPECT_EQ(DifferingPixels(first.Frame(9), first.Frame(10)), 0) << "the hold moved";
    EXPECT_LT(DifferingPixels(first.Frame(10), next.Frame(1)), 160 * 120 / 200)
        << "the stretch ended elsewhere than where the next one starts";
}

// An annotator's red h8 after 1. e4, seen from each side: at the top right from White's side and from
// above, at the bottom left from Black's.
struct ViewCase {
    const char* name;
    const char* view;
    bool left;
    bool top;
};

void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(RecordViewTest, PutsTheCornerSquareWhereTheViewHasIt)
{
    const ViewCase& c = GetParam();
    const Recording recording("",
                              {"--size=320x240", "--fps=4", "--view", c.view, "--no-captions", "--from=1...",
                               "--move-seconds=0.25", "--hold=0"},
                              "[White \"W\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 {[%csl Rh8]} e5 *\n");
    ASSERT_EQ(recording.result.exitStatus, 0) << recording.result.err;
    const Box red = BoxOf(recording.Frame(1), "r > 0.6 && g < 0.3 && b < 0.3");
    ASSERT_GT(red.width * red.height, 40) << "no red square";
    EXPECT_EQ(red.x + red.width / 2 < 160, c.left) << red.x;
    EXPECT_EQ(red.y + red.height / 2 < 120, c.top) << red.y;
}

INSTANTIATE_TEST_SUITE_P(Views, RecordViewTest,
                         ::testing::Values(ViewCase{"white", "white", false, true},
                                           ViewCase{"black", "black", true, false},
                                           ViewCase{"from_above", "top", false, true}),
                         ByName());

// The read-out's grey figures in the top-left corner only with --readout, even at another speed.
struct ReadoutCase {
    const char* name;
    std::vector<std::string> options;
    bool shown;
};

void PrintTo(const ReadoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordReadoutTest : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(RecordReadoutTest, ShowsTheFrameRateOnlyWhenAskedFor)
{
    const ReadoutCase& c = GetParam();
    std::vector<std::string> options = {"--size=320x240", "--fps=4", "--speed=4", "--to=1", "--hold=0"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const Recording recording(kGame, options);
    ASSERT_EQ(recording.result.exitStatus, 0) << recording.result.err;
    const int grey =
        std::stoi(Shell("convert " + recording.Frame(1) +
                        " -crop 140x30+0+0 +repage -fx '(abs(r - 0.5) < 0.04 && abs(g - 0.5) < 0.04 "
                        "&& abs(b - 0.5) < 0.04) ? 1 : 0' -format '%[fx:round(mean * w * h)]' info:"));
    if (c.shown)
        EXPECT_GT(grey, 30) << "pixels of the read-out's grey";
    else
        EXPECT_EQ(grey, 0) << "pixels of the read-out's grey";
}

INSTANTIATE_TEST_SUITE_P(Readouts, RecordReadoutTest,
                         ::testing::Values(ReadoutCase{"without_readout", {}, false},
                                           ReadoutCase{"with_readout", {"--readout"}, true}),
                         ByName());

// A 200-character White's name at 480 x 360: the players' line it changes stays clear of the frame's edges.
TEST(RecordGameTest, LongPlayerNameStaysInsideASmallFrame)
{
    std::string name = "Sokolov-Vandenberghe-Montgomery, ";
    while (name.size() < 200)
        name += "Alexander Bartholomew ";
    name.resize(200);
    const auto game = [](const std::string& white) {
        return "[White \"" + white + "\"]\n[Black \"Tal, Mikhail\"]\n[Result \"*\"]\n\n1. e4 e5 *\n";
    };
    const std::vector<std::string> options = {"--size=480x360", "--fps=1", "--to=1", "--hold=0"};
    const Recording longName("", options, game(name));
    const Recording shortName("", options, game("Li, Wei"));
    ASSERT_EQ(longName.result.exitStatus, 0) << longName.result.err;
    ASSERT_EQ(shortName.result.exitStatus, 0) << shortName.result.err;

    const Box changed =
        BoxOf("'(' " + longName.Frame(1) + " " + shortName.Frame(1) + " -compose difference -composite ')'",
              "r + g + b > 0.1");
    EXPECT_GT(changed.width, 480 / 2) << "the long name is not shown";
    EXPECT_GE(changed.x, 2);
    EXPECT_LE(changed.x + changed.width, 480 - 2);
    EXPECT_GT(changed.y, 360 * 4 / 5) << "the players' line is not in the bottom fifth";
}

// --help and the manual page name the same options, every one the recorder takes.
TEST(RecordGameTest, HelpAndManualPageListEveryOption)
{
    const ProcessResult help = RunProcess({QUILLMOOR_RECORD_BINARY, "--help"}, ".");
    ASSERT_EQ(help.exitStatus, 0);
    const std::string manual = ReadFile(QUILLMOOR_SOURCE_DIR "/desktop/man/quillmoor-record.1.in");
    const std::regex option("--[a-z][a-z-]*[a-z]");
    std::set<std::string> named;
    for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it)
        named.insert(it->str());
    for (const char* expected : {"--from", "--to", "--move-seconds", "--clock", "--hold", "--view", "--turn",
                                 "--comments", "--readout", "--speed", "--all"})
        EXPECT_EQ(named.count(expected), 1u) << expected << " missing from --help";
    for (const std::string& name : named) {
        // roff writes each '-' as "\-".
        std::string roff;
        for (const char c : name)
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(roff), std::string::npos) << name << " missing from the manual page";
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> options;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordGameRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecordGameRefusalTest, SaysWhyAndWritesNothing)
{
    const RefusalCase& c = GetParam();
    const ScopedTempDir temp("quillmoor-record-game-refusal");
    std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back("game.mp4");
    const ProcessResult result = RunProcess(argv, temp.path, {"DISPLAY="}, 60);
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(Shell("ls -A " + temp.path), "");
}

const char* const kUsage =
    "usage: quillmoor-record [options] [GAME.pgn] REPLAY.mp4  (see quillmoor-record --help)\n";
const std::string kGameName =
    "quillmoor-record: game 1 of " + kGame + " (Byrne, Donald - Fischer, Robert James): ";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordGameRefusalTest,
    ::testing::Values(
        RefusalCase{"no_such_move",
                    {kGame, "--from=99"},
                    kGameName + "--from 99: the game has no such move (12 is "
                                "White's 12th, 12... Black's)\n"},
        RefusalCase{"stretch_backwards",
                    {kGame, "--from=15", "--to=12"},
                    kGameName + "--to 12 comes before --from 15: no move to record\n"},
        RefusalCase{"two_paces",
                    {kGame, "--clock", "--move-seconds=2"},
                    std::string("quillmoor-record: give either --move-seconds or --clock\n") + kUsage},
        RefusalCase{"fast_without_the_clock",
                    {kGame, "--speed=64"},
                    std::string("quillmoor-record: --speed 32 and 64 are for the game's own time (--clock)\n") +
                        kUsage},
        RefusalCase{"too_short_a_move",
                    {kGame, "--move-seconds=0.1"},
                    std::string("quillmoor-record: --move-seconds needs a number of seconds from 0.25 to 600\n") +
                        kUsage},
        RefusalCase{"stretch_of_a_game_plan",
                    {"--from=12"},
                    std::string("quillmoor-record: --from, --to, --move-seconds, --clock, --view, --turn and "
                                "--comments are for a PGN game\n") +
                        kUsage}),
    ByName());

}  // namespace
