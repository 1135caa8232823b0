// Pixel buffer objects as pack buffers: glReadPixels into a bound GL_PIXEL_PACK_BUFFER returns at once
// with the copy queued; glMapBuffer waits only for that buffer's copy.
#include "framereader.h"

#include "frameoutput.h"

#include <GL/glew.h>

// Each buffer holds one tightly packed RGB frame, so 1024 x 768 gives 2,359,296 bytes. Without
// OpenGL 2.1 or the pixel buffer object extension, frames are read straight into `pixels` instead.
CFrameReader::CFrameReader(int w, int h, int depth) : width(w), height(h)
{
    const GLsizeiptr size = static_cast<GLsizeiptr>(width) * height * 3;
    if (!GLEW_VERSION_2_1 && !GLEW_ARB_pixel_buffer_object) {
        pixels.resize(static_cast<size_t>(size));
        // A ring of one zero entry makes Full true after every Queue, so each frame is written
        // before the next is read.
        buffers.assign(1, 0);
        return;
    }
    buffers.assign(static_cast<size_t>(depth), 0);
    glGenBuffers(depth, buffers.data());
    for (const GLuint buffer : buffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
    }
    // Unbinding matters because a bound pack buffer would turn any other glReadPixels pointer into
    // an offset into that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

CFrameReader::~CFrameReader()
{
    // A non-empty `pixels` means no buffers were generated, so there is nothing to delete.
    if (!pixels.empty())
        return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
}

void CFrameReader::Queue()
{
    // With alignment 1, rows are not padded to four bytes: a 1021-pixel row stays 3063 bytes,
    // matching the packed layout the workers copy.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // The slot is the first one after those still waiting: with depth 2, oldest 1 and one waiting,
    // it is slot 0. Callers take a frame once Full, so a waiting buffer is not reused.
    const int slot = (oldest + waiting) % static_cast<int>(buffers.size());
    if (!pixels.empty()) {
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    } else {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[static_cast<size_t>(slot)]);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    ++waiting;
}

bool CFrameReader::WriteOldest(CFrameOutput& output, std::string& error)
{
    const unsigned char* rows = pixels.data();
    if (pixels.empty()) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[static_cast<size_t>(oldest)]);
        // Mapping waits only for this buffer's queued copy.
        rows = static_cast<const unsigned char*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
    }
    // Write copies the rows, so the buffer can be unmapped right after.
    const bool written = rows != nullptr && output.Write(rows, error);
    if (rows == nullptr)
        error = "cannot read the frame back from OpenGL";
    if (pixels.empty()) {
        if (rows != nullptr)
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    // The ring moves on even when the write failed.
    oldest = (oldest + 1) % static_cast<int>(buffers.size());
    --waiting;
    return written;
}
