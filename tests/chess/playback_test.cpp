// Game-plan playback at a fixed frame rate: the hub's Update on a real starting position, from text plans.
#include "chess/object3d.h"
#include "support/paramname.h"
#include "support/playbackboard.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr float kFps = 60.0f;
constexpr int kMaxFrames = 20000;

struct Playback {
    std::vector<int> readDelays;  // first read's frame, then frames from each arrival to the next read
    int frames = 0;               // frames until the plan is spent and every piece rests
};

// Runs frames until the end of the plan has been reached and nothing glides or shrinks. A read is seen as
// a piece that starts gliding; an arrival as one that stops.
Playback Play(PlaybackBoard& board)
{
    Playback result;
    std::set<const C3DObject*> gliding;
    int lastArrival = -1;
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        board.scene.Update(kFps);
        for (const auto* pieces : {&board.scene.whitePieces, &board.scene.blackPieces}) {
            for (const C3DObject* piece : *pieces) {
                const bool moving = piece->IsMoving() && piece->IsVisible() && !piece->IsCapturing();
                if (moving && gliding.insert(piece).second)
                    result.readDelays.push_back(lastArrival < 0 ? frame : frame - lastArrival);
                if (!moving && gliding.erase(piece))
                    lastArrival = frame;
            }
        }
        if (board.scene.IsPlaybackOver()) {
            result.frames = frame + 1;
            return result;
        }
    }
    return result;
}

// The starting position with the given squares changed: "e4=P" puts a white pawn there, "e2=." empties it.
std::map<std::string, char> StartWith(const std::vector<std::string>& changes)
{
    auto occupancy = PlaybackBoard::FromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    for (const std::string& change : changes) {
        const std::string square = change.substr(0, change.find('='));
        const char kind = change.back();
        if (kind == '.')
            occupancy.erase(square);
        else
            occupancy[square] = kind;
    }
    return occupancy;
}

C3DObject* FindPiece(const std::list<C3DObject*>& pieces, int row, char column)
{
    for (C3DObject* piece : pieces)
        if (piece->IsAt(row, column))
            return piece;
    return nullptr;
}

}  // namespace

namespace {

struct PlanCase {
    const char* name;
    const char* plan;
    std::vector<int> readDelays;
    std::vector<std::string> changes;
};

void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaybackPlanTest : public ::testing::TestWithParam<PlanCase> {};

}  // namespace

TEST_P(PlaybackPlanTest, PlansAtSixtyFramesPerSecond)
{
    const PlanCase& c = GetParam();
    PlaybackBoard board(c.plan);
    const Playback playback = Play(board);
    ASSERT_GT(playback.frames, 0) << "never settled";
    EXPECT_EQ(playback.readDelays, c.readDelays);
    const auto expected = StartWith(c.changes);
    EXPECT_EQ(BoardText(board.Occupancy()), BoardText(expected));

    // After the end of the plan every frame makes one attempt, and only the camera turns.
    const float yaw = board.scene.camera->GetYaw();
    for (int frame = 0; frame < 30; ++frame)
        board.scene.Update(kFps);
    EXPECT_TRUE(board.scene.IsPlaybackOver());
    EXPECT_EQ(BoardText(board.Occupancy()), BoardText(expected));
    EXPECT_NEAR(board.scene.camera->GetYaw(), yaw + 5.0f, 1e-3f);
    EXPECT_NE(board.scene.gamePlan, nullptr) << "the plan stays open";
    EXPECT_EQ(board.scene.fps, kFps);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, PlaybackPlanTest,
    ::testing::Values(
        // The line break is read as the next column letter and fails on the e of e7, which stays unread.
        PlanCase{"line_break_costs_one_frame", "e2 e4\ne7 e5", {0, 2}, {"e2=.", "e4=P", "e7=.", "e5=p"}},
        PlanCase{"no_separators", "e2e4e7e5", {0, 1}, {"e2=.", "e4=P", "e7=.", "e5=p"}},
        PlanCase{"crlf_line_ends", "e2 e4\r\ne7 e5\r\n", {0, 2}, {"e2=.", "e4=P", "e7=.", "e5=p"}},
        PlanCase{"upper_case_column_matches_nothing", "E2 E4\ne7 e5", {2}, {"e7=.", "e5=p"}},
        PlanCase{"empty_start_onto_an_occupied_square", "e4 e7\nd7 d5", {2}, {"d7=.", "d5=p"}},
        PlanCase{"onto_an_empty_square", "g1 f3", {0}, {"g1=.", "f3=N"}},
        PlanCase{"capture_of_the_same_colour", "d1 d2", {0}, {"d1=.", "d2=Q"}},
        PlanCase{"same_start_and_target", "e2 e2", {0}, {"e2=."}},
        // A square off the board moves nothing, and the plan goes on.
        PlanCase{"target_row_off_the_board", "e2 e9\ne7 e5", {2}, {"e7=.", "e5=p"}},
        PlanCase{"target_row_far_off_the_board", "e2 e-2147483648\ne7 e5", {2}, {"e7=.", "e5=p"}},
        PlanCase{"target_column_off_the_board", "e2 i2\ne7 e5", {2}, {"e7=.", "e5=p"}},
        PlanCase{"start_off_the_board", "e0 e4\ne7 e5", {2}, {"e7=.", "e5=p"}},
        PlanCase{"capture_from_a_distance", "d1 d7", {0}, {"d1=.", "d7=Q"}},
        // d4 takes d5 one square straight; the queen is read while the black pawn still shrinks on d5
        // and must take the white pawn that stands there.
        PlanCase{"recapture_on_a_shrinking_victims_square",
                 "d2d4d7d5d4d5d8d5",
                 {0, 1, 1, 1},
                 {"d2=.", "d7=.", "d8=.", "d5=q"}}),
    ByName());

