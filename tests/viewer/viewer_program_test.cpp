// The viewer as a user meets it: the real binary started from an empty working folder with a PGN file,
// under its own X server, driven by real key events (xdotool); positions are read back through the C
// key's FEN lines. Also the one-line answers of the command line.
#include "support/gametext.h"
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include "platform/version.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kFixtures = QUILLMOOR_FIXTURE_DIR "/pgn";

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Runs the viewer on the fixture from an empty folder, sends each key group after the window is up
// (waiting `settle` ms after each), ends it with ESC and returns what it printed.
ProcessResult RunViewer(const std::string& fixture, const std::vector<std::string>& keyGroups, int settle = 1500)
{
    XServer x;
    const ScopedTempDir temp("quillmoor-viewer");
    const std::string& empty = temp.path;
    RunningProcess viewer({QUILLMOOR_BINARY, kFixtures + "/" + fixture}, empty, WithCrashTrace({x.DisplayEnv()}));
    const std::string window = x.WaitForWindow("Quillmoor");
    EXPECT_FALSE(window.empty()) << "no window titled Quillmoor";
    Pause(1000);
    for (const std::string& keys : keyGroups) {
        x.Run("xdotool windowfocus " + window + " key --delay 100 " + keys);
        Pause(settle);
    }
    x.Run("xdotool windowfocus " + window + " key Escape");
    ProcessResult result = viewer.Wait();
    EXPECT_EQ(Shell("ls -A " + empty), "") << "the viewer wrote into its working folder";
    return result;
}

