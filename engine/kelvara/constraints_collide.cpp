// constraints_collide.cpp: particles against the edges of solid constraints. A particle whose
// motion this step carries it across the line between a solid constraint's two particles is
// caught at the crossing; the contacts are recorded and applied together at the end.
#include <kelvara/constraints.hpp>

#include <kelvara/ccollisions.hpp>
#include <kelvara/drawlayer.hpp>
#include <kelvara/math.hpp>
#include <kelvara/verlets.hpp>

#include <cmath>
#include <vector>

namespace kelvara {

namespace {

// The share m / total of one mass, and the ratio other / own by which a constraint end
// follows the contact. Degenerate masses are our own choice, so a contact never yields NaN:
//   - three masses adding up to 0 weigh equally (each 1/3), as three equal masses would;
//   - an end of mass 0 follows with ratio 1, as the lever factors take 1 for a distance of 0.
double massShare(double mass, double total) { return total == 0.0 ? 1.0 / 3.0 : mass / total; }
double massRatio(double other, double own) { return own == 0.0 ? 1.0 : other / own; }

}  // namespace

// For solid constraint C (ends A, B) and particle P that crossed it at (ix, iy):
//   d1, d2 = distances of the crossing from A and B along x (along y for a vertical C)
//   f1 = d2 / d1, f2 = d1 / d2 (1 where the divisor is 0): the nearer end gets the larger factor
//   contact point p = i + (P - i) mp/M + (A - A.old) m1/M + (B - B.old) m2/M, M = m1 + m2 + mp
//   shift s = p - i; P goes to p, A to A + f1 (m2/m1) s, B to B + f2 (m1/m2) s.
// P's path runs from its old position to 2 units beyond its position, so a particle stopping
// just short of the constraint is still caught. A pair without a crossing draws the
// quadrilateral swept by C this step when P's old position lies inside it. Drawing uses the
// layer's current state and world coordinates as they are (no camera, no zoom).
// Contacts are applied by ccollide::update at the end of the pass.
int CollideConstraints()
{
    World& w = world();
    const int solids = w.solidcount;
    if (solids > 0) {
        DrawLayer& layer = drawLayer();
        std::vector<float> quad(8);  // one buffer for the pass, refilled for every pair
        for (int ci = 0; ci < solids; ++ci) {
            const Ref<Constraint>& constraint = w.solidconstraints[static_cast<std::size_t>(ci)];
            const Verlet& a = *constraint->v1;
            const Verlet& b = *constraint->v2;
            const int count = w.verletcount;
            for (int pi = 0; pi < count; ++pi) {
                const Ref<Verlet>& particle = w.verlets[static_cast<std::size_t>(pi)];
                const Verlet& p = *particle;
                // also skips the constraint's own particles
                if (p.ID == a.ID || p.ID == b.ID) {
                    continue;
                }
                const float dx = p.X - p.OX;
                const float dy = p.Y - p.OY;
                double len = std::sqrt(double(dx) * dx + double(dy) * dy);
                if (len == 0.0) {
                    len = 1.0;  // not moved: the path has zero length and crosses nothing
                }
                const float endx = static_cast<float>(p.X + 2.0 * dx / len);
                const float endy = static_cast<float>(p.Y + 2.0 * dy / len);

                if (SegmentsIntersect(p.OX, p.OY, endx, endy, a.X, a.Y, b.X, b.Y) == 1) {
                    const float ix = w.intersectx;
                    const float iy = w.intersecty;
                    const double m1 = a.mass, m2 = b.mass, mp = p.mass;
                    const double total = m1 + m2 + mp;
                    double d1 = 0.0, d2 = 0.0;
                    if (a.X != b.X) {
                        d1 = std::abs(double(a.X) - ix);
                        d2 = std::abs(double(b.X) - ix);
                    } else {
                        d1 = std::abs(double(a.Y) - iy);
                        d2 = std::abs(double(b.Y) - iy);
                    }
                    const double f1 = d1 == 0.0 ? 1.0 : d2 / d1;
                    const double f2 = d2 == 0.0 ? 1.0 : d1 / d2;
                    const double shareP = massShare(mp, total), shareA = massShare(m1, total),
                                 shareB = massShare(m2, total);
                    const float px = static_cast<float>(ix + (double(p.X) - ix) * shareP +
                                                        (double(a.X) - a.OX) * shareA + (double(b.X) - b.OX) * shareB);
                    const float py = static_cast<float>(iy + (double(p.Y) - iy) * shareP +
                                                        (double(a.Y) - a.OY) * shareA + (double(b.Y) - b.OY) * shareB);
                    const float sx = px - ix;
                    const float sy = py - iy;
                    layer.drawOval(px - 4.0f, py - 4.0f, 8.0f, 8.0f);
                    const double moveA = f1 * massRatio(m2, m1);
                    const double moveB = f2 * massRatio(m1, m2);
                    ccollide::Create(constraint, particle, static_cast<float>(a.X + moveA * sx),
                                     static_cast<float>(a.Y + moveA * sy), static_cast<float>(b.X + moveB * sx),
                                     static_cast<float>(b.Y + moveB * sy), px, py);
                } else {
                    quad[0] = a.X;
                    quad[1] = a.Y;
                    quad[2] = a.OX;
                    quad[3] = a.OY;
                    quad[4] = b.OX;
                    quad[5] = b.OY;
                    quad[6] = b.X;
                    quad[7] = b.Y;
                    if (PointInPolygon(p.OX, p.OY, quad) == 1) {
                        layer.drawPolygon(quad);
                    }
                }
            }
        }
    }
    ccollide::update();
    return 0;
}

}  // namespace kelvara
