// The chessboard: a polished surface of sixty-four squares (a1 dark), a frame inlaid with the file
// letters and rank numbers, and the slab below that gives the board its thickness.
#include "scenery.h"

#include <algorithm>

#include "glyphs.h"

namespace {

constexpr int kSurfaceSize = 1024;
constexpr int kFrameSize = 1024;
constexpr int kBands = 8;  // two bands per side of the frame, one for each half
constexpr int kBandRows = kFrameSize / kBands;
constexpr double kFrameWidth = kFrameOuter - kBoardHalf;
constexpr double kBevel = 0.08;
constexpr double kBottom = -0.75;

const Colour kInlay{0.97, 0.91, 0.76};

// Each mapped area keeps a margin of its image unused but filled with what lies just beyond it, so
// repeat-wrapped filtering and the smaller mipmap levels never pull in the opposite edge.
constexpr double kSurfaceMargin = 8.0 / kSurfaceSize;
constexpr double kFrameMarginU = 8.0 / kFrameSize;
constexpr double kFrameMarginRows = 4.0;

// Flips the polygon when its front would not face `outward`.
Polygon Facing(Polygon polygon, Vec3 outward)
{
    const std::vector<Corner>& c = polygon.corners;
    Vec3 normal = Cross(c[1].pos - c[0].pos, c[2].pos - c[0].pos);
    if (Dot(normal, outward) < 0)
        std::reverse(polygon.corners.begin(), polygon.corners.end());
    return polygon;
}

// Row 0 is row 1 (x = -9.9 .. -7.425); column 0 is file a (y = 9.9 .. 7.425).
bool IsDarkSquare(int rowIndex, int columnIndex)
{
    return (rowIndex + columnIndex) % 2 == 0;
}

Colour SurfaceColour(double x, double y)
{
    int ri = std::min(7, std::max(0, static_cast<int>(std::floor((x + kBoardHalf) / kSquare))));
    int ci = std::min(7, std::max(0, static_cast<int>(std::floor((kBoardHalf - y) / kSquare))));
    double lx = (x + kBoardHalf) - ri * kSquare;  // 0 .. 2.475 inside the square
    double ly = (kBoardHalf - y) - ci * kSquare;
    bool dark = IsDarkSquare(ri, ci);
    Random r(1000 + ri * 8 + ci);
    double offsetU = r.Uniform(), offsetV = r.Uniform();
    // Neighbouring squares have their grain at right angles, as in a parquet of veneers.
    bool alongX = ((ri + ci) / 2 + ri) % 2 == 0;
    double across = (alongX ? ly : lx) / (kSquare * 2.0);
    double along = (alongX ? lx : ly) / (kSquare * 4.0);
    static const WoodStyle light{{0.98, 0.90, 0.72}, {0.88, 0.74, 0.52}, 9.0, 0.35, 11};
    static const WoodStyle walnut{{0.66, 0.40, 0.22}, {0.46, 0.25, 0.13}, 7.0, 0.45, 23};
    Colour c = Wood(across + offsetU, along + offsetV, dark ? walnut : light);
    // A hairline where squares meet, so the checker stays crisp under the reflections.
    double edge = std::min({lx, ly, kSquare - lx, kSquare - ly});
    c = c * (0.8 + 0.2 * SmoothStep(0.0, 0.035, edge));
    return c;
}

// Position across the surface (x or y, -9.9 .. 9.9) to texture coordinate, and back.
double SurfaceToTexture(double p)
{
    return kSurfaceMargin + (p + kBoardHalf) / (2.0 * kBoardHalf) * (1.0 - 2.0 * kSurfaceMargin);
}
double SurfaceFromTexture(double t)
{
    return (t - kSurfaceMargin) / (1.0 - 2.0 * kSurfaceMargin) * 2.0 * kBoardHalf - kBoardHalf;
}

Image SurfaceImage()
{
    Image image(kSurfaceSize, kSurfaceSize);
    for (int row = 0; row < kSurfaceSize; ++row) {
        double v = 1.0 - (row + 0.5) / kSurfaceSize;
        for (int col = 0; col < kSurfaceSize; ++col) {
            double u = (col + 0.5) / kSurfaceSize;
            image.Set(col, row, SurfaceColour(SurfaceFromTexture(u), SurfaceFromTexture(v)));
        }
    }
    return image;
}

// The four sides of the frame, each seen as (w, a): w the distance out from the centre line, a the
// position along the side. Letters stand upright for someone looking in from that side.
struct Side {
    Vec2 out;    // outward direction
    Vec2 along;  // out turned a quarter to the left
    bool files;  // carries the letters a-h (else the numbers 1-8)
};

const Side kSides[4] = {
    {{-1, 0}, {0, -1}, true},  // row 1's side, White's
    {{1, 0}, {0, 1}, true},    // row 8's side, Black's
    {{0, 1}, {-1, 0}, false},  // file a's side
    {{0, -1}, {1, 0}, false},  // file h's side
};

// Texture coordinate of a point on the frame's top: each half side (half 0 at a >= 0, half 1 at
// a <= 0) has its own band of the image.
Vec2 FrameUv(int side, int half, double w, double a)
{
    int band = 2 * side + half;
    double u = kFrameMarginU + std::abs(a) / kFrameOuter * (1.0 - 2.0 * kFrameMarginU);
    double row = band * kBandRows + kFrameMarginRows +
                 (w - kBoardHalf) / kFrameWidth * (kBandRows - 2.0 * kFrameMarginRows);
    return {u, 1.0 - row / kFrameSize};
}

Colour FrameColour(int side, double w, double a)
{
    static const WoodStyle rosewood{{0.52, 0.29, 0.17}, {0.34, 0.17, 0.09}, 6.0, 0.5, 37};
    Colour c = Wood((w - kBoardHalf) / (kFrameWidth * 3.0) + 0.1 * side, a / 12.0 + 0.3 * side, rosewood);
    double ink = 0.0;
    // Inlaid lines along the inner and outer edge.
    ink = std::max(ink, 1.0 - SmoothStep(0.02, 0.035, std::abs(w - (kBoardHalf + 0.09))));
    ink = std::max(ink, 1.0 - SmoothStep(0.015, 0.03, std::abs(w - (kFrameOuter - 0.1))));
    const Side& s = kSides[side];
    double unit = s.files ? 0.78 : 0.6;
    double middleY = s.files ? 0.4 : 0.5;
    double wCentre = kBoardHalf + kFrameWidth * 0.5;
    for (int i = 0; i < 8; ++i) {
        // Centre of file i (y) or row i (x) on the board, as a position along this side.
        double centre = kBoardHalf - (i + 0.5) * kSquare;
        Vec2 p = s.files ? Vec2{0.0, centre} : Vec2{-centre, 0.0};
        double aCentre = Dot(p, s.along);
        double gx = (a - aCentre) / unit + 0.3;
        double gy = (wCentre - w) / unit + middleY;
        if (gx < -0.3 || gx > 0.9 || gy < -0.4 || gy > 1.2)
            continue;
        char glyph = s.files ? static_cast<char>('a' + i) : static_cast<char>('1' + i);
        ink = std::max(ink, GlyphInk(glyph, gx, gy, 0.065, 0.018));
    }
    return Mix(c, kInlay, ink);
}

Image FrameImage()
{
    Image image(kFrameSize, kFrameSize);
    for (int row = 0; row < kFrameSize; ++row) {
        int band = row / kBandRows;
        int side = band / 2;
        double sign = band % 2 == 0 ? 1.0 : -1.0;
        double w = kBoardHalf + ((row % kBandRows) + 0.5 - kFrameMarginRows) /
                                    (kBandRows - 2.0 * kFrameMarginRows) * kFrameWidth;
        for (int col = 0; col < kFrameSize; ++col) {
            double a =
                sign * ((col + 0.5) / kFrameSize - kFrameMarginU) / (1.0 - 2.0 * kFrameMarginU) * kFrameOuter;
            image.Set(col, row, FrameColour(side, w, a));
        }
    }
    return image;
}

Image EdgeImage()
{
    static const WoodStyle rosewood{{0.50, 0.28, 0.16}, {0.33, 0.16, 0.09}, 5.0, 0.5, 41};
    Image image(512, 512);
    for (int row = 0; row < 512; ++row)
        for (int col = 0; col < 512; ++col)
            image.Set(col, row, Wood((col + 0.5) / 512, 1.0 - (row + 0.5) / 512, rosewood));
    return image;
}

Corner At(double x, double y, double z, Vec2 uv)
{
    return {{x, y, z}, uv};
}

MeshBuilder Surface()
{
    constexpr int cells = 16;
    Solid solid;
    auto corner = [](int i, int j) {
        double x = -kBoardHalf + 2.0 * kBoardHalf * i / cells;
        double y = -kBoardHalf + 2.0 * kBoardHalf * j / cells;
        return At(x, y, 0.0, {SurfaceToTexture(x), SurfaceToTexture(y)});
    };
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            solid.push_back(
                Facing({{corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)}, 1}, {0, 0, 1}));
    MeshBuilder mesh;
    mesh.AddSolid(solid);
    return mesh;
}

