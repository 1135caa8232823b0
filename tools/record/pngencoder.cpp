// The PNG layout: the signature, then IHDR, one IDAT with the whole zlib stream, and IEND, each chunk as
// length, type, data and the CRC of type and data.
#include "pngencoder.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char kFilterUp = 2;

void PutBigEndian(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// Appends a chunk whose data already stands at `dataStart` in `out`, its length and type left room for.
void CloseChunk(std::vector<unsigned char>& out, size_t chunkStart)
{
    const size_t dataSize = out.size() - chunkStart - 8;
    for (int i = 0; i < 4; ++i)
        out[chunkStart + static_cast<size_t>(i)] = static_cast<unsigned char>(dataSize >> (24 - 8 * i));
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + chunkStart + 4, static_cast<uInt>(dataSize + 4));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

size_t OpenChunk(std::vector<unsigned char>& out, const char* type)
{
    const size_t start = out.size();
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

}  // namespace

bool CPngEncoder::Encode(const unsigned char* rows, int width, int height, std::vector<unsigned char>& png)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    filtered.resize((rowBytes + 1) * static_cast<size_t>(height));
    unsigned char* line = filtered.data();
    for (int y = 0; y < height; ++y, line += rowBytes + 1) {
        const unsigned char* row = rows + static_cast<size_t>(y) * rowBytes;
        line[0] = kFilterUp;
        if (y == 0) {
            std::memcpy(line + 1, row, rowBytes);
            continue;
        }
        const unsigned char* above = row - rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            line[1 + i] = static_cast<unsigned char>(row[i] - above[i]);
    }

    png.assign(std::begin(kSignature), std::end(kSignature));
    const size_t header = OpenChunk(png, "IHDR");
    PutBigEndian(png, static_cast<uint32_t>(width));
    PutBigEndian(png, static_cast<uint32_t>(height));
    // 8 bits per sample, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
    png.insert(png.end(), {8, 2, 0, 0, 0});
    CloseChunk(png, header);

    const size_t data = OpenChunk(png, "IDAT");
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy) != Z_OK)
        return false;
    const uLong bound = deflateBound(&stream, static_cast<uLong>(filtered.size()));
    png.resize(data + 8 + bound);
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    stream.next_out = png.data() + data + 8;
    stream.avail_out = static_cast<uInt>(bound);
    const bool packed = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    deflateEnd(&stream);
    if (!packed)
        return false;
    png.resize(data + 8 + stream.total_out);
    CloseChunk(png, data);

    CloseChunk(png, OpenChunk(png, "IEND"));
    return true;
}
