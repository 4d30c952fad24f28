// math.hpp: geometry helpers shared by the collision routines.
#pragma once

#include <vector>

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// 1 when the two segments cross strictly inside both. Whenever the lines are not parallel,
/// leaves the meeting point and both line parameters in the world's intersect* fields.
KELVARA_EXPORT int SegmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
/// Where the infinite line through p1 and p2 meets the circle: 0, 1 or 2 points, larger x first.
/// A vertical line (p1 and p2 with the same x) gives no points.
KELVARA_EXPORT std::vector<Point> LineCircleIntersections(const Point& p1, const Point& p2, const Point& centre,
                                                          float radius);
/// A point strictly inside the circle (and not at its centre) moved out to its edge; any other
/// point comes back unchanged.
KELVARA_EXPORT Point PushOutOfCircle(float cx, float cy, float px, float py, float radius);
/// The point `distance` beyond (x, y), seen from (fromx, fromy); a negative distance goes back
/// toward it. When the two points coincide, (fromx, fromy).
KELVARA_EXPORT Point PointAwayFrom(float x, float y, float fromx, float fromy, float distance);
/// 1 when the edge crosses the ray from (px, py) toward increasing x; a horizontal edge never
/// does, and an end exactly at height py counts.
KELVARA_EXPORT int EdgeCrossesRay(float x1, float y1, float x2, float y2, float px, float py);
/// 1 when the point is inside the polygon x0, y0, x1, y1, ... by crossing parity. Fewer than
/// four numbers give 0; exactly four are one edge, with no closing edge.
KELVARA_EXPORT int PointInPolygon(float px, float py, const std::vector<float>& polygon);

}  // namespace kelvara
