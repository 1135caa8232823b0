// The engine at the board as a user meets it: the real viewer under its own X server with Debian's
// stockfish or a fake engine from the test tree. With QUILLMOOR_ENGINE_TRACE set the viewer writes what
// its engine panel shows, with the FEN of the board at that moment, so the figures and moves shown are
// checked against the position shown.
#include "pgn/moverules.h"
#include "support/gametext.h"
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kPgnFixtures = QUILLMOOR_FIXTURE_DIR "/pgn";
const std::string kEngineFixtures = QUILLMOOR_FIXTURE_DIR "/engine";
const std::string kFakeEngine = kEngineFixtures + "/fake-engine.sh";
const std::string kInitialFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool HaveStockfish()
{
    return RunProcess({"sh", "-c", "command -v stockfish || test -x /usr/games/stockfish"}, "/").exitStatus == 0;
}

// One answer the panel showed: "engine FEN | FIGURE depth D best MOVE line LINE".
struct ShownAnswer {
    std::string fen;
    std::string figure;
    int depth = 0;
    std::string best;
    std::string line;
};

std::vector<ShownAnswer> ShownAnswers(const std::string& out)
{
    std::vector<ShownAnswer> answers;
    std::istringstream lines(out);
    std::string text;
    while (std::getline(lines, text)) {
        const size_t bar = text.find(" | ");
        const size_t best = text.find(" best ");
        const size_t line = text.find(" line ");
        if (text.rfind("engine ", 0) != 0 || text.rfind("engine asked ", 0) == 0 || bar == std::string::npos ||
            best == std::string::npos || line == std::string::npos)
            continue;
        ShownAnswer answer;
        answer.fen = text.substr(7, bar - 7);
        std::istringstream words(text.substr(bar + 3, best - bar - 3));
        std::string depthWord;
        words >> answer.figure >> depthWord >> answer.depth;
        answer.best = text.substr(best + 6, line - best - 6);
        answer.line = text.substr(line + 6);
        answers.push_back(answer);
    }
    return answers;
}

// The number after "engine process ", or -1.
int EnginePid(const std::string& out)
{
    const size_t at = out.find("engine process ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 15);
}

class EngineSession {
public:
    EngineSession(const std::string& pgn, const std::vector<std::string>& options,
                  const std::vector<std::string>& env = {})
    {
        std::vector<std::string> argv = {QUILLMOOR_BINARY};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(pgn);
        std::vector<std::string> environment = {x.DisplayEnv(), "QUILLMOOR_ENGINE_TRACE=1"};
        environment.insert(environment.end(), env.begin(), env.end());
        viewer = std::make_unique<RunningProcess>(argv, folder.path, WithCrashTrace(environment));
        window = x.WaitForWindow("Quillmoor");
        EXPECT_FALSE(window.empty()) << "no window titled Quillmoor";
    }

    void Keys(const std::string& keys, int delay = 100)
    {
        x.Run("xdotool windowfocus " + window + " key --delay " + std::to_string(delay) + " " + keys);
    }

    // An xdotool window command, such as windowunmap, on the viewer's window.
    void WindowCommand(const std::string& command) { x.Run("xdotool " + command + " " + window); }

    // Waits up to `seconds` for the output to satisfy `done`; the output then.
    std::string WaitFor(const std::function<bool(const std::string&)>& done, int seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::string out = viewer->OutputSoFar();
        while (!done(out) && std::chrono::steady_clock::now() < deadline) {
            Pause(200);
            out = viewer->OutputSoFar();
        }
        return out;
    }

    std::string WaitForText(const std::string& text, int seconds = 60)
    {
        return WaitFor([&text](const std::string& out) { return out.find(text) != std::string::npos; }, seconds);
    }

    // ESC: the viewer ends at once with status 0.
    ProcessResult Quit()
    {
        Keys("Escape");
        return viewer->Wait(10);
    }

    RunningProcess& Viewer() { return *viewer; }

private:
    XServer x{1024, 768};
    const ScopedTempDir folder{"quillmoor-engine"};
    std::unique_ptr<RunningProcess> viewer;
    std::string window;
};

// The nice value of each thread of a process, from field 19 of /proc/PID/task/TID/stat.
std::vector<int> ThreadNiceValues(int pid)
{
    std::vector<int> values;
    std::error_code failure;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", failure)) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name in parentheses may hold spaces; the fields after it start with the state (3).
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int number = 3; number <= 19 && fields >> field; ++number)
            if (number == 19)
                values.push_back(std::stoi(field));
    }
    return values;
}

