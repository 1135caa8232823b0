// The starting position SetupBoard builds from the fourteen model files of the working folder.
#include "chess/object3d.h"
#include "support/glcontext.h"
#include "support/playbackboard.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds one square name per piece, column letter then row number (row 2 of column e gives "e2"),
// keeping the list's order so the comparisons below also check the order in which the pieces were
// appended.
std::vector<std::string> Squares(const std::list<C3DObject*>& pieces)
{
    std::vector<std::string> squares;
    for (const C3DObject* piece : pieces)
        squares.push_back(std::string(1, piece->GetColumn()) + std::to_string(piece->GetRow()));
    return squares;
}

}  // namespace

TEST(BoardSetupTest, StartingPosition)
{
    // An empty plan string still builds the full scene, so the pieces sit on their starting
    // squares.
    PlaybackBoard board("");
    const CChessScene& scene = board.scene;

    // The lists hold pawns a to h first, then the pieces from the outside pairs inward (a/h, b/g,
    // c/f), and the d and e squares last.
    EXPECT_EQ(Squares(scene.whitePieces),
              (std::vector<std::string>{"a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2", "a1", "h1", "b1", "g1",
                                        "c1", "f1", "d1", "e1"}));
    EXPECT_EQ(Squares(scene.blackPieces),
              (std::vector<std::string>{"a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "h8", "b8", "g8",
                                        "c8", "f8", "d8", "e8"}));
    // The square lists only fix where pieces are, not which kind stands there; comparing the
    // occupancy with the starting FEN fixes the kinds.
    EXPECT_EQ(BoardText(board.Occupancy()),
              BoardText(PlaybackBoard::FromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR")))
        << "each kind on its squares";

    // One model per kind and colour: 12 among the 32 pieces, none of them the board's or the sky box's.
    std::vector<const C3DModel*> pieceModels;
    for (const auto* pieces : {&scene.whitePieces, &scene.blackPieces}) {
        for (const C3DObject* piece : *pieces) {
            EXPECT_EQ(piece->GetScale(), 1.2f);
            EXPECT_TRUE(piece->IsVisible());
            EXPECT_FALSE(piece->IsMoving());
            float x = 0, z = 0;
            C3DObject::SquareToWorld(piece->GetRow(), piece->GetColumn(), x, z);
            EXPECT_EQ(piece->GetPosition().x, x);
            EXPECT_EQ(piece->GetPosition().y, 0.0f);
            EXPECT_EQ(piece->GetPosition().z, z);
            pieceModels.push_back(piece->GetModel());
        }
    }
    // Sorting and removing neighbouring duplicates leaves the distinct model pointers; 32 pieces
    // over 12 models means all pieces of one kind and colour share a model.
    std::sort(pieceModels.begin(), pieceModels.end());
    pieceModels.erase(std::unique(pieceModels.begin(), pieceModels.end()), pieceModels.end());
    EXPECT_EQ(pieceModels.size(), 12u);

    ASSERT_NE(scene.board, nullptr);
    ASSERT_NE(scene.skyBox, nullptr);
    // The board and the sky box stand at the origin at scale 1, keep row and column 0, use no
    // piece's model, and are in neither piece list.
    for (const C3DObject* fixed : {scene.board, scene.skyBox}) {
        EXPECT_EQ(fixed->GetScale(), 1.0f);
        EXPECT_EQ(fixed->GetRow(), 0);
        EXPECT_EQ(fixed->GetColumn(), 0);
        EXPECT_EQ(fixed->GetPosition().x, 0.0f);
        EXPECT_EQ(fixed->GetPosition().y, 0.0f);
        EXPECT_EQ(fixed->GetPosition().z, 0.0f);
        EXPECT_TRUE(std::find(pieceModels.begin(), pieceModels.end(), fixed->GetModel()) == pieceModels.end());
        for (const auto* pieces : {&scene.whitePieces, &scene.blackPieces})
            EXPECT_TRUE(std::find(pieces->begin(), pieces->end(), fixed) == pieces->end()) << "in neither list";
    }
    EXPECT_NE(scene.board->GetModel(), scene.skyBox->GetModel());

    ASSERT_NE(scene.camera, nullptr);
    EXPECT_EQ(scene.camera->GetDistance(), 25.0f);
    EXPECT_EQ(scene.camera->GetPitch(), 30.0f);
    EXPECT_EQ(scene.camera->GetYawSpeed(), 10.0f);
    EXPECT_EQ(scene.camera->GetYaw(), 0.0f);
}

// The models load in their table order, with the backslash of the names mapped to this platform's
// separator; the first missing one ends the process before any piece exists.
TEST(BoardSetupDeathTest, FirstMissingModelEndsTheProcess)
{
    // The threadsafe style runs the test again in the child from its start, so the context, the
    // folder and the chdir below are made again there before the death statement runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        std::vector<std::string> missing;
        std::string named;
    };
    // Each named model is the first of its missing set in load order: the chessboard fails before
    // the white queen, and the white bishop before the black king.
    const Case cases[] = {
        {{"w_queen"}, "models/w_queen.3ds"},
        {{"w_queen", "chessboard"}, "models/chessboard.3ds"},
        {{"b_king", "w_bishop"}, "models/w_bishop.3ds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        EnsureGLContext();
        const ScopedTempDir temp("quillmoor-setup");
        const std::string& dir = temp.path;
        std::filesystem::create_directory(dir + "/models");
        WriteFixtureModels(dir + "/models");
        for (const std::string& name : c.missing)
            std::filesystem::remove(dir + "/models/" + name + ".3ds");
        // The model paths are relative, so the working folder must be the temporary one while the
        // child sets up the board.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Standard output is sent to standard error, which the pattern must match as its last
        // line; reaching std::exit(0) means setup did not fail, and exit code 0 fails the
        // expectation.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                CChessScene scene;
                scene.SetupBoard();
                std::exit(0);
            },
            testing::ExitedWithCode(1), "\nVardoplex: Error: Loading 3DS modelf " + c.named + " failed\\.\n$");
        // Leaves the temporary folder before the next case makes its own.
        ASSERT_EQ(chdir("/"), 0);
    }
}
