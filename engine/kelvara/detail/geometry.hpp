// geometry.hpp: the geometry helpers' forms for the per-step contact tests. Internal to the engine.
#pragma once

#include <kelvara/math.hpp>

namespace kelvara::detail {

/// LineCircleIntersections without the result array: writes up to two points into `out` (the
/// larger x first) and returns how many there are.
int lineCircleIntersections(const Point& p1, const Point& p2, const Point& centre, float radius, Point (&out)[2]);

}  // namespace kelvara::detail
