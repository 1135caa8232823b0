// The viewer's replay on the real hub with small fixture models, at a fixed frame rate: every fixture
// game ends in pgn-extract's final position (castling, en passant, promotions drawn with the promoted
// model, set-up positions), jumps set positions at once, pause holds everything, and speed 16 needs a
// fraction of the frames; the captions follow every change of the replay.
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/playbackboard.h"

#include "pgn/pgnextract.h"
#include "pgn/planwriter.h"
#include "viewer/captions.h"
#include "viewer/replay.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float kFps = 30.0f;
constexpr long kFrameLimit = 200000;

struct LoadedGame {
    PgnGame game;
    std::vector<PlyPlan> plan;
};

LoadedGame Load(const std::string& fixture)
{
    LoadedGame loaded;
    std::vector<PgnGame> games;
    std::string error;
    EXPECT_TRUE(ReadPgnGames(QUILLMOOR_FIXTURE_DIR "/pgn/" + fixture, games, error)) << error;
    if (!games.empty())
        loaded.game = games.front();
    EXPECT_TRUE(PlanGame(loaded.game, loaded.plan, error)) << error;
    return loaded;
}

// A hub whose own game plan is empty and closed: the replay alone moves the pieces.
struct ViewerBoard {
    PlaybackBoard board{""};
    ViewerBoard()
    {
        std::fclose(board.scene.gamePlan);
        board.scene.gamePlan = nullptr;
    }
};

long PlayToTheEnd(CReplay& replay)
{
    long frames = 0;
    while (!replay.Over() && frames < kFrameLimit) {
        replay.Update(kFps);
        ++frames;
    }
    return frames;
}

void ExpectPosition(const PlaybackBoard& board, const std::string& fen)
{
    EXPECT_EQ(BoardText(board.Occupancy()), BoardText(PlaybackBoard::FromFen(fen)));
}

class ReplayGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReplayGameTest, PlaysToPgnExtractsFinalPositionAndJumps)
{
    const LoadedGame loaded = Load(GetParam());
    ViewerBoard viewer;
    PlaybackBoard& board = viewer.board;
    CReplay replay(board.scene, loaded.game, loaded.plan);
    ExpectPosition(board, loaded.game.StartFen());

    PlayToTheEnd(replay);
    ASSERT_TRUE(replay.Over());
    EXPECT_EQ(replay.Fen(), loaded.game.FenAfter(loaded.game.plies.size()));
    ExpectPosition(board, replay.Fen());

    replay.Back();
    replay.Back();
    replay.Back();
    ExpectPosition(board, loaded.game.FenAfter(loaded.game.plies.size() - 3));
    replay.Start();
    ExpectPosition(board, loaded.game.StartFen());
    replay.End();
    ExpectPosition(board, loaded.game.FenAfter(loaded.game.plies.size()));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReplayGameTest,
                         ::testing::Values("viewer-game.pgn", "promotion.pgn", "set-up-position.pgn",
                                           "castle-kingside.pgn", "castle-queenside.pgn", "en-passant-white.pgn",
                                           "en-passant-black.pgn"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return FileParamName(info.param); });

// Paused, frames change nothing; Right plays exactly one ply and stays paused.
TEST(ReplayTest, PauseHoldsAndRightPlaysOnePly)
{
    const LoadedGame loaded = Load("viewer-game.pgn");
    ViewerBoard viewer;
    PlaybackBoard& board = viewer.board;
    CReplay replay(board.scene, loaded.game, loaded.plan);
    replay.TogglePause();
    const float yaw = board.scene.camera->GetYaw();
    for (int i = 0; i < 300; ++i)
        replay.Update(kFps);
    EXPECT_EQ(replay.Ply(), 0u);
    EXPECT_EQ(board.scene.camera->GetYaw(), yaw);
    ExpectPosition(board, loaded.game.StartFen());

    for (size_t ply = 1; ply <= 5; ++ply) {
        replay.Next();
        for (int i = 0; i < 3000; ++i)
            replay.Update(kFps);
        EXPECT_EQ(replay.Ply(), ply);
        EXPECT_TRUE(replay.Paused());
        ExpectPosition(board, loaded.game.FenAfter(ply));  // the fifth is en passant: the pawn is gone
    }
}

// The captions' band as the window shows it after they are drawn over a black frame.
std::vector<unsigned char> CaptionPixels(CCaptions& captions)
{
    constexpr int kBand = 110;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    captions.Draw(kWindowWidth, kWindowHeight);
    return ReadPixels(0, 0, kWindowWidth, kBand);
}

// The captions keep their texts between frames, and a step, a jump, the pause and the speed each show
// at once; back in the same state, the same picture.
TEST(ReplayTest, CaptionsFollowEveryChangeOfTheReplay)
{
    const LoadedGame loaded = Load("viewer-game.pgn");
    ViewerBoard viewer;
    CReplay replay(viewer.board.scene, loaded.game, loaded.plan);
    CCaptions captions(replay);
    const std::vector<unsigned char> start = CaptionPixels(captions);
    EXPECT_EQ(CaptionPixels(captions), start);

    replay.TogglePause();
    const std::vector<unsigned char> paused = CaptionPixels(captions);
    EXPECT_NE(paused, start);
    replay.End();
    const std::vector<unsigned char> end = CaptionPixels(captions);
    EXPECT_NE(end, paused);
    replay.Back();
    EXPECT_NE(CaptionPixels(captions), end);
    replay.Start();
    EXPECT_EQ(CaptionPixels(captions), paused);
    replay.Faster();
    EXPECT_NE(CaptionPixels(captions), paused);
    replay.Slower();
    replay.TogglePause();
    EXPECT_EQ(CaptionPixels(captions), start);
}

// Speed scales glides, captures and the camera alike: at 16 the game takes at most 1/12 of the frames.
TEST(ReplayTest, SpeedSixteenNeedsAtMostATwelfthOfTheFrames)
{
    const LoadedGame loaded = Load("viewer-game.pgn");
    long frames[2] = {0, 0};
    float turned[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        ViewerBoard viewer;
        CReplay replay(viewer.board.scene, loaded.game, loaded.plan);
        for (int i = 0; run == 1 && i < 6; ++i)
            replay.Faster();  // capped at 16
        const float yaw = viewer.board.scene.camera->GetYaw();
        frames[run] = PlayToTheEnd(replay);
        turned[run] = viewer.board.scene.camera->GetYaw() - yaw;
        ASSERT_TRUE(replay.Over());
        EXPECT_EQ(replay.Speed(), run == 0 ? 1.0f : 16.0f);
    }
    EXPECT_LE(frames[1] * 12, frames[0]) << frames[1] << " frames at 16, " << frames[0] << " at 1";
    // Degrees per frame: sixteen times as many.
    EXPECT_NEAR(turned[1] / frames[1], 16.0f * turned[0] / frames[0], 0.01f);
}

} // namespace
