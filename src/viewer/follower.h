// Following a game as it is played (--follow): a thread of its own watches the source, a PGN file that a
// broadcast rewrites, reads it again through pgn-extract when it changes, picks the followed game out of
// it and hands each new version of that game to the viewer through a small mailbox that the viewer polls
// every frame. The frame never waits for the file or for pgn-extract.
#pragma once

#include "pgn/game.h"
#include "pgn/planwriter.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Which game of the source to follow: game `number` (from 1) when set; else the first whose White and Black
// tags hold `white` and `black` (either may be empty; case-insensitive); else the first game without a result.
struct FollowChoice {
    size_t number = 0;
    std::string white;
    std::string black;
};

// The game of `games` to follow. Once a game is followed (`followed` not null), it is found again by its
// tags (players, event, round), wherever it now stands in the source; none when it is not there.
std::optional<size_t> ChooseFollowedGame(const std::vector<PgnGame>& games, const FollowChoice& choice,
                                         const PgnGame* followed);

// The game `step` places after (before, when negative) the followed one in `games`, passing over games that
// `playable` turns down; none when the followed game is not there or no game is in that direction.
std::optional<size_t> StepFromFollowedGame(const std::vector<PgnGame>& games, const PgnGame& followed, int step,
                                           const std::function<bool(const PgnGame&)>& playable);

// A game is over when its Result tag says who won or that it was drawn.
bool GameFinished(const PgnGame& game);

// The text of a source as it was caught, made readable by pgn-extract when a writer is mid-game: a last game
// without its result yet is given "*" (a game still going on).
std::string WithClosingResult(std::string text);

// What the follower is doing, for the captions.
struct FollowStatus {
    enum class State { kWaiting, kLive, kRetrying, kEnded };
    State state = State::kWaiting;
    std::string problem;  // the last failure, one line; empty when the last read went well
    std::chrono::steady_clock::time_point retryAt;
};

class CFollower {
public:
    // Watches `source` from Start on: a PGN file, read again when it changes, or an http:// or https:// URL
    // of one, fetched every `intervalSeconds` (at least 1).
    CFollower(std::string source, FollowChoice choice, int intervalSeconds);
    ~CFollower();
    CFollower(const CFollower&) = delete;
    CFollower& operator=(const CFollower&) = delete;

    void Start();
    // Ends the watching and waits for the thread, which looks at the stop flag at least every 200 ms.
    void Stop();

    const std::string& Source() const { return source; }

    // Follows the game `step` places after the followed one in the source (before it when negative; N and P),
    // from the text last read; a game that is over is shown and waits for the next switch.
    void SwitchGame(int step) { switchStep += step; }

    // The frame's side: true with the newest version of the followed game and its plan when one arrived
    // since the last call, `another` when it is not the game of the last call (a switch); nothing is
    // copied or allocated otherwise.
    bool TakeGame(PgnGame& game, std::vector<PlyPlan>& plan, bool& another);
    // True with the status when it changed since the last call.
    bool TakeStatus(FollowStatus& status);

private:
    void Run();
    // Each returns once the followed game is over, or at the stop.
    void WatchFile();
    void WatchUrl();
    // Until a switch is asked for or the stop.
    void WaitForSwitch();
    bool SwitchAsked() const { return switchStep.load() != 0; }
    // Applies an asked-for switch to the text last read; true when the game now followed is over.
    bool SwitchAndFinished();
    void WaitSeconds(int seconds);
    bool ReadNewText(const std::string& text, std::string& problem);
    // Reads the text caught from the source; posts the followed game when it changed. False with the reason
    // in `problem` when the source cannot be read as PGN at all.
    // With a `step`, the game that many places from the followed one is followed from then on.
    bool ReadText(const std::string& text, std::string& problem, int step = 0);
    void PostStatus(FollowStatus::State state, const std::string& problem, int retrySeconds = 0);
    bool Stopping() const { return stopping.load(); }

    const std::string source;
    const FollowChoice choice;
    const int interval;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<int> switchStep{0};

    // The thread's own: the last text read and the game followed in it.
    std::string lastText;
    std::string lastProblem;
    std::optional<PgnGame> followed;

    // The mailbox.
    std::mutex mailbox;
    bool gameArrived = false;
    bool anotherArrived = false;
    PgnGame newestGame;
    std::vector<PlyPlan> newestPlan;
    bool statusChanged = false;
    FollowStatus newestStatus;
};
