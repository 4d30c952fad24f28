// verlets_update.cpp: the particle pass of a world step: integration, pair collisions (all
// pairs, or through the grid), then the displacements the contacts collected.
#include <kelvara/verlets.hpp>

#include "rules/bounds.hpp"
#include "rules/integrate.hpp"
#include "rules/pair_test.hpp"
#include "step/engine_state.hpp"

namespace kelvara {

namespace {

// Integration pass: every particle with a non-zero `active` moves; every particle, fixed or
// not, keeps maxsize above its extent (maxsize is never lowered here).
void integrateAll(World& w)
{
    detail::Integrator integrate(w);
    const int count = w.verletcount;
    const Ref<Verlet>* slots = w.verlets.data();
    for (int i = 0; i < count; ++i) {
        integrate(*slots[i]);
    }
    w.maxsize = integrate.maxsize();
}

// All-pairs pass: each simulated particle, in slot order, is pushed inside the bounds, marked
// as having had its turn, and tested against every particle; the pair test skips partners that
// have had their turn, so each pair is tested once, the lower slot first.
//
// A reaction can remove particles while this runs, and a removal moves the last particle into
// the freed slot. The pass therefore walks the particles as they were when it began: each has
// one turn and meets every other once, whatever the removals; a removed particle gets no turn
// and meets nobody, and a particle removed during its own turn stops testing. Removed particles
// stay alive until the step is over.
void collideAllPairs(World& w)
{
    const detail::Bounds bounds(w);
    std::vector<Verlet*>& turns = detail::engine(w).pairTurns;
    turns.clear();
    for (int i = 0; i < w.verletcount; ++i) {
        turns.push_back(w.verlets[static_cast<std::size_t>(i)].get());
    }
    const std::size_t count = turns.size();
    for (std::size_t i = 0; i < count; ++i) {
        Verlet& p = *turns[i];
        if (p.active != 1 || p.deleted != 0 || p.done != 0) {
            continue;
        }
        bounds.keep(p);
        p.done = 1;
        p.Collided = 0;
        if (p.ghost != 0) {
            continue;
        }
        for (std::size_t j = 0; j < count; ++j) {
            detail::collideVerlets(w, p, *turns[j]);
            if (p.deleted != 0) {
                break;
            }
        }
    }
}

}  // namespace

int Verlet::updt()
{
    const World& w = world();
    detail::integrate(*this, w.damping, w.gravityx, w.gravityy);
    return 0;
}

int Verlet::Update()
{
    World& w = world();
    // particles removed before this step (by the host, or in a step whose later stages the host
    // ran by hand) are held by no pass any more
    detail::releaseRemoved(w);
    if (w.gridactive != 0) {
        // integration folded into the grid's pass (Grid::Update): neighbouring cells only; no
        // bounds check and no Collided reset here; then the displacements
        detail::particlePassWithGrid(w);
    } else {
        integrateAll(w);
        collideAllPairs(w);
        detail::applyDisplacements(w, [](int, Verlet&) {});
    }
    return 0;
}

int Verlet::checkverletbounds()
{
    detail::Bounds(world()).keep(*this);
    return 0;
}

}  // namespace kelvara
