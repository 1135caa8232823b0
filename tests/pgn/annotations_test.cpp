// The whole game read through the real pgn-extract: each comment, NAG and comment command on its ply of
// its line, variations nested three deep, malformed commands kept as text; a variation's illegal move
// and the main line's null move; the lines a path names; NAG signs and clock texts.
#include "pgn/pgnextract.h"
#include "support/paramname.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = QUILLMOOR_FIXTURE_DIR "/pgn";

std::vector<PgnGame> ReadGames(const std::string& fixture)
{
    std::vector<PgnGame> games;
    std::string error;
    EXPECT_TRUE(ReadPgnGames(kFixtures + "/" + fixture, games, error)) << error;
    return games;
}

const PgnGame& Annotated()
{
    static const std::vector<PgnGame> games = ReadGames("annotated.pgn");
    EXPECT_EQ(games.size(), 1u);
    static const PgnGame none;
    return games.empty() ? none : games.front();
}

std::string Figure(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Everything the model holds of a ply beside its position, in one line: "e5 (e7e5) $2 {comment} clk 597".
std::string Describe(const PgnPly& ply)
{
    std::string text = ply.san + " (" + ply.move + ")";
    for (int nag : ply.nags)
        text += " $" + std::to_string(nag);
    if (!ply.commentBefore.empty())
        text += " before{" + ply.commentBefore + "}";
    if (!ply.comment.empty())
        text += " {" + ply.comment + "}";
    if (ply.clock)
        text += " clk " + Figure(*ply.clock);
    if (ply.elapsed)
        text += " emt " + Figure(*ply.elapsed);
    if (ply.eval)
        text +=
            " eval " + (ply.eval->mateIn != 0 ? "#" + std::to_string(ply.eval->mateIn) : Figure(ply.eval->pawns));
    for (size_t i = 0; i < ply.arrows.size(); ++i)
        text += (i == 0 ? " cal " : ",") + std::string(1, ply.arrows[i].colour) + ply.arrows[i].from.Name() +
                ply.arrows[i].to.Name();
    for (size_t i = 0; i < ply.squares.size(); ++i)
        text += (i == 0 ? " csl " : ",") + std::string(1, ply.squares[i].colour) + ply.squares[i].square.Name();
    if (!ply.variations.empty())
        text += " vars " + std::to_string(ply.variations.size());
    return text;
}

// The lines of annotated.pgn: the main line 1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#, at 1... e5 the
// Sicilian 1... c5 2. Nf3 d6 (branching at 2. Nf3 to the Alapin 2. c3 d5, and at 2. c3 to 2. d4 cxd4
// 3. Nf3) and the French 1... e6.
const PgnLinePath kMain = {};
const PgnLinePath kSicilian = {{1, 0}};
const PgnLinePath kFrench = {{1, 1}};
const PgnLinePath kAlapin = {{1, 0}, {1, 0}};
const PgnLinePath kThreeDeep = {{1, 0}, {1, 0}, {0, 0}};

struct PlyCase {
    const char* name;
    PgnLinePath path;
    size_t ply;  // in the followed line, from the game's first ply
    const char* expected;
};

void PrintTo(const PlyCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnnotatedPlyTest : public ::testing::TestWithParam<PlyCase> {};

TEST_P(AnnotatedPlyTest, HoldsItsNotes)
{
    const PlyCase& c = GetParam();
    PgnGame line;
    ASSERT_TRUE(Annotated().FollowLine(c.path, line));
    ASSERT_LT(c.ply, line.plies.size());
    EXPECT_EQ(Describe(line.plies[c.ply]), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Annotated, AnnotatedPlyTest,
    ::testing::Values(
        // A comment before the first move is the first ply's; its command has no ply to go to.
        PlyCase{"main_e4", kMain, 0,
                "e4 (e2e4) $1 before{The game starts here} {Best by test A second comment} clk 598.5 emt 1.5"},
        PlyCase{"main_e5", kMain, 1, "e5 (e7e5) $2 clk 597 eval 1.23 cal Ge2e4,Rd8d1 csl Rd4,Ge5 vars 2"},
        // A comment after the variations goes before the next move; malformed commands stay as text.
        PlyCase{"main_Qh5", kMain, 2,
                "Qh5 (d1h5) $3 before{Back to the game} {Malformed: [%clk 1:2:3] [%eval x] [%cal Xe2e4] "
                "[%csl Rz9] [%foo 1]}"},
        PlyCase{"main_Nc6", kMain, 3, "Nc6 (b8c6) $4 eval #-3"}, PlyCase{"main_Bc4", kMain, 4, "Bc4 (f1c4) $5"},
        PlyCase{"main_Nf6", kMain, 5, "Nf6 (g8f6) $6"},
        PlyCase{"main_Qxf7", kMain, 6, "Qxf7# (h5f7) $1 {Mate} emt 5.3"},
        PlyCase{"sicilian_first_ply_is_the_main_lines", kSicilian, 0,
                "e4 (e2e4) $1 before{The game starts here} "
                "{Best by test A second comment} clk 598.5 emt 1.5"},
        PlyCase{"sicilian_c5", kSicilian, 1, "c5 (c7c5) $5 {The Sicilian} eval -0.5"},
        PlyCase{"sicilian_Nf3", kSicilian, 2, "Nf3 (g1f3) vars 1"},
        PlyCase{"sicilian_d6", kSicilian, 3, "d6 (d7d6)"},
        PlyCase{"alapin_c3", kAlapin, 2, "c3 (c2c3) $14 {The Alapin} vars 1"},
        PlyCase{"alapin_d5", kAlapin, 3, "d5 (d7d5)"}, PlyCase{"three_deep_d4", kThreeDeep, 2, "d4 (d2d4)"},
        PlyCase{"three_deep_cxd4", kThreeDeep, 3, "cxd4 (c5d4) $146 {Three deep} eval #4"},
        PlyCase{"three_deep_Nf3", kThreeDeep, 4, "Nf3 (g1f3)"},
        // A comment at a variation's start goes before its first move.
        PlyCase{"french_e6", kFrench, 1, "e6 (e7e6) $6 before{Or the French}"}),
    ByName());

// Every ply of every line has both notations and its position; the followed line's positions are
// pgn-extract's.
void ExpectComplete(const std::vector<PgnPly>& plies, const std::string& where)
{
    for (size_t i = 0; i < plies.size(); ++i) {
        SCOPED_TRACE(where + " ply " + std::to_string(i));
        EXPECT_FALSE(plies[i].move.empty());
        EXPECT_FALSE(plies[i].san.empty());
        EXPECT_EQ(std::count(plies[i].fen.begin(), plies[i].fen.end(), '/'), 7) << plies[i].fen;
        for (size_t v = 0; v < plies[i].variations.size(); ++v)
            ExpectComplete(plies[i].variations[v].plies,
                           where + "." + std::to_string(i) + "(" + std::to_string(v) + ")");
    }
}

TEST(AnnotatedGameTest, EveryLineIsCompleteAndFollowsItsPositions)
{
    const PgnGame& game = Annotated();
    ASSERT_TRUE(game.legal);
    ExpectComplete(game.plies, "main");
    PgnGame line;
    ASSERT_TRUE(game.FollowLine(kThreeDeep, line));
    ASSERT_EQ(line.plies.size(), 5u);
    EXPECT_EQ(line.FenAfter(5), "rnbqkbnr/pp1ppppp/8/8/3pP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 1 3");
    EXPECT_EQ(line.MoveNumber(3), "2... ");
    EXPECT_EQ(line.Tag("ECO"), "C20");
}

struct FollowCase {
    const char* name;
    PgnLinePath path;
    std::vector<std::string> sans;  // empty: the path names no line
};

void PrintTo(const FollowCase& c, std::ostream* os)
{
    *os << c.name;
}

class FollowLineTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowLineTest, TakesTheBranchesOfThePath)
{
    const FollowCase& c = GetParam();
    PgnGame line;
    line.plies.resize(1);
    line.plies[0].san = "untouched";
    const bool followed = Annotated().FollowLine(c.path, line);
    std::vector<std::string> sans;
    for (const PgnPly& ply : line.plies)
        sans.push_back(ply.san);
    if (c.sans.empty()) {
        EXPECT_FALSE(followed);
        EXPECT_EQ(sans, std::vector<std::string>{"untouched"});
    } else {
        EXPECT_TRUE(followed);
        EXPECT_EQ(sans, c.sans);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Annotated, FollowLineTest,
    ::testing::Values(FollowCase{"main", kMain, {"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"}},
                      FollowCase{"sicilian", kSicilian, {"e4", "c5", "Nf3", "d6"}},
                      FollowCase{"french", kFrench, {"e4", "e6"}},
                      FollowCase{"alapin", kAlapin, {"e4", "c5", "c3", "d5"}},
                      FollowCase{"three_deep", kThreeDeep, {"e4", "c5", "d4", "cxd4", "Nf3"}},
                      FollowCase{"ply_without_variations", {{0, 0}}, {}},
                      FollowCase{"no_third_variation", {{1, 2}}, {}},
                      FollowCase{"ply_beyond_the_line", {{7, 0}}, {}},
                      FollowCase{"ply_beyond_the_variation", {{1, 0}, {4, 0}}, {}},
                      FollowCase{"variation_ply_without_variations", {{1, 0}, {0, 0}}, {}},
                      FollowCase{"one_branch_too_many", {{1, 0}, {1, 0}, {0, 0}, {0, 0}}, {}}),
    ByName());

// A game whose only illegal move lies in a variation keeps its main line, with its notes, and says why
// its variations are left out; a null move plays in a variation, not in the main line.
TEST(IllegalVariationTest, MainLineStaysPlayable)
{
    const std::vector<PgnGame> games = ReadGames("illegal-variation.pgn");
    ASSERT_EQ(games.size(), 3u);

    const PgnGame& kingWalk = games[0];
    EXPECT_TRUE(kingWalk.legal);
    std::vector<std::string> plies;
    for (const PgnPly& ply : kingWalk.plies)
        plies.push_back(Describe(ply));
    EXPECT_EQ(plies, (std::vector<std::string>{"e4 (e2e4) {Open}", "e5 (e7e5)", "Nf3 (g1f3) $1", "Nc6 (b8c6)",
                                               "Bb5 (f1b5)"}));
    EXPECT_EQ(kingWalk.variationsLeftOut, "illegal move 2. Ke3 in a variation");
    EXPECT_EQ(kingWalk.FenAfter(5), "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");

    const PgnGame& nullInVariation = games[1];
    EXPECT_TRUE(nullInVariation.legal);
    EXPECT_EQ(nullInVariation.variationsLeftOut, "");
    PgnGame threat;
    ASSERT_TRUE(nullInVariation.FollowLine({{2, 0}}, threat));
    ASSERT_EQ(threat.plies.size(), 4u);
    EXPECT_EQ(Describe(threat.plies[2]), "-- (--) before{The threat}");
    EXPECT_EQ(threat.FenAfter(4), "rnb1kbnr/pppp1ppp/8/4p3/4P2q/8/PPPP1PPP/RNBQKBNR w KQkq - 1 3");

    const PgnGame& nullInMainLine = games[2];
    EXPECT_FALSE(nullInMainLine.legal);
    EXPECT_EQ(nullInMainLine.Problem(),
              "null move 1... --, not played (pgn-extract: Null moves (--) only allowed in variations)");
}

struct NagCase {
    int nag;
    const char* text;
};

class NagTextTest : public ::testing::TestWithParam<NagCase> {};

TEST_P(NagTextTest, ShowsTheSign)
{
    EXPECT_EQ(NagText(GetParam().nag), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Nags, NagTextTest,
                         ::testing::Values(NagCase{1, "!"}, NagCase{2, "?"}, NagCase{3, "!!"}, NagCase{4, "??"},
                                           NagCase{5, "!?"}, NagCase{6, "?!"}, NagCase{14, "+="},
                                           NagCase{18, "+-"}, NagCase{19, "-+"}, NagCase{146, "N"},
                                           NagCase{0, "$0"}, NagCase{9, "$9"}, NagCase{255, "$255"}),
                         [](const ::testing::TestParamInfo<NagCase>& nag) {
                             return "nag" + std::to_string(nag.param.nag);
                         });

struct ClockCase {
    const char* name;
    double seconds;
    const char* text;
};

void PrintTo(const ClockCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTextTest, ReadsAsPlayersReadIt)
{
    EXPECT_EQ(ClockText(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockTextTest,
                         ::testing::Values(ClockCase{"none_left", 0.0, "0.0"}, ClockCase{"negative", -3.0, "0.0"},
                                           ClockCase{"tenths", 5.3, "5.3"},
                                           ClockCase{"below_twenty", 19.95, "19.9"},
                                           ClockCase{"twenty", 20.0, "0:20"}, ClockCase{"minutes", 65.0, "1:05"},
                                           ClockCase{"fraction_dropped", 599.9, "9:59"},
                                           ClockCase{"hour", 3600.0, "1:00:00"},
                                           ClockCase{"hours", 5025.0, "1:23:45"}),
                         ByName());

}  // namespace
