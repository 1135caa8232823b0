// The captions drawn at window sizes from 480 x 360 to 1920 x 1080 (into a framebuffer of that size, on
// the real renderer with the real font): the game's panel within a fifth of the window's height, a
// 200-character player line shortened with an ellipsis and drawn clear of the window's edges, the key
// list inside the window, the text growing with the window, and the move line giving up its neighbours
// first in a window too narrow for it.
// (ShownLines and PanelHeight make the texts for the size they are given, as Draw does.)
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/playbackboard.h"
#include "support/process.h"
#include "support/tempdir.h"

#include "pgn/pgnextract.h"
#include "pgn/planwriter.h"
#include "viewer/captions.h"
#include "viewer/replay.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

// The first game of PGN text, read and planned as the viewer reads it.
struct GameFromText {
    PgnGame game;
    std::vector<PlyPlan> plan;

    GameFromText(const std::string& white, const std::string& black)
    {
        const ScopedTempDir folder("quillmoor-captions");
        const std::string path = folder.path + "/game.pgn";
        WriteFile(path, "[Event \"Captions\"]\n[Site \"?\"]\n[Date \"2026.12.17\"]\n[Round \"1\"]\n[White \"" +
                            white + "\"]\n[Black \"" + black +
                            "\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n");
        std::vector<PgnGame> games;
        std::string error;
        EXPECT_TRUE(ReadPgnGames(path, games, error)) << error;
        if (!games.empty())
            game = games.front();
        EXPECT_TRUE(PlanGame(game, plan, error)) << error;
    }
};

// The game's replay paused a ply before its end, so that the panel has all three lines and the move line
// its three moves; the hub's own game plan closed, as the viewer has it.
struct CaptionedGame {
    GameFromText loaded;
    PlaybackBoard board{""};
    CReplay replay;
    CCaptions captions;

    explicit CaptionedGame(const std::string& white, const std::string& black = "Tal, Mikhail")
        : loaded(white, black), replay(board.scene, loaded.game, loaded.plan), captions(replay)
    {
        std::fclose(board.scene.gamePlan);
        board.scene.gamePlan = nullptr;
        replay.End();
        replay.Back();
        replay.TogglePause();
    }
};

