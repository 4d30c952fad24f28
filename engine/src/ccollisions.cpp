// ccollisions.cpp: contacts of particles with solid constraints, recorded during the pass of
// CollideConstraints and applied together by update() at its end.
#include <kelvara/ccollisions.hpp>

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>
#include "core/registry.hpp"

namespace kelvara {

namespace {
constexpr detail::Growth kContactGrowth{.maxFree = 2, .growBy = 50};
constexpr int kContactShrinkAfter = 100;
constexpr int kContactShrinkTo = 10;
}  // namespace

Ref<ccollide> ccollide::Create(const Ref<Constraint>& c, const Ref<Verlet>& v, float cv1x, float cv1y, float cv2x,
                               float cv2y, float vx, float vy)
{
    World& w = world();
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
    (void)detail::registryAppend(w.ccollisions, w.ccollisioncount, rec, kContactGrowth);
    return rec;
}

int ccollide::clear()
{
    World& w = world();
    // after a pass with many contacts the array is cut back to its first 10 slots
    if (w.ccollisioncount > kContactShrinkAfter) {
        w.ccollisions.resize(kContactShrinkTo);
    }
    w.ccollisioncount = 0;
    return 0;
}

// Each particle gets as previous position where it was when the contact was found and as
// position its new place, so its next velocity is exactly its displacement by the contact.
// Records are applied in order, so of several contacts of one particle the last decides.
// Particles move whatever their `active` flag. Recorded in CollideConstraints.
int ccollide::update()
{
    World& w = world();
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
    return clear();
}

}  // namespace kelvara