MeshBuilder Frame()
{
    constexpr int cells = 8;  // per half side, meeting the surface's grid point for point
    Solid solid;
    for (int side = 0; side < 4; ++side) {
        const Side& s = kSides[side];
        for (int half = 0; half < 2; ++half) {
            double sign = half == 0 ? 1.0 : -1.0;
            auto corner = [&](double w, double a) {
                Vec2 p = s.out * w + s.along * a;
                return At(p.x, p.y, 0.0, FrameUv(side, half, w, a));
            };
            for (int i = 0; i < cells; ++i) {
                double t0 = double(i) / cells, t1 = double(i + 1) / cells;
                // Inner edge 0 .. 9.9, outer edge 0 .. 11.3: the corners are mitred at 45 degrees.
                Polygon cell{
                    {corner(kBoardHalf, sign * t0 * kBoardHalf), corner(kBoardHalf, sign * t1 * kBoardHalf),
                     corner(kFrameOuter, sign * t1 * kFrameOuter), corner(kFrameOuter, sign * t0 * kFrameOuter)},
                    1};
                solid.push_back(Facing(cell, {0, 0, 1}));
            }
        }
    }
    MeshBuilder mesh;
    mesh.AddSolid(solid);
    return mesh;
}

MeshBuilder Edge()
{
    const double outer = kFrameOuter + kBevel;
    Solid solid;
    for (int side = 0; side < 4; ++side) {
        const Side& s = kSides[side];
        auto point = [&](double w, double a, double z) {
            Vec2 p = s.out * w + s.along * a;
            // Grain runs along the side; u follows the height.
            return At(p.x, p.y, z, {0.2 + 0.5 * (-z) + 0.25 * side, a / 12.0});
        };
        Vec3 out{s.out.x, s.out.y, 0.0};
        solid.push_back(Facing({{point(kFrameOuter, -kFrameOuter, 0.0), point(kFrameOuter, kFrameOuter, 0.0),
                                 point(outer, outer, -kBevel), point(outer, -outer, -kBevel)},
                                1u << side},
                               out + Vec3{0, 0, 1}));
        solid.push_back(Facing({{point(outer, -outer, -kBevel), point(outer, outer, -kBevel),
                                 point(outer, outer, kBottom), point(outer, -outer, kBottom)},
                                0},
                               out));
    }
    // No underside: the camera looks down on the board and never sees it, while the shadow pass, which
    // draws the faces turned away from the light, would rasterise it over a third of the shadow map in
    // every frame for nothing (the pieces stand on the top, which the light sees).
    MeshBuilder mesh;
    mesh.AddSolid(solid);
    return mesh;
}

}  // namespace

ModelContent MakeBoard(const std::string& folder)
{
    using namespace scenefacts;
    if (!SaveTexture(SurfaceImage(), folder, kSquaresTexture) ||
        !SaveTexture(FrameImage(), folder, kFrameTexture) || !SaveTexture(EdgeImage(), folder, kEdgeTexture))
        return {};
    ModelContent board;
    board.materials = {TextureMaterial(kSquaresTexture, {0.9, 0.8, 0.6}),
                       TextureMaterial(kFrameTexture, {0.5, 0.3, 0.2}),
                       TextureMaterial(kEdgeTexture, {0.5, 0.3, 0.2})};
    board.meshes.push_back({"surface", kTextureNames[kSquaresTexture], Surface()});
    board.meshes.push_back({"frame", kTextureNames[kFrameTexture], Frame()});
    board.meshes.push_back({"edge", kTextureNames[kEdgeTexture], Edge()});
    return board;
}
