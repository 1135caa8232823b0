// The engine client's pure parts: what a UCI engine's lines say, the position command for a line of a
// game, and a main line in numbered standard notation.
#include "viewer/engine.h"

#include "support/gametext.h"
#include "support/paramname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One line an engine might send and every field ParseUciLine should read from it; the
// parameterised test compares all of them, so each case spells out the defaults (depth 0, no
// score, no bound, no moves) even where the line carries none.
struct LineCase {
    std::string name;
    std::string line;
    UciLine::Kind kind;
    int depth;
    std::optional<int> centipawns;
    std::optional<int> mateIn;
    // Set only by the "upperbound" word in these cases: the score is a limit, not an exact value.
    bool bound;
    // The principal variation for info lines; for bestmove, the single best move, without the
    // ponder move.
    std::vector<std::string> moves;
};

class UciLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(UciLineTest, ReadsWhatTheLineSays)
{
    const LineCase& c = GetParam();
    const UciLine parsed = ParseUciLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.depth, c.depth);
    EXPECT_EQ(parsed.centipawns, c.centipawns);
    EXPECT_EQ(parsed.mateIn, c.mateIn);
    EXPECT_EQ(parsed.bound, c.bound);
    EXPECT_EQ(parsed.moves, c.moves);
}

using Kind = UciLine::Kind;
// A Malformed line still reports what was read before the bad word: bad_score keeps depth 4, and
// bad_move_in_line keeps cp 1 and the e2e4 read before "castle". A control character, or a number
// that does not parse, leaves depth at 0.
const std::vector<LineCase> kLineCases = {
    {"centipawns_and_line",
     "info depth 18 seldepth 24 multipv 1 score cp 31 nodes 1234 nps 5678 hashfull 12 tbhits 0 time 200 pv e2e4 "
     "e7e5 g1f3",
     Kind::Info,
     18,
     31,
     std::nullopt,
     false,
     {"e2e4", "e7e5", "g1f3"}},
    {"mate_against_the_side_to_move",
     "info depth 5 score mate -2 pv e1d1 d8d1",
     Kind::Info,
     5,
     std::nullopt,
     -2,
     false,
     {"e1d1", "d8d1"}},
    {"bound", "info depth 9 score cp -40 upperbound pv g8f6", Kind::Info, 9, -40, std::nullopt, true, {"g8f6"}},
    {"promotion_in_the_line",
     "info depth 3 score cp 900 wdl 990 10 0 pv b7b8q",
     Kind::Info,
     3,
     900,
     std::nullopt,
     false,
     {"b7b8q"}},
    {"current_move_only",
     "info depth 20 currmove e2e4 currmovenumber 1",
     Kind::Other,
     20,
     std::nullopt,
     std::nullopt,
     false,
     {}},
    {"info_string",
     "info string NNUE evaluation using nn-ad9b42354671.nnue enabled",
     Kind::Other,
     0,
     std::nullopt,
     std::nullopt,
     false,
     {}},
    {"best_move", "bestmove e2e4 ponder e7e5", Kind::BestMove, 0, std::nullopt, std::nullopt, false, {"e2e4"}},
    {"no_best_move", "bestmove (none)", Kind::BestMove, 0, std::nullopt, std::nullopt, false, {}},
    {"uciok", "uciok", Kind::UciOk, 0, std::nullopt, std::nullopt, false, {}},
    {"option",
     "option name Hash type spin default 16 min 1 max 33554432",
     Kind::Other,
     0,
     std::nullopt,
     std::nullopt,
     false,
     {}},
    {"unknown_word", "hello there", Kind::Malformed, 0, std::nullopt, std::nullopt, false, {}},
    {"control_characters", "info depth 1\x01", Kind::Malformed, 0, std::nullopt, std::nullopt, false, {}},
    {"bad_score", "info depth 4 score pawns 3", Kind::Malformed, 4, std::nullopt, std::nullopt, false, {}},
    {"bad_number", "info depth four", Kind::Malformed, 0, std::nullopt, std::nullopt, false, {}},
    {"bad_move_in_line",
     "info depth 2 score cp 1 pv e2e4 castle",
     Kind::Malformed,
     2,
     1,
     std::nullopt,
     false,
     {"e2e4"}},
    {"bad_best_move", "bestmove z9", Kind::Malformed, 0, std::nullopt, std::nullopt, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, UciLineTest, ::testing::ValuesIn(kLineCases), ByName());

TEST(UciLineTest, TakesTheEnginesName)
{
    // Trailing spaces are dropped from the name; an "id author" line leaves the name empty.
    EXPECT_EQ(ParseUciLine("id name Stockfish 15.1  ").name, "Stockfish 15.1");
    EXPECT_EQ(ParseUciLine("id author the Stockfish developers").name, "");
}

// The start position and the moves up to the ply shown, promotions in lower case as UCI writes them.
TEST(UciPositionTest, NamesTheStartAndTheMovesShown)
{
    PgnGame game;
    std::string error;
    // Black's king is alone against a pawn on b7, so the first move is a promotion with check.
    ASSERT_TRUE(ReadGameText("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "1. b8=Q+ Kd7 2. Qb5+", game, error)) << error;
    EXPECT_EQ(UciPosition(game, 0), "position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    // Ply 2 covers two moves: b8=Q+ written as b7b8q, then Kd7 as e8d7.
    EXPECT_EQ(UciPosition(game, 2), "position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8q e8d7");
    // The game has three plies, so ply 9 asks past its end and gives the same command as ply 3.
    EXPECT_EQ(UciPosition(game, 9), UciPosition(game, 3));
}

TEST(NumberedLineTest, NumbersTheMovesFromThePosition)
{
    CRulesPosition position;
    // White to move at move 2: Qg8+ Rxg8 Nf7# is a smothered mate, so the line shows check and
    // mate signs.
    ASSERT_TRUE(position.SetFen("1r3r1k/6pp/7N/3Q4/8/8/PP6/6K1 w - - 1 2"));
    std::string line;
    EXPECT_TRUE(NumberedLine(position, {"d5g8", "f8g8", "h6f7"}, 8, line));
    EXPECT_EQ(line, "2. Qg8+ Rxg8 3. Nf7#");
    // The count limits how many plies are written: 1 stops after Qg8+, with no Black reply.
    EXPECT_TRUE(NumberedLine(position, {"d5g8", "f8g8", "h6f7"}, 1, line));
    EXPECT_EQ(line, "2. Qg8+");

    ASSERT_TRUE(position.SetFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    EXPECT_TRUE(NumberedLine(position, {"e7e5", "g1f3"}, 8, line));
    // With Black to move, the line opens with the "1..." form, and White's next move takes number
    // 2.
    EXPECT_EQ(line, "1... e5 2. Nf3");
    // The second e7e5 is illegal once the pawn has left e7, so NumberedLine returns false.
    EXPECT_FALSE(NumberedLine(position, {"e7e5", "e7e5"}, 8, line));
}

}  // namespace
