// The engine's thread: starts the program on two pipes, waits at most 5 s for its uciok, sets its
// options, then sends each new position with "stop", "position ..." and "go infinite". Answers of a
// search told to stop are told apart by counting the bestmove lines that end those searches, and each
// answer carries the number of its position, so the viewer shows none that is not for the board.
#include "viewer/engine.h"

#include "platform/printable.h"
#include "platform/spawn.h"
#include "viewer/annotations.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr int kUciOkMilliseconds = 5000;
constexpr int kEngineNiceness = 10;
constexpr int kStopCheckMilliseconds = 200;
constexpr int kQuitMilliseconds = 100;
constexpr size_t kLongestLine = 64 * 1024;
constexpr size_t kLineMoves = 8;
constexpr size_t kQuotedText = 40;
constexpr int kDefaultHashMegabytes = 64;
// The engine is looked for here when PATH does not find it.
const std::string kGamesFolder = "/usr/games/";

// Accepts four characters such as "e2e4", or five ending in a promotion letter such as "e7e8q", as
// long as both squares parse. "0000" and "(none)" fail here, so bestmove handles them on its own.
bool IsCoordinateMove(const std::string& word)
{
    PgnSquare square;
    return (word.size() == 4 || (word.size() == 5 && std::strchr("qrbnQRBN", word[4]))) &&
           ParsePgnSquare(word, 0, square) && ParsePgnSquare(word, 2, square);
}

// The next word must be a whole decimal integer between -1e9 and 1e9, which keeps it in an int.
// The end pointer rejects "12x". errno is reset first because strtol sets it only on overflow.
bool ReadInt(std::istringstream& words, int& value)
{
    std::string word;
    if (!(words >> word))
        return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || number < -1000000000L || number > 1000000000L)
        return false;
    value = static_cast<int>(number);
    return true;
}

// ASCII case-insensitive equality, so a user's "threads" counts as "Threads".
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A line quoted in a message: its start, made printable.
std::string Quoted(const std::string& line)
{
    // Keeps the first 40 characters and adds "..." inside the quotes when there was more.
    return "'" + PrintableText(line.substr(0, kQuotedText)) + (line.size() > kQuotedText ? "...'" : "'");
}

// The fields of an info line; false when one of them is malformed.
bool ReadInfo(std::istringstream& words, UciLine& parsed)
{
    std::string word;
    int ignored = 0;
    while (words >> word) {
        // Fields the viewer skips must still carry well-formed integers; a bad one makes the whole
        // line Malformed, which ends analysis.
        if (word == "depth") {
            if (!ReadInt(words, parsed.depth))
                return false;
        } else if (word == "seldepth" || word == "time" || word == "nodes" || word == "multipv" ||
                   word == "currmovenumber" || word == "hashfull" || word == "nps" || word == "tbhits" ||
                   word == "sbhits" || word == "cpuload") {
            if (!ReadInt(words, ignored))
                return false;
        } else if (word == "wdl") {
            if (!ReadInt(words, ignored) || !ReadInt(words, ignored) || !ReadInt(words, ignored))
                return false;
        } else if (word == "score") {
            // The unit must be cp or mate, followed by an integer; only the matching optional is
            // set, so the other stays empty.
            std::string unit;
            int value = 0;
            if (!(words >> unit) || (unit != "cp" && unit != "mate") || !ReadInt(words, value))
                return false;
            (unit == "cp" ? parsed.centipawns : parsed.mateIn) = value;
        } else if (word == "lowerbound" || word == "upperbound") {
            // A bound score is marked so that Converse does not show it.
            parsed.bound = true;
        } else if (word == "currmove") {
            if (!(words >> word) || !IsCoordinateMove(word))
                return false;
        } else if (word == "pv") {
            // pv takes the rest of the line, and every word must be a coordinate move.
            while (words >> word) {
                if (!IsCoordinateMove(word))
                    return false;
                parsed.moves.push_back(word);
            }
        } else if (word == "string" || word == "refutation" || word == "currline") {
            break;  // the rest of the line is text or moves the viewer does not use
        }
        // Any other word is a field of the engine's own; UCI asks for it to be passed over.
    }
    return true;
}

}  // namespace

