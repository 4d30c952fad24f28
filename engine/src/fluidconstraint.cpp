// fluidconstraint.cpp: fluid properties and reactions for pairs of fluid IDs, and the fluid
// links that live for one step.
#include <kelvara/fluidconstraint.hpp>

#include <kelvara/verlets.hpp>
#include "core/records.hpp"
#include "core/registry.hpp"
#include "rules/fluid_reaction.hpp"
#include "step/stages.hpp"

namespace kelvara {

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
    (void)detail::react(world(), *first, *second, *r);
    return 0;
}

// ==== Fluid links ====

Ref<flconstraint> flconstraint::Create(const Ref<Verlet>& v1, const Ref<Verlet>& v2, float length, float elasticity,
                                       float elasticityi, int v1v2flag)
{
    return detail::appendLink(world(), v1, v2, length, elasticity, elasticityi, v1v2flag);
}

// The stage of the world step (step/link_stage.cpp), timed into the profile.
int flconstraint::update()
{
    detail::runStage(world(), detail::Stage::Links);
    return 0;
}

// Unregisters: the last link takes the freed slot (the vacated slot keeps its reference).
// A link that is not registered (removed already) is ignored.
int flconstraint::remove()
{
    detail::removeLink(world(), *this);
    return 0;
}

}  // namespace kelvara
