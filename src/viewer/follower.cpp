// The follower's thread: inotify on the file's folder (a rename over the file, a truncation and a rewrite
// are all seen) with a stat every second besides, which is all there is where inotify fails; pgn-extract
// reads each new text, and the followed game goes to the mailbox when its moves, tags or comments changed.
#include "viewer/follower.h"

#include "pgn/pgnextract.h"
#include "platform/httpfetch.h"
#include "platform/inputfile.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Every polling wait in this thread sleeps at most this long before it checks Stopping and
// SwitchAsked again, so a stop or an N/P press is noticed at about this pace.
constexpr int kStopCheckMilliseconds = 200;
// How often the file is stat'ed. This catches changes even when inotify could not be set up or
// missed an event.
constexpr auto kStatEvery = std::chrono::seconds(1);
// The cap on the doubling wait after failed fetches in WatchUrl.
constexpr int kMaxRetrySeconds = 60;

// An empty part matches any non-empty text, so an empty White or Black choice accepts any player.
// Because std::search returns the end for an empty text, an empty tag matches nothing, not even an
// empty part.
bool ContainsIgnoringCase(const std::string& text, const std::string& part)
{
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

// The same game of a broadcast: the tags a broadcaster does not change while the game goes on.
bool SameGame(const PgnGame& a, const PgnGame& b)
{
    // Result and the move text are left out, so a game that gains moves or ends is still
    // recognised as the same game.
    for (const char* tag : {"White", "Black", "Event", "Round"})
        if (a.Tag(tag) != b.Tag(tag))
            return false;
    return true;
}

// Whether the viewer has anything new to show: a tag, a move or what the file says of a move changed.
bool SameVersion(const PgnGame& a, const PgnGame& b)
{
    // Tags are compared whole, Result included, so a game that just ended counts as a new version.
    if (a.tags != b.tags || a.plies.size() != b.plies.size())
        return false;
    for (size_t i = 0; i < a.plies.size(); ++i) {
        const PgnPly& x = a.plies[i];
        const PgnPly& y = b.plies[i];
        // Only these ply fields count. A difference anywhere else in a ply does not make a new
        // version.
        if (x.move != y.move || x.comment != y.comment || x.clock != y.clock || x.elapsed != y.elapsed ||
            x.nags != y.nags)
            return false;
    }
    return true;
}

bool IsResult(const std::string& word)
{
    return word == "*" || word == "1-0" || word == "0-1" || word == "1/2-1/2";
}

// The file's identity and state as stat sees them; a rename over it changes the inode.
struct FileState {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // The nanoseconds are compared too, so two writes of the same size within one second still
    // differ.
    bool operator==(const FileState& other) const
    {
        return exists == other.exists && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// When stat fails, every field stays zero with exists false. A file that vanishes therefore
// differs from its last state, while two failed stats in a row compare equal.
FileState StatFile(const std::string& path)
{
    FileState state;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        state.exists = true;
        state.inode = info.st_ino;
        state.size = info.st_size;
        state.modified = info.st_mtim;
    }
    return state;
}

// An inotify descriptor watching the file's folder for the file's changes, or -1.
int WatchFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // For example, "game.pgn" gives ".", "/game.pgn" gives "/" and "live/game.pgn" gives "live".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // Non-blocking, so the read loop in WaitForEvent ends once the queue is drained instead of
    // blocking.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return -1;
    // The folder is watched, not the file, because a rename over the file replaces its inode.
    // IN_MOVED_TO and IN_CREATE see a new file, and IN_MODIFY and IN_CLOSE_WRITE see writes and
    // truncations in place.
    if (inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits up to the stop check's time for events; true when one named the file.
bool WaitForEvent(int fd, const std::string& name)
{
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, kStopCheckMilliseconds) <= 0)
        return false;
    bool named = false;
    alignas(inotify_event) char buffer[4096];
    ssize_t length = 0;
    // Reads until the descriptor is empty, so events for other files in the folder are consumed
    // too and do not wake the next poll.
    while ((length = read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Only events on entries inside the folder carry a name. That name is compared with
            // the file's base name.
            if (event->len > 0 && name == event->name)
                named = true;
            // Each record is the fixed header followed by len bytes of padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return named;
}

}  // namespace

// The first game in source order wins, and one rule applies. A followed game is matched only by
// SameGame, and the choice is then ignored. Otherwise a 1-based number is used (3 picks index 2),
// then the player substrings, then the first unfinished game.
std::optional<size_t> ChooseFollowedGame(const std::vector<PgnGame>& games, const FollowChoice& choice,
                                         const PgnGame* followed)
{
    for (size_t i = 0; i < games.size(); ++i) {
        const PgnGame& game = games[i];
        if (followed) {
            if (SameGame(game, *followed))
                return i;
        } else if (choice.number > 0) {
            if (i + 1 == choice.number)
                return i;
        } else if (!choice.white.empty() || !choice.black.empty()) {
            if (ContainsIgnoringCase(game.Tag("White"), choice.white) &&
                ContainsIgnoringCase(game.Tag("Black"), choice.black))
                return i;
        } else if (!GameFinished(game)) {
            return i;
        }
    }
    return std::nullopt;
}

// Counts |step| playable games in the step's direction, skipping games that are not playable. If
// fewer exist, it returns the farthest one found. Example: followed at index 4, step -2, index 3
// unplayable, 2 and 1 playable; 3 is skipped and 2 then 1 are counted, so it returns 1. It returns
// nothing when the followed game is absent or step is 0.
std::optional<size_t> StepFromFollowedGame(const std::vector<PgnGame>& games, const PgnGame& followed, int step,
                                           const std::function<bool(const PgnGame&)>& playable)
{
    const auto at =
        std::find_if(games.begin(), games.end(), [&](const PgnGame& game) { return SameGame(game, followed); });
    if (at == games.end() || step == 0)
        return std::nullopt;
    const long direction = step > 0 ? 1 : -1;
    long remaining = std::abs(step);
    std::optional<size_t> found;
    for (long i = (at - games.begin()) + direction; i >= 0 && i < static_cast<long>(games.size()) && remaining > 0;
         i += direction) {
        if (!playable(games[static_cast<size_t>(i)]))
            continue;
        found = static_cast<size_t>(i);
        --remaining;
    }
    return found;
}

// A missing Result tag, "*" or any other text counts as still going on.
bool GameFinished(const PgnGame& game)
{
    const std::string result = game.Tag("Result");
    return IsResult(result) && result != "*";
}

// Takes the last whitespace-separated word, and appends "*" when that word is not a result so that
// pgn-extract sees a terminated game. For example, "1. e4 e5" gains "\n*\n", while text ending in
// "1-0\n" is unchanged. Empty or all-whitespace text is returned as it is.
std::string WithClosingResult(std::string text)
{
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    size_t start = end;
    while (start > 0 && !std::isspace(static_cast<unsigned char>(text[start - 1])))
        --start;
    if (end > 0 && !IsResult(text.substr(start, end - start)))
        text += "\n*\n";
    return text;
}

// The interval is at least one second, so retry waits and the backoff shift in WatchUrl start from
// a positive number.
CFollower::CFollower(std::string followedSource, FollowChoice followChoice, int intervalSeconds)
    : source(std::move(followedSource)), choice(std::move(followChoice)), interval(std::max(intervalSeconds, 1))
{
}

CFollower::~CFollower()
{
    Stop();
}

void CFollower::Start()
{
    // Call Start once. Assigning to a thread that is still joinable would end the program.
    thread = std::thread([this] { Run(); });
}

void CFollower::Stop()
{
    // Every loop in the thread checks this flag. join returns once the running wait or fetch has
    // noticed it.
    stopping = true;
    if (thread.joinable())
        thread.join();
}

bool CFollower::TakeGame(PgnGame& game, std::vector<PlyPlan>& plan, bool& another)
{
    const std::lock_guard<std::mutex> lock(mailbox);
    if (!gameArrived)
        return false;
    gameArrived = false;
    another = anotherArrived;
    anotherArrived = false;
    // Swapping hands the caller's old buffers back into the mailbox, so nothing is copied. another
    // reports whether an N/P switch happened since the last take.
    std::swap(game, newestGame);
    std::swap(plan, newestPlan);
    return true;
}

bool CFollower::TakeStatus(FollowStatus& status)
{
    const std::lock_guard<std::mutex> lock(mailbox);
    if (!statusChanged)
        return false;
    statusChanged = false;
    status = newestStatus;
    return true;
}

void CFollower::PostStatus(FollowStatus::State state, const std::string& problem, int retrySeconds)
{
    const std::lock_guard<std::mutex> lock(mailbox);
    // A repeat of the same state and problem is dropped. A retry always goes through, so its
    // retryAt countdown is refreshed.
    if (newestStatus.state == state && newestStatus.problem == problem && retrySeconds == 0)
        return;
    newestStatus.state = state;
    newestStatus.problem = problem;
    newestStatus.retryAt = std::chrono::steady_clock::now() + std::chrono::seconds(retrySeconds);
    statusChanged = true;
}

void CFollower::Run()
{
    // Only these two URL prefixes select fetching. Anything else is treated as a file path.
    const bool url = source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
    while (!Stopping()) {
        if (url)
            WatchUrl();
        else
            WatchFile();
        // The game is over: the source is not read again until N or P picks a game still going on.
        do
            WaitForSwitch();
        while (!Stopping() && SwitchAndFinished());
    }
}

void CFollower::WaitForSwitch()
{
    while (!Stopping() && !SwitchAsked())
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMilliseconds));
}

