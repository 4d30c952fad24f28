// vcollisions.cpp: deferred moves of single particles, collected during a pass and applied together.
#include <kelvara/vcollisions.hpp>

#include <kelvara/verlets.hpp>
#include "core/registry.hpp"

namespace kelvara {

namespace {
constexpr detail::Growth kRecordGrowth{.maxFree = 1, .growBy = 50};  // one slot later than ccollide
constexpr int kRecordShrinkAfter = 100;
constexpr int kRecordShrinkTo = 10;
}  // namespace

Ref<vcollision> vcollision::Create(const Ref<Verlet>& v, float x, float y, float ox, float oy)
{
    World& w = world();
    auto rec = std::make_shared<vcollision>();
    rec->x = x;
    rec->y = y;
    rec->ox = ox;
    rec->oy = oy;
    rec->vptr = v;
    rec->index = detail::registryAppend(w.vcollisions, w.vcollisioncount, rec, kRecordGrowth);
    return rec;
}

int vcollision::clear()
{
    World& w = world();
    // after a busy pass the array is cut back to its first 10 slots (not to its earlier length)
    if (w.vcollisioncount > kRecordShrinkAfter) {
        w.vcollisions.resize(kRecordShrinkTo);
    }
    w.vcollisioncount = 0;
    return 0;
}

int vcollision::update()
{
    World& w = world();
    const int count = w.vcollisioncount;
    for (int i = 0; i < count; ++i) {
        const vcollision& rec = *w.vcollisions[static_cast<std::size_t>(i)];
        // a record made for no particle has nothing to move; it is skipped
        if (!rec.vptr) {
            continue;
        }
        // whatever the particle's flags; of several records for one particle the last decides
        Verlet& p = *rec.vptr;
        p.X = rec.x;
        p.Y = rec.y;
        p.OX = rec.ox;
        p.OY = rec.oy;
    }
    return clear();
}

}  // namespace kelvara
