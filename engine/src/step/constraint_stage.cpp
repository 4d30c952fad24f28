// constraint_stage.cpp: stage 2 of a world step: the constraint solver's run of `iterations`
// passes (the correction rule: rules/constraint_correction.hpp).
#include <kelvara/constraints.hpp>

#include "solver/passes.hpp"
#include "solver/plan.hpp"
#include "step/stages.hpp"

namespace kelvara::detail {

// The run is laid out first (solver/plan.hpp), then every pass goes the route the plan chose:
// on the records in slot order, or on flat arrays in particle-disjoint streams, the plain
// constraints by the lane kernel.
void constraintStage(StepContext& ctx)
{
    World& w = ctx.world;
    const int passes = w.iterations;  // read once: the run keeps its pass count
    if (passes <= 0) {
        return;
    }
    EngineState& engine = ctx.engine;
    SolverRun& run = engine.solver;
    std::vector<ConstraintBreak>* const breaks = ctx.reporting ? &ctx.events.breaks : nullptr;
    const int count = w.constraintcount;  // nothing removes a constraint before the passes end
    const bool keepLayout = !engine.forced.solverSlotOrder;
    if (planRun(w, run, engine.solverLayout, engine.scratch, keepLayout) == SolverRoute::InOrder) {
        run.firstBreaks.clear();
        for (int p = 1; p <= passes; ++p) {
            solveInOrderPass(w, run, passFactor(p, passes), p == passes, breaks);
        }
        return;
    }
    const RowKernel kernel = rowKernel(ctx.solverLanes);
    const int groups = streamGroups(run, kernel, ctx.threadsFor(count, kParallelConstraints));
    auto solveGroup = [&](int group) { solveStreams(run, kernel, passes, streamGroup(group, groups, kernel, run)); };
    ctx.run(groups, groups, solveGroup);
    storePositions(w, run);
    if (run.mayBreak) {  // else nothing can leave (a walk over every constraint saved: 6% of the solver)
        removeBroken(w, run, count, breaks);
    }
}

}  // namespace kelvara::detail
