// The move list's layout (made once per game, line and window size) and its drawing: the shaded panel,
// the current move's highlight, then every row in view as one batch of text.
#include "viewer/movelist.h"

#include "viewer/captions.h"
#include "viewer/overlay.h"
#include "viewer/replay.h"

#include <algorithm>
#include <utility>

namespace {

// The panel takes a little over a quarter of the window's width, within limits that keep two columns of
// moves readable and the board in view.
constexpr float kPanelShare = 0.28f;
constexpr int kNarrowestPanel = 220;
constexpr int kWidestPanel = 440;
// The list's text is a little smaller than the captions'.
constexpr int kTextSixths = 5;
constexpr int kSmallestText = 11;
// Rows the wheel scrolls at a step.
constexpr int kRowsPerWheelStep = 3;

const TextColour kMoveColour = {1.0f, 1.0f, 1.0f, 1.0f};
const TextColour kNumberColour = {0.6f, 0.6f, 0.6f, 1.0f};
const TextColour kVariationColour = {0.78f, 0.84f, 0.95f, 1.0f};
const TextColour kCommentColour = {0.62f, 0.8f, 0.62f, 1.0f};
const TextColour kHighlight = {0.22f, 0.42f, 0.82f, 0.85f};

// "23. " or "23... " without the space.
std::string Number(const PgnGame& game, size_t ply)
{
    std::string number = game.MoveNumber(ply);
    while (!number.empty() && number.back() == ' ')
        number.pop_back();
    return number;
}

bool IsBlacksNumber(const std::string& number)
{
    return number.size() >= 3 && number.compare(number.size() - 3, 3, "...") == 0;
}

// The move as the list writes it: "Qh5!!", "c3 \u2a72" - the signs of a move's quality right after it,
// the position's signs after a space.
std::string MoveWithNags(const PgnPly& ply)
{
    std::string text = ply.san;
    for (int nag : ply.nags)
        text += (nag >= 1 && nag <= 6 ? "" : " ") + NagText(nag);
    return text;
}

// Whether the line the path names is `prefixLength` steps into `path` (the line the first steps of `path`
// name).
bool IsPrefixLine(const PgnLinePath& line, const PgnLinePath& path, size_t prefixLength)
{
    return line.size() == prefixLength && std::equal(line.begin(), line.end(), path.begin());
}

}  // namespace

size_t PlyInLine(const PgnLinePath& path, size_t index)
{
    size_t ply = index + 1;
    for (const PgnBranch& branch : path)
        ply += branch.ply;
    return ply;
}

int CMoveList::TextSize(int windowWidth, int windowHeight)
{
    return std::max(kSmallestText, CCaptions::TextSize(windowWidth, windowHeight) * kTextSixths / 6);
}

// Places the game's pieces row by row: the main line in its columns, comments and variations as text
// that flows from an indent to the panel's right edge and wraps there.
class CMoveList::Builder {
public:
    Builder(CTextRenderer& f, Layout& l, const PgnGame& g) : font(f), layout(l), game(g)
    {
        left = layout.panel.left + layout.padding;
        right = layout.panel.right - layout.padding;
        spaceWidth = font.Width(" ", layout.size);
        numberWidth = font.Width("000...", layout.size) + spaceWidth;
        columnWidth = (right - left - numberWidth) / 2;
        indentStep = font.Width("(00", layout.size);
        y = layout.padding + layout.ascent;
        x = left;
    }

