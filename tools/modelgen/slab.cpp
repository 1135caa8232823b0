// Rounded slabs: outline smoothing, inward offsets for the rounded edge, and cap triangulation.
#include "slab.h"

#include <algorithm>
#include <stdexcept>
#include <string>

std::vector<OutlinePoint> SmoothOutline(const std::vector<OutlinePoint>& controls, double spacing)
{
    std::vector<OutlinePoint> out;
    size_t n = controls.size();
    for (size_t i = 0; i < n; ++i) {
        const OutlinePoint& p1 = controls[i];
        const OutlinePoint& p2 = controls[(i + 1) % n];
        // A sharp end does not pull the curve past it: its tangent comes from its own side.
        Vec2 p0 = p1.sharp ? p1.p - (p2.p - p1.p) : controls[(i + n - 1) % n].p;
        Vec2 p3 = p2.sharp ? p2.p + (p2.p - p1.p) : controls[(i + 2) % n].p;
        out.push_back(p1);
        int steps = std::max(1, static_cast<int>(std::lround(Length(p2.p - p1.p) / spacing)));
        for (int s = 1; s < steps; ++s) {
            double t = double(s) / steps;
            double t2 = t * t, t3 = t2 * t;
            Vec2 q = (p1.p * 2.0 + (p2.p - p0) * t + (p0 * 2.0 - p1.p * 5.0 + p2.p * 4.0 - p3) * t2 +
                      (p1.p * 3.0 - p0 - p2.p * 3.0 + p3) * t3) *
                     0.5;
            out.push_back({q, false});
        }
    }
    return out;
}

namespace {

double SignedArea(const std::vector<Vec2>& polygon)
{
    double area = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i)
        area += Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    return area * 0.5;
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c)
{
    return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

bool Crosses(Vec2 a, Vec2 b, Vec2 c, Vec2 d)
{
    double d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
    double d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
    return d1 * d2 < 0 && d3 * d4 < 0;
}

// The index of an edge that crosses another, or -1 when the polygon is simple.
int CrossingEdge(const std::vector<Vec2>& polygon)
{
    size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
            if ((i != 0 || j != n - 1) && Crosses(polygon[i], polygon[i + 1], polygon[j], polygon[(j + 1) % n]))
                return static_cast<int>(i);
    return -1;
}

}  // namespace

std::vector<int> Triangulate(const std::vector<Vec2>& polygon)
{
    std::vector<int> left;
    for (size_t i = 0; i < polygon.size(); ++i)
        left.push_back(static_cast<int>(i));
    std::vector<int> triangles;
    while (left.size() > 3) {
        size_t n = left.size();
        bool clipped = false;
        // Clip the fattest ear first: the cap then has no needle-thin triangles.
        double bestScore = -1.0;
        size_t best = 0;
        for (size_t i = 0; i < n; ++i) {
            Vec2 a = polygon[left[(i + n - 1) % n]], b = polygon[left[i]], c = polygon[left[(i + 1) % n]];
            double area2 = Cross(b - a, c - a);
            if (area2 <= 1e-14)
                continue;
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                if (k == i || k == (i + 1) % n || k == (i + n - 1) % n)
                    continue;
                Vec2 p = polygon[left[k]];
                if ((p.x == a.x && p.y == a.y) || (p.x == c.x && p.y == c.y))
                    continue;
                empty = !InTriangle(p, a, b, c);
            }
            if (!empty)
                continue;
            double longest = std::max({Length(b - a), Length(c - b), Length(a - c)});
            double score = area2 / (longest * longest);
            if (score > bestScore) {
                bestScore = score;
                best = i;
                clipped = true;
            }
        }
        if (!clipped)
            throw std::runtime_error("outline is not a simple polygon");
        triangles.push_back(left[(best + n - 1) % n]);
        triangles.push_back(left[best]);
        triangles.push_back(left[(best + 1) % n]);
        left.erase(left.begin() + best);
    }
    triangles.insert(triangles.end(), left.begin(), left.end());
    return triangles;
}

