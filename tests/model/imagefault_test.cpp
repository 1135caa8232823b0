// Images on which DevIL itself fails (the fuzzer's finds in fuzz/crashes/texture) as a texture of the
// real program in a copy of the runnable folder: the program starts, names the texture as missing, says
// why, replays, and leaves no child process and no descriptor behind. Uses the real binary under its own
// virtual X server, and the model loader in this process for the draw list.
#include "model/modelloader.h"
#include "support/capture.h"
#include "support/glcontext.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kCrashes = std::string(QUILLMOOR_SOURCE_DIR) + "/fuzz/crashes/texture";

// As the texture fuzz target names its file: the first byte picks the extension, the rest is the image.
const char* const kFuzzExtensions[] = {"png", "bmp", "tga", "jpg", "pcx", "gif", "dds", "tif", "psd", "ppm"};

struct CrashImage {
    std::string name;       // the file in fuzz/crashes/texture
    std::string extension;  // the extension the fuzzer gave it
    std::string bytes;      // the image
};

std::vector<CrashImage> CrashImages()
{
    std::vector<CrashImage> images;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCrashes)) {
        const std::string input = ReadFile(entry.path());
        if (entry.path().extension() != ".in" || input.empty())
            continue;
        images.push_back({entry.path().filename(), kFuzzExtensions[static_cast<unsigned char>(input[0]) % 10],
                          input.substr(1)});
    }
    std::sort(images.begin(), images.end(),
              [](const CrashImage& a, const CrashImage& b) { return a.name < b.name; });
    return images;
}

// The board's frame mesh is textured with "frame.png". A copy of the runnable folder whose board names
// "frame.<extension>" instead (the same length, so the 3DS file stays sound) holding these bytes.
void MakeRunnableFolder(const std::string& folder, const std::string& extension, const std::string& bytes)
{
    fs::copy(QUILLMOOR_RUN_DIR "/models", folder + "/models");
    for (const char* file : {"vertex.txt", "fragment.txt", "gameplan.txt"})
        fs::copy(std::string(QUILLMOOR_RUN_DIR "/") + file, folder + "/" + file);
    std::string board = ReadFile(folder + "/models/chessboard.3ds");
    const size_t at = board.find("frame.png");
    ASSERT_NE(at, std::string::npos);
    board.replace(at, 9, "frame." + extension);
    WriteFile(folder + "/models/chessboard.3ds", board);
    WriteFile(folder + "/models/frame." + extension, bytes);
}

int CountEntries(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// Children of every thread of the process, living or not yet reaped.
std::string Children(int pid)
{
    std::string children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const fs::directory_entry& task : fs::directory_iterator(tasks))
        children += ReadFile(task.path().string() + "/children");
    return children;
}

struct AfterStartUp {
    int descriptors = -1;
    std::string children;
    ProcessResult result;
};

