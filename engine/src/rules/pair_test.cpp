// pair_test.cpp: one ordered pair of particles past the cheap rejections: ID rules, fluid
// reactions, fluid links and the solid response.
#include "rules/pair_test.hpp"

#include <kelvara/fluidconstraint.hpp>

#include "core/records.hpp"
#include "core/registry.hpp"
#include "core/world_core.hpp"
#include "rules/fluid_bond.hpp"
#include "rules/fluid_reaction.hpp"
#include "rules/pair_contact.hpp"

namespace kelvara::detail {

namespace {

// The last property record for the pair of fluid IDs, in either order, or none.
const FLProperty* findProperty(const World& w, int flidA, int flidB)
{
    const std::vector<Ref<FLProperty>>& list = w.flproperties;
    for (std::size_t k = list.size(); k-- > 0;) {  // backwards: the first match is the last record
        const FLProperty& prop = *list[k];
        if ((prop.flid1 == flidA && prop.flid2 == flidB) || (prop.flid1 == flidB && prop.flid2 == flidA)) {
            return &prop;
        }
    }
    return nullptr;
}

// The registry's reference to a registered particle, which a fluid link keeps; nullptr for a
// particle that is not registered.
const Ref<Verlet>* registeredRef(const World& w, const Verlet& v)
{
    return isRegistered(w.verlets, w.verletcount, v.index, &v) ? &w.verlets[static_cast<std::size_t>(v.index)]
                                                               : nullptr;
}

// A reaction between first and second, reported with what became of each. The references are
// taken before the reaction, which may remove either particle.
void reactAndReport(World& w, Verlet& first, Verlet& second, const Ref<FLReaction>& rule)
{
    if (!reporting(w)) {
        (void)react(w, first, second, *rule);
        return;
    }
    const Ref<Verlet>* firstRef = registeredRef(w, first);
    const Ref<Verlet>* secondRef = registeredRef(w, second);
    ReactionEvent event{rule, firstRef != nullptr ? *firstRef : nullptr, secondRef != nullptr ? *secondRef : nullptr};
    const ReactionOutcomes done = react(w, first, second, *rule);
    event.firstOutcome = done.first;
    event.secondOutcome = done.second;
    core(w).events.reactions.push_back(std::move(event));
}

// Every matching reaction fires in list order, with the fluid IDs read afresh for each, so a
// rule that changes an ID changes which later rules match. Once a rule has removed either
// particle, the pair takes no part in further reactions.
void fireReactions(World& w, Verlet& a, Verlet& b)
{
    const std::vector<Ref<FLReaction>>& list = w.flreactions;
    const std::size_t n = list.size();
    for (std::size_t k = 0; k < n; ++k) {
        const FLReaction& rule = *list[k];
        if (rule.v1id == a.flid && rule.v2id == b.flid) {
            reactAndReport(w, a, b, list[k]);
        } else if (rule.v1id == b.flid && rule.v2id == a.flid) {
            reactAndReport(w, b, a, list[k]);
        } else {
            continue;
        }
        if (a.deleted != 0 || b.deleted != 0) {
            return;
        }
    }
}

}  // namespace

// After the cheap rejections (cheapReject, which ends with the ID rules): the distance, the
// fluid property and the reactions, then either a fluid link or the solid contact. The
// distance, the radius sum, the fluid flags and the property are taken before the reactions
// run; the particles' own values are read after them, as the reactions left them.
int collideVerletsNear(World& w, Verlet& a, Verlet& b, float dx, float dy, const Ref<Verlet>* aRef,
                       const Ref<Verlet>* bRef)
{
    const float dist = pairDistance(dx, dy);
    const float radiusSum = a.Siz + b.Siz;
    // a segment's end particle never bonds as fluid, and neither does its partner
    const bool segmentEnd = a.ppolyseg != 0 || b.ppolyseg != 0;
    const bool fluidA = !segmentEnd && a.fluid != 0;
    const bool fluidB = !segmentEnd && b.fluid != 0;
    // both lists are usually empty: skipping them then changes no result
    const FLProperty* prop = w.flproperties.empty() ? nullptr : findProperty(w, a.flid, b.flid);
    if (!w.flreactions.empty()) {
        fireReactions(w, a, b);
        if (a.deleted != 0 || b.deleted != 0) {
            return 0;
        }
    }

    // A fluid particle meets others only through links, made when within bonding distance.
    if ((fluidA || fluidB) && dist > 0.0f) {
        const std::optional<FluidBond> bond = fluidBond(a, b, fluidA, fluidB, dist, prop);
        if (!bond) {
            return 0;
        }
        if (!aRef) {
            aRef = registeredRef(w, a);
        }
        if (!bRef) {
            bRef = registeredRef(w, b);
        }
        if (aRef != nullptr && bRef != nullptr) {  // a particle outside the registry cannot be linked
            (void)appendLink(w, *aRef, *bRef, bond->length, bond->stiffness, bond->stiffnessCompressed, bond->kind);
        }
        return 0;
    }
    return solidContact(w.collisionstiffness, a, b, dx, dy, dist, radiusSum) ? 1 : 0;
}

}  // namespace kelvara::detail
