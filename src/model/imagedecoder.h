// Texture images decoded by DevIL in a forked child process, so that a crash, a hang or a runaway
// allocation inside DevIL ends only the child. Owns the child and its socket for the length of one decode,
// or of a session of decodes (reaped and closed when it ends); the child only decodes with DevIL and leaves
// with _exit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Largest accepted image side in pixels. No texture of a chess piece needs more, and at 8-bit RGBA such
// an image is 256 MB, which the decoder's memory allowance still holds with DevIL's conversion copy.
constexpr int kLargestImageSide = 8192;

// Largest accepted image file: the largest accepted image uncompressed at 8-bit RGBA, with room for a
// header and a palette. A larger file is no texture, whatever it holds.
constexpr std::size_t kLargestImageFile =
    std::size_t(kLargestImageSide) * kLargestImageSide * 4 + (std::size_t(1) << 20);

// The pixels as DevIL delivered them, in 8 bits per channel.
struct DecodedImage {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;              // the number of channels, 1 to 4
    int format = 0;                     // DevIL's format value, which is OpenGL's (GL_RGB, GL_BGRA, ...)
    std::vector<unsigned char> pixels;  // rows tightly packed, in the order DevIL delivers them
};

enum class DecodeResult {
    kDecoded,
    kUnreadable,  // missing, or a format DevIL cannot read or refuses: the usual missing texture
    kCrashed,     // the decoder ended by a signal or an error of its own
    kTooLarge,    // beyond kLargestImageSide or beyond the decoder's memory allowance
    kTimedOut,    // the decoder was still working when its time ran out, and was killed
};

// Decodes the image at path in a child process: the session's child while an ImageDecoderSession
// exists, else a child of its own. On kDecoded fills *image; on any other result leaves
// it empty and, except for kUnreadable, puts into *why what happened, e.g. "the image decoder crashed
// (signal 11)". Never blocks longer than the decoder's time limit; leaves no process and no descriptor.
DecodeResult DecodeImage(const char* path, DecodedImage* image, std::string* why);

// Within a session, has the child start on the image now, ahead of its DecodeImage call, so that it
// decodes while the caller does other work (uploads the image before, or opens the window). DecodeImage
// calls may come in any order; an image asked for again is decoded again. Does nothing outside a session.
void PrefetchImage(const char* path);

// One decoding child for all the images decoded while the object exists (the models of the start-up), so
// that the program forks once rather than once per image; a child that fails is replaced at the next
// image. The child is ended and reaped with the object. Sessions do not nest: an inner one adds nothing.
class ImageDecoderSession {
public:
    ImageDecoderSession();
    ~ImageDecoderSession();
    ImageDecoderSession(const ImageDecoderSession&) = delete;
    ImageDecoderSession& operator=(const ImageDecoderSession&) = delete;

private:
    bool outermost;
};
