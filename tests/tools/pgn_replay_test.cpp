// Plans written by quillmoor-pgn, replayed by the scene at a fixed frame rate with the generated models,
// end in the position pgn-extract gives for the game, except that a promoted piece keeps its pawn shape.
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include "app/chessscene.h"
#include "chess/object3d.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace {

// Fixture names are relative to this folder, the working folder of both pgn-extract and
// quillmoor-pgn below.
const std::string kFixtures = QUILLMOOR_FIXTURE_DIR "/pgn";

struct ReplayCase {
    const char* fixture;
    std::vector<std::string> pawnShaped;  // squares of promoted pieces at the end
    int fps;
};

void PrintTo(const ReplayCase& c, std::ostream* os)
{
    *os << c.fixture << " at " << c.fps << " fps";
}

// pgn-extract's own final position: the piece placement of its FEN comment.
std::string FinalPlacement(const std::string& pgn)
{
    // Only the first game is selected, with comments, variations and result left out, and the
    // first { " in the output is taken as the start of its FEN.
    const ProcessResult result = RunProcess({"/usr/games/pgn-extract", "-s", "-Wuci", "-F", "--nocomments",
                                             "--novars", "--noresults", "--selectonly", "1", pgn},
                                            kFixtures);
    const size_t open = result.out.find("{ \"");
    if (open == std::string::npos)
        return "";
    // Skips the three characters of { " and stops at the next space; with no FEN comment the
    // result is "", which the 64-square check then fails.
    const size_t start = open + 3;
    return result.out.substr(start, result.out.find(' ', start) - start);
}

// FEN placement with digits spelled out as dots: 64 characters, row 8 first.
std::string Expand(const std::string& placement)
{
    std::string squares;
    for (const char c : placement) {
        // For example 4P3 becomes ....P... with one dot per empty square.
        if (c >= '1' && c <= '8')
            squares.append(static_cast<size_t>(c - '0'), '.');
        else if (c != '/')
            squares += c;
    }
    return squares;
}

size_t SquareIndex(int row, char column)
{
    // Row 8 column a is index 0 and row 1 column h is 63; e4 is (8 - 4) * 8 + 4 = 36.
    return static_cast<size_t>((8 - row) * 8 + (column - 'a'));
}

// The piece letter of every piece, from the square it starts on.
std::map<const C3DObject*, char> PieceLetters(const CChessScene& scene)
{
    // Must run right after SetupBoard: each piece takes the letter of its starting square and
    // keeps it however it moves, so a promoted pawn still reads P or p.
    const std::string initial = Expand("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    std::map<const C3DObject*, char> letters;
    for (const std::list<C3DObject*>* pieces : {&scene.whitePieces, &scene.blackPieces})
        for (const C3DObject* piece : *pieces)
            letters[piece] = initial[SquareIndex(piece->GetRow(), piece->GetColumn())];
    return letters;
}

class PgnReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(PgnReplayTest, EndsInPgnExtractsFinalPosition)
{
    const ReplayCase& c = GetParam();
    EnsureGLContext();
    const ScopedTempDir temp("quillmoor-replay");
    const std::string& dir = temp.path;
    // The generated models are linked into the folder the scene runs from; the link is removed
    // with the folder, not followed.
    symlink(QUILLMOOR_RUN_DIR "/models", (dir + "/models").c_str());
    const ProcessResult plan =
        RunProcess({QUILLMOOR_PGN_BINARY, "--output", dir + "/gameplan.txt", c.fixture}, kFixtures);
    ASSERT_EQ(plan.exitStatus, 0) << plan.err;

    std::string expected = Expand(FinalPlacement(c.fixture));
    ASSERT_EQ(expected.size(), 64u);
    for (const std::string& square : c.pawnShaped) {
        // "g8" gives row 8 and column g; a white piece there becomes P, a black one p.
        char& piece = expected[SquareIndex(square[1] - '0', square[0])];
        piece = std::isupper(static_cast<unsigned char>(piece)) ? 'P' : 'p';
    }

    // The scene reads its plan and models from the working folder, so the test moves into the
    // temporary folder and returns before checking the result.
    std::vector<char> cwd(4096);
    ASSERT_NE(getcwd(cwd.data(), cwd.size()), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    CChessScene scene;
    scene.OpenGamePlan();
    scene.SetupBoard();
    const std::map<const C3DObject*, char> letters = PieceLetters(scene);
    ASSERT_EQ(letters.size(), 32u);
    int frames = 0;
    // The case's frame rate goes to every Update; the 100000-frame cap ends a playback that never
    // reports itself over, which the next assertion then fails.
    while (!scene.IsPlaybackOver() && frames < 100000) {
        scene.Update(static_cast<float>(c.fps));
        ++frames;
    }
    ASSERT_EQ(chdir(cwd.data()), 0);
    ASSERT_TRUE(scene.IsPlaybackOver());

    std::string shown(64, '.');
    for (const auto& [piece, letter] : letters) {
        // Invisible pieces are left off the board that is compared.
        if (!piece->IsVisible())
            continue;
        const size_t at = SquareIndex(piece->GetRow(), piece->GetColumn());
        EXPECT_EQ(shown[at], '.') << "two pieces on " << piece->GetColumn() << piece->GetRow();
        shown[at] = letter;
        float x = 0, z = 0;
        // A visible piece must also stand within 1e-3 of its square's world position, not part way
        // through a move.
        C3DObject::SquareToWorld(piece->GetRow(), piece->GetColumn(), x, z);
        EXPECT_NEAR(piece->GetPosition().x, x, 1e-3f) << letter << " stands off its square";
        EXPECT_NEAR(piece->GetPosition().z, z, 1e-3f) << letter << " stands off its square";
    }
    // Compared row by row so a failure names the row.
    for (int row = 8; row >= 1; --row)
        EXPECT_EQ(shown.substr(SquareIndex(row, 'a'), 8), expected.substr(SquareIndex(row, 'a'), 8))
            << "row " << row;
}

// Seven games at two frame rates make fourteen cases; the default game is named by full path, the
// others relative to the fixture folder.
INSTANTIATE_TEST_SUITE_P(Fixtures, PgnReplayTest, ::testing::ValuesIn([] {
                             std::vector<ReplayCase> cases;
                             const std::vector<std::pair<const char*, std::vector<std::string>>> games = {
                                 {"castle-kingside.pgn", {}},
                                 {"castle-queenside.pgn", {}},
                                 {"en-passant-white.pgn", {}},
                                 {"en-passant-black.pgn", {}},
                                 {"promotion.pgn", {"g8", "h1"}},
                                 {"several-games.pgn", {}},
                                 {QUILLMOOR_SOURCE_DIR "/content/default-game.pgn", {}}};
                             // At 60 frames a second the en passant hop ends before the taken pawn has shrunk away.
                             for (const int fps : {30, 60})
                                 for (const auto& [fixture, pawnShaped] : games)
                                     cases.push_back({fixture, pawnShaped, fps});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<ReplayCase>& replay) {
                             // The name uses only the part after the last slash, such as
                             // castle-kingside.pgn plus _30fps, before ParamName.
                             const std::string fixture = replay.param.fixture;
                             return ParamName(fixture.substr(fixture.rfind('/') + 1) + "_" +
                                              std::to_string(replay.param.fps) + "fps");
                         });

}  // namespace