bool CFollower::SwitchAndFinished()
{
    // exchange consumes the pending step, so each request is acted on once.
    const int step = switchStep.exchange(0);
    if (step == 0 || !followed)
        return followed && GameFinished(*followed);
    std::string problem;
    // The switch works on the text already read; no new fetch or file read happens here.
    const bool read = ReadText(lastText, problem, step);
    const bool over = GameFinished(*followed);
    PostStatus(over ? FollowStatus::State::kEnded : FollowStatus::State::kLive, read ? "" : problem);
    return over;
}

void CFollower::WaitSeconds(int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Returns early on a switch request, so N and P act without waiting out a long retry.
    while (!Stopping() && !SwitchAsked() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMilliseconds));
}

// A new text goes to pgn-extract; the game's end ends the following.
bool CFollower::ReadNewText(const std::string& text, std::string& problem)
{
    // For an identical text, pgn-extract is not run again and the last outcome is repeated. This
    // relies on ReadText recording lastText even when reading failed.
    if (text == lastText) {
        problem = lastProblem;
        return problem.empty();
    }
    const bool read = ReadText(text, problem);
    lastProblem = read ? "" : problem;
    return read;
}

void CFollower::WatchUrl()
{
    CHttpFetcher fetcher(source);
    int failures = 0;
    const auto stop = [this] { return Stopping(); };
    // A stream's text so far: a move cut short is passed over by pgn-extract, a comment left open waits.
    const auto arrived = [this](const std::string& soFar) {
        std::string ignored;
        // A partial text's problem is ignored. A stream cut mid-game usually fails, and only the
        // complete body's outcome is reported.
        if (ReadNewText(soFar, ignored) && followed)
            PostStatus(FollowStatus::State::kLive, "");
    };
    while (!Stopping()) {
        if (SwitchAsked() && SwitchAndFinished())
            return;
        std::string body;
        std::string problem;
        const CHttpFetcher::Outcome outcome = fetcher.Fetch(stop, arrived, body, problem);
        if (outcome == CHttpFetcher::Outcome::kStopped)
            break;
        // An unchanged body counts as a success; any other outcome goes to the backoff.
        const bool read = outcome == CHttpFetcher::Outcome::kUnchanged ||
                          (outcome == CHttpFetcher::Outcome::kChanged && ReadNewText(body, problem));
        if (!read) {
            // Each failure in a row doubles the wait, up to a minute.
            ++failures;
            // With an interval of 5 seconds, the waits after 1, 2, 3 and 4 failures are 5, 10, 20
            // and 40 seconds, and 60 from then on. The shift is capped at 6.
            const int wait = std::min(kMaxRetrySeconds, interval << std::min(failures - 1, 6));
            PostStatus(FollowStatus::State::kRetrying, problem, wait);
            WaitSeconds(wait);
            continue;
        }
        failures = 0;
        if (followed && GameFinished(*followed)) {
            PostStatus(FollowStatus::State::kEnded, "");
            return;
        }
        // A source read without error but with no game chosen yet counts as waiting.
        PostStatus(followed ? FollowStatus::State::kLive : FollowStatus::State::kWaiting, "");
        WaitSeconds(interval);
    }
}

