// The game index against pgn-extract reading the whole file: the same games, in the same order, with the
// same numbers, on the fixtures, on small files written for the hard cases and on a generated file that
// mixes them; and a file read from a pipe.
#include "pgn/gameindex.h"
#include "pgn/pgnextract.h"

#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = QUILLMOOR_FIXTURE_DIR "/pgn";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// pgn-extract's own split: the whole file handed to it at once.
std::vector<PgnGame> WholeFileGames(const std::string& path)
{
    std::vector<PgnGame> games;
    std::string error;
    EXPECT_TRUE(ExtractPgnGames(ReadText(path), path, games, error)) << error;
    return games;
}

std::vector<PgnGame> IndexedGames(CPgnFile& file)
{
    std::vector<PgnGame> games;
    const size_t count = file.CountGames();
    for (size_t number = 1; number <= count; ++number) {
        PgnGame game;
        std::string error;
        EXPECT_TRUE(file.ReadGame(number, game, error)) << error;
        games.push_back(game);
    }
    return games;
}

// What a game's line in the list and its replay go by.
std::string Summary(const PgnGame& game)
{
    std::string text = GameListLine(0, game);
    for (const PgnPly& ply : game.plies)
        text += ply.san + " ";
    return text;
}

// The first game that differs is named: after it the numbers of the rest differ too.
void ExpectSameGames(const std::vector<PgnGame>& indexed, const std::vector<PgnGame>& whole)
{
    for (size_t i = 0; i < std::min(whole.size(), indexed.size()); ++i)
        ASSERT_EQ(Summary(indexed[i]), Summary(whole[i])) << "game " << i + 1;
    EXPECT_EQ(indexed.size(), whole.size());
}

class GameIndexTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GameIndexTest, SplitsTheFileAsPgnExtractDoes)
{
    const std::string path = kFixtures + "/" + GetParam();
    CPgnFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    ExpectSameGames(IndexedGames(file), WholeFileGames(path));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GameIndexTest,
                         ::testing::Values("several-games.pgn", "illegal-move.pgn", "illegal-variation.pgn",
                                           "annotated.pgn", "no-game.pgn", "set-up-position.pgn",
                                           "index/no-tags.pgn", "index/comment-tag-line.pgn",
                                           "index/notes-between.pgn", "index/crlf.pgn"),
                         [](const ::testing::TestParamInfo<std::string>& fixture) {
                             return FileParamName(fixture.param);
                         });

// A game without a result: pgn-extract keeps its tags when the next game's tags follow, and names it only in
// its diagnostics at the file's end; read alone, each stays what it is in the whole file, in its place.
TEST(GameIndexTest, KeepsGamesWithoutAResultInTheirPlace)
{
    CPgnFile file;
    std::string error;
    ASSERT_TRUE(file.Open(kFixtures + "/index/no-result.pgn", error)) << error;
    const std::vector<PgnGame> games = IndexedGames(file);
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].Tag("Event"), "Without a result, the next tags follow");
    EXPECT_EQ(games[0].Problem(), "pgn-extract: Missing result");
    EXPECT_EQ(games[1].Tag("Event"), "With a result");
    EXPECT_TRUE(games[1].legal);
    EXPECT_EQ(games[2].plies.size(), 2u);  // the game without tags
    EXPECT_EQ(games[3].Problem(),
              "pgn-extract: Missing result (Open, Otto - End, Edna Without a result at the end)");
}

