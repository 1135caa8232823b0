// Reads the drawn frames back through a ring of pixel buffer objects: each frame's read is queued into a
// buffer of its own and its pixels are mapped only when the ring comes round to it, so the copy from the
// renderer runs while the next frames are drawn instead of stalling the frame that asked for it. Owns the
// buffers; needs the recorder's GL context.
#pragma once

#include <string>
#include <vector>

class CFrameOutput;

class CFrameReader {
public:
    // `depth`: the frames in flight; the oldest is handed out once that many wait.
    CFrameReader(int width, int height, int depth = 2);
    ~CFrameReader();
    CFrameReader(const CFrameReader&) = delete;
    CFrameReader& operator=(const CFrameReader&) = delete;

    // Queues the read of the back buffer as drawn so far.
    void Queue();
    // True when the ring is full, so the oldest frame should be taken now; at the end, while any is left.
    bool Full() const { return waiting == static_cast<int>(buffers.size()); }
    bool Waiting() const { return waiting > 0; }
    // Hands the oldest queued frame to the output; false with the reason as CFrameOutput::Write gives it.
    bool WriteOldest(CFrameOutput& output, std::string& error);

private:
    int width;
    int height;
    std::vector<unsigned int> buffers;  // pixel buffer objects, or none when the driver has none
    std::vector<unsigned char> pixels;  // without them, one frame read straight into memory
    int oldest = 0;
    int waiting = 0;
};
