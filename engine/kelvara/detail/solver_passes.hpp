// solver_passes.hpp: the passes of a solver run, on the records in slot order or on the run's
// flat arrays. Internal to the engine.
#pragma once

#include <span>

#include <kelvara/detail/solver_plan.hpp>

namespace kelvara::detail {

/// The lane kernel of the plain rows: the stiff correction of each row's constraints, several
/// streams at once (every width gives the same bits).
using RowKernel = void (*)(Position* positions, std::span<const ConstraintRow> rows, double passFactor);

/// The kernel over the lane type `set` (Best: AVX's four lanes with their doubles in one
/// register where the processor has them, else SSE2's four).
RowKernel rowKernel(lanes::LaneSet set);

/// One pass on the run's flat arrays, pass factor f.
void solveFlatPass(SolverRun& run, RowKernel kernel, double f);

/// One pass on the records in slot order; the last pass removes the constraints that broke.
void solveInOrderPass(World& w, double f, bool lastPass);

}  // namespace kelvara::detail
