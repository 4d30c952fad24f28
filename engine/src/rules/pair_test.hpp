// pair_test.hpp: one ordered pair of particles in the collision pass: the turn mark, the cheap
// rejections, then (out of line, pair_test.cpp) the ID rules, fluid reactions, fluid links and
// the solid contact. The all-pairs pass, the grid's cells and the grid's walk all test pairs
// through these functions, which return 1 when the pair made a solid contact (else 0).
// Internal to the engine.
#pragma once

#include <cmath>

#include <kelvara/verlets.hpp>
#include "rules/id_rules.hpp"

namespace kelvara::detail {

/// The box of any possible contact: a pair farther apart than maxsize in x or in y never meets.
inline bool pairInReach(float dx, float dy, float reach) { return std::fabs(dx) < reach && std::fabs(dy) < reach; }

/// The part of the pair test after the cheap rejections: ID rules, fluid reactions, fluid links,
/// solid contact. dx, dy are a - b after the coincidence nudge. The references, when given, are
/// the ones handed to the fluid links; otherwise the registry's are used.
int collideVerletsNear(World& w, Verlet& a, Verlet& b, float dx, float dy, const Ref<Verlet>* aRef = nullptr,
                       const Ref<Verlet>* bRef = nullptr);

/// The pair test for a pass that keeps the turn marks itself and has found b unmarked. The
/// cheap rejections come first and are inlined: most pairs end at the ghost flag, the reach box
/// or a shared ID.
inline int collideVerletsUnmarked(World& w, Verlet& a, Verlet& b, const Ref<Verlet>* aRef = nullptr,
                                  const Ref<Verlet>* bRef = nullptr)
{
    if (b.ghost != 0) {  // b stays out of collisions
        return 0;
    }
    float dx = a.X - b.X;
    float dy = a.Y - b.Y;
    if (dx == 0.0f && dy == 0.0f) {
        if (a.deleted != 0 || b.deleted != 0) {
            return 0;  // a removed particle is not nudged either
        }
        // coinciding centres: nudge a one unit right instead of dividing by zero
        dx = 1.0f;
        a.X += 1.0f;
    }
    if (!pairInReach(dx, dy, static_cast<float>(w.maxsize)) || idSameWithoutExceptions(w, a.ID, b.ID)) {
        return 0;
    }
    return collideVerletsNear(w, a, b, dx, dy, aRef, bRef);
}

/// The pair test of a pass: b, once it has had its own turn (`done`), meets nobody as second.
inline int collideVerlets(World& w, Verlet& a, Verlet& b, const Ref<Verlet>* aRef = nullptr,
                          const Ref<Verlet>* bRef = nullptr)
{
    if (b.done != 0) {
        return 0;
    }
    return collideVerletsUnmarked(w, a, b, aRef, bRef);
}

}  // namespace kelvara::detail
