// A small stroke font: each glyph is a few lines and circular arcs; ink falls off with the distance
// to the nearest stroke, which gives smooth edges at any size.
#include "glyphs.h"

#include <algorithm>
#include <vector>

#include "geometry.h"

namespace {

// The arc flag chooses which fields count: a line uses only a and b, an arc only centre, radius,
// from and sweep, and the constructors below leave the unused ones zero.
struct Stroke {
    bool arc;
    Vec2 a, b;    // line: from a to b
    Vec2 centre;  // arc: centre, radius, from angle `from` counter-clockwise by `sweep` degrees
    double radius, from, sweep;
};

Stroke Line(double x0, double y0, double x1, double y1)
{
    return {false, {x0, y0}, {x1, y1}, {}, 0, 0, 0};
}
Stroke Arc(double cx, double cy, double r, double from, double sweep)
{
    return {true, {}, {}, {cx, cy}, r, from, sweep};
}
Stroke Ring(double cx, double cy, double r)
{
    return Arc(cx, cy, r, 0, 360);
}

double DistanceTo(const Stroke& s, Vec2 p)
{
    if (!s.arc) {
        Vec2 d = s.b - s.a;
        // The foot of the perpendicular is clamped to the segment, so a point past either end is
        // measured to that end point.
        double t = Clamp(Dot(p - s.a, d) / Dot(d, d), 0.0, 1.0);
        return Length(p - (s.a + d * t));
    }
    Vec2 rel = p - s.centre;
    // The point's angle about the centre, in degrees; into is how far counter-clockwise it lies
    // from the arc's start, reduced to 0 .. 360. For '2' (from -35, sweep 200), a point at 170
    // degrees gives into 205, which lies outside the arc.
    double angle = std::atan2(rel.y, rel.x) * 180.0 / kPi;
    double into = angle - s.from;
    into -= 360.0 * std::floor(into / 360.0);
    // Inside the swept angle the distance is the gap to the circle itself; a Ring (sweep 360)
    // always takes this branch.
    if (into <= s.sweep)
        return std::abs(Length(rel) - s.radius);
    auto endPoint = [&](double deg) {
        return s.centre + Vec2{std::cos(Radians(deg)), std::sin(Radians(deg))} * s.radius;
    };
    // Outside the sweep the nearer of the two end points is the closest spot on the arc.
    return std::min(Length(p - endPoint(s.from)), Length(p - endPoint(s.from + s.sweep)));
}

// Coordinates are glyph units, with the baseline at y = 0 and the top of the tallest glyphs at y =
// 1; any other character gets no strokes.
std::vector<Stroke> StrokesOf(char glyph)
{
    switch (glyph) {
    case 'a': return {Ring(0.27, 0.28, 0.24), Line(0.51, 0.0, 0.51, 0.56)};
    case 'b': return {Ring(0.33, 0.28, 0.24), Line(0.09, 0.0, 0.09, 1.0)};
    case 'c': return {Arc(0.31, 0.28, 0.25, 40, 280)};
    case 'd': return {Ring(0.27, 0.28, 0.24), Line(0.51, 0.0, 0.51, 1.0)};
    case 'e': return {Arc(0.30, 0.28, 0.25, 0, 320), Line(0.06, 0.28, 0.55, 0.28)};
    case 'f': return {Line(0.24, 0.0, 0.24, 0.78), Arc(0.42, 0.78, 0.18, 20, 160), Line(0.06, 0.56, 0.46, 0.56)};
    case 'g': return {Ring(0.27, 0.34, 0.22), Line(0.49, 0.56, 0.49, 0.0), Arc(0.27, 0.0, 0.22, 200, 160)};
    case 'h': return {Line(0.09, 0.0, 0.09, 1.0), Arc(0.31, 0.34, 0.22, 0, 180), Line(0.53, 0.34, 0.53, 0.0)};
    case '1': return {Line(0.32, 0.0, 0.32, 1.0), Line(0.32, 1.0, 0.12, 0.80), Line(0.12, 0.0, 0.52, 0.0)};
    case '2': return {Arc(0.30, 0.72, 0.23, -35, 200), Line(0.49, 0.59, 0.07, 0.0), Line(0.07, 0.0, 0.55, 0.0)};
    case '3': return {Arc(0.29, 0.75, 0.21, -90, 240), Arc(0.29, 0.27, 0.27, -140, 230)};
    case '4': return {Line(0.42, 0.0, 0.42, 1.0), Line(0.42, 1.0, 0.04, 0.32), Line(0.04, 0.32, 0.58, 0.32)};
    case '5': return {Line(0.52, 1.0, 0.13, 1.0), Line(0.13, 1.0, 0.10, 0.55), Arc(0.30, 0.31, 0.27, -150, 275)};
    case '6': return {Ring(0.31, 0.29, 0.26), Line(0.06, 0.33, 0.40, 1.0)};
    case '7': return {Line(0.05, 1.0, 0.55, 1.0), Line(0.55, 1.0, 0.22, 0.0)};
    case '8': return {Ring(0.30, 0.77, 0.21), Ring(0.30, 0.28, 0.27)};
    default: return {};
    }
}

}  // namespace

double GlyphInk(char glyph, double x, double y, double strokeHalfWidth, double feather)
{
    // With no strokes the start value stays the nearest distance, which lies far past any stroke
    // width, so the ink comes out 0.
    double nearest = 1e9;
    for (const Stroke& s : StrokesOf(glyph))
        nearest = std::min(nearest, DistanceTo(s, {x, y}));
    // Full ink within half width minus feather of a stroke, none beyond half width plus feather:
    // with 0.065 and 0.018, a distance of 0.04 gives 1, 0.065 gives 0.5 and 0.09 gives 0.
    return 1.0 - SmoothStep(strokeHalfWidth - feather, strokeHalfWidth + feather, nearest);
}
