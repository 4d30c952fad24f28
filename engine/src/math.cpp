// math.cpp: geometry helpers shared by the segment and constraint contact tests.
//
// Intermediate results are carried in double precision; a value is rounded to float where it
// is stored, and where a rounding point is written out below, later steps use the rounded value.
#include <kelvara/math.hpp>

#include "rules/geometry.hpp"

#include <cmath>

namespace kelvara {

// ==== Segments ====

int SegmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    detail::Intersection last;
    const int crossed = detail::segmentsIntersect(x1, y1, x2, y2, x3, y3, x4, y4, last);
    detail::keepIntersection(world(), last);
    return crossed;
}

// ==== Line and circle ====

std::vector<Point> LineCircleIntersections(const Point& p1, const Point& p2, const Point& centre, float radius)
{
    Point found[2];
    const int count = detail::lineCircleIntersections(p1, p2, centre, radius, found);
    return std::vector<Point>(found, found + count);
}

// ==== Moving points ====

Point PushOutOfCircle(float cx, float cy, float px, float py, float radius)
{
    const double dx = double(cx) - px;
    const double dy = double(cy) - py;
    const double d = std::sqrt(dx * dx + dy * dy);
    // on or outside the circle, or exactly at its centre (no direction): left where it is
    if (d < radius && d > 0.0) {
        return {static_cast<float>(cx - dx / d * radius), static_cast<float>(cy - dy / d * radius)};
    }
    return {px, py};
}

Point PointAwayFrom(float x, float y, float fromx, float fromy, float distance)
{
    const double dx = double(x) - fromx;
    const double dy = double(y) - fromy;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > 0.0) {
        // any distance is applied as given, also zero or negative
        return {static_cast<float>(x + dx / d * distance), static_cast<float>(y + dy / d * distance)};
    }
    return {fromx, fromy};  // coincident points give no direction
}

// ==== Polygons ====

int EdgeCrossesRay(float x1, float y1, float x2, float y2, float px, float py)
{
    // py within the edge's heights, both ends closed: an edge ending at height py counts, and
    // so does the next edge starting at that vertex
    if (!((y1 <= py && y2 >= py) || (y1 >= py && y2 <= py))) {
        return 0;
    }
    // a horizontal edge never counts
    if (y1 == y2) {
        return 0;
    }
    // the crossing lies strictly to the right of the ray's start
    const double crossx = x1 + (double(py) - y1) / (double(y2) - y1) * (double(x2) - x1);
    return px < crossx ? 1 : 0;
}

int PointInPolygon(float px, float py, const std::vector<float>& polygon)
{
    const int n = static_cast<int>(polygon.size());
    const int vertices = n / 2;
    int sum = 0;
    // the open chain from the first vertex to the last
    for (int i = 0; i <= vertices - 2; ++i) {
        const auto at = [&polygon](int k) { return polygon[static_cast<std::size_t>(k)]; };
        sum += EdgeCrossesRay(at(2 * i), at(2 * i + 1), at(2 * i + 2), at(2 * i + 3), px, py);
    }
    // the closing edge; an array of exactly two vertices is a single edge and has none
    if (n > 4) {
        sum += EdgeCrossesRay(polygon[0], polygon[1], polygon[static_cast<std::size_t>(n - 2)],
                              polygon[static_cast<std::size_t>(n - 1)], px, py);
    }
    return sum % 2;
}

}  // namespace kelvara
