// quillmoor-record --all and --games: a batch of games recorded into a folder by recorders that GNU
// parallel runs, each video checked by ffprobe; a stopped batch run again, and a game that fails.
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kEvent = QUILLMOOR_FIXTURE_DIR "/pgn/event-four-games.pgn";
// The players' names made safe: no shell runs the `$(...)`, quotes and backquotes of game 2, game 3's
// slashes and dots go, its accented letters stay, game 4's 200-character name is cut and "?" is unknown.
const std::vector<std::string> kEventVideos = {
    "001-Adams_Ann-Brook_Ben.mp4",
    "002-touch_pwned-x_touch_pwned2_touch_pwned3.mp4",
    "003-Côté_quoted-Müller-Ørsted.mp4",
    "004-Aurelio_Bartholomew_Aurelio_Bartholomew-unknown.mp4",
};
// Small, short and quick: a few seconds of video a game.
const std::vector<std::string> kQuick = {"--size=160x120", "--fps=5", "--speed=16"};

ProcessResult RecordBatch(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY};
    argv.insert(argv.end(), kQuick.begin(), kQuick.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, dir, {"DISPLAY="}, 300);
}

// The finished videos in a folder, by name (a recorder's temporary is OUTPUT.tmp-XXXXXX...).
std::vector<std::string> Videos(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".mp4" && name.find(".tmp-") == std::string::npos)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A playable video of a few seconds at 5 fps: every frame decodes and the frames fill its length.
void ExpectPlayable(const std::string& video)
{
    SCOPED_TRACE(video);
    const std::string probe = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames,duration,width,height -of default=nw=1 '" +
                              video + "'";
    const std::string said = Shell(probe);
    const auto value = [&said](const std::string& key) {
        const size_t at = said.find(key + "=");
        return at == std::string::npos ? -1.0 : std::stod(said.substr(at + key.size() + 1));
    };
    EXPECT_EQ(value("width"), 160) << said;
    EXPECT_EQ(value("height"), 120) << said;
    const double frames = value("nb_read_frames");
    EXPECT_GE(frames, 10) << said;
    EXPECT_NEAR(value("duration"), frames / 5.0, 0.21) << said;
}

