// The real programs against inputs that are not what they seem, a full disk, signals and a second
// recorder: one table, each row with its exit status, its message and what is left in the output folder.
// A hang fails its row through the timeout that ends it; no row measures time.
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

namespace {

// Pgn: a shell command line without a window, with PGN, VIEWER and RECORD for the programs.
// ProgramInShell: the program's window started by a shell command line (for its standard streams).
enum class Tool { Program, Record, Pgn, ProgramInShell };
// When the row's signal is sent: not at all, while the recorder sets up, or once its output is open.
enum class Stage { None, SetUp, Recording };
constexpr int kKeepsRunning = -1;  // the program runs on (until ESC, then 0)
constexpr int kTimeout = 60;

struct Row {
    const char* name;
    Tool tool;
    std::function<void(const std::string& dir)> prepare;  // changes the runnable folder
    // For Pgn: one shell command line. For ProgramInShell: the command line, then the keys (xdotool's
    // names) pressed in the window before ESC, if any.
    std::vector<std::string> args;
    int exitStatus;
    std::string message;  // a regular expression found in standard output and error together
    // `ls -A` of the output folder "out" at the end, a regular expression matching all of it ("-" for rows
    // that write none).
    std::string left;
    Stage stage = Stage::None;
    int signal = 0;
    bool tinyDisk = false;        // "out" is a full 256 kB tmpfs
    bool secondRecorder = false;  // the row's run is a second recorder while a first one records
    bool runAgain = false;        // a second run without a signal follows; `left` is after it
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

void Replace(const std::string& dir, const std::string& item, const std::function<void(const std::string&)>& make)
{
    const std::string path = dir + "/" + item;
    unlink(path.c_str());
    make(path);
}

auto Folder(const std::string& item)
{
    return [item](const std::string& dir) {
        Replace(dir, item, [](const std::string& p) { mkdir(p.c_str(), 0777); });
    };
}

auto Fifo(const std::string& item)
{
    return [item](const std::string& dir) {
        Replace(dir, item, [](const std::string& p) { mkfifo(p.c_str(), 0666); });
    };
}

auto Zero(const std::string& item)
{
    return [item](const std::string& dir) {
        Replace(dir, item, [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); });
    };
}

auto Plan(const std::string& text)
{
    return [text](const std::string& dir) { WriteFile(dir + "/gameplan.txt", text); };
}

auto Nothing()
{
    return [](const std::string&) {};
}

// An earlier recording of three frames in out/frames.
void EarlierFrames(const std::string& dir)
{
    mkdir((dir + "/out/frames").c_str(), 0777);
    for (const char* frame : {"frame-000001.png", "frame-000002.png", "frame-000003.png"})
        WriteFile(dir + "/out/frames/" + frame, std::string("earlier ") + frame);
}

void EarlierVideo(const std::string& dir)
{
    WriteFile(dir + "/out/replay.mp4", "earlier video");
}

// A runnable folder of its own: models as links to the built ones (so one can be replaced), the shaders,
// a one-move plan, the PGN fixtures and an empty output folder.
struct RunnableFolder : ScopedTempDir {
    RunnableFolder() : ScopedTempDir("quillmoor-robust")
    {
        const std::string run = QUILLMOOR_RUN_DIR;
        mkdir((path + "/models").c_str(), 0777);
        Shell("for f in " + run + "/models/*; do ln -s \"$f\" " + path + "/models/; done");
        for (const char* item : {"vertex.txt", "fragment.txt"})
            symlink((run + "/" + item).c_str(), (path + "/" + item).c_str());
        WriteFile(path + "/gameplan.txt", "e2 e3\n");
        mkdir((path + "/out").c_str(), 0777);
        Shell("cp " + std::string(QUILLMOOR_FIXTURE_DIR) + "/pgn/castle-kingside.pgn " + path + "/game.pgn");
    }
};

// Mounts a small tmpfs on `path` and fills it; unmounts when it goes.
class TinyDisk {
public:
    explicit TinyDisk(const std::string& where) : path(where)
    {
        mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (mounted)
            Shell("dd if=/dev/zero of=" + path + "/filler bs=4k 2>/dev/null");
    }
    ~TinyDisk()
    {
        if (mounted)
            umount(path.c_str());
    }
    bool mounted = false;

private:
    std::string path;
};

std::vector<std::string> RecordArgs(const std::vector<std::string>& args)
{
    // Small and slow-paced frames: quick to draw, and the one-move replay still lasts a few seconds.
    std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY, "--size=64x48", "--fps=10"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Waits until a name holding `part` shows in the folder: the recorder's lock (it is setting up) or a
// temporary name (it has opened its output).
bool WaitForTemporary(const std::string& folder, const std::string& part = ".tmp-")
{
    for (int i = 0; i < kTimeout * 50; ++i) {
        if (Shell("ls -A " + folder).find(part) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// An X server held stopped: a program opening this display waits there until the server goes on.
struct StoppedDisplay {
    StoppedDisplay() { kill(x.ServerPid(), SIGSTOP); }
    ~StoppedDisplay() { kill(x.ServerPid(), SIGCONT); }
    XServer x;
};

ProcessResult RunRecorder(const Row& row, const std::string& dir)
{
    // In set-up the recorder is held waiting for a display that does not answer: a quick machine would
    // otherwise let it open its output before the row's signal comes.
    std::unique_ptr<StoppedDisplay> display;
    if (row.stage == Stage::SetUp)
        display = std::make_unique<StoppedDisplay>();
    RunningProcess recorder(RecordArgs(row.args), dir,
                            display ? std::vector<std::string>{display->x.DisplayEnv()}
                                    : std::vector<std::string>{});
    if (row.stage == Stage::SetUp) {
        EXPECT_TRUE(WaitForTemporary(dir + "/out", ".lock")) << "the recorder never started";
    }
    if (row.stage == Stage::Recording) {
        EXPECT_TRUE(WaitForTemporary(dir + "/out")) << "the output was never opened";
    }
    if (row.signal != 0)
        kill(recorder.Pid(), row.signal);
    return recorder.Wait(kTimeout);
}

// xdotool's key names for one key pressed `times` times.
std::string Presses(const std::string& key, int times)
{
    std::string keys;
    for (int i = 0; i < times; ++i)
        keys += key + " ";
    return keys;
}

// The row's command line with the programs' paths in place of their names.
std::string CommandLine(std::string command)
{
    const std::pair<std::string, std::string> programs[] = {
        {"PGN", QUILLMOOR_PGN_BINARY}, {"VIEWER", QUILLMOOR_BINARY}, {"RECORD", QUILLMOOR_RECORD_BINARY}};
    for (const auto& [name, binary] : programs)
        for (size_t at = command.find(name); at != std::string::npos; at = command.find(name, at + binary.size()))
            command.replace(at, name.size(), binary);
    return command;
}

ProcessResult RunProgram(const Row& row, const std::string& dir)
{
    XServer x;
    std::vector<std::string> argv = {QUILLMOOR_BINARY};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    if (row.tool == Tool::ProgramInShell)
        argv = {"/bin/bash", "-c", CommandLine(row.args.at(0))};
    RunningProcess program(argv, dir, WithCrashTrace({x.DisplayEnv()}));
    if (row.exitStatus != kKeepsRunning)
        return program.Wait(kTimeout);
    // It keeps running: the window shows and ESC still ends it.
    const std::string window = x.WaitForWindow("Quillmoor");
    EXPECT_FALSE(window.empty()) << "no window";
    if (row.tool == Tool::ProgramInShell && row.args.size() > 1)
        x.Run("xdotool windowfocus --sync " + window + " key --delay 1 " + row.args[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(program.Running()) << "the program ended";
    x.Run("xdotool windowfocus " + window + " key Escape");
    return program.Wait(kTimeout);
}

ProcessResult RunPgn(const Row& row, const std::string& dir)
{
    return RunProcess({"/bin/bash", "-c", CommandLine(row.args.at(0))}, dir, {}, kTimeout);
}

class RobustnessTest : public ::testing::TestWithParam<Row> {};

// Under the leak checker a program's last lines are followed by the list of the suppressions it used;
// the rows' messages are about the program's own lines.
std::string WithoutLeakCheckReport(std::string text)
{
    const size_t report = text.find("-----------------------------------------------------\nSuppressions used:");
    if (report != std::string::npos)
        text.erase(report);
    return text;
}

TEST_P(RobustnessTest, EndsWithItsStatusItsLineAndNothingLeftBehind)
{
    const Row& row = GetParam();
    if (row.tinyDisk && geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    RunnableFolder folder;
    const std::string& dir = folder.path;
    std::unique_ptr<TinyDisk> disk;
    if (row.tinyDisk) {
        disk = std::make_unique<TinyDisk>(dir + "/out");
        if (!disk->mounted)
            GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    row.prepare(dir);

    ProcessResult result;
    if (row.tool == Tool::Program || row.tool == Tool::ProgramInShell) {
        result = RunProgram(row, dir);
    } else if (row.tool == Tool::Pgn) {
        result = RunPgn(row, dir);
    } else if (row.secondRecorder) {
        RunningProcess first(RecordArgs(row.args), dir);
        ASSERT_TRUE(WaitForTemporary(dir + "/out"));
        // Held where it is while the second one runs: a quick machine could otherwise finish its video first.
        kill(first.Pid(), SIGSTOP);
        result = RunProcess(RecordArgs(row.args), dir, {}, kTimeout);
        kill(first.Pid(), SIGCONT);
        const ProcessResult firstResult = first.Wait(kTimeout);
        EXPECT_EQ(firstResult.exitStatus, 0) << "the first recorder: " << firstResult.err;
    } else {
        result = RunRecorder(row, dir);
    }

    const std::string said = WithoutLeakCheckReport(result.out + result.err);
    EXPECT_EQ(result.exitStatus, row.exitStatus == kKeepsRunning ? 0 : row.exitStatus) << said;
    EXPECT_TRUE(std::regex_search(said, std::regex(row.message))) << "wanted /" << row.message << "/ in:\n"
                                                                  << said;
    if (row.runAgain) {
        const ProcessResult again = RunProcess(RecordArgs(row.args), dir, {}, kTimeout);
        EXPECT_EQ(again.exitStatus, 0) << again.err;
    }
    if (row.left != "-") {
        const std::string left = Shell("ls -A " + dir + "/out");
        EXPECT_TRUE(std::regex_match(left, std::regex(row.left))) << "wanted /" << row.left << "/ for:\n" << left;
    }
    // Whatever was there before keeps its bytes.
    using Prepare = void (*)(const std::string&);
    const Prepare* earlier = row.prepare.target<Prepare>();
    if (earlier && *earlier == &EarlierFrames) {
        const std::string frames = Shell("ls " + dir + "/out/frames | tr '\\n' ' '");
        if (row.exitStatus != 0) {
            for (const char* frame : {"frame-000001.png", "frame-000002.png", "frame-000003.png"})
                EXPECT_EQ(ReadFile(dir + "/out/frames/" + frame), std::string("earlier ") + frame);
            EXPECT_EQ(frames, "frame-000001.png frame-000002.png frame-000003.png");
        } else {
            EXPECT_EQ(Shell("ls " + dir + "/out/frames | wc -l"), "47") << "no earlier frame is left over";
        }
    }
    if (earlier && *earlier == &EarlierVideo && row.exitStatus != 0) {
        EXPECT_EQ(ReadFile(dir + "/out/replay.mp4"), "earlier video");
    }
}

const std::string kModelFailed = "Vardoplex: Error: Loading 3DS modelf models/b_pawn.3ds failed.\n";
// One pawn step at 10 frames a second: 27 frames of replay and 20 of tail.
const std::string kWrote = "quillmoor-record: wrote 47 frames, 64 x 48 at 10 fps";
// The line of a stopped recorder: alone in set-up, after the progress line's end while recording.
std::string Stopped(const char* signal, Stage stage)
{
    return std::string(stage == Stage::SetUp ? "^" : "\n") + "quillmoor-record: stopped by " + signal +
           "; nothing was written\n";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RobustnessTest,
    ::testing::Values(
        // The program: a folder, FIFO or device under a file's name counts as that file missing.
        Row{"shader_is_a_folder",
            Tool::Program,
            Folder("fragment.txt"),
            {},
            kKeepsRunning,
            "fragment.txt is a folder, not a regular file.\nCannot open shader file \"fragment.txt\"",
            "-"},
        Row{"shader_links_to_dev_zero",
            Tool::Program,
            Zero("vertex.txt"),
            {},
            kKeepsRunning,
            "vertex.txt is a character device, not a regular file.\nCannot open shader file \"vertex.txt\"",
            "-"},
        Row{"model_is_a_folder",
            Tool::Program,
            Folder("models/b_pawn.3ds"),
            {},
            1,
            "Vardoplex: Error: models/b_pawn.3ds is a folder, not a regular file.\n" + kModelFailed,
            "-"},
        Row{"model_links_to_dev_zero",
            Tool::Program,
            Zero("models/b_pawn.3ds"),
            {},
            1,
            "models/b_pawn.3ds is a character device, not a regular file.\n" + kModelFailed,
            "-"},
        Row{"model_is_a_fifo",
            Tool::Program,
            Fifo("models/b_pawn.3ds"),
            {},
            1,
            "models/b_pawn.3ds is a FIFO \\(named pipe\\), not a regular file.\n" + kModelFailed,
            "-"},
        Row{"texture_is_a_folder",
            Tool::Program,
            Folder("models/edge.png"),
            {},
            kKeepsRunning,
            "Load of texture models/edge.png die not succeed! File not found!",
            "-"},
        Row{"texture_links_to_dev_zero",
            Tool::Program,
            Zero("models/edge.png"),
            {},
            kKeepsRunning,
            "Load of texture models/edge.png die not succeed! File not found!",
            "-"},
        Row{"plan_is_a_fifo_without_writer",
            Tool::Program,
            Fifo("gameplan.txt"),
            {},
            kKeepsRunning,
            "gameplan.txt is a FIFO \\(named pipe\\), not a regular file: the pieces stay where they stand.\n",
            "-"},
        Row{"plan_links_to_dev_zero",
            Tool::Program,
            Zero("gameplan.txt"),
            {},
            kKeepsRunning,
            "gameplan.txt is a character device, not a regular file",
            "-"},
        Row{"viewer_plan_is_a_fifo",
            Tool::Program,
            Fifo("moves.txt"),
            {"--plan=moves.txt"},
            1,
            "^quillmoor: moves.txt is a FIFO \\(named pipe\\), not a regular file\n",
            "-"},

        // The recorder refuses unfit content up front, and a plan with a move off the board ends.
        Row{"record_plan_is_a_fifo",
            Tool::Record,
            Fifo("gameplan.txt"),
            {"out/replay.mp4"},
            1,
            "^quillmoor-record: unfit content: ./gameplan.txt is a FIFO \\(named pipe\\), not a regular file\n",
            ""},
        Row{"record_plan_links_to_dev_zero",
            Tool::Record,
            Zero("gameplan.txt"),
            {"out/replay.mp4"},
            1,
            "unfit content: ./gameplan.txt is a character device, not a regular file\n",
            ""},
        Row{"record_model_is_a_folder",
            Tool::Record,
            Folder("models/b_pawn.3ds"),
            {"out/replay.mp4"},
            1,
            kModelFailed,
            ""},
        Row{"record_move_off_the_board",
            Tool::Record,
            Plan("e2 e-2147483648\ne2 e3\n"),
            {"--png=out/frames"},
            0,
            "quillmoor-record: wrote 49 frames, 64 x 48 at 10 fps",
            "frames"},

        // Outputs: all or nothing, an existing one only with --overwrite, one recorder at a time.
        Row{"full_disk_png",
            Tool::Record,
            Nothing(),
            {"--png=out/frames"},
            1,
            "\nquillmoor-record: cannot write .*/out/frames/frame-000001.png: No space left on device\n",
            "filler",
            Stage::None,
            0,
            true},
        Row{"full_disk_video",
            Tool::Record,
            Nothing(),
            {"out/replay.mp4"},
            1,
            "\nquillmoor-record: ffmpeg failed: .*No space left on device\n",
            "filler",
            Stage::None,
            0,
            true},
        Row{"existing_video_refused",
            Tool::Record,
            EarlierVideo,
            {"out/replay.mp4"},
            1,
            "^quillmoor-record: .*/out/replay.mp4 exists; give --overwrite to replace it\n",
            "replay.mp4"},
        Row{"existing_frames_refused",
            Tool::Record,
            EarlierFrames,
            {"--png=out/frames"},
            1,
            "^quillmoor-record: .*/out/frames holds an earlier recording; give --overwrite to replace it\n",
            "frames"},
        Row{"overwrite_stopped_half_way_keeps_earlier_frames",
            Tool::Record,
            EarlierFrames,
            {"--overwrite", "--png=out/frames"},
            1,
            Stopped("SIGTERM", Stage::Recording),
            "frames",
            Stage::Recording,
            SIGTERM},
        Row{"overwrite_replaces_all_earlier_frames",
            Tool::Record,
            EarlierFrames,
            {"-y", "--png=out/frames"},
            0,
            kWrote,
            "frames"},
        Row{"overwrite_replaces_the_video",
            Tool::Record,
            EarlierVideo,
            {"--overwrite", "out/replay.mp4"},
            0,
            kWrote,
            "replay.mp4"},
        Row{"second_recorder_refused",
            Tool::Record,
            Nothing(),
            {"out/replay.mp4"},
            1,
            "^quillmoor-record: another recorder is writing .*/out/replay.mp4 \\(it holds "
            ".*/out/replay.mp4.lock\\)\n",
            "replay.mp4",
            Stage::None,
            0,
            false,
            true},
        Row{"killed_run_cleaned_by_the_next",
            Tool::Record,
            Nothing(),
            {"out/replay.mp4"},
            128 + SIGKILL,
            "",
            "replay.mp4",
            Stage::Recording,
            SIGKILL,
            false,
            false,
            true},
        Row{"killed_png_run_cleaned_by_the_next",
            Tool::Record,
            Nothing(),
            {"--png=out/frames"},
            128 + SIGKILL,
            "",
            "frames",
            Stage::Recording,
            SIGKILL,
            false,
            false,
            true},

        // Every stop signal alike, in set-up and while recording.
        Row{"sigterm_in_set_up",
            Tool::Record,
            Nothing(),
            {"out/replay.mp4"},
            1,
            Stopped("SIGTERM", Stage::SetUp),
            "",
            Stage::SetUp,
            SIGTERM},
        Row{"sigint_in_set_up",
            Tool::Record,
            Nothing(),
            {"out/replay.mp4"},
            1,
            Stopped("SIGINT", Stage::SetUp),
            "",
            Stage::SetUp,
            SIGINT},
        Row{"sighup_in_set_up",
            Tool::Record,
            Nothing(),
            {"--png=out/frames"},
            1,
            Stopped("SIGHUP", Stage::SetUp),
            "",
            Stage::SetUp,
            SIGHUP},
        Row{"sigquit_in_set_up",
            Tool::Record,
            Nothing(),
            {"out/replay.mp4"},
            1,
            Stopped("SIGQUIT", Stage::SetUp),
            "",
            Stage::SetUp,
            SIGQUIT},
        Row{"sigterm_waiting_for_a_pgn_fifo",
            Tool::Record,
            Fifo("game.pgn"),
            {"game.pgn", "out/replay.mp4"},
            1,
            Stopped("SIGTERM", Stage::SetUp),
            "",
            Stage::SetUp,
            SIGTERM},
        // Ten minutes of still end, which the signal cuts short: the recording is under way when it comes.
        Row{"sigterm_recording",
            Tool::Record,
            Nothing(),
            {"--hold=600", "out/replay.mp4"},
            1,
            Stopped("SIGTERM", Stage::Recording),
            "",
            Stage::Recording,
            SIGTERM},
        Row{"sigint_recording",
            Tool::Record,
            Nothing(),
            {"--hold=600", "--png=out/frames"},
            1,
            Stopped("SIGINT", Stage::Recording),
            "",
            Stage::Recording,
            SIGINT},
        Row{"sighup_recording",
            Tool::Record,
            Nothing(),
            {"--hold=600", "out/replay.mp4"},
            1,
            Stopped("SIGHUP", Stage::Recording),
            "",
            Stage::Recording,
            SIGHUP},
        Row{"sigquit_recording",
            Tool::Record,
            Nothing(),
            {"--hold=600", "--png=out/frames"},
            1,
            Stopped("SIGQUIT", Stage::Recording),
            "",
            Stage::Recording,
            SIGQUIT},

        // quillmoor-pgn reads its input once, from wherever it comes.
        Row{"pgn_standard_input", Tool::Pgn, Nothing(), {"cat game.pgn | PGN -"}, 0, "^e2 e4\ne7 e5\n", ""},
        Row{"pgn_dev_stdin", Tool::Pgn, Nothing(), {"cat game.pgn | PGN /dev/stdin"}, 0, "^e2 e4\ne7 e5\n", ""},
        Row{"pgn_process_substitution", Tool::Pgn, Nothing(), {"PGN <(cat game.pgn)"}, 0, "^e2 e4\ne7 e5\n", ""},
        Row{"pgn_folder",
            Tool::Pgn,
            Folder("game.pgn"),
            {"PGN game.pgn"},
            1,
            "^quillmoor-pgn: game.pgn is a folder, not a file or a pipe\n",
            ""},
        Row{"pgn_links_to_dev_zero",
            Tool::Pgn,
            Zero("game.pgn"),
            {"PGN game.pgn"},
            1,
            "^quillmoor-pgn: game.pgn is a character device, not a file or a pipe\n",
            ""},
        Row{"pgn_escapes_in_tags",
            Tool::Pgn,
            [](const std::string& dir) {
                WriteFile(dir + "/game.pgn", "[Event \"\x1b]0;owned\x07\"]\n[White \"a\x1b[2Jb\"]\n\n1. e4 *\n");
            },
            {"PGN --list game.pgn"},
            0,
            "^1\ta\\?\\[2Jb - \\?\t\\?\\]0;owned\\?\t",
            ""},
        // --output replaces a regular file or makes a new one, and writes through a link to its target.
        Row{"pgn_output_is_a_fifo",
            Tool::Pgn,
            Fifo("out/plan"),
            {"exec 2>&1; PGN --output out/plan game.pgn; echo status $?; stat -c %F out/plan"},
            0,
            "^quillmoor-pgn: cannot write out/plan: it is a FIFO \\(named pipe\\), not a regular file\nstatus "
            "1\nfifo\n$",
            "plan"},
        Row{"pgn_output_is_a_folder",
            Tool::Pgn,
            Folder("out/plan"),
            {"exec 2>&1; PGN --output out/plan game.pgn; echo status $?"},
            0,
            "^quillmoor-pgn: cannot write out/plan: it is a folder, not a regular file\nstatus 1\n$",
            "plan"},
        Row{"pgn_output_links_to_a_device",
            Tool::Pgn,
            [](const std::string& dir) { ASSERT_EQ(symlink("/dev/null", (dir + "/out/null").c_str()), 0); },
            {"exec 2>&1; PGN --output out/null game.pgn; echo status $?; stat -c %F out/null /dev/null"},
            0,
            "^quillmoor-pgn: cannot write out/null: /dev/null is a character device, not a regular file\nstatus "
            "1\nsymbolic link\ncharacter special file\n$",
            "null"},
        Row{"pgn_output_through_a_link",
            Tool::Pgn,
            [](const std::string& dir) {
                mkdir((dir + "/plans").c_str(), 0777);
                WriteFile(dir + "/plans/plan.txt", "old");
                chmod((dir + "/plans/plan.txt").c_str(), 0600);
                ASSERT_EQ(symlink("../plans/plan.txt", (dir + "/out/link").c_str()), 0);
            },
            {"PGN --output out/link game.pgn && readlink out/link && ls -A plans && stat -c %a plans/plan.txt && "
             "head -1 plans/plan.txt"},
            0,
            "^\\.\\./plans/plan\\.txt\nplan\\.txt\n600\ne2 e4\n$",
            "link"},

        // A closed standard descriptor is the null device: nothing the program opens takes its place.
        Row{"pgn_standard_input_closed",
            Tool::Pgn,
            Nothing(),
            {"PGN --list game.pgn <&-"},
            0,
            "^1\tWhite - Black\t",
            ""},
        Row{"pgn_standard_output_and_error_closed",
            Tool::Pgn,
            Nothing(),
            {"PGN --output out/plan.txt game.pgn >&- 2>&-; echo status $?; head -1 out/plan.txt"},
            0,
            "^status 0\ne2 e4\n$",
            "plan\\.txt"},
        Row{"viewer_list_standard_output_closed",
            Tool::Pgn,
            Nothing(),
            {"VIEWER --list game.pgn >&-; echo status $?"},
            0,
            "^status 0\n$",
            ""},
        Row{"viewer_standard_error_closed",
            Tool::ProgramInShell,
            Nothing(),
            {"VIEWER game.pgn 2>&-"},
            kKeepsRunning,
            "",
            "-"},
        Row{"record_standard_input_closed",
            Tool::Pgn,
            Nothing(),
            {"RECORD --size=64x48 --fps=10 --speed=16 game.pgn out/replay.mp4 <&-"},
            0,
            "^quillmoor-record: wrote [0-9]+ frames, 64 x 48 at 10 fps",
            "replay\\.mp4"},

        // Standard output that cannot take what is written: status 1 and one line.
        Row{"viewer_list_to_a_full_disk",
            Tool::Pgn,
            Nothing(),
            {"VIEWER --list game.pgn > /dev/full"},
            1,
            "^quillmoor: cannot write standard output: No space left on device\n$",
            ""},
        Row{"pgn_version_to_a_full_disk",
            Tool::Pgn,
            Nothing(),
            {"PGN --version > /dev/full"},
            1,
            "^quillmoor-pgn: cannot write standard output: No space left on device\n$",
            ""},
        Row{"record_help_to_a_full_disk",
            Tool::Pgn,
            Nothing(),
            {"RECORD --help > /dev/full"},
            1,
            "^quillmoor-record: cannot write standard output: No space left on device\n$",
            ""},

        // The viewer's C lines: a reader too slow or gone never stops the frame nor ends the viewer.
        Row{"viewer_reader_never_reads",
            Tool::ProgramInShell,
            Fifo("stalled"),
            {"sleep 300 < stalled & VIEWER game.pgn > stalled; s=$?; kill $!; exit $s", Presses("c", 2000)},
            kKeepsRunning,
            "(^|\n)quillmoor: [0-9]+ lines of standard output dropped: nothing read them in time\n$",
            "-"},
        Row{"viewer_reader_gone_at_start",
            Tool::ProgramInShell,
            Nothing(),
            {"set -o pipefail; VIEWER game.pgn | true", "c c"},
            kKeepsRunning,
            "(^|\n)quillmoor: 2 lines of standard output dropped: nothing read them in time\n$",
            "-"},
        Row{"viewer_reader_gone_after_a_line",
            Tool::ProgramInShell,
            Nothing(),
            {"set -o pipefail; VIEWER game.pgn | head -1 > /dev/null", "c c c"},
            kKeepsRunning,
            "(^|\n)quillmoor: [1-3] lines? of standard output dropped: nothing read (it|them) in time\n$",
            "-"},

        // Move numbers past 32 bits from a FEN; past the bound the start position is refused.
        Row{"pgn_move_number_past_32_bits",
            Tool::Pgn,
            [](const std::string& dir) {
                WriteFile(dir + "/game.pgn",
                          "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K1N1 w - - 0 2147483647\"]\n\n"
                          "1. Nf3 Kd7 2. Nxe8 *\n");
            },
            {"PGN --list game.pgn"},
            0,
            "[^-]2147483648\\. ",
            ""},
        Row{"viewer_move_number_past_the_bound",
            Tool::Pgn,
            [](const std::string& dir) {
                WriteFile(dir + "/game.pgn",
                          "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K1N1 w - - 0 9223372036854775807\"]\n\n"
                          "1. Nf3 Kd7 *\n");
            },
            {"VIEWER game.pgn"},
            1,
            "^quillmoor: game 1 of game.pgn [^\n]*: unreadable start position '[^\n]* 9223372036854775807'\n$",
            ""},

        // pgn-extract ends with the program, whatever ends it.
        Row{"pgn_extract_ends_with_its_parent",
            Tool::Pgn,
            [](const std::string& dir) {
                // One long game, so that pgn-extract is still reading it when it is found.
                std::string moves;
                for (int i = 1; i < 1000000; i += 2)
                    moves += std::to_string(i) + ". Nf3 Nf6 " + std::to_string(i + 1) + ". Ng1 Ng8 ";
                WriteFile(dir + "/big.pgn", "[White \"W\"]\n[Black \"B\"]\n\n" + moves + "*\n");
            },
            // Once found, pgn-extract is stopped where it is: a fast machine would otherwise let it finish
            // the game, and the program with it, before the program is ended.
            {"here=$(pwd -P); extracting() { for q in $(pgrep -x pgn-extract); do "
             "[ \"$(readlink /proc/$q/cwd 2>/dev/null)\" = \"$here\" ] && echo $q; done; }; "
             "PGN --list big.pgn > /dev/null & p=$!; "
             "for i in $(seq 2000); do q=$(extracting); [ -n \"$q\" ] && break; sleep 0.01; done; "
             "kill -STOP $q; echo started $(extracting | wc -l); kill -TERM $p; wait $p; echo status $?; "
             "for i in $(seq 500); do [ -z \"$(extracting)\" ] && break; sleep 0.02; done; echo left "
             "$(extracting | wc -l)"},
            0,
            "^started 1\nstatus 143\nleft 0\n$",
            ""},

        // File names and tags reach the console as one line, without escapes or reordering.
        Row{"pgn_path_with_a_line_break_and_an_escape",
            Tool::Pgn,
            Nothing(),
            {"PGN $'no\\nsuch\\e[2J.pgn'"},
            1,
            "^quillmoor-pgn: cannot read no\\?such\\?\\[2J\\.pgn: No such file or directory\n$",
            ""},
        Row{"viewer_path_with_a_line_break",
            Tool::Pgn,
            Nothing(),
            {"VIEWER $'x\\ny.pgn'"},
            1,
            "^quillmoor: cannot read x\\?y\\.pgn: No such file or directory\n$",
            ""},
        Row{"record_path_with_a_title_escape",
            Tool::Pgn,
            Nothing(),
            {"RECORD $'x\\e]0;t\\ay.pgn' out/x.mp4"},
            1,
            "^quillmoor-record: cannot read x\\?\\]0;t\\?y\\.pgn: No such file or directory\n$",
            ""},
        Row{"pgn_bidi_controls_in_tags",
            Tool::Pgn,
            [](const std::string& dir) {
                WriteFile(dir + "/game.pgn", "[White \"a\xe2\x80\xae"
                                             "b\"]\n[Black \"c\xe2\x81\xa6"
                                             "d\"]\n\n1. e4 *\n");
            },
            {"PGN --list game.pgn"},
            0,
            "^1\ta\\?b - c\\?d\t",
            ""},

        // At one frame a second, several plies pass in a frame when the speed asks for it: forty plies take
        // five seconds at 16 and ten at 8 (after the first position's still second, and before two seconds'
        // tail), and the first estimate says about as much.
        Row{"record_speed_at_one_frame_a_second",
            Tool::Pgn,
            [](const std::string& dir) {
                std::string moves;
                for (int i = 1; i <= 20; i += 2)
                    moves += std::to_string(i) + ". Nf3 Nf6 " + std::to_string(i + 1) + ". Ng1 Ng8 ";
                WriteFile(dir + "/game.pgn", "[White \"W\"]\n[Black \"B\"]\n\n" + moves + "*\n");
            },
            {"for s in 16 8; do RECORD --size=64x48 --fps=1 --speed=$s --png=out/at$s game.pgn 2>&1 | tr '\\r' "
             "'\\n' | grep -o 'frame 1 of [0-9]*\\|wrote [0-9]* frames'; done"},
            0,
            "^frame 1 of [6-9]\nwrote 8 frames\nframe 1 of 1[0-5]\nwrote 13 frames\n$",
            "at16\nat8"},

        // A killed recorder's lock file and temporaries go with the next recording into the same folder,
        // whatever its output; a running recorder's stay.
        Row{"killed_run_cleaned_by_another_output",
            Tool::Pgn,
            Nothing(),
            {"RECORD --size=64x48 --fps=10 game.pgn out/a.mp4 2>/dev/null & p=$!; for i in $(seq 1500); do ls out "
             "| "
             "grep -q 'a.mp4.tmp-' && break; sleep 0.02; done; kill -KILL $p; wait $p; echo status $?; ls -A out "
             "| "
             "sed 's/tmp-.*/tmp-/'; RECORD --size=64x48 --fps=10 --speed=16 game.pgn out/b.mp4 > /dev/null 2>&1; "
             "echo status $?"},
            0,
            "^status 137\na\\.mp4\\.lock\na\\.mp4\\.tmp-\nstatus 0\n",
            "b\\.mp4"},

        // A game number is checked against the file alone, however large.
        Row{"pgn_game_beyond_a_million",
            Tool::Pgn,
            Nothing(),
            {"PGN --game 1000050 game.pgn"},
            1,
            "^quillmoor-pgn: game.pgn holds 1 game; there is no game 1000050\n$",
            ""},
        Row{"viewer_game_beyond_a_million",
            Tool::Program,
            Nothing(),
            {"--game=1000050", "game.pgn"},
            1,
            "^quillmoor: game.pgn holds 1 game; there is no game 1000050\n$",
            "-"},
        Row{"record_game_beyond_a_million",
            Tool::Record,
            Nothing(),
            {"--game=1000050", "game.pgn", "out/replay.mp4"},
            1,
            "^quillmoor-record: game.pgn holds 1 game; there is no game 1000050\n$",
            ""},
        Row{"pgn_output_keeps_permissions",
            Tool::Pgn,
            [](const std::string& dir) {
                WriteFile(dir + "/out/gameplan.txt", "old");
                chmod((dir + "/out/gameplan.txt").c_str(), 0600);
            },
            {"PGN --output out/gameplan.txt game.pgn && stat -c %a out/gameplan.txt"},
            0,
            "^600\n",
            "gameplan.txt"}),
    ByName());

}  // namespace