bool CFollower::ReadText(const std::string& text, std::string& problem, int step)
{
    // Recorded before extraction, so ReadNewText can recognise a failing text as well.
    lastText = text;
    std::vector<PgnGame> games;
    std::string error;
    if (!ExtractPgnGames(WithClosingResult(text), source, games, error)) {
        problem = error;
        return false;
    }
    std::optional<size_t> index;
    if (followed && step != 0) {
        const auto playable = [](const PgnGame& game) {
            std::vector<PlyPlan> plan;
            std::string ignored;
            return game.legal && PlanGame(game, plan, ignored);
        };
        index = StepFromFollowedGame(games, *followed, step, playable);
        if (!index) {
            // On a failed step, followed stays as it was and the caller keeps the old game.
            problem = step > 0 ? "no next game in the source" : "no previous game in the source";
            return false;
        }
    }
    const bool switched = index.has_value();
    if (!index)
        index = ChooseFollowedGame(games, choice, followed ? &*followed : nullptr);
    if (!index) {
        // The message depends on whether a game was already being followed or none has been chosen
        // yet.
        problem = followed ? "the followed game is not in the source now" : "no game to follow in the source yet";
        return false;
    }
    PgnGame& game = games[*index];
    std::vector<PlyPlan> plan;
    // A writer caught mid-move leaves a move pgn-extract cannot make: the game waits for the next read.
    if (!game.legal || !PlanGame(game, plan, error)) {
        problem = game.legal ? error : game.Problem();
        return false;
    }
    // Nothing changed that the viewer shows, so nothing is posted and the frame keeps its game.
    if (followed && SameVersion(game, *followed))
        return true;
    followed = game;
    const std::lock_guard<std::mutex> lock(mailbox);
    newestGame = std::move(game);
    newestPlan = std::move(plan);
    gameArrived = true;
    // The flag stays set until TakeGame reports it, even if further versions arrive first.
    anotherArrived = anotherArrived || switched;
    return true;
}

