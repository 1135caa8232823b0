// Profiles and their sweep about the z axis.
#include "lathe.h"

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

Solid Lathe(const Profile& profile, int segments, double vBottom, double vTop, const LatheShaper& shaper)
{
    const std::vector<Vec2>& pts = profile.Points();
    std::vector<double> along(pts.size(), 0.0);
    for (size_t i = 1; i < pts.size(); ++i)
        along[i] = along[i - 1] + Length(pts[i] - pts[i - 1]);

    // ring[i][j]: profile point i at step j; points on the axis collapse to one corner.
    std::vector<std::vector<Corner>> ring(pts.size(), std::vector<Corner>(segments));
    for (size_t i = 0; i < pts.size(); ++i) {
        double v = Lerp(vBottom, vTop, along[i] / along.back());
        for (int j = 0; j < segments; ++j) {
            double angle = 2.0 * kPi * j / segments;
            double r = pts[i].x;
            double z = pts[i].y;
            if (shaper)
                shaper(static_cast<int>(i), angle, r, z);
            if (pts[i].x == 0.0) {
                ring[i][j] = {{0.0, 0.0, z}, {0.5, v}};
                continue;
            }
            double u = 1.0 - std::abs(2.0 * j / segments - 1.0);
            ring[i][j] = {{r * std::cos(angle), r * std::sin(angle), z}, {u, v}};
        }
    }

    Solid solid;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        uint32_t smoothing = 1u << (profile.SegmentGroups()[i] % 30);
        for (int j = 0; j < segments; ++j) {
            int k = (j + 1) % segments;
            Polygon quad;
            quad.smoothing = smoothing;
            quad.corners = {ring[i][j], ring[i][k], ring[i + 1][k], ring[i + 1][j]};
            if (pts[i].x == 0.0)
                quad.corners.erase(quad.corners.begin()); // the fan's tip appears once
            else if (pts[i + 1].x == 0.0)
                quad.corners.pop_back();
            solid.push_back(quad);
        }
    }
    return solid;
}

Solid Ball(double radius, double zCentre, int segments, int steps, double vBottom, double vTop)
{
    Profile profile(0.0, zCentre - radius);
    profile.ArcAround(0.0, zCentre, 180.0, steps);
    return Lathe(profile, segments, vBottom, vTop);
}