// Castling, en passant and two promotions: End gives pgn-extract's final position, Home the start, Left
// three times the position three plies before the end, Right while paused exactly one ply more.
TEST(ViewerProgramTest, KeysStepAndJumpThroughAGame)
{
    const ProcessResult result = RunViewer("viewer-game.pgn", {"space Home c", "plus plus plus plus Right", "c",
                                                               "End c", "Left Left Left c", "Home c"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> expected = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "2kr1b2/ppp4Q/3q1n2/3p4/3np1b1/8/PPPPBPPP/RNBQ1RK1 w - - 0 11",
        "2kr1b2/ppp4Q/2nq1n2/3pp3/6b1/5N2/PPPPBPPP/RNBQ1RK1 b - - 0 9",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    };
    EXPECT_EQ(FenLines(result.out), expected) << result.out;
}

TEST(ViewerProgramTest, ASetUpGameStartsFromItsPosition)
{
    const ProcessResult result = RunViewer("set-up-position.pgn", {"space Home c", "End c"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> expected = {"4k3/P7/8/8/8/8/6p1/4K2R b K - 0 40",
                                               "N7/1k6/6R1/8/8/8/8/4K3 w - - 3 44"};
    EXPECT_EQ(FenLines(result.out), expected) << result.out;
}

// N and P open the next and the previous game of the file that can be played, at its start: the illegal
// second game is passed over; at the file's ends they say so on standard error and keep the game.
TEST(ViewerProgramTest, NAndPOpenTheNextAndPreviousGame)
{
    const ProcessResult result =
        RunViewer("index/next-game.pgn", {"space Home c", "n c", "End p c", "p", "n n c"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string initial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const std::string setUp = "4k3/P7/8/8/8/8/6p1/4K2R b K - 0 40";
    EXPECT_EQ(FenLines(result.out), (std::vector<std::string>{initial, setUp, initial, setUp})) << result.out;
    const std::string file = kFixtures + "/index/next-game.pgn";
    EXPECT_NE(result.err.find("quillmoor: no game to play before game 1 of " + file + "\n"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("quillmoor: no game to play after game 3 of " + file + "\n"), std::string::npos)
        << result.err;
}

// Pictures of one window, compared with ImageMagick. Under load the program may draw a frame a second
// or less, so a change is awaited by polling rather than assumed after a fixed time.
class WindowShots {
public:
    WindowShots(const XServer& server, const std::string& windowId, const std::string& dir)
        : x(server), window(windowId), folder(dir)
    {
    }

    std::string Take()
    {
        const std::string path = folder + "/shot-" + std::to_string(++count) + ".png";
        x.Run("import -window " + window + " " + path);
        return path;
    }

    // Pixels that differ ("compare -metric AE"), below the read-out's band when `belowReadout`.
    static std::string Differing(const std::string& a, const std::string& b, bool belowReadout)
    {
        const std::string crop = belowReadout ? " -crop 1024x718+0+50 +repage " : " ";
        return Shell("compare -metric AE \\( " + a + crop + "\\) \\( " + b + crop + "\\) null: 2>&1");
    }

    // Two pictures a second apart that agree below the read-out; false after `tries` pairs.
    bool Settled(std::string& picture, int tries = 8)
    {
        picture = Take();
        for (int i = 0; i < tries; ++i) {
            Pause(1000);
            const std::string next = Take();
            if (Differing(picture, next, true) == "0")
                return true;
            picture = next;
        }
        return false;
    }

    // A picture differing from `from` (below the read-out when asked); false after ten seconds.
    bool Changed(const std::string& from, bool belowReadout, std::string& picture)
    {
        for (int i = 0; i < 20; ++i) {
            Pause(500);
            picture = Take();
            if (Differing(from, picture, belowReadout) != "0")
                return true;
        }
        return false;
    }

private:
    const XServer& x;
    std::string window;
    std::string folder;
    int count = 0;
};

// The viewer on viewer-game.pgn, its window filling a screen of its own size, started with the options
// a derived fixture names. A test ends it with Quit.
class ViewerWindowTest : public ::testing::Test {
protected:
    virtual std::vector<std::string> Options() const { return {}; }

    void SetUp() override
    {
        std::vector<std::string> argv = {QUILLMOOR_BINARY};
        for (const std::string& option : Options())
            argv.push_back(option);
        argv.push_back(kFixtures + "/viewer-game.pgn");
        viewer = std::make_unique<RunningProcess>(argv, folder.path, WithCrashTrace({x.DisplayEnv()}));
        window = x.WaitForWindow("Quillmoor");
        ASSERT_FALSE(window.empty());
        Pause(1500);
    }

    void Keys(const std::string& keys) { x.Run("xdotool windowfocus " + window + " key " + keys); }

    // ESC ends the viewer with status 0.
    void Quit()
    {
        Keys("Escape");
        const ProcessResult result = viewer->Wait();
        EXPECT_EQ(result.exitStatus, 0) << result.err;
    }

    XServer x{1024, 768};
    const ScopedTempDir folder{"quillmoor-window"};
    std::unique_ptr<RunningProcess> viewer;
    std::string window;
};

// Paused, two frames a second apart are the same picture, but for the frame-rate read-out at the top
// left, which keeps counting. Playing, the moves change the picture.
TEST_F(ViewerWindowTest, PausedFramesStayTheSame)
{
    WindowShots shots(x, window, folder.path);
    std::string playing, turned;
    playing = shots.Take();
    EXPECT_TRUE(shots.Changed(playing, true, turned)) << "playing, the picture did not change";

    Keys("space");
    std::string paused, counting;
    EXPECT_TRUE(shots.Settled(paused)) << "paused, the picture kept changing";
    EXPECT_TRUE(shots.Changed(paused, false, counting)) << "the read-out stopped counting";
    EXPECT_EQ(WindowShots::Differing(paused, counting, true), "0");
    Quit();
}

// The camera turning (--turn), paused, Right plays one move and nothing moves after it: once the step
// shows, two pictures a second apart and one two seconds later agree but for the read-out. The camera
// stayed still during the step too: the step changed the pieces' and the captions' pixels, not the
// whole picture as a turn would. The pictures are awaited by polling, as the program may draw a frame
// a second or less under load.
class TurningViewerTest : public ViewerWindowTest {
protected:
    std::vector<std::string> Options() const override { return {"--turn", "--speed=4"}; }
};

TEST_F(TurningViewerTest, AStepWhilePausedHoldsStillAfterIt)
{
    constexpr long kAtMostChanged = 1024 * 768 / 10;
    WindowShots shots(x, window, folder.path);
    Keys("space");
    std::string paused, stepped, after;
    ASSERT_TRUE(shots.Settled(paused)) << "paused, the picture kept changing";
    Keys("Right");
    ASSERT_TRUE(shots.Changed(paused, true, stepped)) << "the step moved nothing";
    ASSERT_TRUE(shots.Settled(after)) << "the picture kept changing after the step";
    Pause(2000);
    EXPECT_EQ(WindowShots::Differing(after, shots.Take(), true), "0") << "the picture moved after the step";
    EXPECT_LT(std::stol(WindowShots::Differing(paused, after, true)), kAtMostChanged) << "the camera moved";
    Quit();
}

// W, B and T each swing the camera to another still picture; W after them is the opening picture again.
TEST_F(ViewerWindowTest, SetViewsSwingAndComeBack)
{
    WindowShots shots(x, window, folder.path);
    Keys("space Home");
    std::string white;
    ASSERT_TRUE(shots.Settled(white));
    std::string previous = white;
    for (const char* key : {"b", "t", "w"}) {
        SCOPED_TRACE(std::string("key ") + key);
        Keys(key);
        std::string moved, settled;
        EXPECT_TRUE(shots.Changed(previous, true, moved)) << "the camera did not move";
        EXPECT_TRUE(shots.Settled(settled)) << "the camera did not come to rest";
        EXPECT_NE(WindowShots::Differing(previous, settled, true), "0");
        previous = settled;
    }
    EXPECT_EQ(WindowShots::Differing(white, previous, true), "0") << "W is not the opening view";
    Quit();
}

struct StartViewCase {
    const char* name;
    const char* option;
    const char* key;  // the key that swings to the same view
};

void PrintTo(const StartViewCase& c, std::ostream* os)
{
    *os << c.name;
}

// --view opens in the view its key swings to: W, then that key, gives the opening picture again.
class StartViewTest : public ViewerWindowTest, public ::testing::WithParamInterface<StartViewCase> {
protected:
    std::vector<std::string> Options() const override { return {GetParam().option}; }
};

TEST_P(StartViewTest, OpensInTheViewOfItsKey)
{
    WindowShots shots(x, window, folder.path);
    Keys("space Home");
    std::string opening, white, back;
    ASSERT_TRUE(shots.Settled(opening));
    Keys("w");
    EXPECT_TRUE(shots.Changed(opening, true, white)) << "W did not move the camera";
    ASSERT_TRUE(shots.Settled(white));
    Keys(GetParam().key);
    EXPECT_TRUE(shots.Changed(white, true, back)) << "the key did not move the camera";
    ASSERT_TRUE(shots.Settled(back));
    EXPECT_EQ(WindowShots::Differing(opening, back, true), "0");
    Quit();
}

INSTANTIATE_TEST_SUITE_P(Views, StartViewTest,
                         ::testing::Values(StartViewCase{"black", "--view=black", "b"},
                                           StartViewCase{"top", "--view=top", "t"}),
                         ByName());

// The mouse while paused: a drag turns the camera and the wheel moves it.
TEST_F(ViewerWindowTest, MouseDragOrbitsAndWheelZooms)
{
    WindowShots shots(x, window, folder.path);
    Keys("space");
    std::string still, turned, farther;
    ASSERT_TRUE(shots.Settled(still));
    x.Run("xdotool mousemove --window " + window + " 500 300 mousedown 1 mousemove --window " + window +
          " 600 340 mouseup 1");
    EXPECT_TRUE(shots.Changed(still, true, turned)) << "the drag did not move the camera";
    ASSERT_TRUE(shots.Settled(turned));
    x.Run("xdotool mousemove --window " + window + " 500 300 click --repeat 3 5");
    EXPECT_TRUE(shots.Changed(turned, true, farther)) << "the wheel did not move the camera";
    Quit();
}

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string firstLine;  // of standard error, or of standard output when status is 0
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewerCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ViewerCommandTest, AnswersInOneLine)
{
    const CommandCase& c = GetParam();
    std::vector<std::string> argv = {QUILLMOOR_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult result = RunProcess(argv, kFixtures, {"DISPLAY="});
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    const std::string& text = c.status == 0 ? result.out : result.err;
    EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine);
    if (c.status == 1) {
        EXPECT_EQ(result.err, c.firstLine + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerCommandTest,
    ::testing::Values(
        CommandCase{"help", {"--help"}, 0, "usage: quillmoor [options] [GAME.pgn]"},
        CommandCase{"version", {"--version"}, 0, "quillmoor " QUILLMOOR_VERSION},
        CommandCase{"list",
                    {"-l", "several-games.pgn"},
                    0,
                    "1\tAdams, Ann - Brook, Ben\tClub championship\t2021.03.14\t1-0\t4 moves\t\t"},
        CommandCase{"unknown_option",
                    {"--bogus", "viewer-game.pgn"},
                    2,
                    std::string(QUILLMOOR_BINARY) + ": unrecognized option '--bogus'"},
        CommandCase{
            "unknown_view", {"--view=side", "viewer-game.pgn"}, 2, "quillmoor: --view needs white, black or top"},
        CommandCase{"unknown_speed",
                    {"--speed", "3", "viewer-game.pgn"},
                    2,
                    "quillmoor: --speed needs 1/4, 1/2, 1, 2, 4, 8 or 16"},
        CommandCase{"view_with_plan",
                    {"--turn", "--plan=moves.txt"},
                    2,
                    "quillmoor: --view, --turn, --speed and --clock are for a PGN game, not --plan"},
        CommandCase{
            "missing_file", {"missing.pgn"}, 1, "quillmoor: cannot read missing.pgn: No such file or directory"},
        CommandCase{"not_pgn", {"../images/rgb.png"}, 1, "quillmoor: no game in ../images/rgb.png"},
        CommandCase{"illegal_game",
                    {"--game=2", "illegal-move.pgn"},
                    1,
                    "quillmoor: game 2 of illegal-move.pgn (Eve, Ed - Dee, Dan): illegal move 2. Ke3"},
        CommandCase{"no_such_game",
                    {"-g", "4", "several-games.pgn"},
                    1,
                    "quillmoor: several-games.pgn holds 3 games; there is no game 4"}),
    ByName());

}  // namespace
