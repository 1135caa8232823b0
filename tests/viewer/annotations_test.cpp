// What the viewer shows beside the board of an annotated game read by the real pgn-extract: each
// player's clock after their last move with a clock, evaluations as figures and bar shares, and the
// comment that goes with each position.
#include "support/gametext.h"
#include "support/paramname.h"

#include "viewer/annotations.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

PgnGame ReadGame(const std::string& moves)
{
    PgnGame game;
    std::string error;
    EXPECT_TRUE(ReadGameText("", moves, game, error)) << error;
    return game;
}

std::string Clocks(const PgnGame& game, size_t ply)
{
    const PlayerClocks clocks = ClocksAfter(game, ply);
    return (clocks.white ? ClockText(*clocks.white) : "-") + " " + (clocks.black ? ClockText(*clocks.black) : "-");
}

// A clock stays with its player until their next move with a clock; a move without one keeps the last.
TEST(AnnotationsTest, EachClockIsTheTimeLeftAfterThatPlayersLastMove)
{
    const PgnGame game = ReadGame("1. e4 {[%clk 0:05:00]} e5 {[%clk 0:04:58]} 2. Nf3 {[%clk 0:04:30]} Nc6 "
                                  "3. Bb5 {[%clk 0:00:19.4]}");
    const char* const expected[] = {"- -", "5:00 -", "5:00 4:58", "4:30 4:58", "4:30 4:58", "19.4 4:58"};
    for (size_t ply = 0; ply < std::size(expected); ++ply)
        EXPECT_EQ(Clocks(game, ply), expected[ply]) << "after ply " << ply;
}

TEST(AnnotationsTest, ClocksFollowTheSideToMoveOfASetUpPosition)
{
    PgnGame game;
    std::string error;
    ASSERT_TRUE(ReadGameText("4k3/8/8/8/8/8/4R3/4K3 b - - 0 1",
                             "1... Kd7 {[%clk 0:01:00]} 2. Re3 {[%clk 0:02:00]}", game, error))
        << error;
    EXPECT_EQ(Clocks(game, 1), "- 1:00");
    EXPECT_EQ(Clocks(game, 2), "2:00 1:00");
}

struct EvalCase {
    const char* name;
    PgnEval eval;
    const char* text;
    float shareAtLeast;
    float shareAtMost;
};

void PrintTo(const EvalCase& c, std::ostream* os)
{
    *os << c.name;
}

class EvalTest : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvalTest, ReadsAsEnginesPrintItAndFillsTheBar)
{
    const EvalCase& c = GetParam();
    EXPECT_EQ(EvalText(c.eval), c.text);
    EXPECT_GE(EvalWhiteShare(c.eval), c.shareAtLeast);
    EXPECT_LE(EvalWhiteShare(c.eval), c.shareAtMost);
}

INSTANTIATE_TEST_SUITE_P(Evals, EvalTest,
                         ::testing::Values(EvalCase{"level", {0.0, 0}, "0.00", 0.5f, 0.5f},
                                           EvalCase{"minus_zero", {-0.001, 0}, "0.00", 0.49f, 0.51f},
                                           EvalCase{"white_better", {1.23, 0}, "+1.23", 0.6f, 0.7f},
                                           EvalCase{"black_better", {-0.5, 0}, "-0.50", 0.35f, 0.5f},
                                           EvalCase{"white_winning", {9.0, 0}, "+9.00", 0.95f, 0.999f},
                                           EvalCase{"white_mates", {0.0, 4}, "#4", 1.0f, 1.0f},
                                           EvalCase{"black_mates", {0.0, -3}, "#-3", 0.0f, 0.0f}),
                         ByName());

// The comment before the first move goes with the start position, each move's own comment with the
// position after it.
TEST(AnnotationsTest, CommentsGoWithThePositionAfterTheirMove)
{
    const PgnGame game = ReadGame("{Before it all} 1. e4 {The king's pawn} e5 2. Nf3 {A knight}");
    const char* const expected[] = {"Before it all", "The king's pawn", "", "A knight"};
    for (size_t ply = 0; ply < std::size(expected); ++ply)
        EXPECT_EQ(CommentAfter(game, ply), expected[ply]) << "after ply " << ply;
    EXPECT_EQ(CommentAfter(PgnGame{}, 0), "") << "a game without moves";
}

}  // namespace
