// fluidconstraint.cpp: fluid properties and reactions for pairs of fluid IDs, and the fluid
// links that live for one step.
#include <kelvara/fluidconstraint.hpp>

#include <kelvara/verlets.hpp>
#include "core/registry.hpp"
#include "rules/fluid_link.hpp"
#include "rules/fluid_reaction.hpp"

namespace kelvara {

namespace {
constexpr detail::Growth kLinkGrowth{.maxFree = 1, .growBy = 200};  // grows while still two slots from full
constexpr int kLinkPasses = 3;  // relaxation passes over the links at the end of a step
}  // namespace

// ==== Fluid properties ====

// Radius and length are per-particle values; the record keeps the pair values, twice them.
Ref<FLProperty> FLProperty::Create(int id1, int id2, float radius, float length, float flex, float flexi)
{
    auto prop = std::make_shared<FLProperty>();
    prop->set(id1, id2, radius, length, flex, flexi);
    world().flproperties.push_back(prop);
    return prop;
}

int FLProperty::set(int id1, int id2, float radius, float length, float flex, float flexi)
{
    frad = 2.0f * radius;
    flen = 2.0f * length;
    fflex = flex;
    fflexi = flexi;
    flid1 = id1;
    flid2 = id2;
    return 0;
}

float FLProperty::getradius() const { return frad / 2.0f; }

float FLProperty::getlength() const { return flen / 2.0f; }

int FLProperty::remove()
{
    const Ref<FLProperty> self = detail::listErase(world().flproperties, this);
    return 0;
}

// ==== Fluid reactions ====

Ref<FLReaction> FLReaction::Create(int v1id, int v2id, int v1delt, int v2delt, const Ref<Verlet>& v1cpy,
                                   const Ref<Verlet>& v2cpy)
{
    auto rule = std::make_shared<FLReaction>();
    rule->v1id = v1id;
    rule->v2id = v2id;
    rule->v1delt = v1delt;
    rule->v2delt = v2delt;
    rule->v1cpy = v1cpy;
    rule->v2cpy = v2cpy;
    world().flreactions.push_back(rule);
    return rule;
}

int FLReaction::react(const Ref<Verlet>& first, const Ref<Verlet>& second, const Ref<FLReaction>& r)
{
    detail::react(*first, *second, *r);
    return 0;
}

// ==== Fluid links ====

Ref<flconstraint> flconstraint::Create(const Ref<Verlet>& v1, const Ref<Verlet>& v2, float length, float elasticity,
                                       float elasticityi, int v1v2flag)
{
    World& w = world();
    auto link = std::make_shared<flconstraint>();
    flconstraint& l = *link;
    l.length = length;
    l.elasticity = elasticity;
    l.elasticityi = elasticityi;
    l.v1 = v1;
    l.v2 = v2;
    l.v1v2flag = v1v2flag;
    l.mass = v1->mass + v2->mass;
    l.index = detail::registryAppend(w.flconstraints, w.flconstraintcount, link, kLinkGrowth);
    return link;
}

// Three passes over the links (rules/fluid_link.hpp); positions change in place, so later
// links and passes see the corrected positions.
// Our choices: links between particles whose masses sum to 0 make no correction, and neither
// do links to a particle that a reaction removed later in the same step.
int flconstraint::update()
{
    World& w = world();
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
            detail::relaxFluidLink(l, a, b);
        }
    }
    // No link outlives its step. Each removal moves the last link into the freed slot; walking
    // the slots up to the starting count still removes every link.
    const int count = w.flconstraintcount;
    for (int i = 0; i < count; ++i) {
        w.flconstraints[static_cast<std::size_t>(i)]->remove();
    }
    KV_ASSERT(w.flconstraintcount == 0, "every fluid link is dropped at the end of its step");
    return 0;
}

// Unregisters: the last link takes the freed slot (the vacated slot keeps its reference).
// A link that is not registered (removed already) is ignored.
int flconstraint::remove()
{
    World& w = world();
    if (!detail::isRegistered(w.flconstraints, w.flconstraintcount, index, this)) {
        return 0;
    }
    const Ref<flconstraint> self =
        detail::registryRemove(w.flconstraints, w.flconstraintcount, index, detail::Vacated::KeepsReference,
                               [](flconstraint& l) -> int& { return l.index; });
    return 0;
}

}  // namespace kelvara