// A generated file of every kind of game and of text between games, in one file: the numbers and the games
// are pgn-extract's, and a list reads them in batches just as a game at a time.
TEST(GameIndexTest, AgreesWithPgnExtractOnAMixedFile)
{
    const ScopedTempDir dir("quillmoor-index");
    const std::string path = dir.path + "/mixed.pgn";
    const ProcessResult made =
        RunProcess({"python3", QUILLMOOR_SOURCE_DIR "/scripts/generate-pgn.py", "300", path, "--mixed"}, dir.path);
    if (made.exitStatus != 0)
        GTEST_SKIP() << "python3 cannot run the generator: " << made.err;
    const std::vector<PgnGame> whole = WholeFileGames(path);
    CPgnFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    ExpectSameGames(IndexedGames(file), whole);

    std::vector<PgnGame> listed;
    ASSERT_TRUE(file.ForEachGame(
        [&listed](size_t number, const PgnGame& game) {
            EXPECT_EQ(number, listed.size() + 1);
            listed.push_back(game);
            return true;
        },
        error, true))
        << error;
    ASSERT_EQ(listed.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i)
        EXPECT_EQ(GameListLine(i + 1, listed[i]), GameListLine(i + 1, whole[i]));
}

// A pipe is read once, into a file of its own, and then read as a file.
TEST(GameIndexTest, ReadsAPipe)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string text = ReadText(kFixtures + "/several-games.pgn");
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    const int savedInput = dup(0);
    dup2(ends[0], 0);
    close(ends[0]);
    CPgnFile file;
    std::string error;
    const bool opened = file.Open("-", error);
    dup2(savedInput, 0);
    close(savedInput);
    ASSERT_TRUE(opened) << error;
    ExpectSameGames(IndexedGames(file), WholeFileGames(kFixtures + "/several-games.pgn"));
}

// The program's list read from a pipe, as "-" and as a path naming the pipe: the same as from the file.
TEST(GameIndexTest, ListsAPipe)
{
    const std::string fixture = kFixtures + "/illegal-variation.pgn";
    const ProcessResult fromFile = RunProcess({QUILLMOOR_PGN_BINARY, "--list", fixture}, ".");
    ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.err;
    for (const char* name : {"-", "/dev/stdin"}) {
        const ProcessResult piped = RunProcess(
            {"sh", "-c", "cat \"$1\" | \"$2\" --list \"$3\"", "sh", fixture, QUILLMOOR_PGN_BINARY, name}, ".");
        EXPECT_EQ(piped.exitStatus, 0) << name << ": " << piped.err;
        EXPECT_EQ(piped.out, fromFile.out) << name;
    }
}

TEST(GameIndexTest, NamesAGameBeyondTheFile)
{
    CPgnFile file;
    std::string error;
    ASSERT_TRUE(file.Open(kFixtures + "/several-games.pgn", error)) << error;
    PgnGame game;
    EXPECT_FALSE(file.ReadGame(4, game, error));
    EXPECT_EQ(error, kFixtures + "/several-games.pgn holds 3 games; there is no game 4");
    EXPECT_TRUE(file.HasGame(3));
    EXPECT_FALSE(file.HasGame(4));
}

// N and P's search: past the games that cannot be played, and none beyond the file's ends.
TEST(GameIndexTest, FindsTheNearestPlayableGame)
{
    CPgnFile file;
    std::string error;
    ASSERT_TRUE(file.Open(kFixtures + "/illegal-variation.pgn", error)) << error;
    PgnGame game;
    std::vector<PlyPlan> plan;
    EXPECT_EQ(FindPlayableGame(file, 1, 1, game, plan, error), 2u) << error;
    EXPECT_EQ(game.Tag("Event"), "A null move in a variation");
    EXPECT_EQ(plan.size(), game.plies.size());
    EXPECT_EQ(FindPlayableGame(file, 2, 1, game, plan, error), 0u);  // game 3 has a null move
    EXPECT_EQ(error, "no game to play after game 2 of " + kFixtures + "/illegal-variation.pgn");
    EXPECT_EQ(FindPlayableGame(file, 2, -1, game, plan, error), 1u) << error;
    EXPECT_EQ(FindPlayableGame(file, 1, -1, game, plan, error), 0u);

    CPgnFile missing;
    ASSERT_TRUE(missing.Open(kFixtures + "/missing-result.pgn", error)) << error;
    EXPECT_EQ(FindPlayableGame(missing, 3, -1, game, plan, error), 2u) << error;
}

}  // namespace
