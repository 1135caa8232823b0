// Where the recorded frames go: an MP4 encoded by ffmpeg (raw RGB frames on a pipe), or numbered PNG
// files written with DevIL. Owns the ffmpeg process, its pipe and the temporary files; a final name
// appears only for a file that is completely written.
#pragma once

#include <string>
#include <vector>

class CFrameOutput {
public:
    CFrameOutput() = default;
    ~CFrameOutput();  // whatever is not finished is abandoned
    CFrameOutput(const CFrameOutput&) = delete;
    CFrameOutput& operator=(const CFrameOutput&) = delete;

    // Starts ffmpeg writing an H.264 MP4 to a temporary name beside `path`.
    bool OpenVideo(const std::string& path, int width, int height, int fps, std::string& error);
    // Frames become frame-000001.png, frame-000002.png, ... in `folder`, which must exist.
    bool OpenImages(const std::string& folder, int width, int height, std::string& error);
    // `rgb`: width * height * 3 bytes, bottom row first, as glReadPixels gives them.
    bool Write(const unsigned char* rgb, std::string& error);
    // Ends the output and gives the video its final name.
    bool Finish(std::string& error);
    // Stops ffmpeg and removes the temporary file and the images written so far.
    void Abandon();
    // For a fatal signal handler: only async-signal-safe calls (kill, unlink).
    static void RemoveUnfinishedVideo();

private:
    bool WriteImage(const unsigned char* rgb, std::string& error);
    bool StopEncoder(std::string& error);
    std::string EncoderMessage();

    int width = 0;
    int height = 0;
    long frames = 0;
    // Video: the final name, the temporary one, ffmpeg's process, its input pipe and its messages.
    std::string videoPath;
    std::string tempPath;
    int encoder = -1;
    int pipeFd = -1;
    std::string encoderLog;
    // Images: the folder, a name buffer and the DevIL image name (0: not created).
    std::string imageFolder;
    std::vector<char> imageName;
    std::vector<char> imageTempName;
    unsigned int image = 0;
};
