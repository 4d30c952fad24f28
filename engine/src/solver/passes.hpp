// passes.hpp: the passes of a solver run, on the records in slot order or on the run's
// flat arrays. Internal to the engine.
#pragma once

#include <span>

#include "core/lanes.hpp"
#include "solver/plan.hpp"

namespace kelvara::detail {

/// The lane kernel of the plain rows: the stiff correction of each row's constraints, several
/// streams at once (every width gives the same bits).
struct RowKernel {
    void (*solve)(Position* positions, std::span<const ConstraintRow> rows, double passFactor);
};

/// The kernel over the lane type `set` (Best: AVX's four lanes with their doubles in one
/// register where the processor has them, else SSE2's four).
RowKernel rowKernel(lanes::LaneSet set);

/// Every pass of a run on the flat arrays over the streams of group g; each stream meets its
/// constraints in slot order in every pass, as when the whole run is solved on one thread. The
/// groups share no particle, so each may be solved by a thread of its own, all passes through.
void solveGroup(SolverRun& run, const RowKernel& kernel, int passes, int group);

/// One pass on the records in slot order; the last pass removes the constraints that broke,
/// each reported to `breaks` with the stretch of the pass that broke it (unless it is null).
void solveInOrderPass(World& w, SolverRun& run, double f, bool lastPass, std::vector<ConstraintBreak>* breaks);

}  // namespace kelvara::detail
