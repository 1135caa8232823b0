// The sky box: a terrace over the sea, seen from the board. The cube is painted as the eye at its
// centre would see the terrace: every pixel's colour is a function of its direction only, so
// neighbouring faces agree along their common edge.
#include "scenery.h"

#include <algorithm>

namespace {

// 512 texels over a face's 90 degrees: finer than the screen's pixels only in the foreground, which is
// blurred anyway; a fourth of the memory and decoding of 1024.
constexpr int kSkySize = 512;

// The scene's light stands at (-25, 20, -15) in the world, which is (-25, 15, 20) here (z up):
// the sun is painted where the light comes from.
const Vec3 kSun = Normalized(Vec3{-25.0, 15.0, 20.0});

// Heights as sines of the elevation above the eye's horizon. The camera looks down 30 degrees from
// above the board, so the frame's top edge shows about the horizon itself, and the frame-rate read-out
// in its corner always stands over the band from -3 to +2 degrees: sea and hills there are dark enough
// for the read-out's grey, while the terrace, behind the far pieces, is pale enough for the ebony.
const double kParapetTop = std::sin(Radians(-5.5));
const double kFloorDepth = 1.0;      // the terrace floor, one unit below the eye
const double kParapetRadius = 6.75;  // how far out the parapet stands
const double kParapetHeight = 0.35;  // above the floor
const double kFlag = 0.55;           // a flagstone's edge, in the floor's units

// Stone flags in courses of staggered joints, each flag a shade of its own. `blur` (0 sharp, 1 gone)
// fades joints and flags into their average before they alias in the distance.
Colour Flagstones(Vec2 p, double blur)
{
    const Colour average{0.74, 0.70, 0.62};
    double row = std::floor(p.y / kFlag);
    double shift = std::fmod(row * 0.37, 1.0) * kFlag * 1.5;
    double x = (p.x + shift) / (kFlag * 1.5);
    double column = std::floor(x);
    Random pick(
        static_cast<uint64_t>(static_cast<int64_t>(column) * 73856093 ^ static_cast<int64_t>(row) * 19349663));
    Colour flag = average * (0.93 + 0.12 * pick.Uniform());
    flag = flag * (0.96 + 0.08 * Noise2(p.x * 9.0, p.y * 9.0, 0, 0, 91));
    double across = std::min(x - column, 1.0 - (x - column)) * 1.5;
    double along = std::min(p.y / kFlag - row, 1.0 - (p.y / kFlag - row));
    double joint = 1.0 - SmoothStep(0.015, 0.04, std::min(across, along));
    Colour near = Mix(flag, average * 0.62, joint * 0.8);
    return Mix(near, average, blur);
}

// Hills across the water, the same all the way round, and their outline's height at this azimuth.
double HillTop(double azimuth)
{
    return std::sin(Radians(
        1.8 +
        3.4 * std::pow(Fractal2(3.0 * std::cos(azimuth) + 7.0, 3.0 * std::sin(azimuth) + 7.0, 0, 0, 5, 53), 1.5)));
}

Colour SkyAbove(Vec3 d)
{
    const Colour zenith{0.40, 0.60, 0.94};
    const Colour horizon{0.86, 0.90, 0.96};
    double up = d.z;
    double height = Clamp(up, 0.0, 1.0);
    Colour c = Mix(horizon, zenith, std::pow(height, 0.6));
    double toSun = Clamp(Dot(d, kSun), -1.0, 1.0);
    c = Mix(c, Colour{1.0, 0.97, 0.88}, 0.6 * std::pow((toSun + 1.0) * 0.5, 40.0));
    c = Mix(c, Colour{1.0, 1.0, 0.97}, SmoothStep(0.9990, 0.9996, toSun));
    // Clouds on a flat layer overhead: thick and broken high up, thinning into haze at the horizon.
    double reach = 1.0 / std::max(up, 0.02);
    Vec2 p{d.x * reach * 1.6 + 11.0, d.y * reach * 1.6 - 5.0};
    double n = Fractal2(p.x, p.y, 0, 0, 6, 67);
    double density = SmoothStep(0.48, 0.72, n) * SmoothStep(0.03, 0.3, up);
    double shade = SmoothStep(0.45, 0.85, Fractal2(p.x + 0.35, p.y + 0.35, 0, 0, 4, 67));
    Colour cloud = Mix(Colour{0.78, 0.80, 0.86}, Colour{1.0, 1.0, 1.0}, 1.0 - 0.6 * shade + 0.3 * toSun);
    return Mix(c, cloud, density * 0.9);
}

Colour SkyColour(Vec3 d)
{
    const double up = d.z;
    const double azimuth = std::atan2(d.y, d.x);
    // About a texel of elevation: edges between the bands are this soft.
    const double texel = 1.5 * kPi / 2.0 / kSkySize;

    // The terrace floor, out to the foot of the parapet.
    const double floorEdge = -kFloorDepth / std::hypot(kFloorDepth, kParapetRadius);
    Colour below;
    if (up < floorEdge + texel) {
        double reach = kFloorDepth / std::max(-up, 1e-6);
        Vec2 onFloor{d.x * reach, d.y * reach};
        // The texel's footprint on the floor grows with the square of the distance at a glancing view.
        double footprint = texel * reach * reach / kFloorDepth;
        below = Flagstones(onFloor, SmoothStep(0.02, 0.12, footprint));
    }
    if (up < floorEdge + texel && up < floorEdge - texel)
        return below;

    // The parapet: a low wall of the same stone, its face toward the board, a paler coping on top.
    const double coping = kParapetTop - std::sin(Radians(0.5));
    Colour wall;
    if (up < kParapetTop + texel) {
        double facing = 0.5 + 0.5 * Dot(Normalized(Vec3{-d.x, -d.y, 0.0}), Normalized(Vec3{kSun.x, kSun.y, 0.0}));
        Colour face = Colour{0.60, 0.57, 0.50} * (0.75 + 0.25 * facing);
        double course = std::fmod((up - floorEdge) / (kParapetTop - floorEdge) * 3.0, 1.0);
        face = face * (1.0 - 0.12 * (1.0 - SmoothStep(0.0, 0.12, course)));
        face = face * (0.95 + 0.1 * Noise2(azimuth * 120.0, up * 300.0, 0, 0, 97));
        wall = Mix(face, Colour{0.80, 0.77, 0.70}, SmoothStep(coping - texel, coping + texel, up));
        if (up < floorEdge + texel)
            return Mix(below, wall, SmoothStep(floorEdge - texel, floorEdge + texel, up));
        if (up < kParapetTop - texel)
            return wall;
    }

    // Beyond it the sea to the far shore, hills over the shore, the sky over the hills; all of it
    // bluer and paler with distance.
    const double hillTop = HillTop(azimuth);
    const double shore = std::sin(Radians(-0.4));
    Colour sea = Mix(Colour{0.26, 0.36, 0.44}, Colour{0.36, 0.45, 0.52}, SmoothStep(kParapetTop, shore, up));
    sea = sea * (0.97 + 0.06 * Noise2(azimuth * 60.0, 1.0 / std::max(-up, 0.005), 0, 0, 89));
    Colour hills = Mix(Colour{0.22, 0.30, 0.28}, Colour{0.34, 0.41, 0.44}, SmoothStep(shore, hillTop, up));
    hills = hills * (0.94 + 0.12 * Fractal2(azimuth * 40.0, up * 60.0, 0, 0, 3, 83));
    Colour far = Mix(sea, hills, SmoothStep(shore - texel, shore + texel, up));
    if (up < hillTop + texel)
        far = Mix(far, SkyAbove(d), SmoothStep(hillTop - texel, hillTop + texel, up));
    else
        far = SkyAbove(d);
    if (up < kParapetTop + texel)
        return Mix(wall, far, SmoothStep(kParapetTop - texel, kParapetTop + texel, up));
    return far;
}

struct Face {
    scenefacts::TextureIndex texture;  // its name is the mesh's and the material's too
    Vec3 centre;                       // direction of the face's middle
    Vec3 right;                        // image x, as seen from inside
    Vec3 up;                           // image y upward
};

const Face kFaces[6] = {
    {scenefacts::kSkyPxTexture, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {scenefacts::kSkyNxTexture, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {scenefacts::kSkyPyTexture, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {scenefacts::kSkyNyTexture, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {scenefacts::kSkyTopTexture, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    {scenefacts::kSkyBotTexture, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
};

// The face covers the image but for a margin, which holds the sky just beyond the cube's edge. The
// textures wrap round (the loader makes every texture repeat), so without it the filtering at an edge
// would blend in the opposite edge's sky; with 16 texels of margin even the mipmap level of a sixteenth
// of the size (what a frame of 128 x 96 reads) still finds only sky that belongs there.
constexpr double kMargin = 16.0 / kSkySize;

// Face position (a, b) in [-1, 1]^2 to texture coordinate, and back.
double ToTexture(double a)
{
    return kMargin + (a + 1.0) * 0.5 * (1.0 - 2.0 * kMargin);
}
double FromTexture(double u)
{
    return (u - kMargin) / (1.0 - 2.0 * kMargin) * 2.0 - 1.0;
}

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

}  // namespace

ModelContent MakeSkyBox(const std::string& folder)
{
    ModelContent sky;
    for (const Face& face : kFaces) {
        if (!SaveTexture(FaceImage(face), folder, face.texture))
            return {};
        const char* name = scenefacts::kTextureNames[face.texture];
        sky.materials.push_back(TextureMaterial(face.texture, {1.0, 1.0, 1.0}));
        sky.meshes.push_back({name, name, FaceMesh(face)});
    }
    return sky;
}
