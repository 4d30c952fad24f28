// constraint_stage.cpp: stage 2 of a world step: the constraint solver's run of `iterations`
// passes (the correction rule: rules/constraint_correction.hpp).
#include <kelvara/constraints.hpp>

#include "core/assert.hpp"
#include "solver/check.hpp"
#include "solver/passes.hpp"
#include "solver/plan.hpp"
#include "step/stages.hpp"

namespace kelvara::detail {

namespace {

// A validating build checks every run planned on the flat arrays before its passes (after
// planting the fault a test asks for).
void checkPlannedRun([[maybe_unused]] const World& w, [[maybe_unused]] SolverRun& run, [[maybe_unused]] RunFault fault)
{
#if defined(KELVARA_VALIDATE)
    plantFault(run, fault);
    const std::string problem = checkRun(w, run);
    KV_ASSERT(problem.empty(), ("solver run: " + problem).c_str());
#endif
}

}  // namespace

// The run is laid out first (solver/plan.hpp), then every pass goes the route the plan chose:
// on the records in slot order, or on flat arrays in groups of particle-disjoint streams, a
// thread per group, the plain constraints by the lane kernel.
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
    auto runTasks = [&ctx](int tasks, TaskRef task) { ctx.run(tasks, tasks, task); };
    const PlanRequest request{.groups = ctx.threadsFor(w.constraintcount, kParallelConstraints),
                              .keepLayout = !engine.forced.solverSlotOrder};
    if (planRun(w, run, engine.solverLayout, engine.scratch, request, TaskRunner(runTasks)) == SolverRoute::InOrder) {
        run.firstBreaks.clear();
        for (int p = 1; p <= passes; ++p) {
            solveInOrderPass(w, run, passFactor(p, passes), p == passes, breaks);
        }
        return;
    }
    checkPlannedRun(w, run, engine.forced.solverRunFault);
    const RowKernel kernel = rowKernel(ctx.solverLanes);
    auto solve = [&](int group) {
        solveGroup(run, kernel, passes, group);
        finishGroup(w, run, group);
    };
    ctx.run(run.groups, run.groups, solve);
    removeLeaving(w, run, breaks);
}

}  // namespace kelvara::detail
