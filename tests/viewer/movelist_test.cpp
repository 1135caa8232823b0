// The move list laid out and drawn on the real renderer with the real font, at the viewer's window size,
// for the annotated fixture game (comments, NAGs, variations three deep): two columns of numbered moves,
// NAG signs after their move, a comment on the row under its move, variations indented deeper for deeper
// ones; the rectangle reported for a move is where a click finds it again; the highlight moves with Right.
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/playbackboard.h"

#include "pgn/pgnextract.h"
#include "pgn/planwriter.h"
#include "viewer/captions.h"
#include "viewer/moveentry.h"
#include "viewer/movelist.h"
#include "viewer/overlay.h"
#include "viewer/replay.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kAnnotated = QUILLMOOR_FIXTURE_DIR "/pgn/annotated.pgn";
constexpr int kWidth = kWindowWidth;
constexpr int kHeight = kWindowHeight;
constexpr int kBottom = 100;  // the captions' panel, as the viewer passes its height

// The annotated game's main line replayed, paused at its start, and its list.
struct ListedGame {
    PgnGame game;
    std::vector<PlyPlan> plan;
    PgnLinePath path;
    PlaybackBoard board{""};
    CTextRenderer font;
    CReplay replay;
    CMoveList list;

    ListedGame() : game(Read()), plan(Plan(game)), replay(board.scene, game, plan), list(game, path, replay, font)
    {
        std::fclose(board.scene.gamePlan);
        board.scene.gamePlan = nullptr;
        replay.TogglePause();
    }

    static PgnGame Read()
    {
        std::vector<PgnGame> games;
        std::string error;
        EXPECT_TRUE(ReadPgnGames(kAnnotated, games, error)) << error;
        return games.empty() ? PgnGame() : games.front();
    }
    static std::vector<PlyPlan> Plan(const PgnGame& game)
    {
        std::vector<PlyPlan> plan;
        std::string error;
        EXPECT_TRUE(PlanGame(game, plan, error)) << error;
        return plan;
    }

    PixelRect Rect(const PgnLinePath& line, size_t ply)
    {
        const std::optional<PixelRect> rect = list.MoveRect(line, ply, kWidth, kHeight, kBottom);
        EXPECT_TRUE(rect.has_value()) << "no rectangle for ply " << ply;
        return rect.value_or(PixelRect{});
    }
};

size_t RowWith(const std::vector<std::string>& rows, const std::string& text)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].find(text) != std::string::npos)
            return i;
    ADD_FAILURE() << "no row with " << text;
    return rows.size();
}

// The variations of the fixture: 1... c5 instead of 1... e5; in it 2. c3 instead of 2. Nf3; in that
// 2. d4 instead of 2. c3.
const PgnLinePath kSicilian = {{1, 0}};
const PgnLinePath kAlapin = {{1, 0}, {1, 0}};
const PgnLinePath kThreeDeep = {{1, 0}, {1, 0}, {0, 0}};

TEST(MoveListTest, NumberedMovesInTwoColumnsWithTheirSigns)
{
    ListedGame listed;
    const std::vector<std::string> rows = listed.list.Rows(kWidth, kHeight, kBottom);
    // 3. Bc4 $5 Nf6 $6 on one row, White's move left of Black's.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "3. Bc4!? Nf6?!"), rows.end());
    const PixelRect white = listed.Rect({}, 5);
    const PixelRect black = listed.Rect({}, 6);
    EXPECT_EQ(white.top, black.top);
    EXPECT_GT(black.left, white.right);
    // After a comment Black's move starts its own row, numbered "2...".
    EXPECT_NE(std::find(rows.begin(), rows.end(), "2... Nc6??"), rows.end());
    EXPECT_NE(RowWith(rows, "Qh5!!"), rows.size());
    EXPECT_NE(RowWith(rows, "Qxf7#!"), rows.size());
    const PixelRect nc6 = listed.Rect({}, 4);
    EXPECT_EQ(nc6.left, black.left) << "Black's column";
}

