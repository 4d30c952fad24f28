// integrate.hpp: one particle's Verlet step, shared by the particle pass and the grid's pass
// that folds the step into its placing.
#pragma once

#include <algorithm>

#include <kelvara/verlets.hpp>
#include "core/registry.hpp"

namespace kelvara::detail {

/// One Verlet step. Every line rounds to float, as the particle's fields do:
///   V = (X - O) * damping * fricap + gravity,  O = X,  X = X + V
/// fricap goes back to 1 and the contact displacements are cleared for the new step.
inline void integrate(Verlet& p, float damping, float gravityX, float gravityY)
{
    p.ncnt = 0;
    float vx = (p.X - p.OX) * damping;
    float vy = (p.Y - p.OY) * damping;
    vx = vx * p.fricap;
    vy = vy * p.fricap;
    p.fricap = 1.0f;
    vx = vx + gravityX;
    vy = vy + gravityY;
    p.VX = vx;
    p.VY = vy;
    p.OX = p.X;
    p.OY = p.Y;
    p.X = p.X + vx;
    p.Y = p.Y + vy;
    p.NX = 0.0f;
    p.NY = 0.0f;
}

/// The per-step size bound 2 * trunc(radius) + 2: the radius is truncated first, so 3.7 gives
/// 8 here (creation, which does not truncate first, gives 9). An absurd radius (beyond 1e9, or
/// NaN) is held to a finite value so that the int cannot overflow.
inline int truncatedExtent(float radius)
{
    constexpr float kLimit = 1.0e9f;
    float r = radius;
    if (!(r > -kLimit && r < kLimit)) {
        r = r >= kLimit ? kLimit : (r <= -kLimit ? -kLimit : 0.0f);
    }
    return 2 * static_cast<int>(r) + 2;
}

/// The integration pass's work on one particle: every particle with a non-zero `active`
/// moves; every particle, fixed or not, keeps maxsize above its extent.
class Integrator {
public:
    explicit Integrator(const World& w)
        : damping_(w.damping), gravityX_(w.gravityx), gravityY_(w.gravityy), maxsize_(w.maxsize)
    {
    }

    void operator()(Verlet& p)
    {
        if (p.active != 0) {
            integrate(p, damping_, gravityX_, gravityY_);
        }
        const int extent = truncatedExtent(p.Siz);
        if (extent > maxsize_) {
            maxsize_ = extent;
        }
    }

    /// maxsize after every particle has been seen (it is never lowered here).
    int maxsize() const { return maxsize_; }

    /// Takes in what another integrator (of another part of the particles) has seen.
    void merge(const Integrator& other) { maxsize_ = std::max(maxsize_, other.maxsize_); }

private:
    float damping_;
    float gravityX_;
    float gravityY_;
    int maxsize_;
};

/// The end of the particle pass: the displacements collected in NX, NY by all contacts move
/// the particles together, so every contact saw the same positions, and the turn marks are
/// cleared. `beforeEach(slot, p)` sees each particle just before its displacement applies.
/// Slots [begin, end) only (every particle's own: parts of the registry may run at once).
template <class BeforeEach>
void applyDisplacements(World& w, BeforeEach&& beforeEach, int begin = 0, int end = -1)
{
    const int count = end < 0 ? w.verletcount : end;
    const Ref<Verlet>* slots = w.verlets.data();
    for (int i = begin; i < count; ++i) {
        prefetchAhead(slots, i, count);
        Verlet& p = *slots[i];
        beforeEach(i, p);
        p.done = 0;
        if (p.active != 0) {
            p.X += p.NX;
            p.Y += p.NY;
        }
    }
}

}  // namespace kelvara::detail
