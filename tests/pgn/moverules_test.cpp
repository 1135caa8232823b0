// The notation of an engine's coordinate moves, against the notation pgn-extract gives the same moves:
// each case a position and a line, read both ways.
#include "pgn/moverules.h"

#include "support/gametext.h"
#include "support/paramname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One notation case: the name becomes the test's name through ByName, and the moves are PGN move
// text that pgn-extract reads from the given start.
struct NotationCase {
    std::string name;
    std::string fen;  // "" for the initial position
    std::string moves;
};

// pgn-extract's game of the moves: its coordinate moves are what an engine sends, its notation the answer.
class NotationTest : public ::testing::TestWithParam<NotationCase> {};

// ReadGameText gives each ply both the coordinate move and pgn-extract's SAN. The coordinates are
// then replayed on CRulesPosition, and the SAN that Play writes must match ply by ply. Play
// advances the position, so each ply is checked where the earlier plies left it.
TEST_P(NotationTest, WritesWhatPgnExtractWrites)
{
    const NotationCase& c = GetParam();
    PgnGame game;
    std::string error;
    ASSERT_TRUE(ReadGameText(c.fen, c.moves, game, error)) << error;
    // Without this check, a case whose moves failed to read would compare nothing and pass.
    ASSERT_FALSE(game.plies.empty());
    CRulesPosition position;
    // The start comes from the game as read rather than from c.fen, so the cases with an empty fen
    // need no FEN of their own here.
    ASSERT_TRUE(position.SetFen(game.StartFen()));
    for (const PgnPly& ply : game.plies) {
        std::string coordinate = ply.move;
        std::string san;
        // The test stops at the first refused move, because every later ply would be played from
        // the wrong position.
        ASSERT_TRUE(position.Play(coordinate, san)) << coordinate;
        EXPECT_EQ(san, ply.san) << coordinate;
    }
}

// Each case aims at one part of SAN. In knights_by_file, knights on b1 and g1 can both reach d2
// and f3, so the file is named. In rooks_by_rank, both rooks stand on the a-file, so the rank is
// named. In queens_by_both, the queens on b4, d4 and b2 all reach d2, and b4 shares a file with b2
// and a rank with d4, so both are named. In pinned_rival_needs_none, the e3 knight is pinned by
// the e7 rook, so Nd5 from c3 needs nothing.
const std::vector<NotationCase> kNotationCases = {
    {"opening_and_castling", "", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O Bg4 6. h3 Bxf3 7. Qxf3"},
    {"queenside_castling", "r3k3/8/8/8/8/8/8/R3K3 b Qq - 0 1", "1... Kf8 2. O-O-O Kg8"},
    {"en_passant_and_check", "4k3/8/8/8/3p4/8/4P3/4K2Q w - - 0 1", "1. e4 dxe3 2. Qh8+ Kd7"},
    {"promotions", "8/1P6/8/8/8/8/6p1/K2k3R b - - 0 1", "1... gxh1=N 2. b8=Q Kd2"},
    {"knights_by_file", "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", "1. Nbd2 Ke7 2. Ngf3"},
    {"rooks_by_rank", "4k3/R7/8/8/8/8/R7/4K3 w - - 0 1", "1. R2a5 Kd8 2. R7a6"},
    {"queens_by_both", "4k3/8/8/8/1Q1Q4/8/1Q6/4K3 w - - 0 1", "1. Qb4d2 Kf7"},
    {"pinned_rival_needs_none", "4k3/4r3/8/8/8/2N1N3/8/4K3 w - - 0 1", "1. Nd5"},
    {"mate", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "1. Ra8#"},
    {"smothered_mate", "1r3r1k/6pp/7N/3Q4/8/8/PP6/6K1 w - - 1 2", "2. Qg8+ Rxg8 3. Nf7#"},
};

INSTANTIATE_TEST_SUITE_P(Lines, NotationTest, ::testing::ValuesIn(kNotationCases), ByName());

struct IllegalCase {
    std::string name;
    std::string fen;
    std::string move;
};

class IllegalMoveTest : public ::testing::TestWithParam<IllegalCase> {};

TEST_P(IllegalMoveTest, IsRefusedAndChangesNothing)
{
    const IllegalCase& c = GetParam();
    CRulesPosition position;
    ASSERT_TRUE(position.SetFen(c.fen));
    // The sentinel shows whether a refused Play still wrote a notation.
    std::string san = "unchanged";
    EXPECT_FALSE(position.Play(c.move, san));
    EXPECT_EQ(san, "unchanged");
    // Had Play made the move anyway, the side to move would differ from the FEN's " w " or " b ".
    EXPECT_EQ(position.WhiteToMove(), c.fen.find(" w ") != std::string::npos);
}

// In castling_through_check, the f2 rook attacks f1, which the king must cross. In
// through_a_piece, the e2 pawn blocks e1e4. In other_sides_piece, Black is to move and d2 holds a
// White pawn.
const std::vector<IllegalCase> kIllegalCases = {
    {"other_sides_piece", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "d2d4"},
    {"empty_square", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "d2d4"},
    {"through_a_piece", "4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", "e1e4"},
    {"into_check", "4k3/4r3/8/8/8/8/8/3K4 w - - 0 1", "d1e1"},
    {"pinned_piece", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3"},
    {"castling_through_check", "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "e1g1"},
    {"castling_without_right", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1g1"},
    {"promotion_left_out", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8"},
    {"not_a_move", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1"},
};

INSTANTIATE_TEST_SUITE_P(Moves, IllegalMoveTest, ::testing::ValuesIn(kIllegalCases), ByName());

}  // namespace