TEST(MoveListTest, ACommentIsOnTheRowsUnderItsMove)
{
    ListedGame listed;
    const std::vector<std::string> rows = listed.list.Rows(kWidth, kHeight, kBottom);
    const size_t queen = RowWith(rows, "Qh5!!");
    ASSERT_LT(queen + 1, rows.size());
    EXPECT_EQ(rows[queen + 1].rfind("Malformed:", 0), 0u) << rows[queen + 1];
    const size_t mate = RowWith(rows, "Qxf7#!");
    ASSERT_LT(mate + 1, rows.size());
    EXPECT_EQ(rows[mate + 1], "Mate");
    // Wrapped to the panel: every row within it.
    const PixelRect panel = listed.list.Panel(kWidth, kHeight, kBottom);
    for (const std::string& row : rows)
        EXPECT_LE(listed.font.Width(row, CMoveList::TextSize(kWidth, kHeight)), panel.right - panel.left) << row;
}

TEST(MoveListTest, VariationsAreIndentedInParenthesesDeeperForDeeperOnes)
{
    ListedGame listed;
    const std::vector<std::string> rows = listed.list.Rows(kWidth, kHeight, kBottom);
    EXPECT_EQ(rows[RowWith(rows, "c5!?")].rfind("(1... c5!?", 0), 0u);
    EXPECT_EQ(rows[RowWith(rows, "c3")].rfind("(2. c3", 0), 0u);
    EXPECT_EQ(rows[RowWith(rows, "d4 cxd4")].rfind("(2. d4 cxd4", 0), 0u);
    const int mainLine = listed.Rect({}, 1).left;
    const int sicilian = listed.Rect(kSicilian, 2).left;
    const int alapin = listed.Rect(kAlapin, 3).left;
    const int threeDeep = listed.Rect(kThreeDeep, 3).left;
    EXPECT_LT(listed.list.Panel(kWidth, kHeight, kBottom).left, sicilian);
    EXPECT_LT(sicilian, alapin);
    EXPECT_LT(alapin, threeDeep);
    EXPECT_NE(mainLine, sicilian);
}

struct ListedMoveCase {
    const char* name;
    PgnLinePath path;  // the line asked for
    size_t ply;
    PgnLinePath listed;  // the line the click goes to: a ply a variation shares is its line's
};

void PrintTo(const ListedMoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class MoveRectTest : public ::testing::TestWithParam<ListedMoveCase> {};

// The rectangle reported for a move is where the list finds that move under the mouse.
TEST_P(MoveRectTest, AClickInTheRectangleNamesTheMove)
{
    ListedGame listed;
    const ListedMoveCase& c = GetParam();
    const PixelRect rect = listed.Rect(c.path, c.ply);
    ASSERT_LT(rect.left, rect.right);
    const std::optional<ListedMove> move =
        listed.list.MoveAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, kWidth, kHeight, kBottom);
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->path, c.listed);
    EXPECT_EQ(move->ply, c.ply);
    EXPECT_FALSE(listed.list.MoveAt(rect.left - 1, rect.top, kWidth, kHeight, kBottom) == move);
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveRectTest,
                         ::testing::Values(ListedMoveCase{"first_move", {}, 1, {}},
                                           ListedMoveCase{"blacks_move", {}, 4, {}},
                                           ListedMoveCase{"last_move", {}, 7, {}},
                                           ListedMoveCase{"variation", kSicilian, 3, kSicilian},
                                           ListedMoveCase{"shared_ply_of_a_variation", kSicilian, 1, {}},
                                           ListedMoveCase{"three_deep", kThreeDeep, 4, kThreeDeep}),
                         ByName());

