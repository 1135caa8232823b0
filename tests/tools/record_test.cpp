// quillmoor-record as a real process: refused input, and what a recording leaves behind.
#include "support/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// A runnable folder of its own: the built models and shaders, and the given game plan.
std::string MakeWorkdir(const std::string& plan)
{
    const std::string dir = MakeTempDir("quillmoor-record");
    for (const char* item : {"models", "vertex.txt", "fragment.txt"})
        symlink((std::string(QUILLMOOR_RUN_DIR) + "/" + item).c_str(), (dir + "/" + item).c_str());
    WriteFile(dir + "/gameplan.txt", plan);
    return dir;
}

ProcessResult Record(const std::vector<std::string>& args, const std::string& dir,
                     const std::vector<std::string>& env = {})
{
    std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, dir, env, 300);
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string message;  // the one line on standard error; "<dir>" stands for the work folder
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecordRefusalTest, SaysWhyAndLeavesNoFile)
{
    const RefusalCase& c = GetParam();
    const std::string dir = MakeWorkdir("e2 e4\n");
    mkdir((dir + "/empty").c_str(), 0777);
    const ProcessResult result = Record(c.args, dir, c.env);
    std::string message = c.message;
    const size_t at = message.find("<dir>");
    if (at != std::string::npos)
        message.replace(at, 5, dir);
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_EQ(result.err, message);
    EXPECT_EQ(Shell("ls -A " + dir), "empty\nfragment.txt\ngameplan.txt\nmodels\nvertex.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordRefusalTest,
    ::testing::Values(
        RefusalCase{"no_ffmpeg", {"replay.mp4"}, {"PATH=/nonexistent"},
                    "quillmoor-record: ffmpeg is not installed (Debian package ffmpeg)\n"},
        RefusalCase{"unwritable_output", {"missing/replay.mp4"}, {},
                    "quillmoor-record: cannot write <dir>/missing/replay.mp4: No such file or directory\n"},
        RefusalCase{"missing_plan", {"--workdir", "empty", "replay.mp4"}, {},
                    "quillmoor-record: missing content: cannot read empty/gameplan.txt: No such file or "
                    "directory\n"},
        RefusalCase{"odd_video_size", {"--size", "321x240", "replay.mp4"}, {},
                    "quillmoor-record: an MP4's width and height must be even (see --help)\n"},
        RefusalCase{"no_output", {"--fps", "30"}, {},
                    "quillmoor-record: give either an output file or --png FOLDER (see --help)\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
