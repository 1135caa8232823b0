// The viewer's replay on the real hub with small fixture models, at a fixed frame rate: every fixture
// game ends in pgn-extract's final position (castling, en passant, promotions drawn with the promoted
// model, set-up positions), jumps set positions at once, pause holds everything (a step too), each move
// takes about a second whatever its length, and speed 16 needs a fraction of the frames; the captions
// follow every change of the replay; the viewer's keys swing the camera to its set views.
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/playbackboard.h"

#include "app/chessscene.h"
#include "chess/object3d.h"
#include "pgn/pgnextract.h"
#include "pgn/planwriter.h"
#include "viewer/captions.h"
#include "viewer/replay.h"
#include "viewer/viewer.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kFps = 30.0f;
constexpr long kFrameLimit = 200000;

struct LoadedGame {
    PgnGame game;
    std::vector<PlyPlan> plan;
};

// A game of the PGN fixtures, by its name in fixtures/pgn or its path under fixtures.
LoadedGame Load(const std::string& fixture)
{
    LoadedGame loaded;
    std::vector<PgnGame> games;
    std::string error;
    const std::string folder = fixture.find('/') == std::string::npos ? "/pgn/" : "/";
    EXPECT_TRUE(ReadPgnGames(QUILLMOOR_FIXTURE_DIR + folder + fixture, games, error)) << error;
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
                         [](const ::testing::TestParamInfo<const char*>& fixture) {
                             return FileParamName(fixture.param);
                         });

// Paused, frames change nothing; Right plays exactly one ply and stays paused, and the camera's turn
// stays stopped while that ply plays.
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
        EXPECT_EQ(board.scene.camera->GetYaw(), yaw);
        ExpectPosition(board, loaded.game.FenAfter(ply));  // the fifth is en passant: the pawn is gone
    }
}

// Any piece of the hub still gliding or shrinking.
bool Animating(const CChessScene& scene)
{
    for (const std::list<C3DObject*>* pieces : {&scene.whitePieces, &scene.blackPieces})
        for (const C3DObject* piece : *pieces)
            if (piece->IsVisible() && (piece->IsMoving() || piece->IsCapturing()))
                return true;
    return false;
}

