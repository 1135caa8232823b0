// Turned shapes: a profile in the (r, z) half-plane swept about the z axis. Uses the solid types.
#pragma once

#include <functional>
#include <vector>

#include "solid.h"

// The outline of a turned shape, from the centre of its underside, out and up its outside, to the
// centre of its top (a hollow top goes in and down before it reaches the axis). Points on the axis
// (r = 0) close the shape there. Segments shade smoothly into each other unless a Crease stands
// between them.
class Profile {
public:
    Profile(double r, double z);

    Profile& LineTo(double r, double z, int steps = 1);
    // Turns the current point about the centre (cr, cz) by `degrees`, counter-clockwise in the (r, z)
    // plane for positive angles: positive bulges outward on the way up, negative makes a cove.
    Profile& ArcAround(double cr, double cz, double degrees, int steps);
    // A cubic Bezier curve from the current point.
    Profile& CurveTo(Vec2 control1, Vec2 control2, Vec2 end, int steps);
    Profile& Crease();

    Vec2 Current() const { return points.back(); }
    const std::vector<Vec2>& Points() const { return points; }
    // Smoothing group of the segment from point i to point i + 1.
    const std::vector<int>& SegmentGroups() const { return groups; }

private:
    void Add(Vec2 p);

    std::vector<Vec2> points;
    std::vector<int> groups;
    int group = 0;
};

// Reshapes a point of the sweep: profile point index, angle in radians, and the point's r and z.
using LatheShaper = std::function<void(int index, double angle, double& r, double& z)>;

// How many steps the ring of profile point `index`, of radius r (model units), takes round the axis.
using RingSteps = std::function<int(int index, double r)>;

// The steps that keep a ring's polygon within `tolerance` (model units) of its circle: small radii get
// few, wide ones more; always even (so the texture's u, which runs 0 -> 1 -> 0, meets itself), and at
// least `fewest`.
RingSteps StepsWithin(double tolerance, int fewest);

// Sweeps the profile about the z axis, each profile point on a ring of `ringSteps(r)` steps; rings of
// different step counts are zipped together by angle. Texture u runs 0 -> 1 -> 0 around, so there is
// no seam to split the smooth shading; v runs from vBottom to vTop along the profile.
Solid Lathe(const Profile& profile, const RingSteps& ringSteps, double vBottom, double vTop,
            const LatheShaper& shaper = nullptr);
// The same with one step count for every ring (when other parts must meet the lathe's own steps).
Solid Lathe(const Profile& profile, int segments, double vBottom, double vTop,
            const LatheShaper& shaper = nullptr);

// A ball of the given radius centred at (0, 0, zCentre), made as a lathe.
Solid Ball(double radius, double zCentre, int segments, int steps, double vBottom, double vTop);
