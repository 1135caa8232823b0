// The move list and G as a user meets them: the real binary in a 1024 x 768 window under its own X
// server, driven by real key and mouse events (xdotool); positions read back through the C key's FEN
// lines and compared with pgn-extract's FENs in the game model. A click lands where the list's layout,
// made here with the same font for the same window, puts the move.
#include "support/gametext.h"
#include "support/paramname.h"
#include "support/playbackboard.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include "pgn/pgnextract.h"
#include "pgn/planwriter.h"
#include "viewer/captions.h"
#include "viewer/movelist.h"
#include "viewer/replay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kLongGame = QUILLMOOR_FIXTURE_DIR "/chess/long-game.pgn";
const std::string kAnnotated = QUILLMOOR_FIXTURE_DIR "/pgn/annotated.pgn";
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

PgnGame FirstGame(const std::string& path)
{
    std::vector<PgnGame> games;
    std::string error;
    EXPECT_TRUE(ReadPgnGames(path, games, error)) << error;
    return games.empty() ? PgnGame() : games.front();
}

// The viewer on a PGN file in a window filling its screen; keys and clicks, then ESC.
class ViewerSession {
public:
    explicit ViewerSession(const std::string& pgn)
        : viewer({QUILLMOOR_BINARY, pgn}, folder.path, WithCrashTrace({x.DisplayEnv()}))
    {
        window = x.WaitForWindow("Quillmoor");
        EXPECT_FALSE(window.empty()) << "no window titled Quillmoor";
        Pause(1500);
    }

    void Keys(const std::string& keys)
    {
        x.Run("xdotool windowfocus " + window + " key --delay 100 " + keys);
        Pause(1500);
    }

    void Click(const PixelRect& rect)
    {
        const int cx = (rect.left + rect.right) / 2;
        const int cy = (rect.top + rect.bottom) / 2;
        x.Run("xdotool mousemove --window " + window + " " + std::to_string(cx) + " " + std::to_string(cy) +
              " click 1");
        Pause(1500);
    }

    ProcessResult Quit()
    {
        x.Run("xdotool windowfocus " + window + " key Escape");
        return viewer.Wait();
    }

private:
    XServer x{kWidth, kHeight};
    const ScopedTempDir folder{"quillmoor-movelist"};
    RunningProcess viewer;
    std::string window;
};

struct GoToCase {
    const char* name;
    const char* keys;  // after G
    size_t ply;        // where C finds the replay: 0, the start, when nothing moved
};

void PrintTo(const GoToCase& c, std::ostream* os)
{
    *os << c.name;
}

class GoToMoveTest : public ::testing::TestWithParam<GoToCase> {};

// Paused at the start of the long game, G and a number, then C; ESC while typing leaves the program
// running (the final ESC ends it with status 0).
TEST_P(GoToMoveTest, CPrintsPgnExtractsPositionAfterTheMove)
{
    const PgnGame game = FirstGame(kLongGame);
    ViewerSession session(kLongGame);
    session.Keys("space Home");
    session.Keys(std::string("g ") + GetParam().keys);
    session.Keys("c");
    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(FenLines(result.out), std::vector<std::string>{game.FenAfter(GetParam().ply)}) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Moves, GoToMoveTest,
                         ::testing::Values(GoToCase{"white_23", "2 3 Return", 45},
                                           GoToCase{"black_23_dots", "2 3 period period period Return", 46},
                                           GoToCase{"black_23_b", "2 3 b Return", 46},
                                           GoToCase{"edited", "2 4 BackSpace 3 Return", 45},
                                           GoToCase{"no_such_move", "9 9 9 Return", 0},
                                           GoToCase{"escape_cancels_the_typing", "2 3 Escape", 0}),
                         ByName());

// The annotated game's list as the viewer lays it out paused at the start, in the same window.
struct ListLayout {
    PgnGame game = FirstGame(kAnnotated);
    std::vector<PlyPlan> plan;
    PgnLinePath mainLine;
    PlaybackBoard board{""};
    CTextRenderer font;
    std::unique_ptr<CReplay> replay;
    std::unique_ptr<CCaptions> captions;
    std::unique_ptr<CMoveList> list;

    ListLayout()
    {
        std::fclose(board.scene.gamePlan);
        board.scene.gamePlan = nullptr;
        std::string error;
        EXPECT_TRUE(PlanGame(game, plan, error)) << error;
        replay = std::make_unique<CReplay>(board.scene, game, plan);
        replay->TogglePause();
        captions = std::make_unique<CCaptions>(*replay, font);
        list = std::make_unique<CMoveList>(game, mainLine, *replay, font);
    }

    PixelRect Rect(const PgnLinePath& path, size_t ply)
    {
        const std::optional<PixelRect> rect =
            list->MoveRect(path, ply, kWidth, kHeight, captions->PanelHeight(kWidth, kHeight));
        EXPECT_TRUE(rect.has_value());
        return rect.value_or(PixelRect{});
    }

    std::string VariationFen(const PgnLinePath& path, size_t ply) const
    {
        PgnGame line;
        EXPECT_TRUE(game.FollowLine(path, line));
        return line.FenAfter(ply);
    }
};

// A click on a main-line move goes there; a click on a move of a variation plays that line, Right walks
// it, End returns to the main line's end; the list hidden and shown again changes no position.
TEST(MoveListProgramTest, AClickGoesToTheMoveAndIntoAVariation)
{
    ListLayout layout;
    const PgnLinePath alapin = {{1, 0}, {1, 0}};  // 2. c3 instead of 2. Nf3 in the Sicilian
    const PixelRect bishop = layout.Rect({}, 5);  // 3. Bc4
    const PixelRect c3 = layout.Rect(alapin, 3);
    ViewerSession session(kAnnotated);
    session.Keys("space Home");
    session.Click(bishop);
    session.Keys("c");
    session.Click(c3);
    session.Keys("c");
    session.Keys("Right c");
    session.Keys("End c");
    session.Keys("l c");
    session.Keys("l c");
    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string end = layout.game.FenAfter(layout.game.plies.size());
    const std::vector<std::string> expected = {
        layout.game.FenAfter(5), layout.VariationFen(alapin, 3), layout.VariationFen(alapin, 4), end, end, end,
    };
    EXPECT_EQ(FenLines(result.out), expected) << result.out;
    EXPECT_NE(expected[1], layout.game.FenAfter(3)) << "the variation's position is the main line's";
}

}  // namespace
