// A pasted PGN text is written to a private temporary file (0600) and opened as a file is, so that N and P
// walk its games; the file's name goes at once, its descriptor stays the opened file's.
#include "viewer/desktopactions.h"

#include "pgn/pgnextract.h"
#include "platform/clipboard.h"
#include "platform/filechooser.h"
#include "platform/printable.h"
#include "platform/spawn.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <tuple>
#include <utility>

namespace {

// Builds a result that carries only the notice and the failed flag; the game stays empty and the
// file null, so the frame has nothing to show and only reports why.
DesktopResult Failure(std::string why)
{
    DesktopResult result;
    result.notice = std::move(why);
    result.failed = true;
    return result;
}

// Strips spaces, tabs, carriage returns and line feeds from both ends; an empty or all-blank text
// gives "". For example, "  1. e4 e5\r\n" becomes "1. e4 e5".
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Replaces every occurrence of `from`, resuming the search just after the inserted text, so text
// inside `to` is not searched again. For example, "cannot open /tmp/x" with `from` "/tmp/x" and
// `to` "the pasted text" gives "cannot open the pasted text".
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Checks only the shape of a FEN's first field: piece letters and the digits 1 to 8, with seven
// slashes making eight ranks. "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR" passes; whether each
// rank holds eight squares is left to pgn-extract.
bool IsPlacement(const std::string& field)
{
    size_t ranks = 1;
    for (const char c : field) {
        if (c == '/')
            ++ranks;
        else if (!std::strchr("pnbrqkPNBRQK12345678", c))
            return false;
    }
    return ranks == 8;
}

// Wraps the FEN in a minimal PGN game with SetUp and FEN tags and no moves, so that a position
// goes through the same extraction and planning as a game read from a file.
DesktopResult OpenPosition(const std::string& fen)
{
    const std::string text = "[Event \"Position from the clipboard\"]\n[White \"?\"]\n[Black \"?\"]\n"
                             "[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"" +
                             fen + "\"]\n\n*\n";
    std::vector<PgnGame> games;
    std::string error;
    DesktopResult result;
    if (!ExtractPgnGames(text, "the clipboard", games, error))
        return Failure(error);
    // A single legal game with a start FEN means pgn-extract actually set up the position; any
    // other outcome is reported together with the FEN.
    if (games.size() != 1 || !games[0].legal || games[0].StartFen().empty())
        return Failure("the clipboard's FEN is not a position pgn-extract can set up: " + fen);
    if (!PlanGame(games[0], result.plan, error))
        return Failure("the clipboard's FEN: " + error);
    // The result's file stays null, so N and P have no other games to walk.
    result.game = std::move(games[0]);
    result.notice = "the position from the clipboard";
    return result;
}

}  // namespace

// Opens the file and reads its game number 1; the result's number keeps its default of 1 to match.
DesktopResult OpenPgnFile(const std::string& path, const std::string& name)
{
    DesktopResult result;
    result.file = std::make_unique<CPgnFile>();
    std::string error;
    PgnGame game;
    // Any mention of the path in the error is replaced by `name`, so a temporary file's path never
    // reaches the captions.
    if (!result.file->Open(path, error) || !ReadPlayableGame(*result.file, 1, game, error))
        return Failure(Replaced(error, path, name));
    if (!PlanGame(game, result.plan, error))
        return Failure(GameName(name, 1, game) + ": " + error);
    result.game = std::move(game);
    return result;
}

// Accepts one line, after trimming, whose first field passes IsPlacement and whose second field
// begins with w or b. For example, "8/8/8/8/8/8/8/K6k w - - 0 1" is returned whole.
std::optional<std::string> FenOf(const std::string& text)
{
    const std::string line = Trimmed(text);
    if (line.empty() || line.find('\n') != std::string::npos)
        return std::nullopt;
    const size_t space = line.find(' ');
    if (space == std::string::npos || !IsPlacement(line.substr(0, space)))
        return std::nullopt;
    const std::string side = line.substr(space + 1, 1);
    if (side != "w" && side != "b")
        return std::nullopt;
    return line;
}

DesktopResult OpenPastedText(const std::string& text)
{
    // A FEN goes straight to OpenPosition, without a temporary file.
    if (const std::optional<std::string> fen = FenOf(text))
        return OpenPosition(*fen);
    if (Trimmed(text).empty())
        return Failure("the clipboard holds no text");
    // TMPDIR is used when it is set and not empty, otherwise /tmp; mkstemp replaces the six X's
    // and creates the file only for this user.
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/quillmoor-paste-XXXXXX";
    const int fd = mkstemp(path.data());  // private to the user: 0600
    if (fd < 0)
        return Failure(std::string("cannot keep the pasted text: ") + std::strerror(errno));
    const bool written = WriteWhole(fd, text);
    close(fd);
    const std::string name = "the pasted text";
    DesktopResult result = written ? OpenPgnFile(path, name)
                                   : Failure(std::string("cannot keep the pasted text: ") + std::strerror(errno));
    // The name is removed whether or not opening worked, so no temporary file is left behind; on
    // success the opened file keeps its descriptor.
    unlink(path.c_str());
    // Only the exact notice "no game in the pasted text" is reworded; any other failure keeps the
    // notice OpenPgnFile gave.
    if (result.failed && result.notice == "no game in " + name)
        result.notice = "the clipboard holds neither a PGN game nor a FEN";
    else if (!result.failed)
        result.notice = "the game from the clipboard";
    return result;
}

