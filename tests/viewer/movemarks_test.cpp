// The viewer's board marks worked out from games read by the real pgn-extract: the last move's two
// squares (the king's for castling, the pawn's for en passant), a king in check or mated, nothing but a
// check at the start; the check found on the board agrees with pgn-extract's notation in every fixture
// game; the marks handed to the hub follow the replay and the switch.
#include "support/gametext.h"
#include "support/paramname.h"
#include "support/playbackboard.h"

#include "app/chessscene.h"
#include "pgn/pgnextract.h"
#include "pgn/planwriter.h"
#include "viewer/movemarks.h"
#include "viewer/replay.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// These short names keep each case row on one line, and they cover the three tints a mark can
// carry.
const SquareTint kMove = SquareTint::LastMove;
const SquareTint kCheck = SquareTint::Check;
const SquareTint kMate = SquareTint::Mate;

// A parse failure is recorded as a test failure with the reader's message, but the game is still
// returned so that the caller's own assertions report what follows.
PgnGame ReadGame(const std::string& fen, const std::string& moves)
{
    PgnGame game;
    std::string error;
    EXPECT_TRUE(ReadGameText(fen, moves, game, error)) << error;
    return game;
}

// Marks are rendered in their order, so a mark of {2, 'e', kMove} gives "e2 move; ". Comparing
// these texts shows a readable difference, and the order of the marks counts. The names must
// follow the tint enumeration's integer order.
std::string Text(const std::vector<SquareMark>& marks)
{
    static const char* const kTints[] = {"move", "check", "mate"};
    std::string text;
    for (const SquareMark& mark : marks)
        text += std::string(1, mark.column) + std::to_string(mark.row) + " " +
                kTints[static_cast<int>(mark.tint)] + "; ";
    return text;
}

// The ply field is the number of plies played before the marks are taken, with 0 meaning the
// starting position. The marks field lists the from-square, then the to-square, then any king's
// square.
struct MarksCase {
    const char* name;
    const char* fen;
    const char* moves;
    size_t ply;
    std::vector<SquareMark> marks;
};

// gtest uses this to print a parameter, so a failing case is reported by its name.
void PrintTo(const MarksCase& c, std::ostream* os)
{
    *os << c.name;
}

// In the en passant row, only e5 and d6 are marked and the captured pawn's d5 is not. In the check
// rows, the attacked king's square comes after the move's two squares.
const MarksCase kMarksCases[] = {
    {"start position: nothing", "", "1. e4 e5", 0, {}},
    {"a pawn's first move", "", "1. e4 e5", 1, {{2, 'e', kMove}, {4, 'e', kMove}}},
    {"a knight's reply", "", "1. e4 Nf6", 2, {{8, 'g', kMove}, {6, 'f', kMove}}},
    {"castling: the king's squares",
     "",
     "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O",
     7,
     {{1, 'e', kMove}, {1, 'g', kMove}}},
    {"castling long",
     "",
     "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. O-O-O",
     9,
     {{1, 'e', kMove}, {1, 'c', kMove}}},
    {"en passant: the capturing pawn's squares",
     "",
     "1. e4 a6 2. e5 d5 3. exd6",
     5,
     {{5, 'e', kMove}, {6, 'd', kMove}}},
    {"check: the king's square red",
     "",
     "1. e4 d5 2. Bb5+ c6",
     3,
     {{1, 'f', kMove}, {5, 'b', kMove}, {8, 'e', kCheck}}},
    {"the check answered", "", "1. e4 d5 2. Bb5+ c6", 4, {{7, 'c', kMove}, {6, 'c', kMove}}},
    {"mate: the king's square darker red",
     "",
     "1. f3 e5 2. g4 Qh4#",
     4,
     {{8, 'd', kMove}, {4, 'h', kMove}, {1, 'e', kMate}}},
    {"mate by the queen from h5",
     "",
     "1. e4 f6 2. d4 g5 3. Qh5#",
     5,
     {{1, 'd', kMove}, {5, 'h', kMove}, {8, 'e', kMate}}},
    {"a promotion giving check",
     "4k3/P7/8/8/8/8/6p1/4K2R b K - 0 40",
     "40... g1=Q+",
     1,
     {{2, 'g', kMove}, {1, 'g', kMove}, {1, 'e', kCheck}}},
    {"a discovered check",
     "4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1",
     "1. Nc5+",
     1,
     {{4, 'e', kMove}, {5, 'c', kMove}, {8, 'e', kCheck}}},
    {"set-up start in check: the king alone",
     "4k3/8/8/8/8/8/4R3/4K3 b - - 0 1",
     "1... Kd7",
     0,
     {{8, 'e', kCheck}}},
    {"set-up start, the check escaped",
     "4k3/8/8/8/8/8/4R3/4K3 b - - 0 1",
     "1... Kd7",
     1,
     {{8, 'e', kMove}, {7, 'd', kMove}}},
};

