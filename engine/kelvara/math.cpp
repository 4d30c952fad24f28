// STUB: replaced by the real unit.
#include <kelvara/math.hpp>
namespace kelvara {
// A result of 0 makes CollideVerletPolysegs use the particle's own Siz as circle radius and take
// the PushOutOfCircle branch.
int SegmentsIntersect(float, float, float, float, float, float, float, float) { return 0; }
std::vector<Point> LineCircleIntersections(const Point&, const Point&, const Point&, float) { return {}; }
// Hands the centre back unchanged, so a contact alters fricap and Collided but not X or Y.
Point PushOutOfCircle(float, float, float px, float py, float) { return {px, py}; }
Point PointAwayFrom(float, float, float fromx, float fromy, float) { return {fromx, fromy}; }
int EdgeCrossesRay(float, float, float, float, float, float) { return 0; }
int PointInPolygon(float, float, const std::vector<float>&) { return 0; }
}  // namespace kelvara
