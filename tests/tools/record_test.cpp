// quillmoor-record as a real process: refused input, and what a recording leaves behind.
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include "app/chessscene.h"
#include "app/startup.h"
#include "chess/object3d.h"

#include <GL/glew.h>
#include <IL/il.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include <string>
#include <vector>

namespace {

// A runnable folder of its own: the built models and shaders, and the given game plan.
struct Workdir : ScopedTempDir {
    explicit Workdir(const std::string& plan) : ScopedTempDir("quillmoor-record")
    {
        for (const char* item : {"models", "vertex.txt", "fragment.txt"})
            symlink((std::string(QUILLMOOR_RUN_DIR) + "/" + item).c_str(), (path + "/" + item).c_str());
        WriteFile(path + "/gameplan.txt", plan);
    }
};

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
    const Workdir work("e2 e4\n");
    const std::string& dir = work.path;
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
        RefusalCase{"no_ffmpeg",
                    {"replay.mp4"},
                    {"PATH=/nonexistent"},
                    "quillmoor-record: ffmpeg is not installed (Debian package ffmpeg)\n"},
        RefusalCase{"unwritable_output",
                    {"missing/replay.mp4"},
                    {},
                    "quillmoor-record: cannot write <dir>/missing/replay.mp4: No such file or directory\n"},
        RefusalCase{"missing_plan",
                    {"--workdir", "empty", "replay.mp4"},
                    {},
                    "quillmoor-record: missing content: cannot read empty/gameplan.txt: No such file or "
                    "directory\n"},
        RefusalCase{"odd_video_size",
                    {"--size", "321x240", "replay.mp4"},
                    {},
                    "quillmoor-record: an MP4's width and height must be even\n"
                    "usage: quillmoor-record [options] [GAME.pgn] REPLAY.mp4  (see quillmoor-record --help)\n"},
        RefusalCase{"no_output",
                    {"--fps=30"},
                    {},
                    "quillmoor-record: give either an output file or --png FOLDER\n"
                    "usage: quillmoor-record [options] [GAME.pgn] REPLAY.mp4  (see quillmoor-record --help)\n"},
        // getopt_long would take any word as the value; an option is never made a folder.
        RefusalCase{"option_as_png_folder",
                    {"--png", "--help"},
                    {},
                    "quillmoor-record: --png needs a folder\n"
                    "usage: quillmoor-record [options] [GAME.pgn] REPLAY.mp4  (see quillmoor-record --help)\n"}),
    ByName());

// One pawn step, e2 to e3, at 30 frames a second: frame 1 reads the move; frames 2 to 73 glide 72 steps
// of 1/30 unit, leaving 2.475 - 2.4 = 0.075 < 0.1; frame 74 snaps the pawn onto e3; frame 75's read finds
// the end of the plan, and nothing moves: the replay is over. Two more seconds make 60 frames.
const char* const kOneStep = "e2 e3\n";
constexpr int kOneStepFrames = 75 + 60;

TEST(RecordTest, WritesTheVideoFfprobeExpects)
{
    const Workdir work(kOneStep);
    const std::string& dir = work.path;
    const ProcessResult result = Record({"--size", "320x240", "replay.mp4"}, dir);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("100 %  frame 135 of 135"), std::string::npos) << result.err;
    // Quiet by default: the scene's set-up report (shader sources, texture names) stays off the console.
    EXPECT_EQ(result.out, "quillmoor-record: wrote 135 frames, 320 x 240 at 30 fps, to " + dir + "/replay.mp4\n");

    const ProcessResult probe =
        RunProcess({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames", "-of",
                    "default=noprint_wrappers=1", "replay.mp4"},
                   dir);
    // yuv420p: the pixel format every player plays.
    EXPECT_EQ(probe.out,
              "codec_name=h264\nwidth=320\nheight=240\npix_fmt=yuv420p\nr_frame_rate=30/1\nnb_read_frames=" +
                  std::to_string(kOneStepFrames) + "\n");
    // Only the video is new: its temporary name is gone.
    EXPECT_EQ(Shell("ls -A " + dir), "fragment.txt\ngameplan.txt\nmodels\nreplay.mp4\nvertex.txt");
}