// A control character other than tab or carriage return, or DEL, makes the line Malformed. An
// empty or blank line keeps the kind UciLine starts with, and so does an id line.
UciLine ParseUciLine(const std::string& line)
{
    UciLine parsed;
    for (const char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || c == 0x7f) {
            parsed.kind = UciLine::Kind::Malformed;
            return parsed;
        }
    std::istringstream words(line);
    std::string first;
    if (!(words >> first))
        return parsed;
    if (first == "uciok") {
        parsed.kind = UciLine::Kind::UciOk;
    } else if (first == "id") {
        std::string what;
        if (words >> what && what == "name") {
            // Takes the rest of the line after "id name", inner spaces kept and trailing
            // whitespace trimmed; Introduce then replaces the engine's name with it.
            std::getline(words >> std::ws, parsed.name);
            while (!parsed.name.empty() && std::isspace(static_cast<unsigned char>(parsed.name.back())))
                parsed.name.pop_back();
        }
    } else if (first == "readyok" || first == "option" || first == "copyprotection" || first == "registration") {
        // Other: what the viewer does not ask about.
    } else if (first == "bestmove") {
        std::string move;
        // "(none)" and "0000" count as a BestMove with no move, so they still close a search.
        if (!(words >> move) || (move != "(none)" && move != "0000" && !IsCoordinateMove(move)))
            parsed.kind = UciLine::Kind::Malformed;
        else {
            parsed.kind = UciLine::Kind::BestMove;
            if (IsCoordinateMove(move))
                parsed.moves.push_back(move);
        }
    } else if (first == "info") {
        // An info line that has neither a score nor a pv, for example only depth and a string,
        // keeps the starting kind and is ignored.
        if (!ReadInfo(words, parsed))
            parsed.kind = UciLine::Kind::Malformed;
        else if (parsed.centipawns || parsed.mateIn || !parsed.moves.empty())
            parsed.kind = UciLine::Kind::Info;
    } else {
        // Any first word not listed above is Malformed, which ends analysis in Converse.
        parsed.kind = UciLine::Kind::Malformed;
    }
    return parsed;
}

// Plies past the end of the game are clamped. Moves are lowercased, since UCI writes promotions in
// lowercase. For example, 2 plies of e2e4 and e7e5 give "position fen <start> moves e2e4 e7e5".
std::string UciPosition(const PgnGame& line, size_t plies)
{
    std::string command = "position fen " + line.StartFen();
    plies = std::min(plies, line.plies.size());
    if (plies > 0)
        command += " moves";
    for (size_t i = 0; i < plies; ++i) {
        command += ' ';
        for (const char c : line.plies[i].move)
            command += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return command;
}

// The position is taken by value, so the caller's stays as it was. A number goes before each White
// move and before the first move whichever side plays it: Black to move at move 12 gives "12...
// Nf6 13. e4". The line stops after `count` moves; it returns false at the first illegal move.
bool NumberedLine(CRulesPosition position, const std::vector<std::string>& moves, size_t count, std::string& line)
{
    line.clear();
    std::string san;
    for (size_t i = 0; i < moves.size() && i < count; ++i) {
        const bool white = position.WhiteToMove();
        const long long number = position.MoveNumber();
        if (!position.Play(moves[i], san))
            return false;
        if (i > 0)
            line += ' ';
        if (white || i == 0)
            line += MoveNumberText(number, white);
        line += san;
    }
    return true;
}

// The wake pipe is non-blocking and close-on-exec, so the engine does not inherit it. If pipe2
// fails, the descriptors keep their starting values and Wake writes nothing.
CEngine::CEngine(EngineSettings engineSettings) : settings(std::move(engineSettings))
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = ends[0];
        wakeWrite = ends[1];
    }
}

// Stop joins the thread first; the thread polls wakeRead, so the pipe is closed only after it has
// ended.
CEngine::~CEngine()
{
    Stop();
    for (const int fd : {wakeRead, wakeWrite})
        if (fd >= 0)
            close(fd);
}

// A second Start while the thread runs does nothing.
void CEngine::Start()
{
    if (!thread.joinable())
        thread = std::thread(&CEngine::Run, this);
}

