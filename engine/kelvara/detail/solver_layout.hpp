// solver_layout.hpp: the pieces of a solver run's plan shared by the slot-order read
// (solver_plan.cpp) and the kept layout (solver_layout.cpp). Internal to the solver.
#pragma once

#include <kelvara/detail/solver_plan.hpp>

namespace kelvara::detail {

/// One constraint as a run reads it: the flat form and its two particles.
struct ReadConstraint {
    FlatConstraint flat;
    Verlet* v1;
    Verlet* v2;
};

/// Whether v is the particle in its registry slot (the host may have written `index`): only
/// then may the run keep its position at that slot.
bool inItsSlot(const World& w, const Verlet& v);

/// Reads constraint c for a run; false when the run must take the in-order route (a particle
/// has gone or is not the one in its registry slot). Sets run.mayBreak when c can leave in this
/// run and clears run.plain unless c takes the stiff two-sided branch and cannot break. Every
/// pass clears Collided of both ends and nothing else in the run reads it: cleared here once.
bool readConstraint(const World& w, Constraint& c, ReadConstraint& out, SolverRun& run);

/// The records are read once per step, far ahead of use.
void prefetchConstraint(const Ref<Constraint>* slots, int i, int count);

/// Lays the run's arrays out in the scratch block; the slot-order read also takes the flat
/// array and the extras.
void layRun(const World& w, SolverRun& run, ScratchBlock& scratch, bool slotOrder);

/// Cuts the constraints into up to kStreams streams that share no particle, near equal in
/// length, from each particle's first and last use (run.firstUse, run.lastUse). Returns the
/// number of streams.
int cutStreams(const World& w, SolverRun& run, Cuts& cuts);

/// The length of the shortest of kStreams streams: the part that is solved in rows.
int shortestStream(const Cuts& cuts);

void putInRow(ConstraintRow& row, int stream, const FlatConstraint& it);

/// Reads a plain run straight into rows and rests by the world's kept cuts, cutting again where
/// needed; false when the run must be read in slot order instead.
bool layOut(World& w, SolverRun& run, SolverLayout& layout, ScratchBlock& scratch);

}  // namespace kelvara::detail
