// records.cpp: the registry operations a world's step performs on records, the world explicit.
#include "core/records.hpp"

#include <kelvara/ccollisions.hpp>
#include <kelvara/constraints.hpp>
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/verlets.hpp>

#include "core/registry.hpp"
#include "core/world_core.hpp"

namespace kelvara::detail {

namespace {

constexpr Growth kLinkGrowth{.maxFree = 1, .growBy = 200};  // grows while still two slots from full
constexpr Growth kContactGrowth{.maxFree = 2, .growBy = 50};
constexpr int kContactShrinkAfter = 100;
constexpr int kContactShrinkTo = 10;

}  // namespace

// ==== Particles ====

// The removed particle keeps its old index. A pass may hold it by plain reference while a
// reaction removes it: it is kept alive until the step is over.
void removeParticle(World& w, Verlet& v)
{
    if (v.deleted != 0 || !isRegistered(w.verlets, w.verletcount, v.index, &v)) {
        return;
    }
    core(w).released.push_back(registryRemove(w.verlets, w.verletcount, v.index, Vacated::KeepsReference,
                                              [](Verlet& moved) -> int& { return moved.index; }));
    v.deleted = 1;
    // out of the world, out of the grid: a later Grid::Activate frees the cell it named
    v.GD = nullptr;
}

// The extent is taken in floating point and truncated only when stored, so a radius of 3.7
// gives 9. The per-step rule in the particle pass truncates the radius first.
void raiseMaxsize(World& w, float s)
{
    const float extent = 2.0f * s + 2.0f;
    if (static_cast<double>(extent) > static_cast<double>(w.maxsize)) {
        // an absurd radius must not overflow the int (a NaN never gets here)
        constexpr float kIntLimit = 2147483520.0f;  // the largest float below 2^31
        w.maxsize = extent < kIntLimit ? static_cast<int>(extent) : static_cast<int>(kIntLimit);
    }
}

// ==== Constraints ====

// The last constraint takes the freed slot; the vacated last slot keeps its reference. A solid
// constraint also leaves `solidconstraints` (with the same swap and its caindex repaired), so a
// removed or broken wall stops colliding as well as being solved and drawn.
void removeConstraint(World& w, Constraint& c)
{
    if (!isRegistered(w.constraints, w.constraintcount, c.index, &c)) {
        return;
    }
    const Ref<Constraint> self = registryRemove(w.constraints, w.constraintcount, c.index, Vacated::KeepsReference,
                                                [](Constraint& moved) -> int& { return moved.index; });
    if (c.solid != 0 && isRegistered(w.solidconstraints, w.solidcount, c.caindex, &c)) {
        (void)registryRemove(w.solidconstraints, w.solidcount, c.caindex, Vacated::KeepsReference,
                             [](Constraint& moved) -> int& { return moved.caindex; });
    }
}

// ==== Fluid links ====

Ref<flconstraint> appendLink(World& w, const Ref<Verlet>& v1, const Ref<Verlet>& v2, float length, float elasticity,
                             float elasticityi, int kind)
{
    auto link = std::make_shared<flconstraint>();
    flconstraint& l = *link;
    l.length = length;
    l.elasticity = elasticity;
    l.elasticityi = elasticityi;
    l.v1 = v1;
    l.v2 = v2;
    l.v1v2flag = kind;
    l.mass = v1->mass + v2->mass;
    l.index = registryAppend(w.flconstraints, w.flconstraintcount, link, kLinkGrowth);
    return link;
}

void removeLink(World& w, flconstraint& link)
{
    if (!isRegistered(w.flconstraints, w.flconstraintcount, link.index, &link)) {
        return;
    }
    const Ref<flconstraint> self =
        registryRemove(w.flconstraints, w.flconstraintcount, link.index, Vacated::KeepsReference,
                       [](flconstraint& l) -> int& { return l.index; });
}

// ==== Wall contacts ====

Ref<ccollide> appendWallContact(World& w, const Ref<Constraint>& c, const Ref<Verlet>& v, float cv1x, float cv1y,
                                float cv2x, float cv2y, float vx, float vy)
{
    auto rec = std::make_shared<ccollide>();
    rec->c = c;
    rec->v = v;
    // where the three particles are now: their previous positions once the record is applied
    rec->ocv1x = c->v1->X;
    rec->ocv1y = c->v1->Y;
    rec->ocv2x = c->v2->X;
    rec->ocv2y = c->v2->Y;
    rec->ovx = v->X;
    rec->ovy = v->Y;
    rec->cv1x = cv1x;
    rec->cv1y = cv1y;
    rec->cv2x = cv2x;
    rec->cv2y = cv2y;
    rec->vx = vx;
    rec->vy = vy;
    (void)registryAppend(w.ccollisions, w.ccollisioncount, rec, kContactGrowth);
    return rec;
}

void clearWallContacts(World& w)
{
    // after a pass with many contacts the array is cut back to its first 10 slots
    if (w.ccollisioncount > kContactShrinkAfter) {
        w.ccollisions.resize(kContactShrinkTo);
    }
    w.ccollisioncount = 0;
}

// Each particle gets as previous position where it was when the contact was found and as
// position its new place, so its next velocity is exactly its displacement by the contact.
// Records are applied in order, so of several contacts of one particle the last decides.
// Particles move whatever their `active` flag.
void applyWallContacts(World& w)
{
    const int count = w.ccollisioncount;
    for (int i = 0; i < count; ++i) {
        const ccollide& rec = *w.ccollisions[static_cast<std::size_t>(i)];
        Verlet& a = *rec.c->v1;
        Verlet& b = *rec.c->v2;
        Verlet& p = *rec.v;
        a.OX = rec.ocv1x;
        a.X = rec.cv1x;
        a.OY = rec.ocv1y;
        a.Y = rec.cv1y;
        b.OX = rec.ocv2x;
        b.X = rec.cv2x;
        b.OY = rec.ocv2y;
        b.Y = rec.cv2y;
        p.OX = rec.ovx;
        p.X = rec.vx;
        p.OY = rec.ovy;
        p.Y = rec.vy;
    }
    clearWallContacts(w);
}

}  // namespace kelvara::detail
