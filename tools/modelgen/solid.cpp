// Solids as polygon lists: moving, clipping, boxes, and welding into indexed triangles.
#include "solid.h"

#include <algorithm>
#include <array>
#include <map>

// Each corner moves by the same offset, so shapes, windings and texture coordinates are unchanged.
void Translate(Solid& solid, Vec3 offset)
{
    for (Polygon& polygon : solid)
        for (Corner& corner : polygon.corners)
            corner.pos = corner.pos + offset;
}

void Scale(Solid& solid, Vec3 factors)
{
    for (Polygon& polygon : solid)
        for (Corner& corner : polygon.corners)
            corner.pos = {corner.pos.x * factors.x, corner.pos.y * factors.y, corner.pos.z * factors.z};
}

void TurnAboutZ(Solid& solid, int quarterTurns)
{
    // Reduces any count, negative ones included, to 0..3: for -1, ((-1 % 4) + 4) % 4 = 3, so one
    // quarter back equals three forward. Each step maps (x, y) to (-y, x), a counter-clockwise
    // quarter turn seen from +z that only swaps and negates.
    int turns = ((quarterTurns % 4) + 4) % 4;
    for (Polygon& polygon : solid) {
        for (Corner& corner : polygon.corners) {
            for (int i = 0; i < turns; ++i)
                corner.pos = {-corner.pos.y, corner.pos.x, corner.pos.z};
        }
    }
}

void Turn(Solid& solid, Vec3 axis, double radians)
{
    // The axis is normalised because the rotation formula below needs a unit axis, so any non-zero
    // length gives the same turn.
    const Vec3 k = Normalized(axis);
    const double cosA = std::cos(radians), sinA = std::sin(radians);
    for (Polygon& polygon : solid)
        for (Corner& corner : polygon.corners) {
            const Vec3 v = corner.pos;
            // Rodrigues' rotation formula.
            corner.pos = v * cosA + Cross(k, v) * sinA + k * (Dot(k, v) * (1.0 - cosA));
        }
}

