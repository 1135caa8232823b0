// The sky box: a cube seen from inside, each face with its own image. Every pixel's colour is a
// function of its direction only, so neighbouring faces agree along their common edge.
#include "scenery.h"

#include <algorithm>

namespace {

constexpr int kSkySize = 1024;

// The scene's light stands at (-25, 20, -15) in the world, which is (-25, 15, 20) here (z up):
// the sun is painted where the light comes from.
const Vec3 kSun = Normalized(Vec3{-25.0, 15.0, 20.0});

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
        Vec2 p{d.x * reach * 0.8 + 3.0, d.y * reach * 0.8 - 9.0};
        double fields = Fractal2(p.x, p.y, 0, 0, 5, 59);
        double patches = Fractal2(p.x * 0.25, p.y * 0.25, 0, 0, 3, 61);
        Colour ground = Mix(Colour{0.30, 0.40, 0.22}, Colour{0.46, 0.48, 0.28}, SmoothStep(0.35, 0.65, patches));
        ground = ground * (0.85 + 0.3 * fields);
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
