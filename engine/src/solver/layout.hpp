// layout.hpp: where a solver run cuts its constraints into streams: the cuts a world keeps
// from run to run, and fresh cuts from each particle's uses. Internal to the solver.
#pragma once

#include <vector>

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>
#include "core/portable.hpp"
#include "solver/plan.hpp"

namespace kelvara::detail {

/// Whether v, whose `index` is `slot`, is the particle in that slot of a registry's `count`
/// used `slots` (the host may have written `index`): only then may the run keep its position at
/// that slot.
inline bool inItsSlot(const Ref<Verlet>* slots, int count, int slot, const Verlet& v)
{
    return static_cast<unsigned>(slot) < static_cast<unsigned>(count) &&
           slots[static_cast<std::size_t>(slot)].get() == &v;
}

inline bool inItsSlot(const World& w, const Verlet& v)
{
    return inItsSlot(w.verlets.data(), w.verletcount, v.index, v);
}

/// The records are read once per step, far ahead of use.
KV_ALWAYS_INLINE void prefetchConstraint(const Ref<Constraint>* slots, int i, int count)
{
    constexpr int kAhead = 16;
    if (i + kAhead < count) {
        prefetch(slots[i + kAhead].get());
        const Constraint& ahead = *slots[i + kAhead / 2];
        prefetch(ahead.v1.get());
        prefetch(ahead.v2.get());
    }
}

/// The kept cuts for a run of `groups` groups, extended to the present count, into run.cuts
/// (and run.groups, run.streams); false when none are kept or they have gone stale.
bool keptCuts(const World& w, SolverLayout& layout, int groups, SolverRun& run);

/// Cuts made afresh from each particle's uses (run.firstUse, run.lastUse, run.crossing laid
/// out), into up to `groups` groups of eight streams, and kept for later runs; one stream when
/// the constraints are few or cannot be cut. False when the run must take the in-order route
/// (a particle is not the one in its registry slot).
bool cutAfresh(const World& w, SolverRun& run, SolverLayout& layout, int groups);

/// The length of the shortest of the eight streams whose cuts begin at `cuts`: the part of
/// their group solved in rows.
int shortestStream(const int* cuts);

}  // namespace kelvara::detail