    void MainLine()
    {
        const std::vector<PgnPly>& plies = game.plies;
        bool rowOpen = false;  // a row with White's move waiting for Black's
        for (size_t i = 0; i < plies.size(); ++i) {
            const PgnPly& ply = plies[i];
            if (!ply.commentBefore.empty()) {
                Comment(ply.commentBefore);
                rowOpen = false;
            }
            const std::string number = Number(game, i);
            const bool black = IsBlacksNumber(number);
            if (!black || !rowOpen) {
                CloseRow();
                Put(number, left, kNumberColour);
            }
            const int column = left + numberWidth + (black ? columnWidth : 0);
            PutMove(font.Fit(MoveWithNags(ply), layout.size, columnWidth - spaceWidth), column, kMoveColour, {},
                    i);
            rowOpen = !black;
            if (!ply.comment.empty() || !ply.variations.empty()) {
                rowOpen = false;
                Comment(ply.comment);
                for (size_t v = 0; v < ply.variations.size(); ++v)
                    Variation(ply.variations[v], {{i, v}}, 1, i);
            }
        }
        const std::string result = game.Tag("Result");
        if (!result.empty() && result != "*") {
            CloseRow();
            Put(result, left + numberWidth, kNumberColour);
        }
        CloseRow();
        layout.contentHeight = y - layout.ascent + layout.padding;
    }

private:
    // A variation from the global ply `first` on, flowing from its indent; its variations below it, one
    // step further in; the parentheses around it.
    void Variation(const PgnLine& line, const PgnLinePath& path, int depth, size_t first)
    {
        const int indent = std::min(left + depth * indentStep, (left + right) / 2);
        CloseRow();
        x = indent;
        opening = true;
        bool numbered = true;  // the next move shows its number, as after a break in the line
        for (size_t j = 0; j < line.plies.size(); ++j) {
            const PgnPly& ply = line.plies[j];
            if (!ply.commentBefore.empty()) {
                Words(ply.commentBefore, indent);
                numbered = true;
            }
            const std::string number = Number(game, first + j);
            std::string text = numbered || !IsBlacksNumber(number) ? number + " " : "";
            text += MoveWithNags(ply);
            numbered = false;
            Flow(text, indent, kVariationColour, &path, j);
            if (!ply.comment.empty()) {
                Words(ply.comment, indent);
                numbered = true;
            }
            for (size_t v = 0; v < ply.variations.size(); ++v) {
                PgnLinePath deeper = path;
                deeper.push_back({j, v});
                Variation(ply.variations[v], deeper, depth + 1, first + j);
                CloseRow();
                x = indent;
                numbered = true;
            }
        }
        if (rowUsed && !layout.pieces.empty() && layout.pieces.back().y == y)
            layout.pieces.back().text += ")";
        else
            Flow(")", indent, kVariationColour, nullptr, 0);
        lastWasWord = false;
    }

    // A main-line comment on rows of its own under its move, from White's column.
    void Comment(const std::string& text)
    {
        if (text.empty())
            return;
        CloseRow();
        const int indent = left + numberWidth;
        x = indent;
        Words(text, indent);
        CloseRow();
    }

    void Words(const std::string& text, int indent)
    {
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = std::min(text.find(' ', start), text.size());
            if (end > start)
                Flow(text.substr(start, end - start), indent, kCommentColour, nullptr, 0, true);
            start = end + 1;
        }
        lastWasWord = false;
    }

    // A piece of flowing text after the last, on the next row when it does not fit on this one; a word
    // joins the word before it in the same piece.
    void Flow(std::string text, int indent, const TextColour& colour, const PgnLinePath* path, size_t index,
              bool word = false)
    {
        if (opening) {
            text = "(" + text;
            opening = false;
            word = false;  // the parenthesis keeps its own colour
        }
        int width = font.Width(text, layout.size);
        int space = rowUsed ? spaceWidth : 0;
        if (rowUsed && x + space + width > right) {
            CloseRow();
            x = indent;
            space = 0;
        }
        if (width > right - x) {
            text = font.Fit(text, layout.size, right - x);
            width = font.Width(text, layout.size);
        }
        if (word && lastWasWord && rowUsed) {
            layout.pieces.back().text += " " + text;
            x += space + width;
            return;
        }
        x += space;
        if (path != nullptr)
            PutMove(std::move(text), x, colour, *path, index);
        else
            Put(std::move(text), x, colour);
        x += width;
        lastWasWord = word;
    }

    void PutMove(std::string text, int at, const TextColour& colour, const PgnLinePath& path, size_t index)
    {
        const int width = font.Width(text, layout.size);
        const int top = y - layout.ascent;
        layout.moves.push_back({path, index, {at, top, at + width, top + layout.lineHeight}});
        Put(std::move(text), at, colour);
    }

    void Put(std::string text, int at, const TextColour& colour)
    {
        layout.pieces.push_back({std::move(text), at, y, colour});
        rowUsed = true;
    }

    void CloseRow()
    {
        if (rowUsed)
            y += layout.lineHeight;
        rowUsed = false;
        lastWasWord = false;
    }

    CTextRenderer& font;
    Layout& layout;
    const PgnGame& game;
    int left = 0;
    int right = 0;
    int spaceWidth = 0;
    int numberWidth = 0;
    int columnWidth = 0;
    int indentStep = 0;
    int x = 0;
    int y = 0;  // the row's baseline, in list pixels
    bool rowUsed = false;
    bool lastWasWord = false;
    bool opening = false;  // the next piece opens a variation
};