// `stopping` is set before the wake-up, so the thread sees it as soon as its poll returns. join
// waits for Run, including its EndChild.
void CEngine::Stop()
{
    stopping = true;
    Wake();
    if (thread.joinable())
        thread.join();
}

void CEngine::Wake()
{
    // The pipe is non-blocking, so a full pipe makes write return an error instead of blocking.
    const char byte = 1;
    if (wakeWrite >= 0 && write(wakeWrite, &byte, 1) < 0) {
        // Full: a wake-up is already waiting.
    }
}

void CEngine::Analyse(const PgnGame& line, size_t plies, uint64_t number)
{
    // The strings are built outside the lock. Only the newest request is kept; one that the thread
    // has not taken yet is overwritten.
    std::string position = UciPosition(line, plies);
    std::string fen = line.FenAfter(plies);
    {
        const std::lock_guard<std::mutex> lock(mailbox);
        wantedPosition = std::move(position);
        wantedFen = std::move(fen);
        wantedNumber = number;
    }
    Wake();
}

void CEngine::SetPaused(bool pause)
{
    {
        const std::lock_guard<std::mutex> lock(mailbox);
        // While paused, TakeRequest sees an empty position, so it stops the search and starts
        // none.
        paused = pause;
    }
    Wake();
}

bool CEngine::TakeAnswer(EngineAnswer& answer)
{
    const std::lock_guard<std::mutex> lock(mailbox);
    if (!answered)
        return false;
    // Hands over only the newest answer since the last take; older ones were overwritten.
    std::swap(answer, newestAnswer);
    answered = false;
    return true;
}

bool CEngine::TakeStatus(EngineStatus& status)
{
    const std::lock_guard<std::mutex> lock(mailbox);
    if (!statusChanged)
        return false;
    status = newestStatus;
    statusChanged = false;
    return true;
}

// The name and pid are copied under the lock because the frame reads the status from its own
// thread.
void CEngine::PostStatus(EngineStatus::State state, const std::string& problem)
{
    const std::lock_guard<std::mutex> lock(mailbox);
    newestStatus.state = state;
    newestStatus.name = name;
    newestStatus.problem = problem;
    newestStatus.pid = startedPid;
    statusChanged = true;
}

void CEngine::Fail(const std::string& problem)
{
    PostStatus(EngineStatus::State::kFailed, problem);
}

void CEngine::Run()
{
    // EndChild runs whatever happened: after a failed Launch there is no child, and it only closes
    // descriptors.
    if (Launch() && Introduce())
        Converse();
    EndChild();
}

bool CEngine::Launch()
{
    const std::string& program = settings.program;
    // A bare name is searched for on PATH and then in /usr/games; a name containing a slash is
    // used as given.
    std::string path = program.find('/') == std::string::npos ? FindProgram(program) : program;
    // Debian installs its engines in /usr/games, which root's PATH leaves out.
    if (path.empty() && access((kGamesFolder + program).c_str(), X_OK) == 0)
        path = kGamesFolder + program;
    if (path.empty()) {
        Fail("no engine " + program + " on PATH (--engine-path names another)");
        return false;
    }
    if (access(path.c_str(), X_OK) != 0) {
        Fail("cannot run the engine " + path + ": " + std::strerror(errno));
        return false;
    }
    SpawnOptions options;
    options.ownProcessGroup = true;
    // Whatever ends the viewer (or this thread), the engine goes with it.
    options.parentDeathSignal = SIGKILL;
    ChildPipes pipes;
    const pid_t pid = SpawnPiped({path}, true, true, options, pipes);
    if (pid < 0) {
        Fail("cannot start the engine " + path + ": " + std::strerror(errno));
        return false;
    }
    toEngine = pipes.toChild;
    fromEngine = pipes.fromChild;
    // An engine that stops reading must not stop this thread: its writes fail instead of waiting.
    fcntl(toEngine, F_SETFL, O_NONBLOCK);
    childPid = pid;
    startedPid = pid;
    // The basename serves until the engine's "id name" replaces it; with no slash, rfind gives
    // npos, npos + 1 is 0, and the whole string is kept.
    name = program.substr(program.rfind('/') + 1);
    PostStatus(EngineStatus::State::kStarting);
    return true;
}

bool CEngine::Send(const std::string& line)
{
    return WriteWhole(toEngine, line + "\n");
}

