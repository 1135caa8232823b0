// The game model read through the real pgn-extract: notation, positions, move numbers and the plain
// moves of castling, en passant and promotion, from the initial and from a set-up position.
#include "pgn/pgnextract.h"
#include "pgn/planwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kFixtures = QUILLMOOR_FIXTURE_DIR "/pgn";

PgnGame ReadFirstGame(const std::string& fixture)
{
    std::vector<PgnGame> games;
    std::string error;
    EXPECT_TRUE(ReadPgnGames(kFixtures + "/" + fixture, games, error)) << error;
    return games.empty() ? PgnGame() : games.front();
}

std::vector<std::string> StepTexts(const PlyPlan& ply)
{
    std::vector<std::string> texts;
    for (const PlanStep& step : ply.steps)
        texts.push_back(step.Text());
    return texts;
}

struct PlyCase {
    size_t ply;
    const char* number;
    const char* san;
    std::vector<std::string> steps;
    char promotion;
};

void ExpectPlies(const PgnGame& game, const std::vector<PlyCase>& cases)
{
    std::vector<PlyPlan> plan;
    std::string error;
    ASSERT_TRUE(PlanGame(game, plan, error)) << error;
    for (const PlyCase& c : cases) {
        SCOPED_TRACE(c.san);
        EXPECT_EQ(game.MoveNumber(c.ply), c.number);
        EXPECT_EQ(game.plies[c.ply].san, c.san);
        EXPECT_EQ(StepTexts(plan[c.ply]), c.steps);
        EXPECT_EQ(plan[c.ply].promotion, c.promotion);
    }
}

TEST(PgnGameTest, ReadsEveryPlyOfAGameFromTheInitialPosition)
{
    const PgnGame game = ReadFirstGame("viewer-game.pgn");
    ASSERT_TRUE(game.legal);
    ASSERT_EQ(game.plies.size(), 20u);
    EXPECT_EQ(game.Players(), "White, Wanda - Black, Boris");
    EXPECT_EQ(game.Tag("Result"), "1-0");
    EXPECT_FALSE(game.StartsFromSetUp());
    EXPECT_EQ(game.FenAfter(0), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(game.FenAfter(20), "2kr1b2/ppp4Q/3q1n2/3p4/3np1b1/8/PPPPBPPP/RNBQ1RK1 w - - 0 11");
    EXPECT_EQ(game.FenAfter(5), "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");  // after exf6

    const std::vector<PlyCase> cases = {
        {0, "1. ", "e4", {"e2 e4"}, 0},
        {4, "3. ", "exf6", {"e5 f5", "f5 f6"}, 0},      // en passant: over the taken pawn
        {8, "5. ", "gxh8=Q", {"g7 h8"}, 'Q'},           // promotion with a capture
        {13, "7... ", "O-O-O", {"e8 c8", "a8 d8"}, 0},  // castling: the king, then the rook
        {14, "8. ", "O-O", {"e1 g1", "h1 f1"}, 0},
        {19, "10... ", "Nxd4", {"c6 d4"}, 0},
    };
    ExpectPlies(game, cases);
}

TEST(PgnGameTest, ReadsAGameFromASetUpPosition)
{
    const PgnGame game = ReadFirstGame("set-up-position.pgn");
    ASSERT_TRUE(game.legal);
    ASSERT_EQ(game.plies.size(), 7u);
    EXPECT_TRUE(game.StartsFromSetUp());
    EXPECT_EQ(game.FenAfter(0), "4k3/P7/8/8/8/8/6p1/4K2R b K - 0 40");
    EXPECT_EQ(game.FenAfter(7), "N7/1k6/6R1/8/8/8/8/4K3 w - - 3 44");

    const std::vector<PlyCase> cases = {
        {0, "40... ", "g1=Q+", {"g2 g1"}, 'q'},
        {1, "41. ", "Rxg1", {"h1 g1"}, 0},
        {3, "42. ", "a8=N", {"a7 a8"}, 'N'},
        {5, "43. ", "Rg6+", {"g1 g6"}, 0},
    };
    ExpectPlies(game, cases);
}

// The plan follows the board it tracks; a move the board cannot make is named with its number.
TEST(PgnGameTest, PlanRefusesAMoveFromAnEmptySquare)
{
    PgnGame game = ReadFirstGame("set-up-position.pgn");
    game.plies[1].move = "h2g1";
    std::vector<PlyPlan> plan;
    std::string error;
    EXPECT_FALSE(PlanGame(game, plan, error));
    EXPECT_EQ(error, "no piece on h2 for h2g1 at 41. ");
}

}  // namespace
