// The recorder on a PGN game: the viewer's replay with its captions, at a chosen speed, from a folder
// without content (the content is found beside the recorder).
#include "support/process.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

TEST(RecordPgnTest, RecordsAGameAtSpeedWithCaptions)
{
    const ScopedTempDir temp("quillmoor-record-pgn");
    const std::string& dir = temp.path;
    const ProcessResult result =
        RunProcess({QUILLMOOR_RECORD_BINARY, "--size=320x240", "--speed=16", "--png=frames",
                    QUILLMOOR_FIXTURE_DIR "/pgn/promotion.pgn"},
                   dir, {"DISPLAY="}, 300);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string frames = Shell("ls " + dir + "/frames | wc -l");
    EXPECT_EQ(result.out, "quillmoor-record: wrote " + frames + " frames, 320 x 240 at 30 fps, to " + dir +
                              "/frames/frame-*.png\n");
    // Twelve plies at sixteen times the speed, and two seconds' tail: well under the 2,000 frames at 1.
    EXPECT_LT(std::stoi(frames), 250);
    // The captions' panel darkens the bottom rows of the last frame.
    const std::string last = dir + "/frames/frame-" + Shell("printf %06d " + frames) + ".png";
    const double bottom = std::stod(Shell("convert " + last + " -crop 320x20+0+220 -colorspace Gray -format '%[fx:mean]' info:"));
    EXPECT_LT(bottom, 0.35);
}
