// pair_test.hpp: one ordered pair of particles in the collision pass: the turn mark, the cheap
// rejections (rules/pair_rule.hpp), then (out of line, pair_test.cpp) fluid reactions, fluid
// links and the solid contact. The all-pairs pass, the grid's cells and the grid's walk all test pairs
// through these functions, which return 1 when the pair made a solid contact (else 0).
// Internal to the engine.
#pragma once

#include <kelvara/verlets.hpp>
#include "rules/pair_rule.hpp"

namespace kelvara::detail {

/// The part of the pair test after the cheap rejections (cheapReject): fluid reactions, fluid
/// links, solid contact. dx, dy are a - b after the coincidence nudge. The references, when
/// given, are the ones handed to the fluid links; otherwise the registry's are used.
int collideVerletsNear(World& w, Verlet& a, Verlet& b, float dx, float dy, const Ref<Verlet>* aRef = nullptr,
                       const Ref<Verlet>* bRef = nullptr);

/// The pair test for a pass that keeps the turn marks itself and has found b unmarked. The
/// cheap rejections come first and are inlined: most pairs end at the ghost flag, the reach box
/// or a shared ID.
inline int collideVerletsUnmarked(World& w, Verlet& a, Verlet& b, const Ref<Verlet>* aRef = nullptr,
                                  const Ref<Verlet>* bRef = nullptr)
{
    const RecordPair pair{a, b};
    const auto reach = static_cast<float>(w.maxsize);
    float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    Cheap cheap = cheapReject(w, pair, dx, dy, reach);
    if (cheap == Cheap::Coincide) {
        // coinciding centres: nudge a one unit right instead of dividing by zero
        dx = 1.0f;
        a.X += 1.0f;
        cheap = cheapReject(w, pair, dx, dy, reach);
    }
    return cheap == Cheap::Near ? collideVerletsNear(w, a, b, dx, dy, aRef, bRef) : 0;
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
