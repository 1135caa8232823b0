// Where the recorded frames go: an MP4 encoded by ffmpeg (raw RGB frames on a pipe), or numbered PNG
// files. Both are fed by worker threads (one writing to ffmpeg, two encoding PNGs), so the drawing thread
// only copies a frame and goes on to the next. Everything is written under a temporary name beside the output (OUTPUT.tmp-
// XXXXXX) and put in place only when complete and checked; until then an earlier output stays as it was.
// Owns the ffmpeg process, its pipe, the workers and the temporaries.
#pragma once

#include "frameworkers.h"

#include <cstdio>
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
    // Frames become frame-000001.png, frame-000002.png, ... in a temporary folder beside `folder`.
    bool OpenImages(const std::string& folder, int width, int height, std::string& error);
    // `rgb`: width * height * 3 bytes, bottom row first, as glReadPixels gives them; copied, so it may
    // change once this returns. False with the reason when a frame before it could not be written (a full
    // disk), or a stop signal interrupted the wait for a free frame buffer.
    bool Write(const unsigned char* rgb, std::string& error);
    // Ends the output, checks it and puts it in place: over an earlier output only when `overwrite`.
    bool Finish(bool overwrite, std::string& error);
    // Stops ffmpeg and removes the temporaries.
    void Abandon();

private:
    bool WriteImage(int worker, long number, const unsigned char* rows, std::string& error);
    bool EncoderFailed(std::string& error);
    bool StopEncoder(std::string& error);
    bool PlaceVideo(bool overwrite, std::string& error);
    bool PlaceImages(std::string& error);
    std::string EncoderMessage();

    int width = 0;
    int height = 0;
    CFrameWorkers workers;
    // Video: the final name, the temporary one, ffmpeg's process, its input pipe and its messages
    // (an unnamed file, so nothing of it outlives the recorder).
    std::string videoPath;
    std::string tempPath;
    int encoder = -1;
    int pipeFd = -1;
    std::FILE* encoderLog = nullptr;
    // Images: the final folder, the temporary one, and each worker's encoded frame.
    std::string imageFolder;
    std::string tempFolder;
    std::vector<std::vector<unsigned char>> encoded;
};

// The folder that holds `path`.
std::string FolderOf(const std::string& path);
// Removes a folder of frames: its frame images, then the folder if nothing else is left in it.
void RemoveFrameFolder(const std::string& folder);
// True when every entry of the folder is a frame image (frame-NNNNNN.png), so it is a recording.
bool HoldsOnlyFrames(const std::string& folder, bool& empty);