// Runs the program in the folder until its main loop answers F2 (so start-up, with every texture, is
// over), counts its descriptors and children, and ends it with ESC.
AfterStartUp RunPastStartUp(const std::string& folder)
{
    XServer x(1280, 1024);
    RunningProcess program({QUILLMOOR_BINARY}, folder, WithCrashTrace({x.DisplayEnv()}));
    AfterStartUp after;
    const std::string window = x.WaitForWindow("Quillmoor", 60);
    if (window.empty())
        return after;
    x.Run("xdotool windowfocus " + window + " key F2");
    for (int i = 0; i < 1200 && x.Run("xwininfo -id " + window).find("Width: 1280") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The least of a few counts: the driver opens a descriptor for a moment now and then (the window's
    // resize); one left behind stays in every count.
    for (int i = 0; i < 5; ++i) {
        const int count = CountEntries("/proc/" + std::to_string(program.Pid()) + "/fd");
        after.descriptors = i == 0 ? count : std::min(after.descriptors, count);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    after.children = Children(program.Pid());
    x.Run("xdotool windowfocus " + window + " key Escape");
    after.result = program.Wait(60);
    return after;
}

// What the program prints for the frame texture: its name, the missing-texture line, and, when the
// decoder failed rather than refused, a line saying how.
std::regex MissingFrame(const std::string& extension)
{
    const std::string path = "models/frame\\." + extension;
    return std::regex("frame\\." + extension + "Load of texture " + path +
                      " die not succeed! File not found!(\nVardoplex: Error: " + path +
                      ": the image (decoder crashed \\((signal|exit status) [0-9]+\\)|decoder took longer than "
                      "[0-9]+ seconds and was stopped|is larger than [0-9]+ x [0-9]+ pixels or needs more than "
                      "[0-9]+ MB)\\.\n)?");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

TEST(ImageFaultTest, EachFailingImageIsAMissingTextureAndTheProgramReplaysWithoutIt)
{
    const std::vector<CrashImage> images = CrashImages();
    ASSERT_FALSE(images.empty());

    ScopedTempDir sound("quillmoor-images");
    MakeRunnableFolder(sound.path, "png", ReadFile(QUILLMOOR_RUN_DIR "/models/frame.png"));
    const AfterStartUp baseline = RunPastStartUp(sound.path);
    ASSERT_EQ(baseline.result.exitStatus, 0) << baseline.result.out;
    ASSERT_EQ(baseline.result.out.find("Load of texture"), std::string::npos) << baseline.result.out;

    EnsureGLContext();
    const int ownDescriptors = CountEntries("/proc/self/fd");
    for (const CrashImage& image : images) {
        SCOPED_TRACE(image.name + " as frame." + image.extension);
        ScopedTempDir folder("quillmoor-images");
        MakeRunnableFolder(folder.path, image.extension, image.bytes);

        const AfterStartUp after = RunPastStartUp(folder.path);
        EXPECT_EQ(after.result.exitStatus, 0) << after.result.err;
        std::smatch missing;
        const bool isMissing = std::regex_search(after.result.out, missing, MissingFrame(image.extension));
        // GifGetData's overrun meets the decoder's guard page or not by what the memory behind DevIL's
        // buffers held before. A sanitizer's allocator leaves other memory there, and the program may
        // then get DevIL's garbage picture: still no crash, no child and no descriptor left behind.
        if (!(kSanitizedBuild && image.name.find("segv") != std::string::npos)) {
            EXPECT_TRUE(isMissing) << after.result.out;
        }
        EXPECT_EQ(after.children, "") << "children left after start-up";
        EXPECT_EQ(after.descriptors, baseline.descriptors) << "descriptors after start-up";
        const std::string reason =
            missing.size() > 1 && missing[1].matched ? std::string(missing[1]).substr(1) : "\n";
        std::printf("%s as frame.%s: missing texture; %s", image.name.c_str(), image.extension.c_str(),
                    reason.c_str());

        // The draw list of the board: the frame mesh untextured, the squares and the edge textured.
        char saved[sizeof textureFolder];
        std::snprintf(saved, sizeof saved, "%s", textureFolder);
        std::snprintf(textureFolder, sizeof textureFolder, "%s/models", folder.path.c_str());
        C3DModel board;
        CaptureStdout([&] { board.Load((folder.path + "/models/chessboard.3ds").c_str()); });
        std::snprintf(textureFolder, sizeof textureFolder, "%s", saved);
        const std::vector<int>& drawList = *board.GetDrawList();
        int untextured = 0;
        for (size_t i = 0; i < drawList.size(); i += 3)
            untextured += drawList[i] == 0;
        EXPECT_EQ(drawList.size(), 9u);
        // GifGetData's overrun meets the guard page or not by what the memory behind its buffers held
        // before: in this process (with a sanitizer's allocator) it can pass unnoticed and give the
        // frame DevIL's picture. The program's own run above is the check for those files.
        if (image.name.find("segv") == std::string::npos)
            EXPECT_EQ(untextured, 1) << "only the frame mesh lost its texture";
        else
            EXPECT_LE(untextured, 1) << "no mesh but the frame lost its texture";
        EXPECT_EQ(Children(getpid()), "") << "the loader left a child of the test";
        EXPECT_EQ(CountEntries("/proc/self/fd"), ownDescriptors) << "the loader left a descriptor open";
    }
}

}  // namespace
