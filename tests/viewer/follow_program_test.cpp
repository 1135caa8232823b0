// Following a game as it is played (--follow), as a user meets it: the real binary under its own X server
// follows a PGN file that the test writes in steps the way broadcasts write theirs (moves appended, a move
// caught half-written, the file replaced by a rename, truncated and written again, a move corrected in the
// past, another game put before it, the result). After each step the C key's FEN, asked for until it comes
// or a few seconds pass, is pgn-extract's position at the end of the game as written.
#include "support/broadcastserver.h"
#include "support/gametext.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include "pgn/pgnextract.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The follower reads a file within a second of its change; the replay plays a ply in an eighth of a second
// at x16. This is only how long the test asks before it gives up: long enough for a loaded machine, or a
// sanitizer build, still reading a response of 64 MB when the next answer is asked for.
constexpr auto kFenWait = std::chrono::seconds(20);

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string LastFenLine(const std::string& out)
{
    const std::vector<std::string> lines = FenLines(out);
    return lines.empty() ? "" : lines.back();
}

// The followed game's text: its tags with that result, then the moves and the result when it is known;
// without one the text ends at the last move, so that a later step can append to it.
std::string AlphaBeta(const std::string& moves, const std::string& result = "")
{
    return "[Event \"Live Open\"]\n[Round \"3\"]\n[White \"Alpha, Ann\"]\n[Black \"Beta, Bob\"]\n[Result \"" +
           (result.empty() ? std::string("*") : result) + "\"]\n\n" + moves +
           (result.empty() ? "" : " " + result + "\n");
}

// Another game of the broadcast, still going on, put before the followed one.
const std::string kOtherGame =
    "[Event \"Live Open\"]\n[Round \"3\"]\n[White \"Gamma, Gil\"]\n[Black \"Delta, Dee\"]\n[Result \"*\"]\n\n"
    "1. d4 d5 2. c4 *\n\n";

// pgn-extract's position at the end of White's game in `text` (a game still going on read as one).
std::string FinalFen(const std::string& text, const std::string& white = "Alpha, Ann")
{
    std::vector<PgnGame> games;
    std::string error;
    EXPECT_TRUE(ExtractPgnGames(text + "\n*\n", "step.pgn", games, error)) << error;
    for (const PgnGame& game : games)
        if (game.Tag("White") == white)
            return game.FenAfter(game.plies.size());
    ADD_FAILURE() << "no game of " << white << " in " << text;
    return "";
}

enum class Writing { kWhole, kAppend, kRename, kTruncateThenWrite };

struct FollowStep {
    const char* name;
    Writing writing;
    std::string text;  // the file's text after the step
    // The followed game as the viewer shows it then, when pgn-extract cannot read `text` (a comment left
    // open); empty: `text`, where pgn-extract passes over a move cut short.
    std::string settled;
};

void Write(const std::string& path, Writing writing, const std::string& before, const std::string& text)
{
    switch (writing) {
    case Writing::kWhole: WriteFile(path, text); break;
    case Writing::kAppend: {
        ASSERT_EQ(text.compare(0, before.size(), before), 0) << "an appended step must extend the file";
        std::ofstream(path, std::ios::binary | std::ios::app) << text.substr(before.size());
        break;
    }
    case Writing::kRename:
        WriteFile(path + ".new", text);
        ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
        break;
    case Writing::kTruncateThenWrite: {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        Pause(1500);  // the follower reads the empty file, which holds no game
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        break;
    }
    }
}

class FollowSession {
public:
    // The proxies are cleared: nothing a test fetches leaves 127.0.0.1.
    explicit FollowSession(const std::string& source, const std::string& interval = "1",
                           const std::vector<std::string>& more = {})
        : viewer(Arguments(source, interval, more), folder.path,
                 WithCrashTrace({x.DisplayEnv(), "http_proxy=", "https_proxy=", "HTTPS_PROXY=", "all_proxy=",
                                 "ALL_PROXY=", "no_proxy=*"}))
    {
        window = x.WaitForWindow("Quillmoor");
        EXPECT_FALSE(window.empty()) << "no window titled Quillmoor";
    }

    static std::vector<std::string> Arguments(const std::string& source, const std::string& interval,
                                              const std::vector<std::string>& more)
    {
        std::vector<std::string> arguments = {QUILLMOOR_BINARY, "--follow", source, "--speed", "16",
                                              "--interval",     interval};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }

    void Keys(const std::string& keys) { x.Run("xdotool windowfocus " + window + " key --delay 100 " + keys); }