// A recorded 320 x 240 frame's RGB bytes, bottom row first like glReadPixels; empty if it is not that.
std::vector<unsigned char> ReadFrameFile(const std::string& path)
{
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    std::vector<unsigned char> pixels;
    if (ilLoadImage(path.c_str()) && ilGetInteger(IL_IMAGE_WIDTH) == 320 && ilGetInteger(IL_IMAGE_HEIGHT) == 240) {
        pixels.resize(320 * 240 * 3);
        ilCopyPixels(0, 0, 0, 320, 240, 1, IL_RGB, IL_UNSIGNED_BYTE, pixels.data());
    }
    ilDeleteImages(1, &image);
    return pixels;
}

double MeanLevel(const std::vector<unsigned char>& pixels)
{
    double sum = 0.0;
    for (const unsigned char level : pixels)
        sum += level;
    return pixels.empty() ? 0.0 : sum / pixels.size();
}

// The PNG frames: as many as the video has, the first lit like the rest, and the last one the scene's own
// picture of the end.
TEST(RecordTest, PngFramesEndInTheFinalPosition)
{
    const Workdir work(kOneStep);
    const std::string& dir = work.path;
    const ProcessResult result = Record({"-s", "320x240", "-p", "frames", "--verbose"}, dir);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // --verbose shows the scene's set-up report as the program prints it.
    EXPECT_NE(result.out.find("#version"), std::string::npos);
    EXPECT_NE(result.out.find("Linking successful!\n"), std::string::npos);
    EXPECT_EQ(Shell("ls -A " + dir + "/frames | wc -l"), std::to_string(kOneStepFrames));
    EXPECT_EQ(Shell("ls " + dir + "/frames | tail -1"), "frame-000135.png");

    // The same frames drawn here, in the test's own window, by the same scene.
    EnsureGLContext();
    std::vector<char> cwd(4096);
    ASSERT_NE(getcwd(cwd.data(), cwd.size()), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    CChessScene& scene = *new CChessScene();
    StartScene(scene);
    scene.Reshape(320, 240);
    for (int frame = 0; frame < kOneStepFrames; ++frame) {
        scene.Update(30.0f);
        scene.Render();
    }
    ASSERT_EQ(chdir(cwd.data()), 0);
    EXPECT_TRUE(scene.IsPlaybackOver());
    bool pawnOnE3 = false;
    for (const C3DObject* piece : scene.whitePieces)
        pawnOnE3 = pawnOnE3 || piece->IsAt(3, 'e');
    EXPECT_TRUE(pawnOnE3);

    const std::vector<unsigned char> drawn = ReadFramePixels(320, 240);

    const std::vector<unsigned char> recorded = ReadFrameFile(dir + "/frames/frame-000135.png");
    ASSERT_EQ(recorded.size(), drawn.size());
    int differing = 0;
    std::set<int> colours;
    for (size_t i = 0; i < drawn.size(); i += 3) {
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(drawn[i + k] - recorded[i + k]) > 8) {
                ++differing;
                break;
            }
        colours.insert(recorded[i] << 16 | recorded[i + 1] << 8 | recorded[i + 2]);
    }
    EXPECT_LE(differing, 320 * 240 / 200) << "pixels unlike the scene's own last frame";
    EXPECT_GT(colours.size(), 100u) << "the frame shows no scene";

    // The first frame is lit like the second: no brighter frame opens the recording.
    const double first = MeanLevel(ReadFrameFile(dir + "/frames/frame-000001.png"));
    const double second = MeanLevel(ReadFrameFile(dir + "/frames/frame-000002.png"));
    EXPECT_NEAR(first / second, 1.0, 0.03) << "mean levels " << first << " and " << second;
}

}  // namespace
