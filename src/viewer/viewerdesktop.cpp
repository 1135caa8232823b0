// The viewer's side of the desktop actions: a game brought back opens in place as N and P open one (the
// view, speed and settings stay), a failure keeps the game shown and says why in the captions and on
// standard error, as N and P do.
#include "viewer/viewer.h"

#include "pgn/pgntext.h"
#include "platform/droppinglines.h"
#include "platform/printable.h"

#include <cstdio>
#include <utility>

namespace {

constexpr auto kNoticeTime = std::chrono::seconds(2);

}  // namespace

void CViewer::SetTitleSink(std::function<void(const std::string&)> sink)
{
    titleSink = std::move(sink);
    title.clear();
    UpdateTitle();
}

void CViewer::UpdateTitle()
{
    std::string now = ViewerTitle(fileGame);
    if (!titleSink || now == title)
        return;
    title = std::move(now);
    titleSink(title);
}

void CViewer::OpenChosenFile()
{
    if (!desktop.OpenFromChooser())
        ShowNotice("the file chooser is open already", false);
}

// C: the FEN on standard output, as ever, and on the clipboard.
void CViewer::CopyPosition()
{
    PrintPosition();
    desktop.Copy(replay.Fen(), "position copied (FEN)");
}

void CViewer::CopyGame()
{
    desktop.Copy(PgnGameText(fileGame), "game copied (PGN)");
}

void CViewer::PollDesktop()
{
    DesktopResult result;
    while (desktop.Take(result))
        TakeDesktopResult(result);
    if (!captions.notice.empty() && std::chrono::steady_clock::now() >= noticeUntil) {
        captions.notice.clear();
        captions.Refresh();
    }
}

void CViewer::TakeDesktopResult(DesktopResult& result)
{
    if (result.game) {
        // A game of the user's own choice ends the following.
        if (follower) {
            follower->Stop();
            follower = nullptr;
            captions.followState.clear();
        }
        openedFile = std::move(result.file);
        SetGameFile(openedFile.get(), result.number);
        OpenGame(std::move(*result.game), std::move(result.plan));
    }
    if (!result.notice.empty())
        ShowNotice(result.notice, result.failed);
}

void CViewer::ShowNotice(const std::string& text, bool failed)
{
    if (failed)
        std::fprintf(stderr, "quillmoor: %s\n", PrintableText(text).c_str());
    captions.notice = PrintableText(text);
    noticeUntil = std::chrono::steady_clock::now() + kNoticeTime;
    captions.Refresh();
}