// Returns 1 with a line, 0 when the poll timed out or was woken, and -1 at end of file or on an
// error. Text after the last newline waits in `pending`. A negative wait means 200 ms. For
// example, "info depth 3\r\n" yields "info depth 3".
int CEngine::ReadLine(std::string& line, int milliseconds)
{
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line.assign(pending, 0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending.erase(0, end + 1);
            return 1;
        }
        // More than 64 KiB without a newline is handed back as one line, so `pending` does not
        // keep growing.
        if (pending.size() > kLongestLine) {
            line = pending;  // no line break in all that: not UCI
            pending.clear();
            return 1;
        }
        pollfd ready[2] = {{fromEngine, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const int waited = poll(ready, 2, milliseconds < 0 ? kStopCheckMilliseconds : milliseconds);
        if (waited < 0 && errno != EINTR)
            return -1;
        if (ready[1].revents & POLLIN) {
            // The wake-up bytes are drained so that the next poll does not return at once.
            char drain[64];
            while (read(wakeRead, drain, sizeof drain) > 0) {
            }
        }
        // Hang-up or error is read as well; that read gives 0 or an error, and so -1.
        if (!(ready[0].revents & (POLLIN | POLLHUP | POLLERR)))
            return 0;
        char buffer[4096];
        const ssize_t n = read(fromEngine, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

// Each wait is capped at 200 ms and at the time left, so a Stop is noticed during the 5 s as well.
bool CEngine::Introduce()
{
    if (!Send("uci")) {
        Fail("the engine " + name + " ended at once");
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUciOkMilliseconds);
    std::string line;
    for (;;) {
        if (stopping)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            Fail("the engine " + name + " did not answer uci within 5 s");
            return false;
        }
        const int got =
            ReadLine(line, static_cast<int>(std::min<long long>(left.count(), kStopCheckMilliseconds)));
        if (got < 0) {
            // The child is reaped here to learn its status; a status of 127 is reported as the
            // engine not running at all.
            const int status = EndChild();
            Fail(status == 127
                     ? "cannot run the engine " + name
                     : "the engine " + name + " ended before its uciok (status " + std::to_string(status) + ")");
            return false;
        }
        if (got == 0)
            continue;
        // Before its uciok an engine may print a banner of its own; only uciok and its name count.
        const UciLine parsed = ParseUciLine(line);
        if (!parsed.name.empty())
            name = parsed.name;
        if (parsed.kind == UciLine::Kind::UciOk)
            break;
    }
    // The engine thinks in the time the drawing leaves: on a machine whose cores also draw the frames
    // (a software renderer), it must not take their time. It starts at the viewer's priority, so that a
    // busy machine does not make it miss its 5 s for uciok; the threads it makes for the search from
    // here on inherit the lower one.
    LowerPriority(childPid, kEngineNiceness);
    // The user's options are matched case-insensitively, so the defaults for Threads and Hash are
    // sent only when the user gave none.
    bool threadsGiven = false, hashGiven = false;
    for (const auto& [option, value] : settings.options) {
        threadsGiven = threadsGiven || SameName(option, "Threads");
        hashGiven = hashGiven || SameName(option, "Hash");
    }
    // One core stays the viewer's.
    const int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
    // The && chain stops at the first Send that fails, and the rest are not sent.
    bool sent = (threadsGiven || Send("setoption name Threads value " + std::to_string(threads))) &&
                (hashGiven || Send("setoption name Hash value " + std::to_string(kDefaultHashMegabytes)));
    // The user's options follow the defaults, in the order they were given.
    for (const auto& [option, value] : settings.options)
        sent = sent && Send("setoption name " + option + " value " + value);
    if (!sent || !Send("ucinewgame")) {
        Fail("the engine " + name + " stopped reading");
        return false;
    }
    PostStatus(EngineStatus::State::kRunning);
    return true;
}

// Nothing happens when the request and its number are the same as the current search's. Otherwise
// any open search gets "stop" and is counted. For example: search A is open and B arrives; "stop"
// goes out, stopsUnanswered becomes 1, and B is sent. The bestmove that ends A brings the count
// back to 0, and info lines before it are A's and are dropped.
void CEngine::TakeRequest()
{
    std::string position, fen;
    uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> lock(mailbox);
        if (!paused) {
            position = wantedPosition;
            fen = wantedFen;
        }
        number = wantedNumber;
    }
    if (position == searching && number == searchNumber)
        return;
    // If "stop" cannot be sent, the state is left as it was, and the next pass tries again.
    if (searchOpen && !Send("stop"))
        return;
    if (searchOpen)
        ++stopsUnanswered;
    searchOpen = false;
    searching = position;
    searchNumber = number;
    if (position.empty())
        return;
    // Answer reads the side to move from `searched` and plays the pv on it to write SAN.
    searched.SetFen(fen);
    // If either Send fails, searchOpen stays false, and the bestmove of no search is awaited.
    if (Send(position) && Send("go infinite"))
        searchOpen = true;
}

void CEngine::Converse()
{
    std::string line;
    while (!stopping) {
        // TakeRequest runs on every pass, so a new request is taken after a wake-up or within the
        // 200 ms poll.
        TakeRequest();
        const int got = ReadLine(line, -1);
        if (got < 0) {
            const int status = EndChild();
            Fail("the engine " + name + " ended (status " + std::to_string(status) + "); no analysis");
            return;
        }
        if (got == 0)
            continue;
        const UciLine parsed = ParseUciLine(line);
        switch (parsed.kind) {
        case UciLine::Kind::Malformed:
            Fail("the engine " + name + " sent what is not UCI: " + Quoted(line) + "; no analysis");
            return;
        case UciLine::Kind::BestMove:
            // The end of a search told to stop, or of the current one ending by itself.
            if (stopsUnanswered > 0)
                --stopsUnanswered;
            else
                searchOpen = false;
            break;
        case UciLine::Kind::Info:
            // An info line counts only when no stopped search is still answering, a position is
            // being searched, and the score is not a bound.
            if (stopsUnanswered == 0 && !searching.empty() && !parsed.bound && !Answer(parsed))
                return;
            break;
        default: break;
        }
    }
}

bool CEngine::Answer(const UciLine& info)
{
    EngineAnswer answer;
    answer.position = searchNumber;
    answer.depth = info.depth;
    // UCI scores are from the side to move's view; `side` turns them into White's. With Black to
    // move, "cp 50" gives -0.5 pawns.
    const int side = searched.WhiteToMove() ? 1 : -1;
    if (info.mateIn && *info.mateIn == 0) {
        // The side to move is mated: the bar all the other side's.
        answer.figure = "#0";
        answer.whiteShare = side > 0 ? 0.0f : 1.0f;
    } else {
        PgnEval eval;
        if (info.mateIn)
            eval.mateIn = side * *info.mateIn;
        else
            eval.pawns = side * info.centipawns.value_or(0) / 100.0;
        answer.figure = EvalText(eval);
        answer.whiteShare = EvalWhiteShare(eval);
    }
    if (!info.moves.empty())
        answer.bestMove = info.moves.front();
    // Up to 8 moves are converted; one illegal move ends the analysis.
    if (!NumberedLine(searched, info.moves, kLineMoves, answer.line)) {
        Fail("the engine " + name + " gave a line with an illegal move; no analysis");
        return false;
    }
    const std::lock_guard<std::mutex> lock(mailbox);
    newestAnswer = std::move(answer);
    answered = true;
    return true;
}

// Sends "quit", checks waitpid every 5 ms for up to 100 ms, then sends SIGKILL and waits. Returns
// -1 when there is no child. The descriptors are reset to -1, so the second call made after
// Introduce's only closes nothing and returns -1.
int CEngine::EndChild()
{
    const pid_t pid = childPid.load();
    int status = -1;
    if (pid > 0) {
        // The result is ignored: a child that has already ended just makes the write fail.
        Send("quit");
        int raw = 0;
        pid_t ended = 0;
        for (int waited = 0; waited < kQuitMilliseconds && (ended = waitpid(pid, &raw, WNOHANG)) == 0; waited += 5)
            usleep(5000);
        if (ended == pid) {
            status = DecodeWaitStatus(raw);
        } else {
            kill(pid, SIGKILL);
            status = WaitForProgram(pid);
        }
        childPid = -1;
    }
    for (int* fd : {&toEngine, &fromEngine})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    return status;
}
