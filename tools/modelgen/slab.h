// Flat shapes with rounded edges: an outline in the (x, z) plane given thickness along y.
// The knight's head and the king's cross are made this way. Uses the solid types.
#pragma once

#include <functional>
#include <vector>

#include "solid.h"

struct OutlinePoint {
    Vec2 p;              // (x, z)
    bool sharp = false;  // the rim creases here instead of shading round the corner
};

// A closed outline, counter-clockwise with x to the right and z up, smoothed by Catmull-Rom
// subdivision between its control points into pieces of about `spacing`; sharp points stay corners.
std::vector<OutlinePoint> SmoothOutline(const std::vector<OutlinePoint>& controls, double spacing);

struct SlabStyle {
    std::function<double(Vec2)> halfThickness;  // half the thickness along y at an outline point
    std::function<double(Vec2)> round;          // radius of the rounded edge at an outline point
    int roundSteps = 3;
    std::function<Vec2(Vec3)> uvOf;  // texture coordinate of a surface point
};

// The outline extruded symmetrically about y = 0, with flat faces on both sides and rounded edges.
Solid RoundedSlab(const std::vector<OutlinePoint>& outline, const SlabStyle& style);

// Splits a simple polygon (counter-clockwise) into triangles by ear clipping; returns index triples.
std::vector<int> Triangulate(const std::vector<Vec2>& polygon);
