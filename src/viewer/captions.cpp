// The captions' texts and their drawing: one shaded panel at the bottom for the game, one in the middle
// for the keys, drawn in the viewer's overlay pass.
#include "viewer/captions.h"

#include "viewer/annotations.h"
#include "viewer/overlay.h"
#include "viewer/replay.h"

#include <algorithm>

namespace {

// The text's em is a 40th of the window's height (of its width in a window taller than wide, so that
// the key list's lines fit), within limits that keep it readable and the panel within a fifth of the
// window from 480 x 360 up.
constexpr int kSizePerPixelOfText = 40;
constexpr int kSmallestText = 12;
constexpr int kLargestText = 28;
constexpr float kDim = 0.7f;
constexpr float kCommentGrey = 0.85f;
const char* const kMoveGap = "      ";

// A tag's value, or "" for PGN's unknown ("?", "????.??.??").
std::string Known(const std::string& value)
{
    return value.find_first_not_of("?.") == std::string::npos ? "" : value;
}

}  // namespace

int CCaptions::TextSize(int windowWidth, int windowHeight)
{
    return std::clamp(std::min(windowWidth, windowHeight) / kSizePerPixelOfText, kSmallestText, kLargestText);
}

// y is the baseline, in pixels from the top.
void CCaptions::DrawText(const std::string& text, int x, int y, float grey)
{
    font.Draw(text, texts.size, x, y, {grey, grey, grey, 1.0f});
}

// The move line: the last move bright between its neighbours, dimmed, the whole line centred.
void CCaptions::DrawMoveLine(int width, int y)
{
    int x = (width - texts.moveLineWidth) / 2;
    DrawText(texts.before, x, y, kDim);
    x += font.Width(texts.before, texts.size);
    DrawText(texts.last, x, y, 1.0f);
    x += font.Width(texts.last, texts.size);
    DrawText(texts.after, x, y, kDim);
}

// Too long for the window, the move line gives up the move before the last, then the one after; the last
// move itself is shortened only when it alone is too long.
void CCaptions::FitMoveLine(int maxWidth)
{
    const auto lineWidth = [this] {
        return font.Width(texts.before, texts.size) + font.Width(texts.last, texts.size) +
               font.Width(texts.after, texts.size);
    };
    if (lineWidth() > maxWidth)
        texts.before.clear();
    if (lineWidth() > maxWidth)
        texts.after.clear();
    texts.last = font.Fit(texts.last, texts.size, maxWidth);
    texts.moveLineWidth = lineWidth();
}

// Made again only when the replay's state or the window's size has changed, so that a frame with
// captions allocates nothing.
const CCaptions::Texts& CCaptions::CurrentTexts(int width, int height)
{
    if (texts.made && texts.ply == replay.Ply() && texts.paused == replay.Paused() &&
        texts.speed == replay.Speed() && texts.over == replay.Over() && texts.clockPace == replay.ClockPace() &&
        texts.runningClock == RunningClockText() && texts.comments == showComments &&
        texts.playback == showPlayback && texts.width == width && texts.height == height)
        return texts;
    texts.made = true;
    texts.ply = replay.Ply();
    texts.paused = replay.Paused();
    texts.speed = replay.Speed();
    texts.over = replay.Over();
    texts.clockPace = replay.ClockPace();
    texts.runningClock = RunningClockText();
    texts.comments = showComments;
    texts.playback = showPlayback;
    texts.width = width;
    texts.height = height;
    texts.size = TextSize(width, height);
    texts.padding = texts.size / 2;
    texts.lineHeight = font.LineHeight(texts.size);
    texts.ascent = font.Ascent(texts.size);

    const int maxWidth = width - 2 * texts.padding;
    texts.header = font.Fit(HeaderLine(), texts.size, maxWidth);
    texts.headerWidth = font.Width(texts.header, texts.size);
    texts.before = PreviousMove().empty() ? "" : PreviousMove() + kMoveGap;
    texts.last = LastMove().empty() ? "start position" : LastMove();
    texts.after = NextMove().empty() ? "" : kMoveGap + NextMove();
    FitMoveLine(maxWidth);
    texts.state = font.Fit(StateLine(), texts.size, maxWidth);
    texts.stateWidth = font.Width(texts.state, texts.size);
    texts.engine = font.Fit(engineLine, texts.size, maxWidth);
    texts.engineWidth = font.Width(texts.engine, texts.size);
    texts.comment.clear();
    if (showComments)
        texts.comment = font.Wrap(CommentAfter(replay.Game(), replay.Ply()), texts.size, maxWidth, kCommentLines);
    const PgnPly* last = replay.Ply() > 0 ? &replay.Game().plies[replay.Ply() - 1] : nullptr;
    texts.eval = last && last->eval ? EvalText(*last->eval) : "";
    texts.evalShare = last && last->eval ? EvalWhiteShare(*last->eval) : 0.5f;
    if (!engineFigure.empty()) {
        texts.eval = engineFigure;
        texts.evalShare = engineShare;
    }

    // The key list's panel has the padding on either side of the lines, within the window's.
    texts.keys.clear();
    texts.keysWidth = 0;
    for (const std::string& line : KeyLines()) {
        texts.keys.push_back(font.Fit(line, texts.size, maxWidth - 2 * texts.padding));
        texts.keysWidth = std::max(texts.keysWidth, font.Width(texts.keys.back(), texts.size));
    }
    return texts;
}