TEST(PlaybackTest, WithoutAGamePlanThePiecesStayAndPlaybackIsOver)
{
    PlaybackBoard board{PlaybackBoard::NoGamePlan{}};
    ASSERT_EQ(board.scene.gamePlan, nullptr);
    const auto start = StartWith({});
    EXPECT_TRUE(board.scene.IsPlaybackOver()) << "before the first frame";
    for (int frame = 0; frame < 120; ++frame) {
        board.scene.Update(kFps);
        ASSERT_TRUE(board.scene.IsPlaybackOver()) << "frame " << frame;
    }
    EXPECT_EQ(BoardText(board.Occupancy()), BoardText(start));
    for (const auto* pieces : {&board.scene.whitePieces, &board.scene.blackPieces})
        for (const C3DObject* piece : *pieces)
            EXPECT_FALSE(piece->IsMoving() || piece->IsCapturing()) << piece->GetColumn() << piece->GetRow();
}

TEST(PlaybackTest, CaptureStartsBelowFourUnits)
{
    // The queen glides from d1 to d7; the pawn there starts shrinking in the first frame that leaves the
    // two nearer than 4 units, and the capture is pending until then.
    PlaybackBoard board("d1 d7");
    C3DObject* queen = FindPiece(board.scene.whitePieces, 1, 'd');
    C3DObject* pawn = FindPiece(board.scene.blackPieces, 7, 'd');
    ASSERT_TRUE(queen && pawn);
    board.scene.Update(kFps);
    ASSERT_EQ(board.scene.capturedPiece, pawn);
    ASSERT_EQ(board.scene.movingPiece, queen);
    for (int frame = 1; frame < kMaxFrames && !pawn->IsCapturing(); ++frame) {
        board.scene.Update(kFps);
        const float distance = Length(queen->GetPosition() - pawn->GetPosition());
        if (pawn->IsCapturing()) {
            EXPECT_LT(distance, 4.0f);
        } else {
            EXPECT_GE(distance, 4.0f);
            ASSERT_EQ(board.scene.capturedPiece, pawn) << "pending while the queen is farther";
        }
    }
    ASSERT_TRUE(pawn->IsCapturing());
    EXPECT_TRUE(queen->IsMoving());
    EXPECT_EQ(board.scene.capturedPiece, nullptr);
    EXPECT_EQ(board.scene.movingPiece, nullptr);
}

TEST(PlaybackTest, FramesAllocateNothing)
{
    // The first read of the plan included: the stream's buffer is the hub's own.
    PlaybackBoard board("e2 e4\nd7 d5\ne4 d5\nd8 d5\n");
    board.scene.UpdateCameraMatrices();
    const size_t inUse = mallinfo2().uordblks;
    for (int frame = 0; frame < 3000; ++frame)
        board.scene.Update(kFps);
    EXPECT_TRUE(board.scene.IsPlaybackOver());
    EXPECT_EQ(mallinfo2().uordblks, inUse);
}
