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
    const ProcessResult result = RunProcess({QUILLMOOR_RECORD_BINARY, "--size=320x240", "--speed=16",
                                             "--png=frames", QUILLMOOR_FIXTURE_DIR "/pgn/promotion.pgn"},
                                            dir, {"DISPLAY="}, 300);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string frames = Shell("ls " + dir + "/frames | wc -l");
    EXPECT_EQ(result.out, "quillmoor-record: wrote " + frames + " frames, 320 x 240 at 30 fps, to " + dir +
                              "/frames/frame-*.png\n");
    // Twelve plies at sixteen times the speed, and two seconds' tail: well under the 2,000 frames at 1.
    EXPECT_LT(std::stoi(frames), 250);
    // The captions' panel darkens the bottom rows of the last frame.
    const std::string last = dir + "/frames/frame-" + Shell("printf %06d " + frames) + ".png";
    const double bottom =
        std::stod(Shell("convert " + last + " -crop 320x20+0+220 -colorspace Gray -format '%[fx:mean]' info:"));
    EXPECT_LT(bottom, 0.35);
}

// On a machine without fonts the captions still show, in GLUT's bitmap text, and the program says why
// once, however many frames it draws.
TEST(RecordPgnTest, WithoutAFontRecordsTheCaptionsInBitmapTextAndSaysSoOnce)
{
    const ScopedTempDir temp("quillmoor-record-no-font");
    const std::string& dir = temp.path;
    WriteFile(dir + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    const ProcessResult result = RunProcess({QUILLMOOR_RECORD_BINARY, "--size=480x360", "--speed=16",
                                             "--png=frames", QUILLMOOR_FIXTURE_DIR "/pgn/promotion.pgn"},
                                            dir, {"DISPLAY=", "FONTCONFIG_FILE=" + dir + "/fonts.conf"}, 300);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string said = "quillmoor-record: no font found through fontconfig for \"DejaVu Sans\" (Debian: "
                             "fonts-dejavu-core); text in GLUT's bitmap font (Latin-1 only)\n";
    const size_t first = result.err.find(said);
    EXPECT_NE(first, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("no font found", first + said.size()), std::string::npos) << result.err;
    // The last frame's panel darkens the bottom rows, and its white state line shows on it.
    const std::string frames = Shell("ls " + dir + "/frames | wc -l");
    const std::string last = dir + "/frames/frame-" + Shell("printf %06d " + frames) + ".png";
    const std::string band = "convert " + last + " -crop 480x40+0+320 -colorspace Gray -format ";
    EXPECT_LT(std::stod(Shell(band + "'%[fx:mean]' info:")), 0.35);
    EXPECT_GT(std::stod(Shell(band + "'%[fx:maxima]' info:")), 0.9);
}

// The recording is the viewer's picture, its board marks included: a game that ends in check ends on a
// red square, the same game a move later (the check answered) on none.
TEST(RecordPgnTest, RecordsTheBoardMarks)
{
    const struct {
        const char* name;
        const char* moves;
        bool check;
    } games[] = {
        {"ending in check", "1. e4 d5 2. Bb5+", true},
        {"the check answered", "1. e4 d5 2. Bb5+ c6", false},
    };
    for (const auto& game : games) {
        SCOPED_TRACE(game.name);
        const ScopedTempDir temp("quillmoor-record-marks");
        const std::string& dir = temp.path;
        WriteFile(dir + "/game.pgn",
                  std::string("[White \"W\"]\n[Black \"B\"]\n[Result \"*\"]\n\n") + game.moves + " *\n");
        const ProcessResult result =
            RunProcess({QUILLMOOR_RECORD_BINARY, "--size=640x480", "--speed=16", "--png=frames", "game.pgn"}, dir,
                       {"DISPLAY="}, 300);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const std::string frames = Shell("ls " + dir + "/frames | wc -l");
        const std::string last = dir + "/frames/frame-" + Shell("printf %06d " + frames) + ".png";
        const int red = std::stoi(Shell("convert " + last + " -fx '(r > 0.67 && g < 0.3 && b < 0.3) ? 1 : 0' " +
                                        "-format '%[fx:round(mean * w * h)]' info:"));
        if (game.check)
            EXPECT_GT(red, 40) << "pixels of the king's red square";
        else
            EXPECT_LT(red, 5) << "red pixels";
    }
}