int CCaptions::PanelHeight(int width, int height)
{
    const Texts& current = CurrentTexts(width, height);
    const int lines = 2 + static_cast<int>(current.comment.size()) + (current.state.empty() ? 0 : 1) +
                      (current.engine.empty() ? 0 : 1);
    return lines * current.lineHeight + 2 * current.padding;
}

std::vector<std::string> CCaptions::ShownLines(int width, int height)
{
    const Texts& current = CurrentTexts(width, height);
    std::vector<std::string> lines = {current.header, current.before + current.last + current.after};
    lines.insert(lines.end(), current.comment.begin(), current.comment.end());
    if (!current.state.empty())
        lines.push_back(current.state);
    if (!current.engine.empty())
        lines.push_back(current.engine);
    return lines;
}

std::vector<std::string> CCaptions::ShownKeyLines(int width, int height)
{
    return CurrentTexts(width, height).keys;
}

CCaptions::CCaptions(const CReplay& r) : replay(r), ownFont(std::make_unique<CTextRenderer>()), font(*ownFont) {}

CCaptions::CCaptions(const CReplay& r, CTextRenderer& sharedFont) : replay(r), font(sharedFont) {}

std::string CCaptions::HeaderLine() const
{
    const PgnGame& game = replay.Game();
    PlayerClocks clocks = ClocksAfter(game, replay.Ply());
    // In the game's own time the clock of the player to move runs down while the position waits.
    if (const std::optional<double> running = replay.RunningClock())
        (game.WhitePlays(replay.Ply()) ? clocks.white : clocks.black) = running;
    std::string line = game.Tag("White") + (clocks.white ? " (" + ClockText(*clocks.white) + ")" : "") + " - " +
                       game.Tag("Black") + (clocks.black ? " (" + ClockText(*clocks.black) + ")" : "");
    for (const char* tag : {"Event", "Date"})
        if (!Known(game.Tag(tag)).empty())
            line += ", " + game.Tag(tag);
    return line;
}