// Tags are trimmed and made printable, and "?" counts as absent. For example, White "Fischer",
// Black "?" and no Event give the program's name, " — Fischer – ?"; only an Event "Rosenwald"
// gives the name, " — Rosenwald".
std::string ViewerTitle(const PgnGame& game)
{
    const auto named = [&game](const char* tag) {
        const std::string value = PrintableText(Trimmed(game.Tag(tag)));
        return value == "?" ? std::string() : value;
    };
    const std::string white = named("White");
    const std::string black = named("Black");
    const std::string event = named("Event");
    std::string title = "Quillmoor";
    if (!white.empty() || !black.empty())
        title += " \u2014 " + (white.empty() ? "?" : white) + " \u2013 " + (black.empty() ? "?" : black);
    if (!event.empty())
        title += white.empty() && black.empty() ? " \u2014 " + event : " (" + event + ")";
    return title;
}

// The mailbox is shared with the detached threads, so it lives as long as any thread still holds
// it.
CDesktopActions::CDesktopActions() : mailbox(std::make_shared<Mailbox>()) {}

// The thread takes its own copy of the shared pointer and posts its result under the lock; Take
// later hands results to the frame in the order they arrive.
void CDesktopActions::Run(std::function<DesktopResult()> action)
{
    std::thread([box = mailbox, action = std::move(action)] {
        DesktopResult result = action();
        const std::lock_guard<std::mutex> hold(box->lock);
        box->results.push_back(std::move(result));
    }).detach();
}

bool CDesktopActions::OpenFromChooser()
{
    // exchange returns the earlier value, so only the first of two quick presses starts a chooser;
    // the thread clears the flag once the chooser has answered.
    if (mailbox->choosing.exchange(true))
        return false;
    Run([box = mailbox] {
        std::string path;
        std::string error;
        const ChooserAnswer answer = ChoosePgnFile(path, error);
        // The path stands as its own name in messages. A cancelled chooser posts an empty result:
        // no game, no notice, not failed.
        DesktopResult result = answer == ChooserAnswer::kChosen      ? OpenPgnFile(path, path)
                               : answer == ChooserAnswer::kCancelled ? DesktopResult()
                                                                     : Failure(error);
        // The flag is cleared before the result is posted, so a new chooser may open before the
        // frame has taken this result.
        box->choosing = false;
        return result;
    });
    return true;
}

void CDesktopActions::Copy(std::string text, std::string done)
{
    {
        const std::lock_guard<std::mutex> hold(mailbox->lock);
        // The check and the setting of `copying` share one lock hold, so two threads can never
        // both copy. emplace overwrites any copy already waiting, leaving only the newest.
        if (mailbox->copying) {
            mailbox->waitingCopy.emplace(std::move(text), std::move(done));
            return;
        }
        mailbox->copying = true;
    }
    // Each pass copies, then under the lock posts the result and either ends, clearing `copying`,
    // or takes the waiting copy. Because the check and the clearing happen under the same lock, a
    // Copy that arrives meanwhile either leaves its text waiting for this thread or finds
    // `copying` false and starts a thread of its own.
    std::thread([box = mailbox, text = std::move(text), done = std::move(done)]() mutable {
        for (;;) {
            std::string error;
            DesktopResult result;
            if (CopyToClipboard(text, error))
                result.notice = done;
            else
                result = Failure(error);
            const std::lock_guard<std::mutex> hold(box->lock);
            box->results.push_back(std::move(result));
            if (!box->waitingCopy) {
                box->copying = false;
                return;
            }
            std::tie(text, done) = std::move(*box->waitingCopy);
            box->waitingCopy.reset();
        }
    }).detach();
}

void CDesktopActions::Paste()
{
    // Reads at most kPasteLimit bytes; a failed read is posted as a failure, and anything read
    // goes through OpenPastedText.
    Run([] {
        std::string text;
        std::string error;
        if (!ReadClipboard(text, kPasteLimit, error))
            return Failure(error);
        return OpenPastedText(text);
    });
}

// Results come out oldest first, one per call; the frame calls again until it gets false.
bool CDesktopActions::Take(DesktopResult& result)
{
    const std::lock_guard<std::mutex> hold(mailbox->lock);
    if (mailbox->results.empty())
        return false;
    result = std::move(mailbox->results.front());
    mailbox->results.pop_front();
    return true;
}
