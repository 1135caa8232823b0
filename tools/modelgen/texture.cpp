// Image saving through DevIL, the noise functions and the wood pattern.
#include "texture.h"

#include <IL/il.h>

#include <algorithm>

// The pixel count is computed in size_t so width times height is not limited to int.
Image::Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}

bool Image::SavePng(const std::string& path) const
{
    std::vector<unsigned char> bytes(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Colour& c = pixels[i];
        // Each channel is clamped, then rounded: 0.5 becomes 127.5, which rounds to 128.
        bytes[3 * i + 0] = static_cast<unsigned char>(std::lround(Clamp(c.x, 0.0, 1.0) * 255.0));
        bytes[3 * i + 1] = static_cast<unsigned char>(std::lround(Clamp(c.y, 0.0, 1.0) * 255.0));
        bytes[3 * i + 2] = static_cast<unsigned char>(std::lround(Clamp(c.z, 0.0, 1.0) * 255.0));
    }
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    bool ok = ilTexImage(width, height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, bytes.data()) == IL_TRUE;
    // Our rows run top first; DevIL assumes the opposite for an image it is handed.
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    // DevIL's ilSave fails on an existing file unless overwriting is enabled.
    ilEnable(IL_FILE_OVERWRITE);
    // If ilTexImage failed, the short-circuit skips the save. The image is deleted either way.
    ok = ok && ilSave(IL_PNG, path.c_str()) == IL_TRUE;
    ilDeleteImages(1, &image);
    return ok;
}

std::string TextureFileName(scenefacts::TextureIndex texture)
{
    return std::string(scenefacts::kTextureNames[texture]) + ".png";
}

bool SaveTexture(const Image& image, const std::string& folder, scenefacts::TextureIndex texture)
{
    return image.SavePng(folder + "/" + TextureFileName(texture));
}

uint64_t Random::Next()
{
    // The state advances by a fixed step on every call, and the output is a mix of the new state.
    // The same seed therefore repeats the same sequence.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::Uniform()
{
    // Keeps the top 53 bits, which a double holds exactly, so the result lies in [0, 1).
    return (Next() >> 11) * (1.0 / 9007199254740992.0);
}

namespace {

double Lattice(int64_t x, int64_t y, int64_t z, uint32_t seed)
{
    // The lattice point and seed make a fresh generator's seed. A point always gets the same value
    // whatever order points are visited in.
    Random r(static_cast<uint64_t>(x) * 0x8DA6B343ull ^ static_cast<uint64_t>(y) * 0xD8163841ull ^
             static_cast<uint64_t>(z) * 0xCB1AB31Full ^ (static_cast<uint64_t>(seed) << 32));
    return r.Uniform();
}

double Fade(double t)
{
    // Rises from 0 at t = 0 to 1 at t = 1 with flat ends, so no crease shows at cell borders. For
    // example, Fade(0.5) = 0.125 * (-6 + 10) = 0.5.
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

int64_t Wrap(int64_t v, int period)
{
    // A period of zero or less turns wrapping off. Wrap(-1, 3) = ((-1 % 3) + 3) % 3 = 2.
    return period > 0 ? ((v % period) + period) % period : v;
}

}  // namespace

double Noise2(double x, double y, int periodX, int periodY, uint32_t seed)
{
    // Floor rather than truncation sends negative coordinates to the cell below: x = -0.25 gives
    // x0 = -1 and a fraction of 0.75.
    double fx = std::floor(x), fy = std::floor(y);
    int64_t x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy);
    double tx = Fade(x - fx), ty = Fade(y - fy);
    auto at = [&](int64_t dx, int64_t dy) {
        // Wrapping the integer corners makes the column at periodX read the same values as column
        // 0, so the noise tiles.
        return Lattice(Wrap(x0 + dx, periodX), Wrap(y0 + dy, periodY), 0, seed);
    };
    return Lerp(Lerp(at(0, 0), at(1, 0), tx), Lerp(at(0, 1), at(1, 1), tx), ty);
}

double Noise3(double x, double y, double z, uint32_t seed)
{
    double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int64_t x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy), z0 = static_cast<int64_t>(fz);
    double tx = Fade(x - fx), ty = Fade(y - fy), tz = Fade(z - fz);
    // There are no periods here, so 3D noise does not repeat.
    auto at = [&](int dx, int dy, int dz) { return Lattice(x0 + dx, y0 + dy, z0 + dz, seed); };
    double a = Lerp(Lerp(at(0, 0, 0), at(1, 0, 0), tx), Lerp(at(0, 1, 0), at(1, 1, 0), tx), ty);
    double b = Lerp(Lerp(at(0, 0, 1), at(1, 0, 1), tx), Lerp(at(0, 1, 1), at(1, 1, 1), tx), ty);
    return Lerp(a, b, tz);
}

double Fractal2(double x, double y, int periodX, int periodY, int octaves, uint32_t seed)
{
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * Noise2(x, y, periodX, periodY, seed + o * 7919u);
        total += weight;
        x *= 2.0;
        y *= 2.0;
        // Periods double with the coordinates, so every octave repeats over the same span. Period
        // 3 at x becomes period 6 at 2x, still one repeat per 3 units of the original x.
        periodX *= 2;
        periodY *= 2;
        weight *= 0.5;
    }
    // Dividing by the summed weights keeps the result within the range of one Noise2.
    return sum / total;
}

double Fractal3(Vec3 p, int octaves, uint32_t seed)
{
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * Noise3(p.x, p.y, p.z, seed + o * 7919u);
        total += weight;
        p = p * 2.0;
        weight *= 0.5;
    }
    return sum / total;
}

Colour Mix(Colour a, Colour b, double t)
{
    // t is not clamped, so values outside 0..1 extrapolate past a or b.
    return a + (b - a) * t;
}

Colour Wood(double u, double v, const WoodStyle& style)
{
    // Rings: lines across u that wander slowly along v; the late wood is a narrow dark band.
    double wander = Fractal2(u * 3.0, v * 2.0, 3, 2, 3, style.seed) - 0.5;
    // With a whole number of rings, u * rings reaches an integer at u = 1. The wander term tiles
    // as well, so ring lines meet across the seam.
    double phase = u * style.rings + style.waviness * wander * 2.0;
    double ring = phase - std::floor(phase);
    // The first term darkens the end of each ring from 0.55 on. The second adds a weaker tail just
    // after the ring line, within 0.12.
    double late = std::pow(SmoothStep(0.55, 1.0, ring), 1.5) + 0.35 * (1.0 - SmoothStep(0.0, 0.12, ring));
    // Fibres: fine streaks along the grain, and a slow change of tone over the board of wood.
    double fibre = Noise2(u * 256.0, v * 6.0, 256, 6, style.seed + 17u) - 0.5;
    double tone = Fractal2(u * 2.0, v * 2.0, 2, 2, 2, style.seed + 31u) - 0.5;
    Colour c = Mix(style.early, style.late, Clamp(late * 0.85 + fibre * 0.25, 0.0, 1.0));
    // Tone and fibre scale brightness by up to about 6% and 2.5% either way. The result is not
    // clamped here, and SavePng clamps it.
    return c * (1.0 + 0.12 * tone + 0.05 * fibre);
}
