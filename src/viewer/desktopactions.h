// The viewer's desktop actions: O's file chooser, C's and Shift+C's copy to the clipboard, Ctrl+V's paste.
// Each runs on a thread of its own, which waits for the chooser or xclip and reads the chosen file or the
// pasted text through pgn-extract; what it brings back waits in a mailbox that the frame polls. The frame
// never waits for a child process or a file.
#pragma once

#include "pgn/game.h"
#include "pgn/gameindex.h"
#include "pgn/planwriter.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What an action brought back to the frame: a game to show, a line for the captions, or both.
struct DesktopResult {
    std::optional<PgnGame> game;  // the game to show in place of this one, with its plan
    std::vector<PlyPlan> plan;
    std::unique_ptr<CPgnFile> file;  // the file the game is game `number` of, for N and P; none for a FEN
    size_t number = 1;
    std::string notice;   // a line for the captions ("position copied"), or why the action failed
    bool failed = false;  // the notice says what went wrong
};

// The most of the clipboard that Ctrl+V reads.
constexpr size_t kPasteLimit = 64 * 1024 * 1024;

// A PGN file opened as the viewer opens one: its first game, which must be playable. `name` stands for the
// path in messages.
DesktopResult OpenPgnFile(const std::string& path, const std::string& name);
// Pasted text: a FEN (one line) becomes a position with no moves, anything else is read as PGN.
DesktopResult OpenPastedText(const std::string& text);
// The text's one FEN, when it is one line shaped like a FEN (placement, side to move, and the rest);
// pgn-extract judges whether it is a position.
std::optional<std::string> FenOf(const std::string& text);

// The window's title for a game: "Quillmoor — White – Black (Event)", the players' and event's parts left
// out when the game does not name them ("?" or no tag).
std::string ViewerTitle(const PgnGame& game);

class CDesktopActions {
public:
    CDesktopActions();
    // The mailbox outlives the object while an action is under way; what it brings back then goes nowhere.
    ~CDesktopActions() = default;
    CDesktopActions(const CDesktopActions&) = delete;
    CDesktopActions& operator=(const CDesktopActions&) = delete;

    // O: the chooser, then the chosen file's first game. False (nothing started) while a chooser is open.
    bool OpenFromChooser();
    // C and Shift+C: the text on the clipboard; `done` is the notice when it is there. One copy runs at
    // a time; a copy asked for meanwhile waits, and a newer one takes the place of one still waiting
    // (a held key repeats).
    void Copy(std::string text, std::string done);
    // Ctrl+V: the clipboard's game or position.
    void Paste();

    // The frame's side: the oldest result not yet taken; false when none is waiting.
    bool Take(DesktopResult& result);

private:
    struct Mailbox {
        std::mutex lock;
        std::deque<DesktopResult> results;
        std::atomic<bool> choosing{false};
        bool copying = false;                                            // under `lock`, as the two below
        std::optional<std::pair<std::string, std::string>> waitingCopy;  // its text and notice
    };
    void Run(std::function<DesktopResult()> action);

    std::shared_ptr<Mailbox> mailbox;
};
