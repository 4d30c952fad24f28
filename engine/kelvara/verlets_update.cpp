// verlets_update.cpp: the particle pass of a world step: integration, pair collisions (all
// pairs, or through the grid), then the displacements the contacts collected.
#include <kelvara/verlets.hpp>

#include <kelvara/detail/integrate.hpp>
#include <kelvara/grid.hpp>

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
// as having had its turn, and tested against every slot; CollideVerlets skips partners that
// have had their turn, so each pair is tested once, the lower slot first.
//
// A reaction can remove particles while this runs. The bound stays the count at the start and
// removal leaves the moved last particle's reference in its vacated slot, so a removed
// particle, or the moved one met again in its old slot (`done` already 1), gets no turn; a
// particle removed during its own turn stops testing. Removed particles stay alive through
// `releasedverlets` until the step is over.
void collideAllPairs(World& w)
{
    const float left = static_cast<float>(w.boundleft);
    const float top = static_cast<float>(w.boundtop);
    const float right = static_cast<float>(w.boundright);
    const float bottom = static_cast<float>(w.boundbottom);
    const int count = w.verletcount;
    // no particle is created during the pass, so the array does not move
    const Ref<Verlet>* slots = w.verlets.data();
    for (int i = 0; i < count; ++i) {
        Verlet& p = *slots[i];
        if (p.active != 1 || p.deleted != 0 || p.done != 0) {
            continue;
        }
        detail::keepInBounds(p, left, top, right, bottom);
        p.done = 1;
        p.Collided = 0;
        if (p.ghost != 0) {
            continue;
        }
        for (int j = 0; j < count; ++j) {
            detail::collideVerlets(w, p, *slots[j]);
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
    if (w.gridactive != 0) {
        // integration, then Grid::Update: neighbouring cells only; no bounds check and no
        // Collided reset here; then the displacements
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
    const World& w = world();
    detail::keepInBounds(*this, static_cast<float>(w.boundleft), static_cast<float>(w.boundtop),
                         static_cast<float>(w.boundright), static_cast<float>(w.boundbottom));
    return 0;
}

}  // namespace kelvara
