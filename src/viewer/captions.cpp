// The captions' texts and their drawing: one shaded panel at the bottom for the game, one in the middle
// for the keys. In: any state a frame leaves. Out: the same state (attributes and matrices pushed and
// popped); the panels are drawn blended, without depth test, lighting or texture.
#include "viewer/captions.h"

#include "viewer/replay.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

constexpr int kLineHeight = 24;
constexpr int kPadding = 10;
constexpr float kPanelAlpha = 0.6f;
constexpr float kDim = 0.7f;

// A tag's value, or "" for PGN's unknown ("?", "????.??.??").
std::string Known(const std::string& value)
{
    return value.find_first_not_of("?.") == std::string::npos ? "" : value;
}

void DrawPanel(int left, int top, int right, int bottom)
{
    glColor4f(0.0f, 0.0f, 0.0f, kPanelAlpha);
    glRecti(left, top, right, bottom);
}

} // namespace

// y is the baseline, in pixels from the top.
void CCaptions::DrawText(const std::string& text, int x, int y, float grey)
{
    glColor4f(grey, grey, grey, 1.0f);
    font.Draw(text, x, y);
}

// The move line: the last move bright between its neighbours, dimmed, the whole line centred.
void CCaptions::DrawMoveLine(const Texts& texts, int width, int y)
{
    int x = (width - texts.moveLineWidth) / 2;
    DrawText(texts.before, x, y, kDim);
    x += CBitmapText::Width(texts.before);
    DrawText(texts.last, x, y, 1.0f);
    x += CBitmapText::Width(texts.last);
    DrawText(texts.after, x, y, kDim);
}

// Made again only when the replay's state has changed, so that a frame with captions allocates nothing.
const CCaptions::Texts& CCaptions::CurrentTexts()
{
    if (texts.made && texts.ply == replay.Ply() && texts.paused == replay.Paused() &&
        texts.speed == replay.Speed() && texts.over == replay.Over())
        return texts;
    const std::string gap = "      ";
    texts.made = true;
    texts.ply = replay.Ply();
    texts.paused = replay.Paused();
    texts.speed = replay.Speed();
    texts.over = replay.Over();
    texts.header = HeaderLine();
    texts.before = PreviousMove().empty() ? "" : PreviousMove() + gap;
    texts.last = LastMove().empty() ? "start position" : LastMove();
    texts.after = NextMove().empty() ? "" : gap + NextMove();
    texts.state = StateLine();
    texts.moveLineWidth =
        CBitmapText::Width(texts.before) + CBitmapText::Width(texts.last) + CBitmapText::Width(texts.after);
    return texts;
}

CCaptions::CCaptions(const CReplay& r) : replay(r) {}

std::string CCaptions::HeaderLine() const
{
    const PgnGame& game = replay.Game();
    std::string line = game.Players();
    for (const char* tag : {"Event", "Date"})
        if (!Known(game.Tag(tag)).empty())
            line += ", " + game.Tag(tag);
    return line;
}

std::string CCaptions::MoveText(size_t ply) const
{
    const PgnGame& game = replay.Game();
    return game.MoveNumber(ply) + game.plies[ply].san;
}

std::string CCaptions::PreviousMove() const
{
    return replay.Ply() >= 2 ? MoveText(replay.Ply() - 2) : "";
}

std::string CCaptions::LastMove() const
{
    return replay.Ply() >= 1 ? MoveText(replay.Ply() - 1) : "";
}

std::string CCaptions::NextMove() const
{
    return replay.Ply() < replay.Game().plies.size() ? MoveText(replay.Ply()) : "";
}

std::string CCaptions::StateLine() const
{
    std::string line;
    if (replay.Over()) {
        const std::string result = replay.Game().Tag("Result");
        line = (result.empty() || result == "*" ? "" : result + ": ") + ResultInWords(result);
    }
    if (replay.Paused())
        line += (line.empty() ? "" : ", ") + std::string("paused");
    if (replay.Speed() != 1.0f) {
        const std::string speed = replay.Speed() > 1.0f ? "x" + std::to_string(static_cast<int>(replay.Speed()))
                                                        : "x1/" + std::to_string(static_cast<int>(1.0f / replay.Speed()));
        line += (line.empty() ? "speed " : ", speed ") + speed;
    }
    return line;
}

const std::vector<std::string>& CCaptions::KeyLines()
{
    static const std::vector<std::string> lines = {
        "Space  pause / resume",
        "Right  next move        Left  back one move",
        "Home  start               End  final position",
        "+ / -  speed x2 / half (1/4 to 16)",
        "R  camera turn on/off   mouse drag  orbit   wheel  zoom",
        "F  frame rate   C  print the position (FEN)",
        "H or F1  this list   F2  full screen   ESC  quit",
    };
    return lines;
}

void CCaptions::Draw(int width, int height)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT | GL_VIEWPORT_BIT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);  // y down, in pixels
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const Texts& current = CurrentTexts();
    const int lines = current.state.empty() ? 2 : 3;
    const int top = height - lines * kLineHeight - 2 * kPadding;
    DrawPanel(0, top, width, height);
    int y = top + kPadding + kLineHeight - 6;
    DrawText(current.header, (width - CBitmapText::Width(current.header)) / 2, y, kDim);
    y += kLineHeight;
    DrawMoveLine(current, width, y);
    if (!current.state.empty())
        DrawText(current.state, (width - CBitmapText::Width(current.state)) / 2, y + kLineHeight, 1.0f);

    if (showKeys) {
        int keysWidth = 0;
        for (const std::string& line : KeyLines())
            keysWidth = std::max(keysWidth, CBitmapText::Width(line));
        const int keysHeight = static_cast<int>(KeyLines().size()) * kLineHeight + 2 * kPadding;
        const int left = (width - keysWidth) / 2 - kPadding;
        const int keysTop = (height - keysHeight) / 2;
        DrawPanel(left, keysTop, left + keysWidth + 2 * kPadding, keysTop + keysHeight);
        int lineY = keysTop + kPadding + kLineHeight - 6;
        for (const std::string& line : KeyLines()) {
            DrawText(line, left + kPadding, lineY, 1.0f);
            lineY += kLineHeight;
        }
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

std::string ResultInWords(const std::string& result)
{
    if (result == "1-0")
        return "White wins";
    if (result == "0-1")
        return "Black wins";
    if (result == "1/2-1/2")
        return "Draw";
    return "Game not finished";
}
