// solver_passes.hpp: the passes of a solver run, on the records in slot order or on the run's
// flat arrays. Internal to the engine.
#pragma once

#include <span>

#include "solver/plan.hpp"

namespace kelvara::detail {

/// The streams [first, end) of a run (a run in eight streams: streams share no particle).
struct StreamGroup {
    int first;
    int end;
};

/// The lane kernel of the plain rows: the stiff correction of each row's constraints of a
/// group of streams, several at once (every width gives the same bits). A group's bounds are
/// multiples of the kernel's width.
struct RowKernel {
    void (*solve)(Position* positions, std::span<const ConstraintRow> rows, double passFactor, StreamGroup group);
    int width;
};

/// The kernel over the lane type `set` (Best: AVX's four lanes with their doubles in one
/// register where the processor has them, else SSE2's four).
RowKernel rowKernel(lanes::LaneSet set);

/// How many groups of streams a run on the flat arrays is solved in, with `threads` threads at
/// most: each group is solved by one thread, all passes through, since the groups share no
/// particle. One for a run in fewer than eight streams.
int streamGroups(const SolverRun& run, const RowKernel& kernel, int threads);

/// Group `group` of `groups`: the streams in kernel-wide lanes, near equal in number.
StreamGroup streamGroup(int group, int groups, const RowKernel& kernel, const SolverRun& run);

/// Every pass of a run on the flat arrays over the streams of `group`; each stream meets its
/// constraints in slot order in every pass, as when the whole run is solved on one thread.
void solveStreams(SolverRun& run, const RowKernel& kernel, int passes, StreamGroup group);

/// One pass on the records in slot order; the last pass removes the constraints that broke,
/// each reported to `breaks` with the stretch of the pass that broke it (unless it is null).
void solveInOrderPass(World& w, SolverRun& run, double f, bool lastPass, std::vector<ConstraintBreak>* breaks);

}  // namespace kelvara::detail
