// fluid_reaction.hpp: what a fluid reaction does to the two particles that meet. Internal to
// the engine.
#pragma once

#include <kelvara/events.hpp>
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/verlets.hpp>

#include "core/records.hpp"

namespace kelvara::detail {

/// What a reaction did to its first and second particle.
struct ReactionOutcomes {
    ReactionOutcome first = ReactionOutcome::Kept;
    ReactionOutcome second = ReactionOutcome::Kept;
};

/// The second particle is dealt with first. A removed first particle never takes its template.
/// Removing a particle twice is harmless: the second removal is ignored.
inline ReactionOutcomes react(World& w, Verlet& first, Verlet& second, const FLReaction& r)
{
    ReactionOutcomes done;
    if (r.v1delt == 1) {
        removeParticle(w, first);
        done.first = ReactionOutcome::Removed;
    }
    if (r.v2delt == 1) {
        removeParticle(w, second);
        done.second = ReactionOutcome::Removed;
    } else if (r.v2cpy) {
        second.replaceproperties(r.v2cpy);
        done.second = ReactionOutcome::Changed;
    }
    if (r.v1delt != 1 && r.v1cpy) {
        first.replaceproperties(r.v1cpy);
        done.first = ReactionOutcome::Changed;
    }
    return done;
}

}  // namespace kelvara::detail
