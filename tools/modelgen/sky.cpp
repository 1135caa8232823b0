// The sky box: a cube seen from inside, each face with its own image. Every pixel's colour is a
// function of its direction only, so neighbouring faces agree along their common edge.
#include "scenery.h"

#include <algorithm>

namespace {

constexpr int kSkySize = 1024;

// The scene's light stands at (-25, 20, -15) in the world, which is (-25, 15, 20) here (z up):
// the sun is painted where the light comes from.
const Vec3 kSun = Normalized(Vec3{-25.0, 15.0, 20.0});

// A patchwork of fields with hedges between them, on the ground plane one unit below the eye;
// `distance` (how far away the point is) blurs the pattern toward its average before it aliases.
Colour Fields(Vec2 p, double distance)
{
    static const Colour crops[5] = {
        {0.46, 0.64, 0.30}, {0.38, 0.56, 0.26}, {0.80, 0.74, 0.40}, {0.64, 0.52, 0.34}, {0.58, 0.72, 0.40}};
    const Colour average{0.55, 0.63, 0.34};
    // Oblong fields on a grid turned off the axes and warped, so that no hedge runs quite straight.
    const double turn = 0.35;
    Vec2 q{p.x * std::cos(turn) - p.y * std::sin(turn), p.x * std::sin(turn) + p.y * std::cos(turn)};
    q = {q.x * 3.2, q.y * 5.0};
    q = q + Vec2{Fractal2(q.x * 0.6, q.y * 0.6, 0, 0, 3, 73) - 0.5, Fractal2(q.x * 0.6, q.y * 0.6, 0, 0, 3, 79) - 0.5} * 0.7;
    double fx = std::floor(q.x), fy = std::floor(q.y);
    Random pick(static_cast<uint64_t>(static_cast<int64_t>(fx) * 73856093 ^ static_cast<int64_t>(fy) * 19349663));
    Colour crop = crops[pick.Next() % 5];
    // Furrows or rows of the crop, each field its own way.
    double angle = pick.Uniform() * kPi;
    double rows = std::sin((q.x * std::cos(angle) + q.y * std::sin(angle)) * 60.0);
    crop = crop * (1.0 + 0.04 * rows * (1.0 - SmoothStep(0.6, 1.6, distance)));
    double edge = std::min({q.x - fx, 1.0 - (q.x - fx), q.y - fy, 1.0 - (q.y - fy)});
    double hedge = 1.0 - SmoothStep(0.02, 0.06, edge);
    Colour near = Mix(crop, Colour{0.20, 0.32, 0.16}, hedge) * (0.9 + 0.2 * Noise2(q.x * 8.0, q.y * 8.0, 0, 0, 71));
    return Mix(near, average, SmoothStep(2.0, 7.0, distance));
}

Colour SkyColour(Vec3 d)
{
    const Colour zenith{0.42, 0.62, 0.96};
    const Colour horizon{0.88, 0.92, 0.98};
    const Colour haze{0.80, 0.85, 0.90};
    double up = d.z;

    // Distant hills: a ragged line just above the horizon, the same all the way round.
    double azimuth = std::atan2(d.y, d.x);
    double hills = 0.02 + 0.10 * std::pow(Fractal2(3.0 * std::cos(azimuth) + 7.0, 3.0 * std::sin(azimuth) + 7.0, 0, 0, 5, 53), 1.3);
    if (up < hills) {
        // Hills, blue with distance, over a plain of fields seen in perspective that fades into haze.
        Colour hillColour = Mix(Colour{0.50, 0.60, 0.66}, Colour{0.42, 0.52, 0.50}, SmoothStep(hills, 0.0, up));
        if (up >= 0.0)
            return Mix(hillColour, haze, 0.25 * SmoothStep(hills - 0.02, hills, up));
        double reach = 1.0 / std::max(-up, 0.01);
        Colour ground = Fields(Vec2{d.x * reach, d.y * reach}, reach);
        return Mix(ground, hillColour, SmoothStep(-0.12, 0.0, up));
    }

    double height = Clamp(up, 0.0, 1.0);
    Colour c = Mix(horizon, zenith, std::pow(height, 0.6));
    double toSun = Clamp(Dot(d, kSun), -1.0, 1.0);
    c = Mix(c, Colour{1.0, 0.97, 0.88}, 0.6 * std::pow((toSun + 1.0) * 0.5, 40.0));
    c = Mix(c, Colour{1.0, 1.0, 0.97}, SmoothStep(0.9990, 0.9996, toSun));

    // Clouds on a flat layer overhead: thick and broken high up, thinning into haze at the horizon.
    if (up > 0.0) {
        double reach = 1.0 / std::max(up, 0.02);
        Vec2 p{d.x * reach * 1.6 + 11.0, d.y * reach * 1.6 - 5.0};
        double n = Fractal2(p.x, p.y, 0, 0, 6, 67);
        double density = SmoothStep(0.48, 0.72, n) * SmoothStep(0.03, 0.3, up);
        double shade = SmoothStep(0.45, 0.85, Fractal2(p.x + 0.35, p.y + 0.35, 0, 0, 4, 67));
        Colour cloud = Mix(Colour{0.78, 0.80, 0.86}, Colour{1.0, 1.0, 1.0}, 1.0 - 0.6 * shade + 0.3 * toSun);
        c = Mix(c, cloud, density * 0.9);
    }
    return c;
}

struct Face {
    const char* name;    // mesh name and texture file stem
    Vec3 centre;         // direction of the face's middle
    Vec3 right;          // image x, as seen from inside
    Vec3 up;             // image y upward
};

const Face kFaces[6] = {
    {"sky_px", {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {"sky_nx", {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"sky_py", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {"sky_ny", {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {"sky_top", {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    {"sky_bot", {0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
};

// The face covers the image but for a margin, which holds the sky just beyond the cube's edge.
// Repeat-wrapped filtering and the smaller mipmap levels then read only sky that belongs there, and
// the faces meet without a seam.
constexpr double kMargin = 8.0 / kSkySize;

// Face position (a, b) in [-1, 1]^2 to texture coordinate, and back.
double ToTexture(double a) { return kMargin + (a + 1.0) * 0.5 * (1.0 - 2.0 * kMargin); }
double FromTexture(double u) { return (u - kMargin) / (1.0 - 2.0 * kMargin) * 2.0 - 1.0; }

Image FaceImage(const Face& face)
{
    Image image(kSkySize, kSkySize);
    for (int row = 0; row < kSkySize; ++row) {
        double b = FromTexture(1.0 - (row + 0.5) / kSkySize);
        for (int col = 0; col < kSkySize; ++col) {
            double a = FromTexture((col + 0.5) / kSkySize);
            image.Set(col, row, SkyColour(Normalized(face.centre + face.right * a + face.up * b)));
        }
    }
    return image;
}

MeshBuilder FaceMesh(const Face& face)
{
    auto corner = [&](double a, double b) {
        return Corner{(face.centre + face.right * a + face.up * b) * kSkyHalf, {ToTexture(a), ToTexture(b)}};
    };
    Polygon quad{{corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)}, 0};
    // Seen from inside: the front faces the centre of the cube.
    Vec3 normal = Cross(quad.corners[1].pos - quad.corners[0].pos, quad.corners[2].pos - quad.corners[0].pos);
    if (Dot(normal, face.centre) > 0)
        std::reverse(quad.corners.begin(), quad.corners.end());
    MeshBuilder mesh;
    mesh.AddSolid({quad});
    return mesh;
}

} // namespace

ModelContent MakeSkyBox(const std::string& folder)
{
    ModelContent sky;
    for (const Face& face : kFaces) {
        std::string texture = std::string(face.name) + ".png";
        if (!FaceImage(face).SavePng(folder + "/" + texture))
            return {};
        sky.materials.push_back({face.name, texture, {1.0, 1.0, 1.0}});
        sky.meshes.push_back({face.name, face.name, FaceMesh(face)});
    }
    return sky;
}