// A framebuffer of a window's size, bound while it lives.
class Offscreen {
public:
    Offscreen(int w, int h) : width(w), height(h)
    {
        EnsureGLContext();
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    ~Offscreen()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // The captions over a white frame.
    void Draw(CCaptions& captions)
    {
        glViewport(0, 0, width, height);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        captions.Draw(width, height);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        pixels.assign(static_cast<size_t>(width) * height, 0);
        glReadPixels(0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    }

    // The red level at a pixel counted from the top left.
    int At(int x, int yFromTop) const { return pixels[static_cast<size_t>(height - 1 - yFromTop) * width + x]; }

    // The first row from the top with a pixel other than the white of the frame; height when none.
    int FirstRowDrawn(int fromRow = 0) const
    {
        for (int y = fromRow; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != 255)
                    return y;
        return height;
    }

    const int width;
    const int height;

private:
    GLuint framebuffer = 0;
    GLuint colour = 0;
    std::vector<unsigned char> pixels;
};

struct WindowSize {
    const char* name;
    int width;
    int height;
    bool playersShortened = true;  // the 200-character players' line too long for the window
};

void PrintTo(const WindowSize& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kLongName = [] {
    std::string name = "Sokolov-Vandenberghe-Montgomery, ";
    while (name.size() < 200)
        name += "Alexander Bartholomew ";
    return name.substr(0, 200);
}();

class CaptionsSizeTest : public ::testing::TestWithParam<WindowSize> {};

TEST_P(CaptionsSizeTest, TakeAFifthOfTheHeightAtMostWithEveryLineInside)
{
    const WindowSize& size = GetParam();
    CaptionedGame game(kLongName);
    Offscreen window(size.width, size.height);
    window.Draw(game.captions);

    const std::vector<std::string> lines = game.captions.ShownLines(size.width, size.height);
    ASSERT_EQ(lines.size(), 3u);
    const std::string header = game.captions.HeaderLine();
    if (size.playersShortened) {
        EXPECT_EQ(lines[0].substr(lines[0].size() - kEllipsis.size()), kEllipsis) << lines[0];
        EXPECT_EQ(header.find(lines[0].substr(0, lines[0].size() - kEllipsis.size())), 0u) << lines[0];
    } else {
        EXPECT_EQ(lines[0], header);
    }
    EXPECT_EQ(lines[1], "1... e5      2. Nf3      2... Nc6");
    EXPECT_EQ(lines[2], "paused");

    const int panelTop = window.FirstRowDrawn();
    EXPECT_EQ(size.height - panelTop, game.captions.PanelHeight(size.width, size.height));
    EXPECT_LE(size.height - panelTop, size.height / 5);
    // The panel is one shade where there is no text: the outer columns carry no ink.
    const int panel = window.At(0, size.height - 1);
    for (int y = panelTop; y < size.height; ++y)
        for (int x : {0, 1, size.width - 2, size.width - 1})
            ASSERT_EQ(window.At(x, y), panel) << "ink at the window's edge, x " << x << ", y " << y;
}

TEST_P(CaptionsSizeTest, KeyListFitsInsideTheWindow)
{
    const WindowSize& size = GetParam();
    CaptionedGame game(kLongName);
    game.captions.showKeys = true;
    Offscreen window(size.width, size.height);
    window.Draw(game.captions);
    const int panelTop = size.height - game.captions.PanelHeight(size.width, size.height);

    // The key list's panel: the rows and columns drawn above the game's panel.
    int top = window.FirstRowDrawn(), bottom = -1, left = size.width, right = -1;
    for (int y = top; y < panelTop; ++y)
        for (int x = 0; x < size.width; ++x)
            if (window.At(x, y) != 255) {
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(top, panelTop) << "no key list drawn";
    EXPECT_GT(top, 0);
    EXPECT_GT(left, 0);
    EXPECT_LT(right, size.width - 1);
    EXPECT_LT(bottom + 1, panelTop) << "the key list runs into the game's panel";
    // Every key's line whole from 480 pixels wide up, at the captions' size: each at least an em high.
    EXPECT_EQ(game.captions.ShownKeyLines(size.width, size.height), CCaptions::KeyLines());
    const int lines = static_cast<int>(CCaptions::KeyLines().size());
    EXPECT_GE(bottom - top, lines * CCaptions::TextSize(size.width, size.height));
}

INSTANTIATE_TEST_SUITE_P(Windows, CaptionsSizeTest,
                         ::testing::Values(WindowSize{"w480x360", 480, 360}, WindowSize{"w640x480", 640, 480},
                                           WindowSize{"w800x600", 800, 600}, WindowSize{"w1024x768", 1024, 768},
                                           WindowSize{"w1280x720", 1280, 720}, WindowSize{"w1366x768", 1366, 768},
                                           WindowSize{"w1600x900", 1600, 900},
                                           WindowSize{"w1920x1080", 1920, 1080},
                                           WindowSize{"w1920x360", 1920, 360, false},
                                           WindowSize{"w480x1080", 480, 1080}),
                         ByName());

// The height of the ink of the players' line (rows with a pixel brighter than the panel).
int HeaderInkRows(const Offscreen& window, int panelTop, int lineHeight)
{
    const int panel = window.At(0, window.height - 1);
    int rows = 0;
    for (int y = panelTop; y < panelTop + lineHeight; ++y)
        for (int x = 0; x < window.width; ++x)
            if (window.At(x, y) > panel) {
                ++rows;
                break;
            }
    return rows;
}

TEST(CaptionsTest, TextGrowsWithTheWindow)
{
    CaptionedGame game("Botvinnik, Mikhail");
    int inkRows[2] = {};
    const WindowSize sizes[2] = {{"small", 480, 360}, {"large", 1920, 1080}};
    for (int i = 0; i < 2; ++i) {
        Offscreen window(sizes[i].width, sizes[i].height);
        window.Draw(game.captions);
        const int panelHeight = game.captions.PanelHeight(window.width, window.height);
        inkRows[i] = HeaderInkRows(window, window.height - panelHeight, panelHeight / 2);
    }
    EXPECT_GT(inkRows[0], 5);
    EXPECT_GE(2 * inkRows[1], 3 * inkRows[0]);
    EXPECT_LT(CCaptions::TextSize(480, 360), CCaptions::TextSize(1024, 768));
    EXPECT_LT(CCaptions::TextSize(1024, 768), CCaptions::TextSize(1920, 1080));
}

// From a wide window to one narrower than the last move: first the move before the last goes, then the
// one after it, then the last move is shortened with the ellipsis.
TEST(CaptionsTest, MoveLineGivesUpTheNeighboursBeforeTheLastMove)
{
    CaptionedGame game("Botvinnik, Mikhail");
    std::vector<std::string> shown;
    for (int width = 480; width >= 30; width -= 2) {
        const std::string line = game.captions.ShownLines(width, 360)[1];
        if (shown.empty() || shown.back() != line)
            shown.push_back(line);
    }
    const std::vector<std::string> whole = {"1... e5      2. Nf3      2... Nc6", "2. Nf3      2... Nc6", "2. Nf3"};
    ASSERT_GT(shown.size(), whole.size()) << "never shortened";
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3), whole);
    for (size_t i = whole.size(); i < shown.size(); ++i) {
        const std::string& line = shown[i];
        ASSERT_GE(line.size(), kEllipsis.size());
        EXPECT_EQ(line.substr(line.size() - kEllipsis.size()), kEllipsis) << line;
        EXPECT_EQ(std::string("2. Nf3").find(line.substr(0, line.size() - kEllipsis.size())), 0u) << line;
    }
}

}  // namespace

// An annotated game's captions: each player's clock after the name, the move's marks as their signs,
// the position's comment in lines under the moves, and the evaluation bar at the left edge only while
// the last move has an evaluation.
TEST(CaptionsTest, ShowTheClocksMarksCommentAndEvaluation)
{
    std::vector<PgnGame> games;
    std::string error;
    ASSERT_TRUE(ReadPgnGames(QUILLMOOR_FIXTURE_DIR "/pgn/annotated.pgn", games, error)) << error;
    std::vector<PlyPlan> plan;
    ASSERT_TRUE(PlanGame(games.front(), plan, error)) << error;
    PlaybackBoard board{""};
    std::fclose(board.scene.gamePlan);
    board.scene.gamePlan = nullptr;
    CReplay replay(board.scene, games.front(), plan);
    CCaptions captions(replay);
    replay.TogglePause();
    Offscreen window(1024, 768);

    const auto evalBarDrawn = [&] {
        window.Draw(captions);
        const int size = CCaptions::TextSize(1024, 768);
        return window.At(size / 2 + 2, 4 * size) != 255;
    };

    replay.GoTo(1);
    EXPECT_EQ(captions.ShownLines(1024, 768),
              (std::vector<std::string>{"Annotator, Ann (9:58) - Reader, Rob, Annotated game, 2022.05.01",
                                        "1. e4!      1... e5?", "Best by test A second comment", "paused"}));
    EXPECT_FALSE(evalBarDrawn());

    replay.GoTo(2);
    const std::vector<std::string> lines = captions.ShownLines(1024, 768);
    ASSERT_EQ(lines.size(), 3u) << "no comment after 1... e5?";
    EXPECT_EQ(lines[0], "Annotator, Ann (9:58) - Reader, Rob (9:57), Annotated game, 2022.05.01");
    EXPECT_EQ(lines[1], "1. e4!      1... e5?      2. Qh5!!");
    EXPECT_TRUE(evalBarDrawn()) << "+1.23 after 1... e5?";
}

// A recording's captions: without the comment under the moves, and without the pause, the speed and the
// pace on the state line, which keeps the result.
TEST(CaptionsTest, LeaveOutTheCommentAndThePlaybackWhenAskedTo)
{
    std::vector<PgnGame> games;
    std::string error;
    ASSERT_TRUE(ReadPgnGames(QUILLMOOR_FIXTURE_DIR "/pgn/annotated.pgn", games, error)) << error;
    std::vector<PlyPlan> plan;
    ASSERT_TRUE(PlanGame(games.front(), plan, error)) << error;
    PlaybackBoard board{""};
    std::fclose(board.scene.gamePlan);
    board.scene.gamePlan = nullptr;
    CReplay replay(board.scene, games.front(), plan);
    CCaptions captions(replay);
    replay.TogglePause();
    ASSERT_TRUE(replay.SetSpeed(4.0f));
    replay.GoTo(1);
    const std::string header = "Annotator, Ann (9:58) - Reader, Rob, Annotated game, 2022.05.01";
    EXPECT_EQ(captions.ShownLines(1024, 768),
              (std::vector<std::string>{header, "1. e4!      1... e5?", "Best by test A second comment",
                                        "paused, speed x4"}));
    captions.showComments = false;
    captions.showPlayback = false;
    EXPECT_EQ(captions.ShownLines(1024, 768), (std::vector<std::string>{header, "1. e4!      1... e5?"}));
    replay.End();
    const std::vector<std::string> atTheEnd = captions.ShownLines(1024, 768);
    ASSERT_FALSE(atTheEnd.empty());
    EXPECT_EQ(atTheEnd.back().find("speed"), std::string::npos) << atTheEnd.back();
    EXPECT_EQ(atTheEnd.back().find("paused"), std::string::npos) << atTheEnd.back();
}