Solid RoundedSlab(const std::vector<OutlinePoint>& input, const SlabStyle& style)
{
    std::vector<OutlinePoint> outline = input;
    {
        std::vector<Vec2> plain;
        for (const OutlinePoint& o : outline)
            plain.push_back(o.p);
        if (SignedArea(plain) < 0)
            throw std::runtime_error("outline must run counter-clockwise");
    }
    // Start at a sharp point, so each run between creases is one stretch of the list.
    for (size_t i = 0; i < outline.size(); ++i) {
        if (outline[i].sharp) {
            std::rotate(outline.begin(), outline.begin() + i, outline.end());
            break;
        }
    }
    size_t n = outline.size();
    std::vector<uint32_t> runBit(n);  // smoothing bit of the rim from point i to point i + 1
    int run = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && outline[i].sharp)
            ++run;
        runBit[i] = 1u << (run % 28);
    }
    const uint32_t capBits = 0x0FFFFFFFu;  // the flat sides shade into every run of the rim

    // Inward direction and mitre length at each outline point.
    std::vector<Vec2> inward(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 prev = outline[(i + n - 1) % n].p, cur = outline[i].p, next = outline[(i + 1) % n].p;
        Vec2 e1 = Normalized(cur - prev), e2 = Normalized(next - cur);
        Vec2 n1{-e1.y, e1.x}, n2{-e2.y, e2.x};  // left of the edge is inside for a counter-clockwise outline
        Vec2 m = Normalized(n1 + n2);
        double mitre = 1.0 / std::max(Dot(m, n1), 0.4);
        inward[i] = m * mitre;
    }

    // Rings across the edge: from the -y cap round the rim to the +y cap.
    int steps = style.roundSteps;
    int rings = 2 * (steps + 1);
    std::vector<std::vector<Corner>> ring(rings, std::vector<Corner>(n));
    for (size_t i = 0; i < n; ++i) {
        Vec2 p = outline[i].p;
        double half = style.halfThickness(p);
        double round = style.round(p);
        for (int r = 0; r < rings; ++r) {
            int k = r <= steps ? steps - r : r - steps - 1;  // 0 at the rim, steps at a cap
            double side = r <= steps ? -1.0 : 1.0;
            double phi = Radians(90.0) * k / steps;
            double in = round * (1.0 - std::cos(phi));
            double y = side * (half - round + round * std::sin(phi));
            Vec2 q = p + inward[i] * in;
            Vec3 pos{q.x, y, q.y};
            ring[r][i] = {pos, style.uvOf(pos)};
        }
    }

    Solid solid;
    for (int r = 0; r + 1 < rings; ++r) {
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            Polygon quad;
            quad.smoothing = runBit[i];
            // Walking the outline counter-clockwise seen from -y, the rim faces outward when the
            // -y ring comes first.
            quad.corners = {ring[r][j], ring[r][i], ring[r + 1][i], ring[r + 1][j]};
            solid.push_back(quad);
        }
    }

    std::vector<Vec2> capOutline(n);
    for (size_t i = 0; i < n; ++i)
        capOutline[i] = {ring[0][i].pos.x, ring[0][i].pos.z};
    // Too round an edge for a narrow part of the outline would fold the cap over itself.
    int crossing = CrossingEdge(capOutline);
    if (crossing >= 0) {
        Vec2 at = outline[crossing].p;
        throw std::runtime_error("rounded edge too large for the outline near (" + std::to_string(at.x) + ", " +
                                 std::to_string(at.y) + ")");
    }
    std::vector<int> triangles = Triangulate(capOutline);
    for (size_t t = 0; t < triangles.size(); t += 3) {
        Polygon back, front;
        back.smoothing = front.smoothing = capBits;
        for (int c = 0; c < 3; ++c) {
            back.corners.push_back(ring[0][triangles[t + c]]);
            front.corners.push_back(ring[rings - 1][triangles[t + 2 - c]]);
        }
        solid.push_back(back);
        solid.push_back(front);
    }
    return solid;
}
