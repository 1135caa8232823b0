// Piece shapes. Profiles are written bottom to top in model units; heights are chosen so that at the
// scene's scale of 1.2 the pawn is about 2 units high and the king about 4. 32 pieces are drawn three
// times a frame, so triangles go only where an eye at the replay's distance sees them: profile points
// where the outline turns, rings with as many steps as their radius needs, and smoothing groups doing
// the roundness between them.
#include "pieces.h"

#include "lathe.h"
#include <algorithm>

#include "slab.h"

namespace {

const Vec2 kDarkUv{0.5, kShadowBandTop * 0.5};
const double kDarkBottom = kShadowBandTop * 0.25, kDarkTop = kShadowBandTop * 0.75;

// A ring strays at most this far from its circle (model units): about a pixel at 1024 x 768 for the
// nearest piece the camera sees, and the camera's 30 degrees from above halve that on every rim.
const RingSteps kRingSteps = StepsWithin(0.024, 8);

Solid Turn(const Profile& profile)
{
    return Lathe(profile, kRingSteps, kWoodBottom, kWoodTop);
}

// Sweeps from the current point counter-clockwise about (0, cz) up to the axis: the top of a ball.
void BallTop(Profile& profile, double cz, int steps)
{
    Vec2 arm = profile.Current() - Vec2{0.0, cz};
    double degrees = 90.0 - std::atan2(arm.y, arm.x) * 180.0 / kPi;
    profile.ArcAround(0.0, cz, degrees, steps);
}

// The moulded foot shared by every piece: a flat underside, a short upright band, an ovolo, a cove
// and a bead. A plain foot (the pawns': there are sixteen of them) has no band and a shallower cove.
// Leaves the profile at the top of the bead; returns that height.
enum class FootStyle { Moulded, Plain };
double Foot(Profile& p, double radius, double height, FootStyle style = FootStyle::Moulded)
{
    const bool plain = style == FootStyle::Plain;
    double band = (plain ? 0.0 : 0.12) * height;
    double ovolo = 0.30 * height;
    double cove = 0.22 * height;
    double bead = 0.12 * height;
    p.LineTo(radius, 0.0).Crease();
    if (band > 0.0)
        p.LineTo(radius, band).Crease();
    p.ArcAround(radius - ovolo * 0.9, band, 90.0, 2).Crease();
    Vec2 c = p.Current();
    p.CurveTo({c.x - cove * 0.7, c.y + cove * 0.1}, {c.x - cove * 0.7, c.y + cove * 0.5},
              {c.x - cove * 0.45, c.y + cove}, plain ? 1 : 2)
        .Crease();
    c = p.Current();
    p.ArcAround(c.x, c.y + bead * 0.5, 180.0, 2).Crease();
    return p.Current().y;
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
    double z = Foot(p, 0.70, 0.30, FootStyle::Plain);
    Vec2 c = p.Current();
    // The stem flares out into the collar's underside.
    const double collarIn = 0.355, collarBottom = 0.86, collarRound = 0.045;
    p.CurveTo({c.x - 0.14, z + 0.14}, {0.22, 0.70}, {collarIn, collarBottom}, 2).Crease();
    p.ArcAround(collarIn, collarBottom + collarRound, 180.0, 2).Crease();
    c = p.Current();
    // Head: a ball whose top is the pawn's height, sitting on a short neck.
    const double radius = 0.31, top = 1.667;
    const double cz = top - radius;
    const double neck = 0.19;
    p.LineTo(neck, c.y).Crease();
    p.LineTo(neck, cz - std::sqrt(radius * radius - neck * neck)).Crease();
    BallTop(p, cz, 4);
    return Turn(p);
}

Solid Rook()
{
    constexpr int around = 18;  // six merlons of two steps and gaps of one
    Profile p(0.0, 0.0);
    double z = Foot(p, 0.74, 0.32);
    Vec2 c = p.Current();
    // The tower: a gentle taper up to a collar under the turret.
    p.CurveTo({c.x - 0.06, z + 0.4}, {0.42, 1.0}, {0.42, 1.36}, 2);
    Collar(p, 0.52, 0.07, 2);
    c = p.Current();
    p.LineTo(0.46, c.y).Crease();
    const int turretFrom = static_cast<int>(p.Points().size()) - 1;
    p.CurveTo({0.50, c.y + 0.04}, {0.58, c.y + 0.06}, {0.58, c.y + 0.12}, 1).Crease();
    const double rIn = 0.43, rOut = 0.58, z0 = 1.80, z1 = 2.0;
    p.LineTo(rOut, z0).Crease();
    p.LineTo(rIn, z0).Crease();
    p.LineTo(rIn, 1.68).Crease();
    p.LineTo(0.0, 1.68);
    // The turret's rings keep the merlons' steps.
    auto steps = [turretFrom](int index, double r) { return index >= turretFrom ? around : kRingSteps(index, r); };
    Solid rook = Lathe(p, steps, kWoodBottom, kWoodTop);

    // Merlons standing on the wall, on the lathe's own steps so their faces meet the wall cleanly.
    auto at = [&](int step, double r, double h, Vec2 uv) {
        double a = 2.0 * kPi * step / around;
        return Corner{{r * std::cos(a), r * std::sin(a), h}, uv};
    };
    for (int m = 0; m < 6; ++m) {
        int first = m * 3 + 1, last = first + 2;
        Solid merlon;
        for (int s = first; s < last; ++s) {
            double u0 = (s - first) / 2.0, u1 = (s + 1 - first) / 2.0;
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
    Profile p(0.0, 0.0);
    double z = Foot(p, 0.76, 0.34);
    Vec2 c = p.Current();
    p.CurveTo({c.x - 0.18, z + 0.2}, {0.22, 1.1}, {0.21, 1.52}, 3);
    Collar(p, 0.42, 0.08, 2);
    Collar(p, 0.33, 0.05, 1);
    c = p.Current();
    p.LineTo(0.18, c.y).Crease();
    p.LineTo(0.0, c.y);
    Solid bishop = Turn(p);

    // The mitre: an egg shape, convex, so that planes can cut it.
    const double mitreBottom = c.y - 0.04;
    Profile m(0.0, mitreBottom);
    m.LineTo(0.16, mitreBottom).Crease();
    m.CurveTo({0.30, mitreBottom + 0.05}, {0.35, 1.84}, {0.35, 1.97}, 3);
    m.CurveTo({0.35, 2.16}, {0.20, 2.36}, {0.0, 2.48}, 4);
    // One step count on every ring: the planes below cut a convex solid.
    Solid mitre = Lathe(m, 12, kWoodBottom, kWoodTop);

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

    Append(bishop, Ball(0.075, 2.525, 8, 3, kWoodBottom, kWoodTop));
    return bishop;
}

// The body shared by queen and king: foot, tall stem, double collar and a cup that flares upward.
Profile RoyalBody(double stemTop, double cupTop, double cupRadius)
{
    Profile p(0.0, 0.0);
    double z = Foot(p, 0.80, 0.38);
    Vec2 c = p.Current();
    p.CurveTo({c.x - 0.2, z + 0.25}, {0.25, stemTop - 0.8}, {0.25, stemTop}, 3);
    Collar(p, 0.48, 0.09, 2);
    Collar(p, 0.40, 0.06, 1);
    c = p.Current();
    p.LineTo(0.24, c.y).Crease();
    c = p.Current();
    p.CurveTo({0.28, c.y + 0.15}, {cupRadius - 0.04, cupTop - 0.15}, {cupRadius, cupTop}, 3).Crease();
    return p;
}

Solid Queen()
{
    constexpr int around = 24;  // eight points of the coronet, three steps apart
    const double cupTop = 2.56, rim = 0.47;
    Profile p = RoyalBody(1.92, cupTop, rim);
    // The coronet: a rim whose top rises into eight points, hollow inside, a ball in the middle.
    p.LineTo(rim + 0.02, cupTop + 0.04).Crease();
    int pointsFrom = static_cast<int>(p.Points().size());
    p.LineTo(rim + 0.03, cupTop + 0.14).Crease();
    p.LineTo(rim - 0.06, cupTop + 0.14).Crease();
    int pointsTo = static_cast<int>(p.Points().size());
    p.LineTo(rim - 0.10, cupTop + 0.02).Crease();
    p.LineTo(0.0, cupTop + 0.02);
    auto coronet = [&](int index, double angle, double& r, double& z) {
        if (index < pointsFrom || index >= pointsTo)
            return;
        double rise = std::pow(0.5 + 0.5 * std::cos(8.0 * angle), 3.0);
        double t = double(index - pointsFrom + 1) / (pointsTo - pointsFrom);
        z += 0.16 * rise * std::min(1.0, t * 1.5);
        r += 0.02 * rise;
    };
    // The coronet's rings, from the cup's rim up, keep three steps to a point.
    const int rimAt = pointsFrom - 2;
    auto steps = [rimAt](int index, double r) { return index >= rimAt ? around : kRingSteps(index, r); };
    Solid queen = Lathe(p, steps, kWoodBottom, kWoodTop, coronet);
    Profile finial(0.0, cupTop - 0.02);
    finial.LineTo(0.10, cupTop - 0.02).Crease();
    finial.CurveTo({0.14, cupTop + 0.06}, {0.08, cupTop + 0.12}, {0.07, cupTop + 0.18}, 2);
    const double cz = 3.0 - 0.14;
    finial.LineTo(0.07, cz - std::sqrt(0.14 * 0.14 - 0.07 * 0.07));
    BallTop(finial, cz, 4);
    Append(queen, Turn(finial));
    return queen;
}

Solid King()
{
    const double cupTop = 2.70, rim = 0.46;
    Profile p = RoyalBody(2.06, cupTop, rim);
    p.LineTo(rim + 0.02, cupTop + 0.06).Crease();
    Vec2 c = p.Current();
    // A domed cap with a small knob that carries the cross.
    p.CurveTo({c.x, c.y + 0.16}, {0.22, c.y + 0.18}, {0.12, c.y + 0.2}, 3).Crease();
    c = p.Current();
    p.LineTo(0.10, c.y + 0.04).Crease();
    p.LineTo(0.0, c.y + 0.04);
    Solid king = Turn(p);
    const double base = p.Current().y - 0.02;

    // The cross: a flat, rounded slab facing the opponent, arms flaring slightly at their ends.
    const double w = 0.06, arm = 0.19, top = 3.333;
    const double bar = base + (top - base) * 0.6;
    const double flare = 0.018;
    std::vector<OutlinePoint> outline = {
        {{-w, base}, true},
        {{w, base}, true},
        {{w, bar - w}, true},
        {{arm, bar - w - flare}, true},
        {{arm, bar + w + flare}, true},
        {{w, bar + w}, true},
        {{w + flare, top}, true},
        {{-w - flare, top}, true},
        {{-w, bar + w}, true},
        {{-arm, bar + w + flare}, true},
        {{-arm, bar - w - flare}, true},
        {{-w, bar - w}, true},
    };
    SlabStyle style;
    style.halfThickness = [](Vec2) { return 0.06; };
    style.round = [](Vec2) { return 0.025; };
    style.roundSteps = 1;
    style.uvOf = [](Vec3 q) { return Vec2{0.5 + q.x, q.z - 2.6}; };
    Solid cross = RoundedSlab(outline, style);
    TurnAboutZ(cross, 1);
    Append(king, cross);
    return king;
}

// The knight's mane: locks along the back of the neck, standing out behind it, as an outline in the
// (x, z) plane.
std::vector<OutlinePoint> ManeOutline()
{
    // Up the inner edge, then down the outer one: counter-clockwise.
    std::vector<OutlinePoint> outline = {
        {{-0.28, 0.40}, true}, {{-0.30, 1.0}}, {{-0.24, 1.55}}, {{-0.10, 1.92}}, {{0.04, 2.10}, true}};
    // The outer edge, from the poll down to the base: locks of hair, each a point with a notch after it.
    const Vec2 locks[] = {{-0.08, 2.16}, {-0.26, 2.04}, {-0.40, 1.84}, {-0.50, 1.58},
                          {-0.57, 1.28}, {-0.60, 0.96}, {-0.60, 0.64}};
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

// A value read off a table of (key, value) pairs with rising keys, straight between them.
double Table(const std::vector<Vec2>& table, double key)
{
    if (key <= table.front().x)
        return table.front().y;
    for (size_t i = 1; i < table.size(); ++i)
        if (key <= table[i].x)
            return Lerp(table[i - 1].y, table[i].y, (key - table[i - 1].x) / (table[i].x - table[i - 1].x));
    return table.back().y;
}

// The horse's head and neck as horizontal cross-sections, facing +x: at each height the side view
// gives how far the head reaches forward and back, and a width across (y) that makes the volume:
// a neck that flows into the base, round cheeks behind a narrower muzzle, a forehead that narrows
// to the poll between the ears.
class HorseHead {
public:
    double Front(double z) const
    {
        static const std::vector<Vec2> front = {
            {0.40, 0.40}, {0.62, 0.48}, {0.86, 0.44}, {1.08, 0.32},  // chest, then the throat
            {1.26, 0.32}, {1.34, 0.48}, {1.41, 0.76},                // the round under the jaw
            {1.47, 0.97}, {1.53, 1.02}, {1.61, 1.06}, {1.68, 1.05},  // chin, mouth, upper lip, muzzle
            {1.77, 0.95}, {1.93, 0.72}, {2.06, 0.48}, {2.14, 0.30}, {2.21, 0.08}};  // nose, face, forehead
        return Table(front, z);
    }
    double Back(double z) const
    {
        static const std::vector<Vec2> back = {{0.40, -0.44}, {1.00, -0.44}, {1.40, -0.41}, {1.76, -0.32},
                                               {2.00, -0.18}, {2.14, -0.04}, {2.21, 0.04}};
        return Table(back, z);
    }
    // Half the width across the head at (x, z), on its widest line.
    double HalfWidth(double x, double z) const
    {
        double neck = Lerp(0.28, 0.21, SmoothStep(0.4, 1.2, z));
        double head = Lerp(0.25, 0.16, SmoothStep(0.35, 0.95, x));  // the muzzle narrower than the jaw
        head += 0.05 * std::exp(-(Square(x - 0.25) / 0.04 + Square(z - 1.5) / 0.03));  // the cheeks
        head *= 1.0 - 0.4 * SmoothStep(2.0, 2.22, z);  // the forehead up to the poll
        return Lerp(neck, head, SmoothStep(1.1, 1.35, z));
    }
    // The point of the cross-section at height z, turned `angle` about it: 0 at the back, pi at the
    // front, counter-clockwise seen from above. The sides are flatter than an ellipse's.
    Vec3 Surface(double z, double angle) const
    {
        double back = Back(z), front = Front(z);
        double x = Lerp(back, front, 0.5 - 0.5 * std::cos(angle));
        double s = std::sin(angle);
        double y = -HalfWidth(x, z) * (s < 0 ? -1.0 : 1.0) * std::pow(std::abs(s), 0.6);
        return {x, y, z};
    }

private:
    static double Square(double v) { return v * v; }
};

Solid Knight()
{
    Profile p(0.0, 0.0);
    double z = Foot(p, 0.76, 0.34, FootStyle::Plain);
    Vec2 c = p.Current();
    p.LineTo(c.x - 0.04, z + 0.06).Crease();
    Collar(p, c.x + 0.02, 0.06, 1);
    c = p.Current();
    p.LineTo(0.0, c.y);
    Solid knight = Turn(p);

    auto woodUv = [](Vec3 q) { return Vec2{0.5 + 0.35 * q.x + 0.25 * q.y, kWoodBottom + 0.38 * (q.z - 0.35)}; };

    // The head lofted through its cross-sections, closely spaced where the side view turns.
    const HorseHead head;
    const double levels[] = {0.40, 0.90, 1.20, 1.32, 1.41, 1.48, 1.57, 1.67, 1.79, 1.92, 2.04, 2.15};
    const double poll = 2.22;
    constexpr int around = 14;
    const uint32_t skin = 1u << 0, underside = 1u << 1;
    std::vector<std::vector<Corner>> sections;
    for (double level : levels) {
        std::vector<Corner> section;
        for (int j = 0; j < around; ++j) {
            Vec3 q = head.Surface(level, 2.0 * kPi * j / around);
            section.push_back({q, woodUv(q)});
        }
        sections.push_back(section);
    }
    Solid horse;
    for (size_t i = 0; i + 1 < sections.size(); ++i)
        for (int j = 0; j < around; ++j) {
            int k = (j + 1) % around;
            horse.push_back({{sections[i][j], sections[i][k], sections[i + 1][k], sections[i + 1][j]}, skin});
        }
    Polygon bottom{{}, underside};
    for (int j = around - 1; j >= 0; --j)
        bottom.corners.push_back(sections.front()[j]);
    horse.push_back(bottom);
    Vec3 top{Lerp(head.Back(poll), head.Front(poll), 0.5), 0.0, poll};
    for (int j = 0; j < around; ++j)
        horse.push_back({{sections.back()[j], sections.back()[(j + 1) % around], {top, woodUv(top)}}, skin});

    // The mane along the back of the neck.
    SlabStyle mane;
    mane.halfThickness = [](Vec2) { return 0.09; };
    mane.round = [](Vec2) { return 0.04; };
    mane.roundSteps = 1;
    mane.uvOf = woodUv;
    Append(horse, RoundedSlab(ManeOutline(), mane));

    // Ears apart on top of the head, leaning back and out; eyes as dark beads on the cheeks' upper edge.
    for (double side : {-1.0, 1.0}) {
        Profile earProfile(0.0, 0.0);
        earProfile.LineTo(0.07, 0.0).Crease();
        earProfile.LineTo(0.06, 0.12);
        earProfile.LineTo(0.0, 0.27);
        Solid ear = Lathe(earProfile, 6, kWoodBottom, kWoodTop);
        Turn(ear, {0.0, 1.0, 0.0}, Radians(-20.0));
        Turn(ear, {1.0, 0.0, 0.0}, Radians(-side * 18.0));
        Translate(ear, {0.12, side * 0.10, 2.08});
        Append(horse, ear);

        const double eyeX = 0.56, eyeZ = 1.90;
        const double eyeAngle =
            std::acos(1.0 - 2.0 * (eyeX - head.Back(eyeZ)) / (head.Front(eyeZ) - head.Back(eyeZ)));
        Vec3 onSkin = head.Surface(eyeZ, eyeAngle);
        Solid eye = Ball(0.06, 0.0, 8, 2, kDarkBottom, kDarkTop);
        Translate(eye, {eyeX, side * (std::abs(onSkin.y) - 0.015), eyeZ});
        Append(horse, eye);
    }
    // Drawn a little short, so that the muzzle stays over the knight's own square.
    Scale(horse, {0.92, 1.0, 1.0});
    Append(knight, horse);
    return knight;
}

}  // namespace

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
