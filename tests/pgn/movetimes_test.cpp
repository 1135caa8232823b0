// Each move's time as the file tells it, through the real pgn-extract: from [%emt], from the mover's
// clocks and the TimeControl tag's increments and periods, and none where the file does not tell.
#include "support/paramname.h"

#include "pgn/movetimes.h"
#include "pgn/pgnextract.h"
#include "support/tempdir.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A TimeControl tag text, and whether Parse accepts it.
struct ControlCase {
    const char* name;
    const char* tag;
    bool read;
    // What the clock gains after moves 1, 2, 3 and 41.
    double added[4];
};

// This lets gtest print a failing case by its name.
void PrintTo(const ControlCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimeControlTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(TimeControlTest, ReadsThePeriodsAndWhatEachMoveAdds)
{
    const ControlCase& c = GetParam();
    PgnTimeControl control;
    ASSERT_EQ(control.Parse(c.tag), c.read);
    // Move 41 lies past the first period of "40/7200:3600", so it shows what a later move adds.
    const int moves[] = {1, 2, 3, 41};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(control.AddedAfter(moves[i]), c.added[i]) << "after move " << moves[i];
}

// In "2/60:30+5", nothing is added within the first period. Move 2 completes it and brings the
// next period's 30 seconds, and from move 3 on each move adds the 5-second increment. "2/60"
// repeats, so every even move adds 60. Tags that Parse refuses add nothing at all.
INSTANTIATE_TEST_SUITE_P(Tags, TimeControlTest,
                         ::testing::Values(ControlCase{"increment", "300+2", true, {2, 2, 2, 2}},
                                           ControlCase{"classical_increment", "5400+30", true, {30, 30, 30, 30}},
                                           ControlCase{"two_periods", "40/7200:3600", true, {0, 0, 0, 0}},
                                           ControlCase{"short_periods", "2/60:30+5", true, {0, 30, 5, 5}},
                                           ControlCase{"repeating_period", "2/60", true, {0, 60, 0, 0}},
                                           ControlCase{"unknown", "?", false, {0, 0, 0, 0}},
                                           ControlCase{"none", "-", false, {0, 0, 0, 0}},
                                           ControlCase{"sandglass", "*180", false, {0, 0, 0, 0}},
                                           ControlCase{"garbage", "40/", false, {0, 0, 0, 0}}),
                         ByName());

// The function writes a one-game file and reads it with the real pgn-extract through ReadPgnGames.
// The TimeControl tag is left out when the text is empty, and " *" closes the moves. If nothing is
// read, an empty PgnGame is returned, so the test fails on its expectations rather than on
// front().
PgnGame ReadGame(const std::string& timeControl, const std::string& moves)
{
    const ScopedTempDir folder("quillmoor-movetimes");
    const std::string path = folder.path + "/game.pgn";
    WriteFile(path, "[Event \"Times\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n" +
                        (timeControl.empty() ? "" : "[TimeControl \"" + timeControl + "\"]\n") + "\n" + moves +
                        " *\n");
    std::vector<PgnGame> games;
    std::string error;
    EXPECT_TRUE(ReadPgnGames(path, games, error)) << error;
    return games.empty() ? PgnGame{} : games.front();
}

// The result holds one entry per ply: the time in tenths of a second truncated to an int, or "-"
// when there is none, each followed by a space.
std::string Seconds(const PgnGame& game)
{
    std::string text;
    for (const PgnMoveTime& time : MoveTimes(game))
        text += (time.seconds ? std::to_string(static_cast<int>(*time.seconds * 10)) : "-") + " ";
    return text;
}

// Tenths of a second per ply.
TEST(MoveTimesTest, FromTheClocksAndTheControl)
{
    // With 300+2, e4 takes 300 - 295 + 2 = 7 s, giving 70, and e5 takes 300 - 301 + 2 = 1 s,
    // giving 10. Nf3 takes 295 - 290.5 + 2 = 6.5 s, giving 65. Bb5 measures from White's last
    // clock: 290.5 - 280 + 2 = 12.5 s, giving 125.
    const PgnGame game = ReadGame("300+2", "1. e4 {[%clk 0:04:55]} e5 {[%clk 0:05:01]} 2. Nf3 {[%clk 0:04:50.5]} "
                                           "Nc6 3. Bb5 {[%clk 0:04:40]}");
    EXPECT_EQ(Seconds(game), "70 10 65 - 125 ") << "Nc6 has no clock";
    const std::vector<PgnMoveTime> times = MoveTimes(game);
    ASSERT_TRUE(times[2].clockBefore);
    EXPECT_DOUBLE_EQ(*times[2].clockBefore, 295.0) << "White's clock after 1. e4, its increment included";
    EXPECT_TRUE(HasMoveTimes(MoveTimes(game)));
}

TEST(MoveTimesTest, FromTheTimeSpentFirst)
{
    // e5 carries both commands, and its 60.5 s from [%emt] wins over the clock. Nf3 carries
    // neither, so it gets "-".
    const PgnGame game = ReadGame("", "1. e4 {[%emt 0:00:12]} e5 {[%emt 0:01:00.5] [%clk 1:00:00]} 2. Nf3");
    EXPECT_EQ(Seconds(game), "120 605 - ");
}

TEST(MoveTimesTest, APeriodsTimeArrivesWithTheMoveThatCompletesIt)
{
    // Two moves in a minute, then 30 seconds for the rest: White's clock after move 2 holds the bonus.
    const PgnGame game = ReadGame("2/60:30", "1. e4 {[%clk 0:00:50]} e5 {[%clk 0:00:55]} 2. Nf3 {[%clk 0:01:00]} "
                                             "Nc6 {[%clk 0:01:20]} 3. Bb5 {[%clk 0:00:45]}");
    // Each clock starts at 60 s. e4 takes 10 s and e5 takes 5 s. Nf3 takes 50 - 60 + 30 = 20 s,
    // and Nc6 takes 55 - 80 + 30 = 5 s. Bb5 takes 60 - 45 = 15 s, with no increment in the new
    // period.
    EXPECT_EQ(Seconds(game), "100 50 200 50 150 ");
}

TEST(MoveTimesTest, NoneWithoutClocks)
{
    // A TimeControl tag alone gives no times when no move carries a clock.
    const PgnGame game = ReadGame("300+2", "1. e4 e5 2. Nf3");
    EXPECT_EQ(Seconds(game), "- - - ");
    EXPECT_FALSE(HasMoveTimes(MoveTimes(game)));
}

}  // namespace
