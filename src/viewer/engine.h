// A UCI chess engine at the board (E, --engine): a child process on pipes, spoken to by a thread of its
// own, that analyses the position the viewer shows for as long as it stays. The viewer hands positions
// over and takes the newest answer from a small mailbox each frame; the frame never waits for the engine.
#pragma once

#include "pgn/game.h"
#include "pgn/moverules.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// How the engine is started: --engine, --engine-path and --engine-option.
struct EngineSettings {
    bool startOn = false;               // analysis on from the start (E switches it)
    std::string program = "stockfish";  // found on PATH unless it holds a slash
    // NAME=VALUE pairs for setoption, in the order given; they win over the default Threads and Hash.
    std::vector<std::pair<std::string, std::string>> options;
};

// What one line from a UCI engine says, as far as the viewer cares.
struct UciLine {
    enum class Kind {
        Other,      // a line of the protocol the viewer does not use (id, option, readyok, info string ...)
        Info,       // an info line with a score or a main line
        BestMove,   // the end of a search
        UciOk,      // the end of the engine's introduction
        Malformed,  // not UCI: unknown words, a bad number or move, control characters
    };
    Kind kind = Kind::Other;
    int depth = 0;
    // The score from the side to move's view: centipawns, or moves to mate (negative: the side to move is mated).
    std::optional<int> centipawns;
    std::optional<int> mateIn;
    bool bound = false;              // a lowerbound or upperbound score, not the search's verdict
    std::vector<std::string> moves;  // the main line (info pv) or the best move (bestmove), coordinate moves
    std::string name;                // "id name ..."
};

// Reads one line an engine wrote (without its line break).
UciLine ParseUciLine(const std::string& line);

// The engine's verdict on one position, as the viewer shows it.
struct EngineAnswer {
    uint64_t position = 0;  // the number Analyse gave the position it is for
    int depth = 0;
    std::string figure;       // "+1.30", "-0.40", "#5", "#-2" from White's side; "#0" for a side mated
    float whiteShare = 0.5f;  // White's share of the evaluation bar
    std::string bestMove;     // coordinate move; "" when the position has none
    std::string line;         // the main line's first moves in standard notation: "23... Nf6 24. Qd2 O-O"
};

// What the engine is doing, for the captions.
struct EngineStatus {
    enum class State { kStarting, kRunning, kFailed };
    State state = State::kStarting;
    std::string name;     // "Stockfish 15.1" once the engine said it
    std::string problem;  // why it failed, one line
    pid_t pid = -1;       // the engine's process, running or (once failed) ended; -1 before one started
};

// "position fen FEN moves e2e4 e7e5 ...": the start position and the line's first `plies` moves, as
// UCI writes them (promotions in lower case).
std::string UciPosition(const PgnGame& line, size_t plies);
// The main line in standard notation from the position, numbered ("23... Nf6 24. Qd2"), its first
// `count` moves at most. False when a move is not legal there.
bool NumberedLine(CRulesPosition position, const std::vector<std::string>& moves, size_t count, std::string& line);

class CEngine {
public:
    explicit CEngine(EngineSettings engineSettings);
    // Ends the engine, as Stop.
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    void Start();
    // Tells the engine to quit, kills it when it has not within a tenth of a second, waits for it and the
    // thread. Returns at once, whatever the engine does.
    void Stop();

    // The position after the line's first `plies` plies, numbered by the caller; analysis of the one
    // before stops at once and none of its answers is handed over after this call.
    void Analyse(const PgnGame& line, size_t plies, uint64_t number);
    // While paused the engine is told to stop; it goes on with the same position after.
    void SetPaused(bool paused);

    // The frame's side: true with the newest answer when one arrived since the last call (swapped in, so
    // nothing is allocated otherwise); true with the status when it changed.
    bool TakeAnswer(EngineAnswer& answer);
    bool TakeStatus(EngineStatus& status);

private:
    void Run();
    bool Launch();
    bool Introduce();
    void Converse();
    // Sends a line; false when the engine no longer reads.
    bool Send(const std::string& line);
    // The next line within `milliseconds` (-1: no limit but the stop check): 1 a line, 0 none yet, -1 the
    // engine's output ended.
    int ReadLine(std::string& line, int milliseconds);
    void TakeRequest();
    // Hands the info over as an answer; false (the engine failed) when its line is not legal.
    bool Answer(const UciLine& info);
    void Fail(const std::string& problem);
    // The child's end after a quit, or a kill; its status as WaitForProgram gives it.
    int EndChild();
    void PostStatus(EngineStatus::State state, const std::string& problem = "");
    void Wake();

    const EngineSettings settings;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<pid_t> childPid{-1};
    pid_t startedPid = -1;  // the thread's: the process last started, after it ended too
    int wakeRead = -1;
    int wakeWrite = -1;

    // The thread's own.
    int toEngine = -1;
    int fromEngine = -1;
    std::string pending;  // what the engine wrote after its last whole line
    std::string name;
    std::string searching;  // the position asked for last ("position ..."), "" when none or paused
    uint64_t searchNumber = 0;
    bool searchOpen = false;  // a search runs that has not been told to stop nor ended by itself
    int stopsUnanswered = 0;  // searches told to stop whose bestmove has not come yet
    CRulesPosition searched;  // its position, for the notation of the lines

    // The mailbox.
    std::mutex mailbox;
    std::string wantedPosition;
    std::string wantedFen;
    uint64_t wantedNumber = 0;
    bool paused = false;
    bool answered = false;
    EngineAnswer newestAnswer;
    bool statusChanged = false;
    EngineStatus newestStatus;
};
