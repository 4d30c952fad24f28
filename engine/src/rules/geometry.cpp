// geometry.cpp: the geometry helpers' forms for the per-step contact tests.
//
// Intermediate results are carried in double precision; a value is rounded to float where it
// is stored, and where a rounding point is written out below, later steps use the rounded value.
#include "rules/geometry.hpp"

#include <cmath>

namespace kelvara::detail {

// Lines through (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4):
//   den  = (x2 - x1)(y4 - y3) - (y2 - y1)(x4 - x3)
//   numa = (y1 - y3)(x4 - x3) - (x1 - x3)(y4 - y3)     (rounded to float)
//   numb = (y1 - y3)(x2 - x1) - (x1 - x3)(y2 - y1)
//   ua = numa / den, ub = numb / den; meeting point = (x1, y1) + ua (x2 - x1, y2 - y1)
// The results stay in the world even when the segments miss each other; parallel lines
// (den = 0) leave the previous results alone.
int segmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      Intersection& last)
{
    const double den = (double(x2) - x1) * (double(y4) - y3) - (double(y2) - y1) * (double(x4) - x3);
    if (den == 0.0) {
        return 0;
    }
    const float numa =
        static_cast<float>((double(y1) - y3) * (double(x4) - x3) - (double(x1) - x3) * (double(y4) - y3));
    const double numb = (double(y1) - y3) * (double(x2) - x1) - (double(x1) - x3) * (double(y2) - y1);
    const float ua = static_cast<float>(numa / den);
    const float ub = static_cast<float>(numb / den);
    last.ua = ua;
    last.ub = ub;
    last.x = static_cast<float>(x1 + double(ua) * (double(x2) - x1));
    last.y = static_cast<float>(y1 + double(ua) * (double(y2) - y1));
    last.found = true;
    // strict at all four ends: segments that only touch at an end do not cross
    return (ua > 0.0f && ua < 1.0f && ub > 0.0f && ub < 1.0f) ? 1 : 0;
}

void keepIntersection(World& w, const Intersection& last)
{
    if (last.found) {
        w.intersectx = last.x;
        w.intersecty = last.y;
        w.intersectua = last.ua;
        w.intersectub = last.ub;
    }
}

// The line in slope form y = m x + k meets (x - cx)^2 + (y - cy)^2 = r^2 where
//   a x^2 + b x + c = 0,  a = m^2 + 1,  b = 2 m (k - cy) - 2 cx,  c = cx^2 + (k - cy)^2 - r^2.
// m, k, a and b are rounded to float; the roots are rounded before y is computed from them.
int lineCircleIntersections(const Point& p1, const Point& p2, const Point& centre, float radius, Point (&out)[2])
{
    // A vertical line (or two coincident points) has no slope form. The contact tests hand in
    // lines of slope at most 1 and read anything but two points as "no contact", so such a
    // line meets nothing.
    if (p1[0] == p2[0]) {
        return 0;
    }
    const float m = static_cast<float>((double(p2[1]) - p1[1]) / (double(p2[0]) - p1[0]));
    const float k = static_cast<float>(p2[1] - double(m) * p2[0]);
    const double ky = double(k) - centre[1];
    const float a = static_cast<float>(double(m) * m + 1.0);
    const float b = static_cast<float>(2.0 * m * ky - 2.0 * centre[0]);
    const double c = double(centre[0]) * centre[0] + ky * ky - double(radius) * radius;
    const double disc = double(b) * b - 4.0 * double(a) * c;
    if (disc > 0.0) {
        const double root = std::sqrt(disc);
        const float xPlus = static_cast<float>((-double(b) + root) / (2.0 * a));
        const float xMinus = static_cast<float>((-double(b) - root) / (2.0 * a));
        out[0] = {xPlus, static_cast<float>(double(m) * xPlus + k)};
        out[1] = {xMinus, static_cast<float>(double(m) * xMinus + k)};
        return 2;
    }
    if (disc == 0.0) {
        out[0] = {static_cast<float>(-double(b) / (2.0 * a)), static_cast<float>((-double(b) * m) / (2.0 * a) + k)};
        return 1;
    }
    return 0;  // no meeting, or a slope too large for float (NaN fails both tests above)
}

}  // namespace kelvara::detail