// At speed 1 every ply, a pawn's step, a queen's long capture or castling, glides and takes in about a
// second and rests about a second: the Opera game's 33 plies play in 40 to 90 s, counted in frames.
TEST(ReplayTest, AMoveTakesAboutASecondWhateverItsLength)
{
    const LoadedGame loaded = Load("chess/opera.pgn");
    ASSERT_EQ(loaded.plan.size(), 33u);
    ViewerBoard viewer;
    CReplay replay(viewer.board.scene, loaded.game, loaded.plan);
    std::vector<long> busyFrames(loaded.plan.size() + 1, 0);
    long frames = 0;
    while (!replay.Over() && frames < kFrameLimit) {
        replay.Update(kFps);
        ++frames;
        if (Animating(viewer.board.scene))
            ++busyFrames[replay.Ply()];
    }
    ASSERT_TRUE(replay.Over());
    const float seconds = frames / kFps;
    EXPECT_GE(seconds, 40.0f);
    EXPECT_LE(seconds, 90.0f);
    for (size_t ply = 1; ply <= loaded.plan.size(); ++ply) {
        const float busy = busyFrames[ply] / kFps;
        EXPECT_GE(busy, 0.7f) << "ply " << ply << " " << loaded.game.plies[ply - 1].san;
        EXPECT_LE(busy, 1.3f) << "ply " << ply << " " << loaded.game.plies[ply - 1].san;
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

void ExpectPose(const CCamera& camera, const CameraPose& pose)
{
    EXPECT_NEAR(std::remainder(camera.GetYaw() - pose.yaw, 360.0f), 0.0f, 1e-3f);
    EXPECT_EQ(camera.GetPitch(), pose.pitch);
    EXPECT_EQ(camera.GetDistance(), pose.distance);
    EXPECT_EQ(camera.GetLift(), pose.lift);
}

// The viewer opens still in White's view; W, B and T swing the camera to their views in about half a
// second (from above, the side that was at the bottom stays there); R turns it and a set view stops it.
TEST(ViewerKeysTest, SetViewsSwingTheStillCameraThere)
{
    const LoadedGame loaded = Load("viewer-game.pgn");
    ViewerBoard board;
    CViewer viewer(board.board.scene, loaded.game, loaded.plan);
    const CCamera& camera = *board.board.scene.camera;
    ExpectPose(camera, ViewPose(SetView::White));
    EXPECT_EQ(camera.GetYawSpeed(), 0.0f);

    const std::pair<unsigned char, CameraPose> keys[] = {{'b', ViewPose(SetView::Black)},
                                                         {'t', ViewPose(SetView::Top, SetView::Black)},
                                                         {'W', ViewPose(SetView::White)},
                                                         {'T', ViewPose(SetView::Top, SetView::White)},
                                                         {'B', ViewPose(SetView::Black)}};
    for (const auto& [key, pose] : keys) {
        SCOPED_TRACE(std::string("key ") + static_cast<char>(key));
        viewer.OnKey(key);
        int frames = 0;
        for (; frames < 100 && (std::abs(std::remainder(camera.GetYaw() - pose.yaw, 360.0f)) > 1e-3f ||
                                camera.GetPitch() != pose.pitch || camera.GetDistance() != pose.distance);
             ++frames)
            viewer.Update(kFps);
        EXPECT_GE(frames, 14);
        EXPECT_LE(frames, 16);
        ExpectPose(camera, pose);
        for (int i = 0; i < 30; ++i)
            viewer.Update(kFps);
        ExpectPose(camera, pose);
    }

    viewer.OnKey('r');
    const float yaw = camera.GetYaw();
    viewer.Update(kFps);
    EXPECT_NEAR(camera.GetYaw() - yaw, 10.0f / kFps, 1e-4f);
    viewer.OnKey('w');
    EXPECT_EQ(camera.GetYawSpeed(), 0.0f);
    for (int i = 0; i < 60; ++i)
        viewer.Update(kFps);
    ExpectPose(camera, ViewPose(SetView::White));
}

// The key list (H, F1) names every key the viewer takes, the set views' and the marks' among them.
TEST(ViewerKeysTest, TheKeyListNamesEveryKey)
{
    std::string list;
    for (const std::string& line : CCaptions::KeyLines())
        list += "   " + line + "   ";
    for (const char* key : {"Space",      "Right", "Left", "Home", "End", "+ / -", "W", "B",       "T",  "R",
                            "mouse drag", "wheel", "M",    "L",    "G",   "F",     "C", "H or F1", "F2", "ESC"}) {
        EXPECT_NE(list.find("   " + std::string(key) + "  "), std::string::npos) << key << " in\n" << list;
    }
}

// --view, --turn and --speed as the viewer takes them.
TEST(ViewerKeysTest, StartsInTheSettingsViewTurnAndSpeed)
{
    const LoadedGame loaded = Load("viewer-game.pgn");
    ViewerBoard board;
    ViewerSettings settings;
    settings.view = SetView::Top;
    settings.turn = true;
    settings.speed = 4.0f;
    CViewer viewer(board.board.scene, loaded.game, loaded.plan, settings);
    ExpectPose(*board.board.scene.camera, ViewPose(SetView::Top));
    EXPECT_EQ(board.board.scene.camera->GetYawSpeed(), 10.0f);
    EXPECT_EQ(viewer.replay.Speed(), 4.0f);
}

// The speeds --speed names are the ones + and - reach, and no others.
TEST(ReplayTest, SpeedsAreTheKeysPowersOfTwo)
{
    const LoadedGame loaded = Load("viewer-game.pgn");
    ViewerBoard viewer;
    CReplay replay(viewer.board.scene, loaded.game, loaded.plan);
    const std::pair<const char*, float> named[] = {{"1/4", 0.25f}, {"0.25", 0.25f}, {"1/2", 0.5f},
                                                   {"0.5", 0.5f},  {"1", 1.0f},     {"2", 2.0f},
                                                   {"4", 4.0f},    {"8", 8.0f},     {"16", 16.0f}};
    for (const auto& [text, value] : named) {
        float speed = 0.0f;
        EXPECT_TRUE(ParseSpeed(text, speed)) << text;
        EXPECT_EQ(speed, value) << text;
        EXPECT_TRUE(replay.SetSpeed(speed)) << text;
        EXPECT_EQ(replay.Speed(), value) << text;
    }
    for (const char* wrong : {"", "3", "32", "1/8", "0", "-1", "x2", "2 "}) {
        float speed = 7.0f;
        EXPECT_FALSE(ParseSpeed(wrong, speed)) << wrong;
        EXPECT_EQ(speed, 7.0f) << wrong;
    }
    for (const float wrong : {3.0f, 32.0f, 0.125f, 0.0f}) {
        EXPECT_FALSE(replay.SetSpeed(wrong)) << wrong;
        EXPECT_EQ(replay.Speed(), 16.0f);
    }
}

}  // namespace

// In the game's own time the position waits before each move as long as its player took (3, 1.5, 4 and
// 6 seconds in the fixture, from its clocks, one [%emt] and the 2-second increment), a quarter of it at
// x4, the default rest for a move of unknown time; the mover's clock runs down meanwhile, and after each
// move it shows the file's clock.
TEST(ReplayTest, ClockPaceWaitsEachMovesOwnTime)
{
    const LoadedGame loaded = Load("clock-game.pgn");
    const double kSeconds[] = {3.0, 1.5, 4.0, 6.0, CReplay::kRestSeconds};
    const char* const kShownAfter[] = {"(4:59)", "(5:00)", "(4:57)", "(4:56)"};
    for (const float speed : {1.0f, 4.0f}) {
        SCOPED_TRACE("speed x" + std::to_string(static_cast<int>(speed)));
        ViewerBoard viewer;
        CReplay replay(viewer.board.scene, loaded.game, loaded.plan);
        CCaptions captions(replay);
        ASSERT_TRUE(replay.HasMoveTimes());
        replay.SetClockPace(true);
        ASSERT_TRUE(replay.SetSpeed(speed));
        for (size_t ply = 0; ply < loaded.game.plies.size(); ++ply) {
            // The frames the position waits before the ply begins.
            long waiting = 0;
            double lastClock = 1e9;
            while (replay.Ply() == ply && waiting < kFrameLimit) {
                const std::optional<double> running = replay.RunningClock();
                if (ply < 4 && running) {
                    EXPECT_LE(*running, lastClock) << "the clock runs down";
                    lastClock = *running;
                }
                replay.Update(kFps);
                ++waiting;
            }
            const double expected = kSeconds[ply] * kFps / speed;
            EXPECT_NEAR(static_cast<double>(waiting), expected, 1.5) << "before ply " << ply;
            while (replay.Ply() == ply + 1 && !replay.RunningClock() && !replay.Over())
                replay.Update(kFps);  // the glide
            if (ply < 4) {
                EXPECT_NE(captions.HeaderLine().find(kShownAfter[ply]), std::string::npos)
                    << captions.HeaderLine() << " after ply " << ply;
            }
        }
    }
}

// A game without clock data keeps the default rest in the game's own time, and says so.
TEST(ReplayTest, ClockPaceWithoutClocksKeepsTheDefaultRest)
{
    const LoadedGame loaded = Load("viewer-game.pgn");
    ViewerBoard viewer;
    CReplay replay(viewer.board.scene, loaded.game, loaded.plan);
    CCaptions captions(replay);
    EXPECT_FALSE(replay.HasMoveTimes());
    replay.SetClockPace(true);
    long waiting = 0;
    while (replay.Ply() == 0 && waiting < kFrameLimit) {
        replay.Update(kFps);
        ++waiting;
    }
    EXPECT_NEAR(static_cast<double>(waiting), CReplay::kRestSeconds * kFps, 1.5);
    EXPECT_EQ(captions.StateLine(), "no clock data: the default pace");
    EXPECT_FALSE(replay.RunningClock());
}