class MarksAfterTest : public ::testing::TestWithParam<MarksCase> {};

TEST_P(MarksAfterTest, MarksTheLastMoveAndAKingInCheck)
{
    const MarksCase& c = GetParam();
    const PgnGame game = ReadGame(c.fen, c.moves);
    // An assertion here ends the case before plies[c.ply - 1] could be read past the parsed plies.
    ASSERT_GE(game.plies.size(), c.ply);
    // Ply 0 has no move to name, so the SAN is traced only after a ply has been played.
    if (c.ply > 0)
        SCOPED_TRACE(game.plies[c.ply - 1].san);
    EXPECT_EQ(Text(MarksAfter(game, c.ply)), Text(c.marks));
}

INSTANTIATE_TEST_SUITE_P(Positions, MarksAfterTest, ::testing::ValuesIn(kMarksCases), ByName());

// The board's own check test against pgn-extract's '+' and '#' after every ply of every fixture game.
class CheckAgreesWithNotationTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CheckAgreesWithNotationTest, EveryPly)
{
    std::vector<PgnGame> games;
    std::string error;
    ASSERT_TRUE(ReadPgnGames(GetParam(), games, error)) << error;
    int checks = 0;
    for (const PgnGame& game : games) {
        // Only games the reader marks as legal are checked.
        if (!game.legal)
            continue;
        for (size_t ply = 1; ply <= game.plies.size(); ++ply) {
            const std::string& san = game.plies[ply - 1].san;
            CPgnBoard board;
            ASSERT_TRUE(board.SetFen(game.FenAfter(ply)));
            // Either sign counts as check, so a mate counts too: "Qh4#" gives true.
            const bool notation = san.find_first_of("+#") != std::string::npos;
            // The board is asked about the side to move in the FEN after the ply, which is the
            // side the mover attacked. The move number and SAN name the failing ply.
            EXPECT_EQ(KingInCheck(board, board.WhiteFirst()), notation) << game.MoveNumber(ply - 1) << san;
            checks += notation ? 1 : 0;
        }
    }
    // The count goes into the test report, so the report shows how many checks each fixture
    // actually exercised.
    RecordProperty("checks", checks);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckAgreesWithNotationTest,
                         ::testing::Values(QUILLMOOR_FIXTURE_DIR "/chess/opera.pgn",
                                           QUILLMOOR_FIXTURE_DIR "/pgn/viewer-game.pgn",
                                           QUILLMOOR_FIXTURE_DIR "/pgn/set-up-position.pgn",
                                           QUILLMOOR_FIXTURE_DIR "/pgn/several-games.pgn",
                                           QUILLMOOR_SOURCE_DIR "/content/default-game.pgn"),
                         [](const ::testing::TestParamInfo<const char*>& fixture) {
                             // Each instance is named from its file path.
                             return FileParamName(fixture.param);
                         });

// The hub gets the marks of the ply the replay has reached, none while switched off, and the hub's
// list never grows past what it was given room for.
TEST(MoveMarksTest, FollowTheReplayAndTheSwitch)
{
    // The game ends on Bb5+, so the replay's end reaches a position in check.
    const PgnGame game = ReadGame("", "1. e4 d5 2. Bb5+");
    std::vector<PlyPlan> plan;
    std::string error;
    ASSERT_TRUE(PlanGame(game, plan, error)) << error;
    PlaybackBoard board(PlaybackBoard::NoGamePlan{});
    EXPECT_TRUE(board.scene.squareMarks.empty()) << "the hub holds no marks of its own";

    CReplay replay(board.scene, game, plan);
    CMoveMarks marks(board.scene, replay);
    // The capacity is taken before the first Apply, so the last check proves that Apply never
    // reallocated the hub's list.
    const size_t room = board.scene.squareMarks.capacity();
    marks.Apply();
    EXPECT_EQ(Text(board.scene.squareMarks), "") << "the start position";
    // End jumps past the last ply, and the marks become Bf1-b5 with Black's king on e8 in check.
    replay.End();
    marks.Apply();
    EXPECT_EQ(Text(board.scene.squareMarks), "f1 move; b5 move; e8 check; ");
    // With the marks switched off, Apply empties the list. They are switched back on before Back,
    // so that the next Apply shows marks again.
    marks.Toggle();
    marks.Apply();
    EXPECT_EQ(Text(board.scene.squareMarks), "") << "switched off";
    marks.Toggle();
    // One ply back, Black's d7-d5 is the last move and nobody is in check.
    replay.Back();
    marks.Apply();
    EXPECT_EQ(Text(board.scene.squareMarks), "d7 move; d5 move; ") << "one ply back";
    // Start returns to ply 0, where the usual starting position has no move and no check.
    replay.Start();
    marks.Apply();
    EXPECT_EQ(Text(board.scene.squareMarks), "") << "Home";
    EXPECT_EQ(board.scene.squareMarks.capacity(), room);
}

}  // namespace
