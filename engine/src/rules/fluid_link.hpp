// fluid_link.hpp: one relaxation of a fluid link. Internal to the engine.
#pragma once

#include <cmath>

#include <kelvara/fluidconstraint.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara::detail {

/// Moves both ends toward the link's rest length, by the fraction `elasticity` of the error
/// while stretched (or at rest length) and `elasticityi` while compressed; the lighter particle
/// takes the larger share, a fixed one does not move:
///   u = (a - b) / d * (length - d) * k,   a += u * mb / (ma + mb),   b -= u * ma / (ma + mb)
/// The link's `mass` is ma + mb as it was made; coinciding ends give no direction.
inline void relaxFluidLink(const flconstraint& l, Verlet& a, Verlet& b)
{
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (!(d > 0.0)) {
        return;
    }
    const double length = l.length;
    const double k = d >= length ? l.elasticity : l.elasticityi;
    const double ux = dx / d * (length - d) * k;
    const double uy = dy / d * (length - d) * k;
    const double mass = l.mass;
    if (a.active != 0) {
        a.X = static_cast<float>(a.X + ux * b.mass / mass);
        a.Y = static_cast<float>(a.Y + uy * b.mass / mass);
    }
    if (b.active != 0) {
        b.X = static_cast<float>(b.X - ux * a.mass / mass);
        b.Y = static_cast<float>(b.Y - uy * a.mass / mass);
    }
}

}  // namespace kelvara::detail
