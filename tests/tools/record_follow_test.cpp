// quillmoor-record --follow: the real recorder follows a PGN file that the test writes as a broadcast
// would, in real time, and ends with a complete video when the game's result arrives or when SIGINT asks
// it to stop; the frames it says it wrote are the video's (ffprobe).
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

namespace {

constexpr int kFps = 5;

std::string Game(const std::string& moves, const std::string& result)
{
    return "[Event \"Live Open\"]\n[White \"Alpha, Ann\"]\n[Black \"Beta, Bob\"]\n[Result \"" + result +
           "\"]\n\n" + moves + (result == "*" ? "\n" : " " + result + "\n");
}

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct FollowEnd {
    const char* name;
    bool byResult;  // the result arrives; otherwise SIGINT
};

class RecordFollowTest : public ::testing::TestWithParam<FollowEnd> {};

TEST_P(RecordFollowTest, EndsWithACompleteVideo)
{
    const ScopedTempDir folder{"quillmoor-record-follow"};
    const std::string source = folder.path + "/round.pgn";
    WriteFile(source, Game("1. e4 e5", "*"));
    RunningProcess recorder({QUILLMOOR_RECORD_BINARY, "--follow", source, "--size", "160x120", "--fps",
                             std::to_string(kFps), "--speed", "16", "--hold", "1", "--interval", "1", "live.mp4"},
                            folder.path, {"DISPLAY="});
    // The recording is under way once the recorder says what it follows.
    for (int tries = 0; tries < 600 && recorder.OutputSoFar().find("following") == std::string::npos; ++tries)
        Pause(100);
    ASSERT_NE(recorder.OutputSoFar().find("following"), std::string::npos) << "the recording never started";
    WriteFile(source, Game("1. e4 e5 2. Nf3 Nc6", "*"));
    Pause(2000);
    if (GetParam().byResult)
        WriteFile(source, Game("1. e4 e5 2. Nf3 Nc6 3. Bb5", "1-0"));
    else
        kill(recorder.Pid(), SIGINT);
    const ProcessResult result = recorder.Wait(120);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.find("stopped by SIGINT") != std::string::npos, !GetParam().byResult) << result.out;

    std::smatch written;
    ASSERT_TRUE(std::regex_search(result.out, written, std::regex("wrote (\\d+) frames"))) << result.out;
    const int frames = std::stoi(written[1]);
    EXPECT_GT(frames, 2 * kFps);
    const std::string probed = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                     "stream=nb_read_frames,width,height -of csv=p=0 " +
                                     folder.path + "/live.mp4");
    EXPECT_EQ(probed, "160,120," + std::to_string(frames));
}

INSTANTIATE_TEST_SUITE_P(Ends, RecordFollowTest,
                         ::testing::Values(FollowEnd{"when_the_result_arrives", true},
                                           FollowEnd{"at_sigint", false}),
                         ByName());

}  // namespace
