// fluid_reaction.hpp: what a fluid reaction does to the two particles that meet. Internal to
// the engine.
#pragma once

#include <kelvara/fluidconstraint.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara::detail {

/// The second particle is dealt with first. A removed first particle never takes its template.
/// Removing a particle twice is harmless: the second removal is ignored.
inline void react(Verlet& first, Verlet& second, const FLReaction& r)
{
    if (r.v1delt == 1) {
        first.remove();
        if (r.v2delt == 1) {
            second.remove();
        } else if (r.v2cpy) {
            second.replaceproperties(r.v2cpy);
        }
        return;
    }
    if (r.v2delt == 1) {
        second.remove();
    } else if (r.v2cpy) {
        second.replaceproperties(r.v2cpy);
    }
    if (r.v1cpy) {
        first.replaceproperties(r.v1cpy);
    }
}

}  // namespace kelvara::detail
