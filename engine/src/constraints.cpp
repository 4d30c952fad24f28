// constraints.cpp: distance constraints, their two registries and the solver.
#include <kelvara/constraints.hpp>

#include <cmath>

#include <kelvara/verlets.hpp>
#include "core/pool.hpp"
#include "core/registry.hpp"
#include "rules/constraint_correction.hpp"
#include "solver/passes.hpp"
#include "step/engine_state.hpp"

namespace kelvara {

namespace {

constexpr detail::Growth kConstraintGrowth{.maxFree = 2, .growBy = 300};  // both registries

int& indexOf(Constraint& c) { return c.index; }
int& solidIndexOf(Constraint& c) { return c.caindex; }

}  // namespace

// ==== Creation and registries ====

Ref<Constraint> Constraint::Create(const Ref<Verlet>& v1, const Ref<Verlet>& v2, float elasticity, int breakpoint,
                                   int solid, float length)
{
    World& w = world();
    // from the pool: records made one after another lie side by side for the per-step passes
    // (packed: the solver reads each once per step, front to back)
    auto c = std::allocate_shared<Constraint>(detail::PoolAllocator<Constraint, detail::Layout::Packed>());
    c->v1 = v1;
    c->v2 = v2;
    c->breakpoint = static_cast<float>(breakpoint);
    if (length >= 0.0f) {
        c->Length = length;
    } else {
        // any negative length: keep the particles at the distance they have now
        const double dx = static_cast<double>(v1->X) - static_cast<double>(v2->X);
        const double dy = static_cast<double>(v1->Y) - static_cast<double>(v2->Y);
        c->Length = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    }
    c->Elasticity = elasticity;

    c->index = detail::registryAppend(w.constraints, w.constraintcount, c, kConstraintGrowth);
    if (solid != 0) {
        c->solid = 1;
        c->caindex = detail::registryAppend(w.solidconstraints, w.solidcount, c, kConstraintGrowth);
    }
    return c;
}

int Constraint::hide()
{
    hidden = 1;
    return 0;
}

int Constraint::show()
{
    hidden = 0;
    return 0;
}

// Unregisters: the last constraint takes the freed slot; the vacated last slot keeps its
// reference (detail::Vacated). A solid constraint also leaves `solidconstraints` (with the
// same swap and its caindex repaired), so a removed or broken wall stops colliding as well as
// being solved and drawn.
// A second remove() is ignored, so a host cannot corrupt either registry by removing twice.
int Constraint::remove()
{
    World& w = world();
    if (!detail::isRegistered(w.constraints, w.constraintcount, index, this)) {
        return 0;
    }
    using detail::Vacated;
    const Ref<Constraint> self =
        detail::registryRemove(w.constraints, w.constraintcount, index, Vacated::KeepsReference, indexOf);
    if (solid != 0 && detail::isRegistered(w.solidconstraints, w.solidcount, caindex, this)) {
        (void)detail::registryRemove(w.solidconstraints, w.solidcount, caindex, Vacated::KeepsReference, solidIndexOf);
    }
    return 0;
}

// ==== Solver ====

// A run of `iterations` passes (the correction rule: rules/constraint_correction.hpp). The run
// is laid out first (solver/plan.hpp), then every pass goes the route the plan chose:
// on the records in slot order, or on flat arrays in particle-disjoint streams, the plain
// constraints by the lane kernel.
int UpdateConstraints()
{
    World& w = world();
    const int passes = w.iterations;  // read once: the run keeps its pass count
    if (passes <= 0) {
        return 0;
    }
    detail::EngineState& engine = detail::engine(w);
    detail::SolverRun& run = engine.solver;
    const int count = w.constraintcount;  // nothing removes a constraint before the passes end
    const bool keepLayout = !engine.forced.solverSlotOrder;
    if (detail::planRun(w, run, engine.solverLayout, engine.scratch, keepLayout) == detail::SolverRoute::InOrder) {
        for (int p = 1; p <= passes; ++p) {
            detail::solveInOrderPass(w, detail::passFactor(p, passes), p == passes);
        }
        return 0;
    }
    const detail::RowKernel kernel = detail::rowKernel(engine.forced.solverLanes);
    const int groups = detail::streamGroups(run, kernel, detail::threadsFor(w, count, detail::kParallelConstraints));
    auto solveGroup = [&](int group) {
        detail::solveStreams(run, kernel, passes, detail::streamGroup(group, groups, kernel, run));
    };
    engine.workers.run(groups, groups, solveGroup);
    detail::storePositions(w, run);
    if (run.mayBreak) {  // else nothing can leave (a walk over every constraint saved: 6% of the solver)
        detail::removeBroken(w, run, count);
    }
    return 0;
}

}  // namespace kelvara