void Append(Solid& to, const Solid& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

namespace {

// Orders positions by x, then y, then z. Crossing uses it to pick a fixed end of an edge, and Clip
// uses it to sort cut points so exact duplicates sit side by side.
bool PosLess(Vec3 a, Vec3 b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

// The crossing of edge a-b with the plane, computed from the same end whichever way the edge is
// walked, so the two polygons that share the edge get the very same point.
Corner Crossing(const Corner& a, const Corner& b, Vec3 normal, double offset)
{
    const Corner& p = PosLess(a.pos, b.pos) ? a : b;
    const Corner& q = PosLess(a.pos, b.pos) ? b : a;
    double dp = Dot(normal, p.pos);
    double dq = Dot(normal, q.pos);
    // Clip calls this only when one end is inside and the other outside. The inside test uses <=,
    // so dq and dp differ and the division is never by zero.
    double t = (offset - dp) / (dq - dp);
    return {p.pos + (q.pos - p.pos) * t, p.uv + (q.uv - p.uv) * t};
}

bool SamePos(Vec3 a, Vec3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

Solid Clip(const Solid& solid, Vec3 normal, double offset, Vec2 capUv, uint32_t capSmoothing)
{
    Solid result;
    std::vector<Vec3> cut;
    for (const Polygon& polygon : solid) {
        Polygon kept;
        kept.smoothing = polygon.smoothing;
        size_t n = polygon.corners.size();
        for (size_t i = 0; i < n; ++i) {
            const Corner& cur = polygon.corners[i];
            const Corner& next = polygon.corners[(i + 1) % n];
            // A corner lying exactly on the plane counts as inside. It is kept as it is, and no
            // crossing is emitted between it and an inside neighbour.
            bool curIn = Dot(normal, cur.pos) <= offset;
            bool nextIn = Dot(normal, next.pos) <= offset;
            if (curIn)
                kept.corners.push_back(cur);
            // A crossing goes in right after the inside corner, so the clipped polygon keeps the
            // original corner order and winding.
            if (curIn != nextIn) {
                Corner c = Crossing(cur, next, normal, offset);
                kept.corners.push_back(c);
                // An edge shared by two polygons adds its crossing twice, as two identical points,
                // which the unique step below merges.
                cut.push_back(c.pos);
            }
        }
        // Polygons that lie wholly outside the plane, or that shrink below three corners, are
        // dropped.
        if (kept.corners.size() >= 3)
            result.push_back(kept);
    }

    std::sort(cut.begin(), cut.end(), PosLess);
    cut.erase(std::unique(cut.begin(), cut.end(), SamePos), cut.end());
    // Fewer than three distinct points means the plane missed the solid or only touched it, so no
    // cap is added.
    if (cut.size() < 3)
        return result;

    // The cut of a convex solid is convex: order its points by angle about their centre.
    Vec3 centre;
    for (Vec3 p : cut)
        centre = centre + p;
    centre = centre * (1.0 / cut.size());
    Vec3 n = Normalized(normal);
    // The helper only has to be far from parallel to the normal, so that the cross product gives a
    // usable in-plane axis.
    Vec3 helper = std::abs(n.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    Vec3 e1 = Normalized(Cross(helper, n));
    // With e1, e2 = n x e1 and n right-handed, increasing angle runs counter-clockwise seen from
    // +normal. That makes the cap face +normal.
    Vec3 e2 = Cross(n, e1);
    std::sort(cut.begin(), cut.end(), [&](Vec3 a, Vec3 b) {
        return std::atan2(Dot(a - centre, e2), Dot(a - centre, e1)) <
               std::atan2(Dot(b - centre, e2), Dot(b - centre, e1));
    });
    Polygon cap;
    cap.smoothing = capSmoothing;
    for (Vec3 p : cut)
        cap.corners.push_back({p, capUv});
    result.push_back(cap);
    return result;
}

Solid Box(Vec3 min, Vec3 max, double uvScale, Vec2 uvOffset)
{
    std::array<Vec3, 8> c;
    // Bit 0 of i picks max.x, bit 1 max.y, bit 2 max.z. For example, c[5] is (max.x, min.y,
    // max.z).
    for (int i = 0; i < 8; ++i)
        c[i] = {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    // Each face counter-clockwise seen from outside, with the two axes its texture follows.
    const int faces[6][4] = {
        {0, 2, 3, 1},  // -z
        {4, 5, 7, 6},  // +z
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
        {0, 4, 6, 2},  // -x
        {1, 3, 7, 5},  // +x
    };
    Solid solid;
    for (int f = 0; f < 6; ++f) {
        Polygon polygon;
        for (int k = 0; k < 4; ++k) {
            Vec3 p = c[faces[f][k]];
            // The z faces project onto (x, y), the y faces onto (x, z) and the x faces onto (y,
            // z). Box polygons keep smoothing 0.
            Vec2 plane = f < 2 ? Vec2{p.x, p.y} : (f < 4 ? Vec2{p.x, p.z} : Vec2{p.y, p.z});
            polygon.corners.push_back({p, uvOffset + plane * uvScale});
        }
        solid.push_back(polygon);
    }
    return solid;
}

void MeshBuilder::AddSolid(const Solid& solid)
{
    using Key = std::array<double, 5>;
    // The index map is local to this call, so only corners of one solid are merged. The key
    // compares exact doubles, and a change in texture coordinate keeps the points apart.
    std::map<Key, int> index;
    auto pointOf = [&](const Corner& c) {
        Key key{c.pos.x, c.pos.y, c.pos.z, c.uv.x, c.uv.y};
        auto found = index.find(key);
        if (found != index.end())
            return found->second;
        int i = static_cast<int>(points.size());
        points.push_back({c.pos, c.uv});
        index.emplace(key, i);
        return i;
    };
    for (const Polygon& polygon : solid) {
        std::vector<int> ids;
        for (const Corner& c : polygon.corners) {
            int id = pointOf(c);
            // Consecutive corners that map to one point collapse. Corners mapping to 3, 5, 5, 7, 3
            // give {3, 5, 7, 3}, and the loop below trims this to {3, 5, 7}.
            if (ids.empty() || ids.back() != id)
                ids.push_back(id);
        }
        while (ids.size() > 1 && ids.front() == ids.back())
            ids.pop_back();
        // Fans out from the first point, which covers a convex polygon. Fewer than three ids
        // produce no triangle.
        for (size_t k = 1; k + 1 < ids.size(); ++k) {
            Vec3 a = points[ids[0]].pos, b = points[ids[k]].pos, c = points[ids[k + 1]].pos;
            if (Length(Cross(b - a, c - a)) < 1e-12)
                continue;  // a sliver adds nothing but a wrong normal
            faces.push_back({{ids[0], ids[k], ids[k + 1]}, polygon.smoothing});
        }
    }
}
