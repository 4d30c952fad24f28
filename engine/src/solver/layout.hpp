// solver_layout.hpp: the pieces of a solver run's plan shared by the slot-order read
// (solver_plan.cpp) and the kept layout (solver_layout.cpp). Internal to the solver.
#pragma once

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>
#include "core/portable.hpp"
#include "solver/plan.hpp"

namespace kelvara::detail {

/// One constraint as a run reads it: the flat form and its two particles.
struct ReadConstraint {
    FlatConstraint flat;
    Verlet* v1;
    Verlet* v2;
};

/// Whether v is the particle in its registry slot (the host may have written `index`): only
/// then may the run keep its position at that slot.
inline bool inItsSlot(const World& w, const Verlet& v)
{
    const int slot = v.index;
    return static_cast<unsigned>(slot) < static_cast<unsigned>(w.verletcount) &&
           w.verlets[static_cast<std::size_t>(slot)].get() == &v;
}

/// What a run's reading found out: whether some constraint can leave in this run, and whether
/// every one takes the stiff two-sided branch and cannot break.
struct ReadFlags {
    bool mayBreak = false;
    bool plain = true;
};

/// Reads constraint c for a run; false when the run must take the in-order route (a particle
/// has gone or is not the one in its registry slot). Sets flags.mayBreak when c can leave in
/// this run and clears flags.plain unless c takes the stiff two-sided branch and cannot break.
/// Every pass clears Collided of both ends and nothing else in the run reads it: cleared here once.
inline bool readConstraint(const World& w, Constraint& c, ReadConstraint& out, ReadFlags& flags)
{
    Verlet& v1 = *c.v1;
    Verlet& v2 = *c.v2;
    if (v1.deleted != 0 || v2.deleted != 0 || !inItsSlot(w, v1) || !inItsSlot(w, v2)) {
        return false;
    }
    const MassShares k = sharesOf(v1.mass, v2.mass);
    out.flat = FlatConstraint{v1.index, v2.index, c.Length, k.first, k.second};
    flags.mayBreak |= (c.breakpoint > 0.0f) | (c.setremove != 0);
    if (branchOf(c.Elasticity, v1.mass, v2.mass, v1.active, v2.active) != Branch::Both || c.breakpoint > 0.0f) {
        flags.plain = false;
    }
    v1.Collided = 0;
    v2.Collided = 0;
    out.v1 = &v1;
    out.v2 = &v2;
    return true;
}

/// The records are read once per step, far ahead of use.
inline void prefetchConstraint(const Ref<Constraint>* slots, int i, int count)
{
    constexpr int kAhead = 16;
    if (i + kAhead < count) {
        prefetch(slots[i + kAhead].get());
        const Constraint& ahead = *slots[i + kAhead / 2];
        prefetch(ahead.v1.get());
        prefetch(ahead.v2.get());
    }
}

/// Lays the run's arrays out in the scratch block; the slot-order read also takes the flat
/// array and the extras.
void layRun(const World& w, SolverRun& run, ScratchBlock& scratch, bool slotOrder);

/// Cuts the constraints into up to kStreams streams that share no particle, near equal in
/// length, from each particle's first and last use (run.firstUse, run.lastUse). Returns the
/// number of streams.
int cutStreams(const World& w, SolverRun& run, Cuts& cuts);

/// The length of the shortest of kStreams streams: the part that is solved in rows.
int shortestStream(const Cuts& cuts);

inline void putInRow(ConstraintRow& row, int stream, const FlatConstraint& it)
{
    row.i1[stream] = it.i1;
    row.i2[stream] = it.i2;
    row.length[stream] = it.length;
    row.k1[stream] = it.k1;
    row.k2[stream] = it.k2;
}

/// Reads a plain run straight into rows and rests by the world's kept cuts, cutting again where
/// needed; false when the run must be read in slot order instead.
bool layOut(World& w, SolverRun& run, SolverLayout& layout, ScratchBlock& scratch);

}  // namespace kelvara::detail
