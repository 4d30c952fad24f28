// wall_contact.hpp: a particle against a solid constraint (a wall between two particles) that
// its motion this step carries it across. Internal to the engine.
#pragma once

#include <cmath>

#include <kelvara/verlets.hpp>

namespace kelvara::detail {

/// The far end of a particle's path for the wall test: 2 units beyond its position along its
/// motion, so a particle stopping just short of a wall is still caught. A particle that has not
/// moved has a path of length 0, which crosses nothing.
inline Point wallPathEnd(const Verlet& p)
{
    const float dx = p.X - p.OX;
    const float dy = p.Y - p.OY;
    double len = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (len == 0.0) {
        len = 1.0;
    }
    return Point{static_cast<float>(p.X + 2.0 * dx / len), static_cast<float>(p.Y + 2.0 * dy / len)};
}

/// Where a contact puts the wall's ends and the particle.
struct WallContact {
    float ax, ay;  ///< the wall's first end
    float bx, by;  ///< its second end
    float px, py;  ///< the particle: the contact point
};

/// For solid constraint C (ends A, B) and particle P whose path crossed it at (ix, iy):
///   d1, d2 = distances of the crossing from A and B along x (along y for a vertical C)
///   f1 = d2 / d1, f2 = d1 / d2 (1 where the divisor is 0): the nearer end gets the larger factor
///   contact point p = i + (P - i) mp/M + (A - A.old) m1/M + (B - B.old) m2/M, M = m1 + m2 + mp
///   shift s = p - i; P goes to p, A to A + f1 (m2/m1) s, B to B + f2 (m1/m2) s.
/// Degenerate masses are our own choice, so a contact never yields NaN: three masses adding up
/// to 0 weigh equally (each 1/3), and an end of mass 0 follows with ratio 1, as the lever factors
/// take 1 for a distance of 0.
inline WallContact wallContact(const Verlet& a, const Verlet& b, const Verlet& p, float ix, float iy)
{
    const auto massShare = [](double mass, double total) { return total == 0.0 ? 1.0 / 3.0 : mass / total; };
    const auto massRatio = [](double other, double own) { return own == 0.0 ? 1.0 : other / own; };
    const double m1 = a.mass, m2 = b.mass, mp = p.mass;
    const double total = m1 + m2 + mp;
    const bool vertical = a.X == b.X;
    const double d1 = vertical ? std::abs(double(a.Y) - iy) : std::abs(double(a.X) - ix);
    const double d2 = vertical ? std::abs(double(b.Y) - iy) : std::abs(double(b.X) - ix);
    const double f1 = d1 == 0.0 ? 1.0 : d2 / d1;
    const double f2 = d2 == 0.0 ? 1.0 : d1 / d2;
    const double shareP = massShare(mp, total), shareA = massShare(m1, total), shareB = massShare(m2, total);
    const float px = static_cast<float>(ix + (double(p.X) - ix) * shareP + (double(a.X) - a.OX) * shareA +
                                        (double(b.X) - b.OX) * shareB);
    const float py = static_cast<float>(iy + (double(p.Y) - iy) * shareP + (double(a.Y) - a.OY) * shareA +
                                        (double(b.Y) - b.OY) * shareB);
    const float sx = px - ix;
    const float sy = py - iy;
    const double moveA = f1 * massRatio(m2, m1);
    const double moveB = f2 * massRatio(m1, m2);
    return WallContact{static_cast<float>(a.X + moveA * sx),
                       static_cast<float>(a.Y + moveA * sy),
                       static_cast<float>(b.X + moveB * sx),
                       static_cast<float>(b.Y + moveB * sy),
                       px,
                       py};
}

}  // namespace kelvara::detail
