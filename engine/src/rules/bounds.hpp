// bounds.hpp: the world bounds' rule for one particle, shared by the all-pairs pass, the
// bounds-and-segments pass and Verlet::checkverletbounds. Internal to the engine.
#pragma once

#include <kelvara/verlets.hpp>

namespace kelvara::detail {

/// Pushes p back inside the bounds. Strict comparisons; the right and bottom sides win. The old
/// position is set to the position from before the push, so the push itself becomes the
/// velocity (the bounce).
inline void keepInBounds(Verlet& p, float left, float top, float right, float bottom)
{
    if (p.X + p.Siz > right) {
        p.OX = p.X;
        p.X = right - p.Siz;
    } else if (p.X - p.Siz < left) {
        p.OX = p.X;
        p.X = left + p.Siz;
    }
    if (p.Y + p.Siz > bottom) {
        p.OY = p.Y;
        p.Y = bottom - p.Siz;
    } else if (p.Y - p.Siz < top) {
        p.OY = p.Y;
        p.Y = top + p.Siz;
    }
}

/// The world's bounds as the per-particle passes read them: once per pass, in float.
struct Bounds {
    float left;
    float top;
    float right;
    float bottom;

    explicit Bounds(const World& w)
        : left(static_cast<float>(w.boundleft)), top(static_cast<float>(w.boundtop)),
          right(static_cast<float>(w.boundright)), bottom(static_cast<float>(w.boundbottom))
    {
    }

    void keep(Verlet& p) const { keepInBounds(p, left, top, right, bottom); }
};

}  // namespace kelvara::detail