void CFollower::WatchFile()
{
    // When the watch fails, only the one-second stat fallback notices changes.
    const int watch = WatchFolderOf(source);
    const size_t slash = source.rfind('/');
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    FileState last;
    // Starts true, so the file is read on the first pass without waiting for an event.
    bool changed = true;
    auto nextStat = std::chrono::steady_clock::now();
    while (!Stopping()) {
        if (SwitchAsked() && SwitchAndFinished())
            break;
        if (watch >= 0)
            changed = WaitForEvent(watch, name) || changed;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMilliseconds));
        if (std::chrono::steady_clock::now() >= nextStat) {
            nextStat = std::chrono::steady_clock::now() + kStatEvery;
            const FileState now = StatFile(source);
            // last starts with exists false, so the first stat of an existing file counts as a
            // change.
            changed = changed || !(now == last);
            last = now;
        }
        if (!changed || Stopping())
            continue;
        changed = false;
        std::string text;
        std::string problem;
        if (!ReadInputFile(source.c_str(), kInputFileLimit, text, problem)) {
            PostStatus(FollowStatus::State::kWaiting,
                       problem.empty() ? "cannot read " + source + ": " + std::strerror(errno) : problem);
            continue;
        }
        // A write that left the text as it was changes nothing, and the status stays as it is.
        if (text == lastText)
            continue;
        if (!ReadText(text, problem)) {
            PostStatus(FollowStatus::State::kWaiting, problem);
            continue;
        }
        if (followed && GameFinished(*followed)) {
            PostStatus(FollowStatus::State::kEnded, "");
            // Leaving the loop closes the watch and returns to Run, which waits for N or P.
            break;
        }
        PostStatus(FollowStatus::State::kLive, "");
    }
    if (watch >= 0)
        close(watch);
}