bool AnsweredWith(const std::string& out, const std::string& fen,
                  const std::function<bool(const ShownAnswer&)>& ok)
{
    for (const ShownAnswer& answer : ShownAnswers(out))
        if (answer.fen == fen && ok(answer))
            return true;
    return false;
}

// A mate in two: the panel shows #2, the arrow's move and the mating line. The viewer then dies of a
// SIGKILL, and the engine goes with it.
TEST(EngineProgramTest, FindsTheMateInTwoAndEndsWithAKilledViewer)
{
    if (!HaveStockfish())
        GTEST_SKIP() << "stockfish is not installed (make test installs it)";
    EngineSession session(kEngineFixtures + "/mate-in-two.pgn", {"--engine"});
    session.Keys("space End");
    const std::string fen = "1r3r1k/6pp/7N/3Q4/8/8/PP6/6K1 w - - 1 2";
    const std::string out = session.WaitFor([&fen](const std::string& text) {
        return AnsweredWith(text, fen, [](const ShownAnswer& a) { return a.figure == "#2"; });
    });
    ASSERT_TRUE(AnsweredWith(out, fen, [](const ShownAnswer& a) {
        return a.figure == "#2" && a.best == "d5g8" && a.line == "2. Qg8+ Rxg8 3. Nf7#";
    })) << out;
    const int engine = EnginePid(out);
    ASSERT_GT(engine, 0) << out;
    EXPECT_TRUE(ProcessAlive(engine));
    // Every thread of the engine, its search threads among them, thinks at a lower priority than the
    // viewer, which draws on the same cores.
    const std::vector<int> niceValues = ThreadNiceValues(engine);
    EXPECT_GE(niceValues.size(), 2u);
    for (const int value : niceValues)
        EXPECT_EQ(value, 10);

    kill(session.Viewer().Pid(), SIGKILL);
    session.Viewer().Wait(10);
    for (int i = 0; i < 100 && ProcessAlive(engine); ++i)
        Pause(100);
    EXPECT_FALSE(ProcessAlive(engine)) << "the engine outlived the viewer killed";
}

// The start position is about level; then 50 quick steps back and forth while the engine thinks: every
// answer shown is for the board it is shown with - its best move a legal move there, its line's first
// move that move - and the last answers are for the last position.
TEST(EngineProgramTest, ShowsOnlyAnswersForThePositionShown)
{
    if (!HaveStockfish())
        GTEST_SKIP() << "stockfish is not installed (make test installs it)";
    EngineSession session(kPgnFixtures + "/viewer-game.pgn", {"--engine"});
    session.Keys("space Home");
    std::string out = session.WaitFor([](const std::string& text) {
        return AnsweredWith(text, kInitialFen, [](const ShownAnswer& a) { return a.depth >= 12; });
    });
    ASSERT_TRUE(AnsweredWith(out, kInitialFen, [](const ShownAnswer& a) { return a.depth >= 12; })) << out;
    for (const ShownAnswer& answer : ShownAnswers(out))
        if (answer.fen == kInitialFen && answer.depth >= 12) {
            EXPECT_LE(std::abs(std::atof(answer.figure.c_str())), 1.0) << answer.figure;
            EXPECT_EQ(answer.figure.find('#'), std::string::npos) << answer.figure;
        }

    const size_t before = ShownAnswers(out).size();
    std::string steps;
    for (int i = 0; i < 50; ++i)
        steps += i % 5 == 4 ? "Left " : "Right ";
    session.Keys(steps, 40);
    session.Keys("c");
    out = session.WaitFor([](const std::string& text) { return !FenLines(text).empty(); });
    ASSERT_FALSE(FenLines(out).empty()) << out;
    const std::string last = FenLines(out).back();
    out = session.WaitFor([&last](const std::string& text) {
        return AnsweredWith(text, last, [](const ShownAnswer& a) { return a.depth >= 8; });
    });
    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;

    const std::vector<ShownAnswer> answers = ShownAnswers(result.out);
    ASSERT_GT(answers.size(), before + 1) << result.out;
    for (const ShownAnswer& answer : answers) {
        CRulesPosition position;
        ASSERT_TRUE(position.SetFen(answer.fen)) << answer.fen;
        std::string san;
        EXPECT_TRUE(position.Play(answer.best, san)) << answer.best << " is no move in " << answer.fen;
        std::istringstream words(answer.line);
        std::string number, first;
        words >> number >> first;
        EXPECT_EQ(first, san) << answer.line << " does not start with the best move " << answer.best;
    }
    // The position the steps ended on, which C printed, is the newest answer's.
    EXPECT_EQ(answers.back().fen, last);
}

