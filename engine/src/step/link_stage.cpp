// link_stage.cpp: stage 5 of a world step: this step's fluid links relaxed (rules/fluid_link.hpp),
// then dropped.
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/verlets.hpp>

#include "core/assert.hpp"
#include "core/records.hpp"
#include "rules/fluid_link.hpp"
#include "step/stages.hpp"

namespace kelvara::detail {

namespace {
constexpr int kLinkPasses = 3;  // relaxation passes over the links at the end of a step
}  // namespace

// Three passes over the links; positions change in place, so later links and passes see the
// corrected positions.
// Our choices: links between particles whose masses sum to 0 make no correction, and neither
// do links to a particle that a reaction removed later in the same step.
void linkStage(StepContext& ctx)
{
    World& w = ctx.world;
    for (int pass = 0; pass < kLinkPasses; ++pass) {
        const int count = w.flconstraintcount;
        for (int i = 0; i < count; ++i) {
            const flconstraint& l = *w.flconstraints[static_cast<std::size_t>(i)];
            // kinds 1 (both fluid), 2 (only v1) and 3 (only v2) are resolved alike; others are ignored
            if (l.v1v2flag < 1 || l.v1v2flag > 3 || l.mass == 0.0f) {
                continue;
            }
            Verlet& a = *l.v1;
            Verlet& b = *l.v2;
            if (a.deleted != 0 || b.deleted != 0) {
                continue;  // a reaction removed a particle after the link was made: no bond left
            }
            relaxFluidLink(l, a, b);
        }
    }
    // No link outlives its step. Each removal moves the last link into the freed slot; walking
    // the slots up to the starting count still removes every link.
    const int count = w.flconstraintcount;
    for (int i = 0; i < count; ++i) {
        removeLink(w, *w.flconstraints[static_cast<std::size_t>(i)]);
    }
    KV_ASSERT(w.flconstraintcount == 0, "every fluid link is dropped at the end of its step");
}

}  // namespace kelvara::detail
