// Texture images: an RGB float canvas saved as PNG through DevIL, seeded noise, and wood grain.
// Everything here is deterministic: noise comes from a fixed hash, never from the C library's rand().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scenefacts.h"
#include "geometry.h"

using Colour = Vec3;  // r, g, b in 0..1

// Pixels stored top row first, as an image viewer shows them and as DevIL delivers a PNG when loading.
class Image {
public:
    Image(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    void Set(int x, int y, Colour c) { pixels[static_cast<size_t>(y) * width + x] = c; }
    Colour Get(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // Writes an 8-bit RGB PNG; false when DevIL cannot write the file.
    bool SavePng(const std::string& path) const;

private:
    int width;
    int height;
    std::vector<Colour> pixels;
};

// The file of a texture named in the content list (app/contentnames.h): "squares.png".
std::string TextureFileName(scenefacts::TextureIndex texture);
// Writes the image into `folder` as that texture's file; false when DevIL cannot write it.
bool SaveTexture(const Image& image, const std::string& folder, scenefacts::TextureIndex texture);

// A small generator of our own (SplitMix64): the same seed gives the same numbers everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t Next();
    double Uniform();  // in [0, 1)

private:
    uint64_t state;
};

// Value noise in [0, 1] on an integer lattice, smooth between lattice points. The 2D form repeats
// with the given periods (in lattice cells), so a texture built from it tiles.
double Noise2(double x, double y, int periodX, int periodY, uint32_t seed);
double Noise3(double x, double y, double z, uint32_t seed);
// Sums of octaves, each twice the frequency and half the weight of the one before; result in [0, 1].
double Fractal2(double x, double y, int periodX, int periodY, int octaves, uint32_t seed);
double Fractal3(Vec3 p, int octaves, uint32_t seed);

struct WoodStyle {
    Colour early;     // the pale wood between the rings
    Colour late;      // the dense ring wood
    double rings;     // ring lines across the width of the texture (whole number: the texture tiles)
    double waviness;  // how far the rings wander
    uint32_t seed;
};

// Wood with its grain running along v, at texture coordinate (u, v) in [0, 1); tiles in both.
Colour Wood(double u, double v, const WoodStyle& style);

Colour Mix(Colour a, Colour b, double t);