    // C until it prints `fen`, or the wait is over; the last FEN printed.
    std::string WaitForFen(const std::string& fen)
    {
        const auto deadline = std::chrono::steady_clock::now() + kFenWait;
        std::string last;
        do {
            Keys("c");
            Pause(300);
            last = LastFenLine(viewer.OutputSoFar());
        } while (last != fen && std::chrono::steady_clock::now() < deadline);
        return last;
    }

    // ESC, and the program's end within a few seconds, whatever its follower is waiting for.
    ProcessResult Quit()
    {
        Keys("Escape");
        return viewer.Wait(5);
    }

private:
    XServer x{kWidth, kHeight};
    const ScopedTempDir folder{"quillmoor-follow"};
    RunningProcess viewer;
    std::string window;
};

const std::string kOpening = "1. e4 e5 2. Nf3 Nc6";
const std::string kRuyLopez = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6";
const std::string kMainLine = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6";
const std::string kCastled = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7";
const std::string kExchange = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O f6";

const std::vector<FollowStep> kSteps = {
    {"first_moves", Writing::kWhole, AlphaBeta("1. e4 e5"), ""},
    {"moves_appended", Writing::kAppend, AlphaBeta(kOpening), ""},
    {"half_written_move", Writing::kAppend, AlphaBeta(kOpening + " 3. Bb5 a"), ""},
    {"rest_of_the_move", Writing::kAppend, AlphaBeta(kRuyLopez), ""},
    {"half_written_comment", Writing::kAppend, AlphaBeta(kRuyLopez + " { Alpha thinks"), AlphaBeta(kRuyLopez)},
    {"replaced_by_rename", Writing::kRename, AlphaBeta(kMainLine), ""},
    {"truncated_and_written_again", Writing::kTruncateThenWrite, AlphaBeta(kCastled), ""},
    {"corrected_in_the_past", Writing::kWhole, AlphaBeta(kExchange), ""},
    {"another_game_before_it", Writing::kRename, kOtherGame + AlphaBeta(kExchange + " 6. d4"), ""},
    {"result", Writing::kWhole, kOtherGame + AlphaBeta(kExchange + " 6. d4 exd4", "0-1"), ""},
};