std::string Mtime(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(RecordBatchTest, RecordsEveryGameIntoItsOwnSafelyNamedVideo)
{
    const ScopedTempDir temp("quillmoor-record-batch");
    const std::string& dir = temp.path;
    const ProcessResult result = RecordBatch({"--all", "-j", "2", kEvent, "event"}, dir);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(Videos(dir + "/event"), kEventVideos);
    for (const std::string& video : kEventVideos) {
        ExpectPlayable(dir + "/event/" + video);
        EXPECT_NE(result.out.find("quillmoor-record: wrote "), std::string::npos) << result.out;
    }
    EXPECT_EQ(Count(result.out, "quillmoor-record: wrote "), 4u) << result.out;
    EXPECT_NE(result.out.find("quillmoor-record: 4 games recorded in " + dir + "/event\n"), std::string::npos)
        << result.out;
    // Nothing of the players' names ran.
    EXPECT_EQ(Shell("find " + dir + " -name 'pwned*' | wc -l"), "0");
}

// Stopped after its first video, the batch run again records the three games it had not finished.
TEST(RecordBatchTest, AStoppedBatchRunAgainRecordsOnlyTheGamesNotFinished)
{
    const ScopedTempDir temp("quillmoor-record-batch-resume");
    const std::string& dir = temp.path;
    const std::string folder = dir + "/event";
    std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY};
    argv.insert(argv.end(), kQuick.begin(), kQuick.end());
    argv.insert(argv.end(), {"--all", "--jobs=1", kEvent, "event"});
    std::string firstVideo;
    {
        RunningProcess batch(argv, dir, {"DISPLAY="});
        for (int wait = 0; wait < 1200 && batch.Running(); ++wait) {
            std::error_code ignored;
            if (std::filesystem::is_directory(folder, ignored) && !Videos(folder).empty())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(batch.Running()) << "the batch ended before it could be stopped";
        kill(batch.Pid(), SIGTERM);
        const ProcessResult stopped = batch.Wait(120);
        EXPECT_EQ(stopped.exitStatus, 1);
        EXPECT_NE(stopped.err.find("quillmoor-record: stopped by SIGTERM; the same command records the games "
                                   "not finished into " +
                                   folder + "\n"),
                  std::string::npos)
            << stopped.err;
        ASSERT_EQ(Videos(folder), std::vector<std::string>{kEventVideos[0]});
        // The stopped recorder's lock and temporaries are gone by the time the batch ends.
        EXPECT_EQ(Shell("ls -A '" + folder + "'"), std::string(".quillmoor-record-batch\n") + kEventVideos[0]);
    }
    const std::string firstMtime = Mtime(folder + "/" + kEventVideos[0]);

    const ProcessResult again = RecordBatch({"--all", "--jobs=1", kEvent, "event"}, dir);
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(Count(again.out, "quillmoor-record: wrote "), 3u) << again.out;
    EXPECT_EQ(again.out.find(kEventVideos[0]), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("quillmoor-record: 4 games recorded in " + folder + " (1 by an earlier run)\n"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(Mtime(folder + "/" + kEventVideos[0]), firstMtime);
    EXPECT_EQ(Videos(folder), kEventVideos);
}

TEST(RecordBatchTest, AGameThatFailsIsListedAndTheOthersKept)
{
    const ScopedTempDir temp("quillmoor-record-batch-failure");
    const std::string& dir = temp.path;
    const ProcessResult result =
        RecordBatch({"--games=1-2", "-j", "2", QUILLMOOR_FIXTURE_DIR "/pgn/illegal-move.pgn", "games"}, dir);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Videos(dir + "/games"), std::vector<std::string>{"001-Dee_Dan-Eve_Ed.mp4"});
    const std::string listed = "quillmoor-record: 1 of 2 games recorded in " + dir +
                               "/games; not recorded:\n  game 2, 002-Eve_Ed-Dee_Dan.mp4: ";
    const size_t at = result.err.find(listed);
    ASSERT_NE(at, std::string::npos) << result.err;
    EXPECT_NE(result.err.find("illegal move 2. Ke3", at), std::string::npos) << result.err;
    ExpectPlayable(dir + "/games/001-Dee_Dan-Eve_Ed.mp4");
}

// --hosts through parallel's ssh logins: a stand-in for ssh runs the host's side in a folder of its own,
// with the recorder on its PATH. The game whose players' names hold shell code goes there and back (the
// PGN file by rsync, the command through the stand-in's shell, the video by rsync) and nothing runs.
// SHELL is empty, as where a service starts the batch: the hosts' jobs must not depend on it.
TEST(RecordBatchTest, RecordsOnTheHostsOfTheHostsFile)
{
    const ScopedTempDir temp("quillmoor-record-batch-hosts");
    const std::string& dir = temp.path;
    const std::string host = dir + "/host";
    std::filesystem::create_directory(host);
    const std::string recorderFolder = std::filesystem::path(QUILLMOOR_RECORD_BINARY).parent_path().string();
    WriteFile(dir + "/ssh", "#!/bin/bash\n"
                            "while [[ $1 == -* ]]; do case $1 in -l|-o|-p|-i) shift 2;; *) shift;; esac; done\n"
                            "shift; [[ $1 == -- ]] && shift\n"
                            "cd '" +
                                host + "' && PATH='" + recorderFolder + "':$PATH exec bash -c \"$*\"\n");
    chmod((dir + "/ssh").c_str(), 0755);
    WriteFile(dir + "/hosts.txt", "elsewhere\n");
    std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY};
    argv.insert(argv.end(), kQuick.begin(), kQuick.end());
    argv.insert(argv.end(), {"--games=2", "--hosts=hosts.txt", kEvent, "event"});
    const ProcessResult result =
        RunProcess(argv, dir, {"DISPLAY=", "SHELL=", "PARALLEL_SSH=" + dir + "/ssh"}, 300);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(Videos(dir + "/event"), std::vector<std::string>{kEventVideos[1]});
    ExpectPlayable(dir + "/event/" + kEventVideos[1]);
    EXPECT_NE(result.out.find("quillmoor-record: wrote "), std::string::npos) << result.out;
    // The host keeps nothing of the batch.
    EXPECT_EQ(Shell("ls -A " + host), "");
    EXPECT_EQ(Shell("find " + dir + " -name 'pwned*' | wc -l"), "0");
}

// A host that runs nothing and says all went well: the game is not counted as recorded.
TEST(RecordBatchTest, AHostsJobWithoutItsVideoIsAFailure)
{
    const ScopedTempDir temp("quillmoor-record-batch-silent-host");
    const std::string& dir = temp.path;
    WriteFile(dir + "/ssh", "#!/bin/sh\nexit 0\n");
    chmod((dir + "/ssh").c_str(), 0755);
    WriteFile(dir + "/hosts.txt", "elsewhere\n");
    std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY};
    argv.insert(argv.end(), kQuick.begin(), kQuick.end());
    argv.insert(argv.end(), {"--games=1", "--hosts=hosts.txt", kEvent, "event"});
    const ProcessResult result = RunProcess(argv, dir, {"DISPLAY=", "PARALLEL_SSH=" + dir + "/ssh"}, 120);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("quillmoor-record: 0 of 1 games recorded in " + dir +
                              "/event; not recorded:\n  game 1, " + kEventVideos[0] +
                              ": its host's job ended without sending " + kEventVideos[0] + " back\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("games recorded"), std::string::npos) << result.out;
}

struct BatchRefusal {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // the line before the usage line, or the only line
};

void PrintTo(const BatchRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class RecordBatchRefusalTest : public ::testing::TestWithParam<BatchRefusal> {};

TEST_P(RecordBatchRefusalTest, SaysWhyAndRecordsNothing)
{
    const BatchRefusal& c = GetParam();
    const ScopedTempDir temp("quillmoor-record-batch-refused");
    std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult result = RunProcess(argv, temp.path, {"DISPLAY="}, 60);
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), "quillmoor-record: " + c.message + "\n");
    EXPECT_EQ(Shell("ls -A " + temp.path), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordBatchRefusalTest,
    ::testing::Values(
        BatchRefusal{"no_folder", {"--all", kEvent}, "a batch needs GAMES.pgn and an output folder"},
        BatchRefusal{"all_and_games", {"--all", "--games=1", kEvent, "out"}, "give either --all or --games"},
        BatchRefusal{
            "game_zero", {"--games=0", kEvent, "out"}, "--games needs game numbers and ranges, such as 3-9,12"},
        BatchRefusal{"range_backwards",
                     {"--games=3-1", kEvent, "out"},
                     "--games needs game numbers and ranges, such as 3-9,12"},
        BatchRefusal{"no_such_game", {"--games=2-5", kEvent, "out"}, kEvent + " has 4 games; there is no game 5"},
        BatchRefusal{"one_game_option",
                     {"--all", "-g", "2", kEvent, "out"},
                     "--game records one game; a batch takes --games"},
        BatchRefusal{
            "png", {"--all", "--png=frames", kEvent, "out"}, "a batch records videos; --png records one game"},
        BatchRefusal{
            "no_jobs", {"--all", "-j", "0", kEvent, "out"}, "--jobs needs a whole number from 1 to 1024"}),
    ByName());
