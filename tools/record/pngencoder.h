// A frame as a PNG file in memory: 8-bit RGB, every row with the "up" filter (the difference to the row
// above, which turns the frame's smooth sky and board into runs of small numbers), deflated by zlib at
// the given level. Thread-safe: each encoder keeps its own buffers, so workers encode side by side.
#pragma once

#include <vector>

class CPngEncoder {
public:
    // `level`: zlib's 1 (fastest) to 9 (smallest); `strategy`: zlib's, such as Z_RLE.
    CPngEncoder(int zlibLevel, int zlibStrategy) : level(zlibLevel), strategy(zlibStrategy) {}
    // `rows`: height rows of width * 3 bytes, top row first. False only when zlib fails.
    bool Encode(const unsigned char* rows, int width, int height, std::vector<unsigned char>& png);

private:
    int level;
    int strategy;
    std::vector<unsigned char> filtered;
};