TEST(FollowProgramTest, TheBoardFollowsAFileAsItIsWritten)
{
    const ScopedTempDir broadcast{"quillmoor-broadcast"};
    const std::string path = broadcast.path + "/round3.pgn";
    WriteFile(path, "");
    FollowSession session(path);
    std::string before;
    for (const FollowStep& step : kSteps) {
        SCOPED_TRACE(step.name);
        Write(path, step.writing, before, step.text);
        before = step.text;
        const std::string expected = FinalFen(step.settled.empty() ? step.text : step.settled);
        EXPECT_EQ(session.WaitForFen(expected), expected);
    }
    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

// Stepped back to the start and paused, the board stays while moves arrive; End catches up.
TEST(FollowProgramTest, SteppedBackTheBoardStaysAndEndCatchesUp)
{
    const ScopedTempDir broadcast{"quillmoor-broadcast"};
    const std::string path = broadcast.path + "/round3.pgn";
    WriteFile(path, AlphaBeta(kOpening));
    FollowSession session(path);
    EXPECT_EQ(session.WaitForFen(FinalFen(AlphaBeta(kOpening))), FinalFen(AlphaBeta(kOpening)));
    session.Keys("space Home");
    const std::string start = FinalFen(AlphaBeta(""));
    EXPECT_EQ(session.WaitForFen(start), start);
    WriteFile(path, AlphaBeta(kMainLine));
    Pause(3000);
    EXPECT_EQ(session.WaitForFen(start), start);
    session.Keys("End");
    EXPECT_EQ(session.WaitForFen(FinalFen(AlphaBeta(kMainLine))), FinalFen(AlphaBeta(kMainLine)));
    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

// N and P while following: the source's next and previous games, each followed from then on, a game that is
// over shown whole; at the first game P keeps it.
TEST(FollowProgramTest, NAndPFollowTheSourcesOtherGames)
{
    const auto gamma = [](const std::string& moves) {
        return "[Event \"Live Open\"]\n[Round \"3\"]\n[White \"Gamma, Gil\"]\n[Black \"Delta, Dee\"]\n"
               "[Result \"*\"]\n\n" +
               moves + " *\n\n";
    };
    const std::string over = "[Event \"Live Open\"]\n[Round \"3\"]\n[White \"Epsilon, Eve\"]\n"
                             "[Black \"Zeta, Zed\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n";
    const ScopedTempDir broadcast{"quillmoor-broadcast"};
    const std::string path = broadcast.path + "/round3.pgn";
    const std::string alpha = AlphaBeta(kOpening + " *") + "\n\n";
    WriteFile(path, gamma("1. d4 d5") + alpha + over);
    FollowSession session(path, "1", {"--white", "alpha"});
    EXPECT_EQ(session.WaitForFen(FinalFen(alpha)), FinalFen(alpha));

    session.Keys("n");
    EXPECT_EQ(session.WaitForFen(FinalFen(over, "Epsilon, Eve")), FinalFen(over, "Epsilon, Eve"));
    session.Keys("p p");
    EXPECT_EQ(session.WaitForFen(FinalFen(gamma("1. d4 d5"), "Gamma, Gil")),
              FinalFen(gamma("1. d4 d5"), "Gamma, Gil"));
    // The game switched to is followed: its new moves play.
    const std::string grown = gamma("1. d4 d5 2. c4 e6");
    WriteFile(path, grown + alpha + over);
    EXPECT_EQ(session.WaitForFen(FinalFen(grown, "Gamma, Gil")), FinalFen(grown, "Gamma, Gil"));
    session.Keys("p");
    Pause(1500);
    EXPECT_EQ(session.WaitForFen(FinalFen(grown, "Gamma, Gil")), FinalFen(grown, "Gamma, Gil"));
    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

// The same steps over HTTP, with each kind of failure between them: the board keeps its position through
// a failure (C still answers, so the frames keep coming), and the next good answer is shown.
TEST(FollowProgramTest, TheBoardFollowsAUrlThroughItsFailures)
{
    BroadcastServer server;
    server.Answer("serve", AlphaBeta("1. e4 e5"));
    FollowSession session(server.Url());
    EXPECT_EQ(session.WaitForFen(FinalFen(AlphaBeta("1. e4 e5"))), FinalFen(AlphaBeta("1. e4 e5")));
    // An unchanged file is asked for with its ETag and answered with 304.
    server.WaitForAnswer("304");
    server.Answer("serve", AlphaBeta(kOpening));
    EXPECT_EQ(session.WaitForFen(FinalFen(AlphaBeta(kOpening))), FinalFen(AlphaBeta(kOpening)));

    struct Failure {
        const char* mode;
        std::string next;  // what the server has once the failure was answered
    };
    const std::vector<Failure> failures = {
        {"500", AlphaBeta(kRuyLopez)},
        {"drop", AlphaBeta(kMainLine)},
        {"big", AlphaBeta(kCastled)},
        {"html", AlphaBeta(kExchange)},
    };
    std::string shown = AlphaBeta(kOpening);
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.mode);
        server.Answer(failure.mode, shown);
        EXPECT_GE(server.WaitForAnswer(failure.mode), 1u);
        EXPECT_EQ(session.WaitForFen(FinalFen(shown)), FinalFen(shown));
        server.Answer("serve", failure.next);
        shown = failure.next;
        EXPECT_EQ(session.WaitForFen(FinalFen(shown)), FinalFen(shown));
    }

    // A response that streams is read as it comes: its first part shows while the server holds it open.
    const std::string first = kOtherGame + AlphaBeta(kExchange + " 6. d4");
    const std::string whole = first + " exd4 7. Qxd4";
    server.Answer("stream " + std::to_string(first.size()), whole);
    server.WaitForAnswer("stream");
    EXPECT_EQ(session.WaitForFen(FinalFen(first)), FinalFen(first));
    EXPECT_EQ(session.WaitForFen(FinalFen(whole)), FinalFen(whole));

    const std::string over = kOtherGame + AlphaBeta(kExchange + " 6. d4 exd4 7. Qxd4 Qxd4", "0-1");
    server.Answer("serve", over);
    EXPECT_EQ(session.WaitForFen(FinalFen(over)), FinalFen(over));
    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

// A server that accepts and never answers: the window goes on (C answers) and ESC ends the program at once.
TEST(FollowProgramTest, EscapeEndsTheProgramWhileTheServerNeverAnswers)
{
    BroadcastServer server;
    server.Answer("serve", AlphaBeta(kOpening));
    FollowSession session(server.Url());
    EXPECT_EQ(session.WaitForFen(FinalFen(AlphaBeta(kOpening))), FinalFen(AlphaBeta(kOpening)));
    server.Answer("hang", AlphaBeta(kRuyLopez));
    server.WaitForAnswer("hang");
    EXPECT_EQ(session.WaitForFen(FinalFen(AlphaBeta(kOpening))), FinalFen(AlphaBeta(kOpening)));
    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

}  // namespace