// The list over a white frame, as the viewer draws it; the blue of the highlight counted in a rectangle.
int HighlightPixels(ListedGame& listed, const PixelRect& rect)
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    {
        const COverlayPass pass(kWidth, kHeight);
        listed.list.DrawInPass(kWidth, kHeight, kBottom);
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const std::vector<unsigned char> pixels = ReadPixels(rect.left, kHeight - rect.bottom, width, height);
    int blue = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        blue += pixels[i + 2] > pixels[i] + 80 ? 1 : 0;
    return blue;
}

TEST(MoveListTest, TheHighlightMovesWithRight)
{
    ListedGame listed;
    EXPECT_FALSE(listed.list.HighlightRect(kWidth, kHeight, kBottom).has_value()) << "a highlight at the start";
    listed.replay.Next();
    const PixelRect first = listed.Rect({}, 1);
    EXPECT_EQ(listed.list.HighlightRect(kWidth, kHeight, kBottom).value_or(PixelRect{}).top, first.top);
    const int area = (first.right - first.left) * (first.bottom - first.top);
    EXPECT_GT(HighlightPixels(listed, first), area / 2);
    listed.replay.Next();
    const PixelRect second = listed.Rect({}, 2);
    EXPECT_EQ(HighlightPixels(listed, first), 0) << "the first move still highlighted";
    EXPECT_GT(HighlightPixels(listed, second), (second.right - second.left) * (second.bottom - second.top) / 2);
}

struct TypedMoveCase {
    const char* name;
    const char* typed;
    std::optional<size_t> ply;
};

void PrintTo(const TypedMoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedMoveTest : public ::testing::TestWithParam<TypedMoveCase> {};

// G's numbers in the annotated game (four moves, White mates on the fourth).
TEST_P(TypedMoveTest, GoesAfterTheMoveTyped)
{
    const PgnGame game = ListedGame::Read();
    EXPECT_EQ(PlyAfterMove(game, GetParam().typed), GetParam().ply);
}

INSTANTIATE_TEST_SUITE_P(Numbers, TypedMoveTest,
                         ::testing::Values(TypedMoveCase{"white", "3", 5}, TypedMoveCase{"white_dot", "3.", 5},
                                           TypedMoveCase{"black_dots", "3...", 6},
                                           TypedMoveCase{"black_b", "3b", 6}, TypedMoveCase{"first", "1", 1},
                                           TypedMoveCase{"last", "4", 7},
                                           TypedMoveCase{"no_such_black_move", "4b", std::nullopt},
                                           TypedMoveCase{"beyond_the_end", "23", std::nullopt},
                                           TypedMoveCase{"zero", "0", std::nullopt},
                                           TypedMoveCase{"empty", "", std::nullopt},
                                           TypedMoveCase{"two_dots", "3..", std::nullopt}),
                         ByName());

// Typing: Backspace edits, ESC ends the typing without an answer, Enter with one.
TEST(MoveEntryTest, TypingEditsCancelsAndEnters)
{
    CTextRenderer font;
    CMoveEntry entry(font);
    entry.Start();
    for (const unsigned char key : {'2', '4', '\b', '3', 'b'})
        EXPECT_EQ(entry.Key(key), CMoveEntry::Answer::Typing);
    EXPECT_EQ(entry.Text(), "23b");
    EXPECT_EQ(entry.BoxText(), "Go to move: 23b_");
    EXPECT_EQ(entry.Key(27), CMoveEntry::Answer::Cancelled);
    EXPECT_FALSE(entry.Typing());
    EXPECT_EQ(entry.BoxText(), "");
    entry.Start();
    EXPECT_EQ(entry.Text(), "");
    entry.Key('7');
    EXPECT_EQ(entry.Key('\r'), CMoveEntry::Answer::Entered);
    EXPECT_EQ(entry.Text(), "7");
    entry.ShowMessage("No move 7 in this line");
    EXPECT_EQ(entry.BoxText(), "No move 7 in this line");
    for (int frame = 0; frame < 60 * 3 + 1; ++frame)
        entry.Update(60.0f);
    EXPECT_EQ(entry.BoxText(), "");
}

}  // namespace
