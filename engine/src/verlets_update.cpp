// verlets_update.cpp: the particle pass's public functions: the stage (step/particle_stage.cpp),
// one particle's integration and bounds, and one pair's test.
#include <kelvara/verlets.hpp>

#include "rules/bounds.hpp"
#include "rules/integrate.hpp"
#include "rules/pair_test.hpp"
#include "step/stages.hpp"

namespace kelvara {

int Verlet::updt()
{
    const World& w = world();
    detail::integrate(*this, w.damping, w.gravityx, w.gravityy);
    return 0;
}

int Verlet::Update()
{
    detail::runStage(world(), detail::Stage::Particles);
    return 0;
}

int Verlet::checkverletbounds()
{
    detail::Bounds(world()).keep(*this);
    return 0;
}

int CollideVerlets(const Ref<Verlet>& a, const Ref<Verlet>& b)
{
    (void)detail::collideVerlets(world(), *a, *b, &a, &b);
    return 0;
}

}  // namespace kelvara
