// Profiles and their sweep about the z axis.
#include "lathe.h"

#include <algorithm>

Profile::Profile(double r, double z)
{
    points.push_back({r, z});
}

void Profile::Add(Vec2 p)
{
    Vec2 last = points.back();
    if (p.x == last.x && p.y == last.y)
        return;
    points.push_back(p);
    groups.push_back(group);
}

Profile& Profile::LineTo(double r, double z, int steps)
{
    Vec2 start = points.back();
    Vec2 end{r, z};
    for (int i = 1; i <= steps; ++i)
        Add(start + (end - start) * (double(i) / steps));
    return *this;
}

Profile& Profile::ArcAround(double cr, double cz, double degrees, int steps)
{
    Vec2 centre{cr, cz};
    Vec2 arm = points.back() - centre;
    for (int i = 1; i <= steps; ++i) {
        double a = Radians(degrees) * i / steps;
        Vec2 turned{arm.x * std::cos(a) - arm.y * std::sin(a), arm.x * std::sin(a) + arm.y * std::cos(a)};
        Vec2 p = centre + turned;
        if (std::abs(p.x) < 1e-12)
            p.x = 0.0;
        Add(p);
    }
    return *this;
}

Profile& Profile::CurveTo(Vec2 c1, Vec2 c2, Vec2 end, int steps)
{
    Vec2 start = points.back();
    for (int i = 1; i <= steps; ++i) {
        double t = double(i) / steps;
        double s = 1.0 - t;
        Add(start * (s * s * s) + c1 * (3 * s * s * t) + c2 * (3 * s * t * t) + end * (t * t * t));
    }
    return *this;
}

Profile& Profile::Crease()
{
    ++group;
    return *this;
}

RingSteps StepsWithin(double tolerance, int fewest)
{
    return [tolerance, fewest](int, double r) {
        // A chord of a circle of radius r strays r (1 - cos(pi / n)) from it.
        int n = r > tolerance ? static_cast<int>(std::ceil(kPi / std::acos(1.0 - tolerance / r))) : fewest;
        n += n % 2;
        return std::max(n, fewest);
    };
}

namespace {

struct RingPoint {
    double angle;
    Corner corner;
};

// The quads (or zipped triangles) between a lower ring a and an upper ring b, counter-clockwise seen
// from outside. Each ring ends with its first point again, one full turn on.
void Zip(const std::vector<RingPoint>& a, const std::vector<RingPoint>& b, uint32_t smoothing, Solid& solid)
{
    const size_t n = a.size() - 1, m = b.size() - 1;
    if (n == m) {
        for (size_t j = 0; j < n; ++j) {
            solid.push_back({{a[j].corner, a[j + 1].corner, b[j + 1].corner, b[j].corner}, smoothing});
        }
        return;
    }
    size_t i = 0, k = 0;
    while (i < n || k < m) {
        // Advance on the ring whose next point comes first round the axis.
        bool advanceLower = k == m || (i < n && a[i + 1].angle <= b[k + 1].angle);
        if (advanceLower) {
            solid.push_back({{a[i].corner, a[i + 1].corner, b[k].corner}, smoothing});
            ++i;
        } else {
            solid.push_back({{a[i].corner, b[k + 1].corner, b[k].corner}, smoothing});
            ++k;
        }
    }
}

}  // namespace

Solid Lathe(const Profile& profile, const RingSteps& ringSteps, double vBottom, double vTop,
            const LatheShaper& shaper)
{
    const std::vector<Vec2>& pts = profile.Points();
    std::vector<double> along(pts.size(), 0.0);
    for (size_t i = 1; i < pts.size(); ++i)
        along[i] = along[i - 1] + Length(pts[i] - pts[i - 1]);

    // rings[i]: profile point i round the axis; a point on the axis is one corner, the tip of a fan.
    std::vector<std::vector<RingPoint>> rings(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        double v = Lerp(vBottom, vTop, along[i] / along.back());
        const int steps = pts[i].x == 0.0 ? 1 : ringSteps(static_cast<int>(i), pts[i].x);
        for (int j = 0; j <= steps; ++j) {
            const double turned = 2.0 * kPi * j / steps;  // orders the points for zipping
            const int step = j % steps;                   // the last point is the first, exactly
            const double a = 2.0 * kPi * step / steps;
            double r = pts[i].x;
            double z = pts[i].y;
            if (shaper)
                shaper(static_cast<int>(i), a, r, z);
            if (pts[i].x == 0.0) {
                rings[i].push_back({turned, {{0.0, 0.0, z}, {0.5, v}}});
                continue;
            }
            double u = 1.0 - std::abs(2.0 * step / steps - 1.0);
            rings[i].push_back({turned, {{r * std::cos(a), r * std::sin(a), z}, {u, v}}});
        }
    }

    Solid solid;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        uint32_t smoothing = 1u << (profile.SegmentGroups()[i] % 30);
        const std::vector<RingPoint>& a = rings[i];
        const std::vector<RingPoint>& b = rings[i + 1];
        if (a.size() == 2 || b.size() == 2) {
            // A fan about a point on the axis: one triangle per step of the other ring.
            const bool tipBelow = a.size() == 2;
            const std::vector<RingPoint>& ring = tipBelow ? b : a;
            const Corner& tip = tipBelow ? a[0].corner : b[0].corner;
            for (size_t j = 0; j + 1 < ring.size(); ++j) {
                if (tipBelow)
                    solid.push_back({{tip, ring[j + 1].corner, ring[j].corner}, smoothing});
                else
                    solid.push_back({{ring[j].corner, ring[j + 1].corner, tip}, smoothing});
            }
            continue;
        }
        Zip(a, b, smoothing, solid);
    }
    return solid;
}

Solid Lathe(const Profile& profile, int segments, double vBottom, double vTop, const LatheShaper& shaper)
{
    return Lathe(
        profile, [segments](int, double) { return segments; }, vBottom, vTop, shaper);
}

Solid Ball(double radius, double zCentre, int segments, int steps, double vBottom, double vTop)
{
    Profile profile(0.0, zCentre - radius);
    profile.ArcAround(0.0, zCentre, 180.0, steps);
    return Lathe(profile, segments, vBottom, vTop);
}