CMoveList::CMoveList(const PgnGame& fileGame, const PgnLinePath& shownLine, const CReplay& r, CTextRenderer& f)
    : game(fileGame), linePath(shownLine), replay(r), font(f)
{
}

PixelRect CMoveList::Panel(int width, int height, int bottomHeight)
{
    return CurrentLayout(width, height, bottomHeight).panel;
}

CMoveList::Layout& CMoveList::CurrentLayout(int width, int height, int bottomHeight)
{
    if (!layout.made || layout.game != &game || layout.plies != game.plies.size() || layout.width != width ||
        layout.height != height || layout.bottomHeight != bottomHeight) {
        layout.made = true;
        layout.game = &game;
        layout.plies = game.plies.size();
        layout.width = width;
        layout.height = height;
        layout.bottomHeight = bottomHeight;
        const int panelWidth =
            std::min(width / 2, std::clamp(static_cast<int>(width * kPanelShare), kNarrowestPanel, kWidestPanel));
        layout.panel = {width - panelWidth, 0, width, std::max(0, height - bottomHeight)};
        layout.size = TextSize(width, height);
        layout.padding = layout.size / 2;
        layout.lineHeight = font.LineHeight(layout.size);
        layout.ascent = font.Ascent(layout.size);
        layout.pieces.clear();
        layout.moves.clear();
        Builder(font, layout, game).MainLine();
        layout.scroll = 0;
        layout.current = -1;
        FindCurrent();
    } else if (layout.currentPly != replay.Ply() || layout.currentPath != linePath) {
        FindCurrent();
    }
    return layout;
}

// The move the replay stands after, in the list, brought into view.
void CMoveList::FindCurrent()
{
    layout.currentPly = replay.Ply();
    layout.currentPath = linePath;
    layout.current = layout.currentPly == 0 ? -1 : FindMove(linePath, layout.currentPly);
    if (layout.current >= 0)
        KeepInView(layout.moves[static_cast<size_t>(layout.current)].box);
    else if (layout.currentPly == 0)
        layout.scroll = 0;
}

int CMoveList::FindMove(const PgnLinePath& path, size_t ply) const
{
    if (ply == 0)
        return -1;
    // The ply's line is the shortest start of the path whose branches come after it.
    size_t index = ply - 1;
    size_t steps = 0;
    for (; steps < path.size() && index >= path[steps].ply; ++steps)
        index -= path[steps].ply;
    for (size_t m = 0; m < layout.moves.size(); ++m)
        if (layout.moves[m].index == index && IsPrefixLine(layout.moves[m].path, path, steps))
            return static_cast<int>(m);
    return -1;
}

int CMoveList::ViewHeight() const
{
    return layout.panel.bottom - layout.panel.top;
}

void CMoveList::KeepInView(const PixelRect& box)
{
    const int margin = layout.lineHeight;
    if (box.top - margin < layout.scroll)
        layout.scroll = box.top - margin;
    if (box.bottom + margin > layout.scroll + ViewHeight())
        layout.scroll = box.bottom + margin - ViewHeight();
    layout.scroll = std::clamp(layout.scroll, 0, std::max(0, layout.contentHeight - ViewHeight()));
}

