// Piece shapes. Profiles are written bottom to top in model units; heights are chosen so that at the
// scene's scale of 1.2 the pawn is about 2 units high and the king about 4. Step counts are kept low
// where the eye does not need them: 32 pieces are drawn three times a frame.
#include "pieces.h"

#include "lathe.h"
#include <algorithm>

#include "slab.h"

namespace {

const Vec2 kDarkUv{0.5, kShadowBandTop * 0.5};
const double kDarkBottom = kShadowBandTop * 0.25, kDarkTop = kShadowBandTop * 0.75;

Solid Turn(const Profile& profile, int around)
{
    return Lathe(profile, around, kWoodBottom, kWoodTop);
}

// Sweeps from the current point counter-clockwise about (0, cz) up to the axis: the top of a ball.
void BallTop(Profile& profile, double cz, int steps)
{
    Vec2 arm = profile.Current() - Vec2{0.0, cz};
    double degrees = 90.0 - std::atan2(arm.y, arm.x) * 180.0 / kPi;
    profile.ArcAround(0.0, cz, degrees, steps);
}

// The moulded foot shared by every piece: a flat underside, a short upright band, an ovolo, a cove
// and a bead. Leaves the profile at the top of the bead, stepped in a little; returns that height.
double Foot(Profile& p, double radius, double height, int roundSteps)
{
    double band = 0.12 * height;
    double ovolo = 0.30 * height;
    double cove = 0.22 * height;
    double bead = 0.12 * height;
    p.LineTo(radius, 0.0).Crease();
    p.LineTo(radius, band).Crease();
    p.LineTo(radius - 0.03, band).Crease();
    p.ArcAround(radius - 0.03 - ovolo * 0.9, band, 90.0, roundSteps).Crease();
    Vec2 c = p.Current();
    p.CurveTo({c.x - cove * 0.7, c.y + cove * 0.1}, {c.x - cove * 0.7, c.y + cove * 0.5}, {c.x - cove * 0.45, c.y + cove}, 2)
        .Crease();
    c = p.Current();
    p.ArcAround(c.x, c.y + bead * 0.5, 180.0, roundSteps).Crease();
    c = p.Current();
    p.LineTo(c.x - 0.02, c.y).Crease();
    return c.y;
}

// A collar: a flat ring standing out from the stem, with a rounded edge.
void Collar(Profile& p, double outer, double thickness, int steps)
{
    Vec2 c = p.Current();
    double rr = thickness * 0.5;
    p.Crease().LineTo(outer - rr, c.y).Crease();
    p.ArcAround(outer - rr, c.y + rr, 180.0, steps).Crease();
}

Solid Pawn()
{
    Profile p(0.0, 0.0);
    double z = Foot(p, 0.70, 0.30, 2);
    Vec2 c = p.Current();
    p.CurveTo({c.x - 0.14, z + 0.14}, {0.25, 0.70}, {0.22, 0.86}, 3);
    Collar(p, 0.40, 0.09, 3);
    c = p.Current();
    // Head: a ball whose top is the pawn's height, sitting on a short neck.
    const double radius = 0.31, top = 1.667;
    const double cz = top - radius;
    const double neck = 0.19;
    p.LineTo(neck, c.y).Crease();
    p.LineTo(neck, cz - std::sqrt(radius * radius - neck * neck)).Crease();
    BallTop(p, cz, 5);
    return Turn(p, 24);
}

Solid Rook()
{
    constexpr int around = 30; // six merlons of three steps and gaps of two
    Profile p(0.0, 0.0);
    double z = Foot(p, 0.74, 0.32, 3);
    Vec2 c = p.Current();
    // The tower: a gentle taper up to a collar under the turret.
    p.CurveTo({c.x - 0.06, z + 0.4}, {0.42, 1.0}, {0.42, 1.36}, 4);
    Collar(p, 0.52, 0.07, 3);
    c = p.Current();
    p.LineTo(0.46, c.y).Crease();
    p.CurveTo({0.50, c.y + 0.04}, {0.58, c.y + 0.06}, {0.58, c.y + 0.12}, 3).Crease();
    const double rIn = 0.43, rOut = 0.58, z0 = 1.80, z1 = 2.0;
    p.LineTo(rOut, z0).Crease();
    p.LineTo(rIn, z0).Crease();
    p.LineTo(rIn, 1.68).Crease();
    p.LineTo(0.0, 1.68);
    Solid rook = Turn(p, around);

    // Merlons standing on the wall, on the lathe's own steps so their faces meet the wall cleanly.
    auto at = [&](int step, double r, double h, Vec2 uv) {
        double a = 2.0 * kPi * step / around;
        return Corner{{r * std::cos(a), r * std::sin(a), h}, uv};
    };
    for (int m = 0; m < 6; ++m) {
        int first = m * 5 + 1, last = first + 3;
        Solid merlon;
        for (int s = first; s < last; ++s) {
            double u0 = (s - first) / 3.0, u1 = (s + 1 - first) / 3.0;
            merlon.push_back({{at(s, rOut, z0, {u0, 0.8}), at(s + 1, rOut, z0, {u1, 0.8}),
                               at(s + 1, rOut, z1, {u1, 0.92}), at(s, rOut, z1, {u0, 0.92})},
                              1u << 0});
            merlon.push_back({{at(s + 1, rIn, z0, {u1, 0.75}), at(s, rIn, z0, {u0, 0.75}),
                               at(s, rIn, z1, {u0, 0.9}), at(s + 1, rIn, z1, {u1, 0.9})},
                              1u << 1});
            merlon.push_back({{at(s, rOut, z1, {u0, 0.5}), at(s + 1, rOut, z1, {u1, 0.5}),
                               at(s + 1, rIn, z1, {u1, 0.4}), at(s, rIn, z1, {u0, 0.4})},
                              0});
            merlon.push_back({{at(s, rIn, z0, {u0, 0.4}), at(s + 1, rIn, z0, {u1, 0.4}),
                               at(s + 1, rOut, z0, {u1, 0.5}), at(s, rOut, z0, {u0, 0.5})},
                              0});
        }
        merlon.push_back({{at(first, rIn, z0, {0.3, 0.3}), at(first, rOut, z0, {0.5, 0.3}),
                           at(first, rOut, z1, {0.5, 0.45}), at(first, rIn, z1, {0.3, 0.45})},
                          0});
        merlon.push_back({{at(last, rOut, z0, {0.5, 0.3}), at(last, rIn, z0, {0.3, 0.3}),
                           at(last, rIn, z1, {0.3, 0.45}), at(last, rOut, z1, {0.5, 0.45})},
                          0});
        Append(rook, merlon);
    }
    return rook;
}

Solid Bishop()
{
    constexpr int around = 28;
    Profile p(0.0, 0.0);
    double z = Foot(p, 0.76, 0.34, 3);
    Vec2 c = p.Current();
    p.CurveTo({c.x - 0.18, z + 0.2}, {0.22, 1.1}, {0.21, 1.52}, 5);
    Collar(p, 0.42, 0.08, 3);
    Collar(p, 0.33, 0.05, 2);
    c = p.Current();
    p.LineTo(0.18, c.y).Crease();
    p.LineTo(0.0, c.y);
    Solid bishop = Turn(p, around);

    // The mitre: an egg shape, convex, so that planes can cut it.
    const double mitreBottom = c.y - 0.04;
    Profile m(0.0, mitreBottom);
    m.LineTo(0.16, mitreBottom).Crease();
    m.CurveTo({0.30, mitreBottom + 0.05}, {0.35, 1.84}, {0.35, 1.97}, 4);
    m.CurveTo({0.35, 2.16}, {0.20, 2.36}, {0.0, 2.48}, 5);
    Solid mitre = Turn(m, around);

    // The slit: a slanting cut into the front of the mitre that stops short of the back, made as
    // the parts below, above and behind it.
    const double tilt = Radians(38.0);
    const Vec3 n{std::sin(tilt), 0.0, std::cos(tilt)};
    const double middle = 2.02 * std::cos(tilt);
    const double gap = 0.05;
    const uint32_t cut = 1u << 31;
    Append(bishop, Clip(mitre, n, middle - gap * 0.5, kDarkUv, cut));
    Append(bishop, Clip(mitre, n * -1.0, -(middle + gap * 0.5), kDarkUv, cut));
    Solid bridge = Clip(mitre, n, middle + gap * 0.5, kDarkUv, cut);
    bridge = Clip(bridge, n * -1.0, -(middle - gap * 0.5), kDarkUv, cut);
    bridge = Clip(bridge, {1.0, 0.0, 0.0}, -0.12, kDarkUv, cut);
    Append(bishop, bridge);

    Append(bishop, Ball(0.075, 2.525, 24, 5, kWoodBottom, kWoodTop));
    return bishop;
}

// The body shared by queen and king: foot, tall stem, double collar and a cup that flares upward.
Profile RoyalBody(double stemTop, double cupTop, double cupRadius)
{
    Profile p(0.0, 0.0);
    double z = Foot(p, 0.80, 0.38, 3);
    Vec2 c = p.Current();
    p.CurveTo({c.x - 0.2, z + 0.25}, {0.25, stemTop - 0.8}, {0.25, stemTop}, 5);
    Collar(p, 0.48, 0.09, 3);
    Collar(p, 0.40, 0.06, 2);
    c = p.Current();
    p.LineTo(0.24, c.y).Crease();
    c = p.Current();
    p.CurveTo({0.28, c.y + 0.15}, {cupRadius - 0.04, cupTop - 0.15}, {cupRadius, cupTop}, 5).Crease();
    return p;
}

Solid Queen()
{
    constexpr int around = 32; // eight points of the coronet, four steps apart
    const double cupTop = 2.56, rim = 0.47;
    Profile p = RoyalBody(1.92, cupTop, rim);
    // The coronet: a rim whose top rises into eight points, hollow inside, a ball in the middle.
    p.LineTo(rim + 0.02, cupTop + 0.04).Crease();
    int pointsFrom = static_cast<int>(p.Points().size());
    p.LineTo(rim + 0.03, cupTop + 0.14, 2).Crease();
    p.LineTo(rim - 0.06, cupTop + 0.14).Crease();
    int pointsTo = static_cast<int>(p.Points().size());
    p.LineTo(rim - 0.10, cupTop + 0.02, 2).Crease();
    p.LineTo(0.0, cupTop + 0.02);
    auto coronet = [&](int index, double angle, double& r, double& z) {
        if (index < pointsFrom || index >= pointsTo)
            return;
        double rise = std::pow(0.5 + 0.5 * std::cos(8.0 * angle), 3.0);
        double t = double(index - pointsFrom + 1) / (pointsTo - pointsFrom);
        z += 0.16 * rise * std::min(1.0, t * 1.5);
        r += 0.02 * rise;
    };
    Solid queen = Lathe(p, around, kWoodBottom, kWoodTop, coronet);
    Profile finial(0.0, cupTop - 0.02);
    finial.LineTo(0.10, cupTop - 0.02).Crease();
    finial.CurveTo({0.14, cupTop + 0.06}, {0.08, cupTop + 0.12}, {0.07, cupTop + 0.18}, 2);
    const double cz = 3.0 - 0.14;
    finial.LineTo(0.07, cz - std::sqrt(0.14 * 0.14 - 0.07 * 0.07));
    BallTop(finial, cz, 5);
    Append(queen, Turn(finial, 24));
    return queen;
}

Solid King()
{
    constexpr int around = 28;
    const double cupTop = 2.70, rim = 0.46;
    Profile p = RoyalBody(2.06, cupTop, rim);
    p.LineTo(rim + 0.02, cupTop + 0.06).Crease();
    Vec2 c = p.Current();
    // A domed cap with a small knob that carries the cross.
    p.CurveTo({c.x, c.y + 0.16}, {0.22, c.y + 0.18}, {0.12, c.y + 0.2}, 4).Crease();
    c = p.Current();
    p.LineTo(0.10, c.y + 0.04).Crease();
    p.LineTo(0.0, c.y + 0.04);
    Solid king = Turn(p, around);
    const double base = p.Current().y - 0.02;

    // The cross: a flat, rounded slab facing the opponent, arms flaring slightly at their ends.
    const double w = 0.06, arm = 0.19, top = 3.333;
    const double bar = base + (top - base) * 0.6;
    const double flare = 0.018;
    std::vector<OutlinePoint> outline = {
        {{-w, base}, true},          {{w, base}, true},           {{w, bar - w}, true},
        {{arm, bar - w - flare}, true}, {{arm, bar + w + flare}, true}, {{w, bar + w}, true},
        {{w + flare, top}, true},    {{-w - flare, top}, true},   {{-w, bar + w}, true},
        {{-arm, bar + w + flare}, true}, {{-arm, bar - w - flare}, true}, {{-w, bar - w}, true},
    };
    SlabStyle style;
    style.halfThickness = [](Vec2) { return 0.06; };
    style.round = [](Vec2) { return 0.025; };
    style.roundSteps = 2;
    style.uvOf = [](Vec3 q) { return Vec2{0.5 + q.x, q.z - 2.6}; };
    Solid cross = RoundedSlab(outline, style);
    TurnAboutZ(cross, 1);
    Append(king, cross);
    return king;
}

// The knight's head and neck, side view facing +x, as control points of its outline.
std::vector<OutlinePoint> HeadOutline()
{
    return {
        {{0.44, 0.40}, true},    // chest, at the base
        {{0.56, 0.62}},
        {{0.52, 0.86}},
        {{0.34, 1.08}},          // throat
        {{0.32, 1.26}},          // round of the cheek
        {{0.50, 1.37}},
        {{0.80, 1.42}},          // under the jaw
        {{1.00, 1.46}, true},    // chin
        {{0.93, 1.515}, true},   // mouth
        {{1.06, 1.56}, true},    // upper lip
        {{1.06, 1.66}},          // muzzle
        {{0.94, 1.77}},          // nose
        {{0.70, 1.93}},          // face
        {{0.48, 2.06}},          // forehead
        {{0.38, 2.12}, true},
        {{0.35, 2.333}, true},   // ear tip
        {{0.18, 2.16}, true},    // behind the ear
        {{0.00, 2.12}},          // poll
        {{-0.20, 2.00}},
        {{-0.34, 1.76}},
        {{-0.43, 1.40}},
        {{-0.46, 1.00}},
        {{-0.46, 0.40}, true},   // back of the neck, at the base
    };
}

// The mane: locks along the back of the neck, standing out behind it.
std::vector<OutlinePoint> ManeOutline()
{
    // Up the inner edge, then down the outer one: counter-clockwise.
    std::vector<OutlinePoint> outline = {{{-0.30, 0.40}, true}, {{-0.34, 1.0}}, {{-0.28, 1.55}}, {{-0.14, 1.90}},
                                         {{0.02, 2.08}, true}};
    // The outer edge, from the poll down to the base: locks of hair, each a point with a notch after it.
    const Vec2 locks[] = {{-0.10, 2.12}, {-0.26, 2.04}, {-0.38, 1.88}, {-0.49, 1.66}, {-0.57, 1.40},
                          {-0.61, 1.12}, {-0.63, 0.84}, {-0.62, 0.58}};
    for (size_t i = 0; i < sizeof locks / sizeof locks[0]; ++i) {
        outline.push_back({locks[i], true});
        if (i + 1 < sizeof locks / sizeof locks[0]) {
            Vec2 notch = (locks[i] + locks[i + 1]) * 0.5;
            Vec2 inward = Normalized(Vec2{0.1, 1.5} - notch) * 0.05;
            outline.push_back({notch + inward, true});
        }
    }
    outline.push_back({{-0.56, 0.40}, true});
    return outline;
}

Solid Knight()
{
    constexpr int around = 28;
    Profile p(0.0, 0.0);
    double z = Foot(p, 0.76, 0.34, 3);
    Vec2 c = p.Current();
    p.LineTo(c.x - 0.04, z + 0.06).Crease();
    Collar(p, c.x + 0.02, 0.06, 3);
    c = p.Current();
    p.LineTo(0.0, c.y);
    Solid knight = Turn(p, around);

    auto woodUv = [](Vec3 q) { return Vec2{0.5 + 0.35 * q.x + 0.25 * q.y, kWoodBottom + 0.38 * (q.z - 0.35)}; };
    SlabStyle head;
    head.halfThickness = [](Vec2 q) { return 0.30 - 0.11 * Clamp((q.x - 0.1) / 0.9, 0.0, 1.0); };
    // The edge is rounded generously on the neck and finely at the muzzle and the ear, where the
    // outline turns sharply.
    head.round = [](Vec2 q) {
        return 0.065 - 0.04 * std::max(SmoothStep(0.55, 0.85, q.x), SmoothStep(2.0, 2.15, q.y));
    };
    head.roundSteps = 2;
    head.uvOf = woodUv;
    Solid horse = RoundedSlab(SmoothOutline(HeadOutline(), 0.08), head);

    SlabStyle mane = head;
    mane.halfThickness = [](Vec2) { return 0.16; };
    mane.round = [](Vec2) { return 0.05; };
    Append(horse, RoundedSlab(ManeOutline(), mane));

    // Eyes and nostrils: small dark beads on both sides of the head.
    for (double side : {-1.0, 1.0}) {
        Solid eye = Ball(0.055, 0.0, 12, 3, kDarkBottom, kDarkTop);
        Translate(eye, {0.56, side * 0.25, 1.90});
        Append(horse, eye);
        Solid nostril = Ball(0.03, 0.0, 12, 3, kDarkBottom, kDarkTop);
        Translate(nostril, {1.0, side * 0.19, 1.64});
        Append(horse, nostril);
    }
    // Drawn a little short, so that the muzzle stays over the knight's own square.
    Scale(horse, {0.94, 1.0, 1.0});
    Append(knight, horse);
    return knight;
}

} // namespace

Solid PieceSolid(PieceKind kind)
{
    switch (kind) {
    case PieceKind::Pawn: return Pawn();
    case PieceKind::Rook: return Rook();
    case PieceKind::Knight: return Knight();
    case PieceKind::Bishop: return Bishop();
    case PieceKind::Queen: return Queen();
    case PieceKind::King: return King();
    }
    return {};
}