// What the fake engine was sent, a line each.
std::vector<std::string> SentLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(log));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// Hidden, the window asks nothing of the engine: its search stops when the window is unmapped, and starts
// again on the same position when the window is mapped. The replay is paused, so nothing else asks.
TEST(EngineProgramTest, AHiddenWindowStopsTheSearchUntilItShowsAgain)
{
    const ScopedTempDir logFolder{"quillmoor-engine-log"};
    const std::string log = logFolder.path + "/sent";
    EngineSession session(kPgnFixtures + "/viewer-game.pgn", {"--engine", "--engine-path", kFakeEngine},
                          {"FAKE_ENGINE_MODE=hang", "FAKE_ENGINE_LOG=" + log});
    session.Keys("space");
    // Waits for the last line sent to be `last`, after `searches` searches were asked for (0: any number).
    const auto waitForLast = [&log](const std::string& last, size_t searches) {
        std::vector<std::string> sent;
        for (int tries = 0; tries < 150; ++tries) {
            sent = SentLines(log);
            if (!sent.empty() && sent.back() == last &&
                (searches == 0 ||
                 std::count(sent.begin(), sent.end(), "go infinite") == static_cast<long>(searches)))
                break;
            Pause(200);
        }
        return sent;
    };
    std::vector<std::string> sent = waitForLast("go infinite", 0);
    Pause(1000);
    sent = SentLines(log);
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent.back(), "go infinite") << "the paused replay still asks";
    const size_t searches = std::count(sent.begin(), sent.end(), "go infinite");
    const std::string position = sent[sent.size() - 2];

    session.WindowCommand("windowunmap");
    sent = waitForLast("stop", searches);
    EXPECT_EQ(sent.back(), "stop") << "hidden, the search goes on";
    Pause(1000);
    EXPECT_EQ(SentLines(log), sent) << "hidden, the engine is asked again";

    session.WindowCommand("windowmap");
    sent = waitForLast("go infinite", searches + 1);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), "go infinite") << "shown again, no search";
    EXPECT_EQ(sent[sent.size() - 2], position);

    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

struct FaultCase {
    std::string name;
    std::string program;  // --engine-path
    std::string mode;     // FAKE_ENGINE_MODE
    std::string caption;  // a part of the caption line that says what went wrong
};

class EngineFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Whatever the engine does, the caption says so in one line, the frames go on (the position stepped to is
// handed to the engine, which the frame does), ESC ends the viewer at once and no engine process is left.
TEST_P(EngineFaultTest, TheViewerGoesOnWithoutAnalysis)
{
    const FaultCase& c = GetParam();
    EngineSession session(kPgnFixtures + "/viewer-game.pgn", {"--engine", "--engine-path", c.program},
                          {"FAKE_ENGINE_MODE=" + c.mode});
    session.Keys("space");
    std::string out = session.WaitForText(c.caption, 30);
    ASSERT_NE(out.find(c.caption), std::string::npos) << out;
    session.Keys("Right Right Right c");
    out = session.WaitFor([](const std::string& text) { return !FenLines(text).empty(); }, 30);
    ASSERT_FALSE(FenLines(out).empty()) << out;
    const std::string asked = "engine asked " + FenLines(out).back();
    out = session.WaitForText(asked, 30);
    EXPECT_NE(out.find(asked), std::string::npos) << "the frames stopped: " << out;

    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const int engine = EnginePid(result.out);
    if (c.mode != "missing") {
        ASSERT_GT(engine, 0) << result.out;
        EXPECT_FALSE(ProcessAlive(engine)) << "the engine outlived the viewer";
    }
}

const std::vector<FaultCase> kFaults = {
    {"missing", "no-such-engine-quillmoor", "missing", "engine: no engine no-such-engine-quillmoor on PATH"},
    {"silent", kFakeEngine, "silent", "did not answer uci within 5 s"},
    {"hangs", kFakeEngine, "hang", "Fake hang: thinking"},
    {"dies_mid_line", kFakeEngine, "dies", "the engine Fake dies ended (status 3)"},
    {"garbage", kFakeEngine, "garbage", "the engine Fake garbage sent what is not UCI"},
};

INSTANTIATE_TEST_SUITE_P(Engines, EngineFaultTest, ::testing::ValuesIn(kFaults), ByName());

}  // namespace
