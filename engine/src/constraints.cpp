// constraints.cpp: distance constraints, their two registries and the solver.
#include <kelvara/constraints.hpp>

#include <cmath>

#include <kelvara/verlets.hpp>
#include "core/pool.hpp"
#include "core/records.hpp"
#include "core/registry.hpp"
#include "step/stages.hpp"

namespace kelvara {

namespace {

constexpr detail::Growth kConstraintGrowth{.maxFree = 2, .growBy = 300};  // both registries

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

// Unregisters from both registries (core/records.cpp), so a removed or broken wall stops
// colliding as well as being solved and drawn. A second remove() is ignored, so a host cannot
// corrupt either registry by removing twice.
int Constraint::remove()
{
    detail::removeConstraint(world(), *this);
    return 0;
}

// ==== Solver ====

// The stage of the world step (step/constraint_stage.cpp), timed into the profile.
int UpdateConstraints()
{
    detail::runStage(world(), detail::Stage::Constraints);
    return 0;
}

// ==== Particles against solid constraints ====

// The stage of the world step (step/wall_stage.cpp), timed into the profile.
int CollideConstraints()
{
    detail::runStage(world(), detail::Stage::Walls);
    return 0;
}

}  // namespace kelvara