std::string CCaptions::MoveText(size_t ply) const
{
    const PgnGame& game = replay.Game();
    std::string text = game.MoveNumber(ply) + game.plies[ply].san;
    // The move's own marks (! ? !! ?? !? ?!) stand right after it; other signs a space apart.
    for (const int nag : game.plies[ply].nags)
        text += (nag >= 1 && nag <= 6 ? "" : " ") + NagText(nag);
    return text;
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

// The running clock in the tenths of a second it shows, or -1: the texts are made again when it changes.
long CCaptions::RunningClockText() const
{
    const std::optional<double> running = replay.RunningClock();
    return running ? static_cast<long>(*running * 10.0) : -1;
}

std::string CCaptions::StateLine() const
{
    std::string line = followState;
    if (!notice.empty())
        line += (line.empty() ? "" : ", ") + notice;
    if (replay.Over()) {
        const std::string result = replay.Game().Tag("Result");
        line += (line.empty() ? "" : ", ") + (result.empty() || result == "*" ? "" : result + ": ") +
                ResultInWords(result);
    }
    if (!showPlayback)
        return line;
    if (replay.ClockPace())
        line += (line.empty() ? "" : ", ") +
                std::string(replay.HasMoveTimes() ? "the game's own time" : "no clock data: the default pace");
    if (replay.Paused())
        line += (line.empty() ? "" : ", ") + std::string("paused");
    if (replay.Speed() != 1.0f) {
        const std::string speed = replay.Speed() > 1.0f
                                      ? "x" + std::to_string(static_cast<int>(replay.Speed()))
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
        "+ / -  speed x2 / half (1/4 to 16; to 64 in the game's own time)",
        "K  the game's own time from its clocks on/off",
        "W  White's view   B  Black's view   T  from above",
        "R  camera turn on/off   mouse drag  orbit   wheel  zoom",
        "M  board marks on/off   F  frame rate",
        "L  move list on/off   click a move  go there   wheel over it  scroll",
        "G  go to a move: G 23 Enter (23... or 23b: Black's move)",
        "C  copy the position (FEN)   Shift+C  copy the game (PGN)",
        "O or Ctrl+O  open a PGN file   Ctrl+V  paste a game or FEN",
        "E  engine analysis on/off   N / P  next / previous game",
        "H or F1  this list   F2  full screen   ESC  quit",
    };
    return lines;
}

void CCaptions::DrawKeys(int width, int height)
{
    const int keysHeight = static_cast<int>(texts.keys.size()) * texts.lineHeight + 2 * texts.padding;
    const int left = (width - texts.keysWidth) / 2 - texts.padding;
    const int top = (height - keysHeight) / 2;
    DrawShadedPanel(left, top, left + texts.keysWidth + 2 * texts.padding, top + keysHeight);
    int y = top + texts.padding + texts.ascent;
    for (const std::string& line : texts.keys) {
        DrawText(line, left + texts.padding, y, 1.0f);
        y += texts.lineHeight;
    }
}

// The evaluation bar at the window's left edge, from under the frame-rate read-out down to the game's
// panel: White's share light from the bottom, Black's dark above it, the figure beside it at the line
// between them.
void CCaptions::DrawEvalBar(int panelTop)
{
    const int barWidth = std::max(6, texts.size / 2);
    const int left = texts.padding;
    const int top = 3 * texts.lineHeight;
    const int bottom = panelTop - texts.padding;
    if (bottom - top < 2 * texts.lineHeight)
        return;  // no room in a window this small
    const int split = bottom - static_cast<int>(texts.evalShare * static_cast<float>(bottom - top));
    DrawRectangle(left - 1, top - 1, left + barWidth + 1, bottom + 1, 0.5f, 0.5f, 0.5f, 0.8f);
    DrawRectangle(left, top, left + barWidth, split, 0.12f, 0.12f, 0.12f, 1.0f);
    DrawRectangle(left, split, left + barWidth, bottom, 0.94f, 0.94f, 0.92f, 1.0f);
    const int textLeft = left + barWidth + texts.padding / 2;
    const int baseline = std::clamp(split + texts.ascent / 2, top + texts.ascent, bottom);
    DrawShadedPanel(textLeft - 2, baseline - texts.ascent - 2, textLeft + font.Width(texts.eval, texts.size) + 2,
                    baseline + texts.size / 4 + 2);
    DrawText(texts.eval, textLeft, baseline, 1.0f);
}

void CCaptions::Draw(int width, int height)
{
    const COverlayPass pass(width, height);
    DrawInPass(width, height);
}

void CCaptions::DrawInPass(int width, int height)
{
    const int top = height - PanelHeight(width, height);
    DrawShadedPanel(0, top, width, height);
    int y = top + texts.padding + texts.ascent;
    DrawText(texts.header, (width - texts.headerWidth) / 2, y, kDim);
    y += texts.lineHeight;
    DrawMoveLine(width, y);
    for (const std::string& line : texts.comment) {
        y += texts.lineHeight;
        DrawText(line, (width - font.Width(line, texts.size)) / 2, y, kCommentGrey);
    }
    if (!texts.state.empty()) {
        y += texts.lineHeight;
        DrawText(texts.state, (width - texts.stateWidth) / 2, y, 1.0f);
    }
    if (!texts.engine.empty())
        DrawText(texts.engine, (width - texts.engineWidth) / 2, y + texts.lineHeight, kCommentGrey);
    if (!texts.eval.empty())
        DrawEvalBar(top);
    if (showKeys)
        DrawKeys(width, height);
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
