// The outside check of a 3DS file: a small reader of the chunk format that finds, before lib3ds sees
// the file, what would make lib3ds read out of bounds or loop for ever. Reads the file; owns nothing.
#pragma once

#include <cstddef>
#include <string>

struct ChunkFault {
    unsigned id = 0;         // the chunk at fault (0 when the file holds no chunk at all)
    std::size_t offset = 0;  // the byte where that chunk starts
    std::string problem;     // what is wrong, e.g. "point count 500 does not fit the chunk"
};

// Walks what lib3ds 1.3 reads of these bytes: every chunk inside its parent and the file, the main
// chunk as long as the file, the counted lists of each triangle mesh inside their chunks, face and
// material-group indices inside their lists, names ended inside their chunk, animation keys inside
// their track, and a node hierarchy that lib3ds can file without recursing for ever. True when sound;
// otherwise false with the first fault.
bool CheckChunks(const unsigned char* bytes, std::size_t size, ChunkFault* fault);

// The same for a file on disk. A file that cannot be opened is false with an empty problem: that is
// for the caller's own "cannot load" handling, not a fault of the file's structure.
bool CheckModelFile(const char* path, ChunkFault* fault);
