// The typing of G and its box.
#include "viewer/moveentry.h"

#include "viewer/captions.h"
#include "viewer/overlay.h"

#include <cctype>

namespace {

constexpr unsigned char kEnter = '\r';
constexpr unsigned char kLineFeed = '\n';
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;
constexpr unsigned char kEscape = 27;
// Eight characters hold the five digits PlyAfterMove accepts plus "...", as "12345..." does
// exactly.
constexpr size_t kLongestText = 8;  // "9999..." and a little

const char* const kPrompt = "Go to move: ";

}  // namespace

CMoveEntry::CMoveEntry(CTextRenderer& f) : font(f) {}

void CMoveEntry::Start()
{
    typing = true;
    text.clear();
    // A message still counting down would otherwise keep the box after this typing ends; with zero
    // left, the Compose run by Enter or Escape clears it.
    messageLeft = 0.0f;
    Compose();
}

CMoveEntry::Answer CMoveEntry::Key(unsigned char key)
{
    Answer answer = Answer::Typing;
    if (key == kEscape) {
        typing = false;
        answer = Answer::Cancelled;
    } else if (key == kEnter || key == kLineFeed) {
        typing = false;
        answer = Answer::Entered;
    } else if (key == kBackspace || key == kDelete) {
        if (!text.empty())
            text.pop_back();
    } else if ((std::isdigit(key) || key == '.' || key == 'b' || key == 'B') && text.size() < kLongestText) {
        text += static_cast<char>(std::tolower(key));
    }
    Compose();
    return answer;
}

void CMoveEntry::ShowMessage(const std::string& message)
{
    typing = false;
    messageLeft = kMessageSeconds;
    box = message;
}

void CMoveEntry::Update(float fps)
{
    if (messageLeft <= 0.0f)
        return;
    // Without a usable frame rate the whole message time is taken at once, so the box goes on this
    // frame; at 60 fps the 3 seconds last 180 frames.
    messageLeft -= fps > 0.0f ? 1.0f / fps : kMessageSeconds;
    if (messageLeft <= 0.0f)
        Compose();
}

void CMoveEntry::Compose()
{
    if (typing)
        box = kPrompt + text + "_";
    else if (messageLeft <= 0.0f)
        box.clear();
}

void CMoveEntry::DrawInPass(int width, int height, int bottomHeight)
{
    if (box.empty())
        return;
    const int size = CCaptions::TextSize(width, height);
    const int padding = size / 2;
    const int boxHeight = font.LineHeight(size) + 2 * padding;
    const int left = padding;
    // The box's bottom sits one padding above the captions' panel, which takes the window's bottom
    // `bottomHeight` pixels.
    const int bottom = height - bottomHeight - padding;
    DrawShadedPanel(left, bottom - boxHeight, left + font.Width(box, size) + 2 * padding, bottom);
    font.Draw(box, size, left + padding, bottom - padding - font.LineHeight(size) + font.Ascent(size),
              {1.0f, 1.0f, 1.0f, 1.0f});
}

std::optional<size_t> PlyAfterMove(const PgnGame& game, const std::string& typed)
{
    size_t digits = 0;
    while (digits < typed.size() && std::isdigit(static_cast<unsigned char>(typed[digits])))
        ++digits;
    const std::string suffix = typed.substr(digits);
    // Over five digits is no move number, and the limit also keeps stoul in range.
    if (digits == 0 || digits > 5)
        return std::nullopt;
    const bool white = suffix.empty() || suffix == ".";
    const bool black = suffix == "..." || suffix == "\xE2\x80\xA6" || suffix == "b";
    if (!white && !black)
        return std::nullopt;
    // Going through stoul drops leading zeros, so "023" becomes "23. ", the form MoveNumber gives;
    // the ply found is returned plus one, the position after that move.
    const std::string number = std::to_string(std::stoul(typed.substr(0, digits))) + (white ? ". " : "... ");
    for (size_t ply = 0; ply < game.plies.size(); ++ply)
        if (game.MoveNumber(ply) == number)
            return ply + 1;
    return std::nullopt;
}