PixelRect CMoveList::OnScreen(const PixelRect& box) const
{
    const int shift = layout.panel.top - layout.scroll;
    return {box.left, box.top + shift, box.right, box.bottom + shift};
}

void CMoveList::Scroll(int steps, int width, int height, int bottomHeight)
{
    CurrentLayout(width, height, bottomHeight);
    layout.scroll = std::clamp(layout.scroll + steps * kRowsPerWheelStep * layout.lineHeight, 0,
                               std::max(0, layout.contentHeight - ViewHeight()));
}

void CMoveList::DrawInPass(int width, int height, int bottomHeight)
{
    const Layout& shown = CurrentLayout(width, height, bottomHeight);
    const PixelRect& panel = shown.panel;
    if (panel.bottom <= panel.top)
        return;
    DrawShadedPanel(panel.left, panel.top, panel.right, panel.bottom);
    if (const std::optional<PixelRect> highlight = HighlightRect(width, height, bottomHeight))
        DrawRectangle(highlight->left - shown.padding / 2, highlight->top, highlight->right + shown.padding / 2,
                      highlight->bottom, kHighlight.red, kHighlight.green, kHighlight.blue, kHighlight.alpha);
    // The rows wholly inside the panel, found by their baselines.
    const int shift = panel.top - shown.scroll;
    const int firstBaseline = panel.top - shift + shown.ascent;
    const int lastBaseline = panel.bottom - shift - shown.lineHeight + shown.ascent;
    const auto byBaseline = [](const TextPiece& piece, int baseline) { return piece.y < baseline; };
    const auto first = std::lower_bound(shown.pieces.begin(), shown.pieces.end(), firstBaseline, byBaseline);
    const auto last = std::lower_bound(first, shown.pieces.end(), lastBaseline + 1, byBaseline);
    if (first != last)
        font.Draw(&*first, static_cast<size_t>(last - first), shown.size, shift);
}

std::optional<ListedMove> CMoveList::MoveAt(int x, int y, int width, int height, int bottomHeight)
{
    const Layout& shown = CurrentLayout(width, height, bottomHeight);
    if (!shown.panel.Contains(x, y))
        return std::nullopt;
    for (const MoveBox& move : shown.moves)
        if (OnScreen(move.box).Contains(x, y))
            return ListedMove{move.path, PlyInLine(move.path, move.index)};
    return std::nullopt;
}

std::optional<PixelRect> CMoveList::MoveRect(const PgnLinePath& path, size_t ply, int width, int height,
                                             int bottomHeight)
{
    const Layout& shown = CurrentLayout(width, height, bottomHeight);
    const int m = FindMove(path, ply);
    if (m < 0)
        return std::nullopt;
    const PixelRect rect = OnScreen(shown.moves[static_cast<size_t>(m)].box);
    if (rect.top < shown.panel.top || rect.bottom > shown.panel.bottom)
        return std::nullopt;
    return rect;
}

std::optional<PixelRect> CMoveList::HighlightRect(int width, int height, int bottomHeight)
{
    const Layout& shown = CurrentLayout(width, height, bottomHeight);
    if (shown.current < 0)
        return std::nullopt;
    const PixelRect rect = OnScreen(shown.moves[static_cast<size_t>(shown.current)].box);
    if (rect.top < shown.panel.top || rect.bottom > shown.panel.bottom)
        return std::nullopt;
    return rect;
}

std::vector<std::string> CMoveList::Rows(int width, int height, int bottomHeight)
{
    const Layout& shown = CurrentLayout(width, height, bottomHeight);
    std::vector<std::string> rows;
    int baseline = -1;
    for (const TextPiece& piece : shown.pieces) {
        if (rows.empty() || piece.y != baseline)
            rows.emplace_back();
        else
            rows.back() += " ";
        rows.back() += piece.text;
        baseline = piece.y;
    }
    return rows;
}
