// A game written back as PGN and read again by the real pgn-extract is the same game: tags, moves, NAGs,
// comments with the annotator's commands, variations to any depth, a set-up start.
#include "pgn/pgnextract.h"
#include "pgn/pgntext.h"
#include "support/paramname.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = QUILLMOOR_FIXTURE_DIR "/pgn";

// The function compares every field of each ply and recurses into variations. The where text grows
// into a path such as "... ply 3 Nf3 variation 0 ply 1", so a failure names its place. The size is
// asserted first so the loop never indexes past the shorter line.
void ExpectSameLine(const std::vector<PgnPly>& written, const std::vector<PgnPly>& read, const std::string& where)
{
    ASSERT_EQ(written.size(), read.size()) << where;
    for (size_t i = 0; i < written.size(); ++i) {
        const PgnPly& a = written[i];
        const PgnPly& b = read[i];
        const std::string at = where + " ply " + std::to_string(i) + " " + a.san;
        EXPECT_EQ(a.move, b.move) << at;
        EXPECT_EQ(a.san, b.san) << at;
        EXPECT_EQ(a.fen, b.fen) << at;
        EXPECT_EQ(a.nags, b.nags) << at;
        EXPECT_EQ(a.commentBefore, b.commentBefore) << at;
        EXPECT_EQ(a.comment, b.comment) << at;
        EXPECT_EQ(a.clock, b.clock) << at;
        EXPECT_EQ(a.elapsed, b.elapsed) << at;
        EXPECT_EQ(a.eval, b.eval) << at;
        EXPECT_EQ(a.arrows, b.arrows) << at;
        EXPECT_EQ(a.squares, b.squares) << at;
        ASSERT_EQ(a.variations.size(), b.variations.size()) << at;
        for (size_t v = 0; v < a.variations.size(); ++v)
            ExpectSameLine(a.variations[v].plies, b.variations[v].plies, at + " variation " + std::to_string(v));
    }
}

class PgnTextTest : public ::testing::TestWithParam<std::string> {};

// Each legal game in a fixture is written by PgnGameText and read back by pgn-extract as a single
// game. The test then checks that the tags, legality and every ply, down to variations, come out
// equal.
TEST_P(PgnTextTest, ReadsBackAsTheSameGames)
{
    std::vector<PgnGame> games;
    std::string error;
    ASSERT_TRUE(ReadPgnGames(kFixtures + "/" + GetParam(), games, error)) << error;
    for (const PgnGame& game : games) {
        // Only games read as legal are written back; the others are skipped.
        if (!game.legal)
            continue;
        const std::string text = PgnGameText(game);
        std::istringstream lines(text);
        // Every written line must stay under 80 characters.
        for (std::string line; std::getline(lines, line);)
            EXPECT_LT(line.size(), 80u) << line;
        std::vector<PgnGame> again;
        // The text is handed over directly; "written.pgn" only names it to ExtractPgnGames.
        ASSERT_TRUE(ExtractPgnGames(text, "written.pgn", again, error)) << error << "\n" << text;
        ASSERT_EQ(again.size(), 1u) << text;
        EXPECT_EQ(again[0].tags, game.tags) << text;
        EXPECT_TRUE(again[0].legal) << again[0].Problem() << "\n" << text;
        // The players label any failure inside this game.
        ExpectSameLine(game.plies, again[0].plies, game.Players());
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PgnTextTest,
                         ::testing::Values("annotated.pgn", "clock-game.pgn", "set-up-position.pgn",
                                           "viewer-game.pgn", "several-games.pgn"),
                         [](const ::testing::TestParamInfo<std::string>& fixture) {
                             return FileParamName(fixture.param);
                         });

}  // namespace
