// geometry.hpp: the geometry helpers' forms for the per-step contact tests. Internal to the engine.
#pragma once

#include <kelvara/math.hpp>

namespace kelvara::detail {

/// Where two lines met, as SegmentsIntersect leaves it in the world's intersect* fields.
struct Intersection {
    float x = 0.0f;
    float y = 0.0f;
    float ua = 0.0f;
    float ub = 0.0f;
    bool found = false;  ///< some pair of lines was not parallel
};

/// SegmentsIntersect without the world: the meeting point of lines that are not parallel goes
/// to `last` instead (left alone for parallel ones), so passes over parts of the particles can
/// each keep their own and the world takes the last one.
int segmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      Intersection& last);

/// The world's intersect* fields from `last`, when it holds a meeting point.
void keepIntersection(World& w, const Intersection& last);

/// LineCircleIntersections without the result array: writes up to two points into `out` (the
/// larger x first) and returns how many there are.
int lineCircleIntersections(const Point& p1, const Point& p2, const Point& centre, float radius, Point (&out)[2]);

}  // namespace kelvara::detail
