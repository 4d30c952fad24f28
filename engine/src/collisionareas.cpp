// collisionareas.cpp: circle and box area records, kept in their own registry for the host.
#include <kelvara/collisionareas.hpp>

#include "core/registry.hpp"

#include <utility>

namespace kelvara {

namespace {
constexpr detail::Growth kAreaGrowth{.maxFree = 2, .growBy = 10};
}  // namespace

Ref<CollisionArea> CollisionArea::Create(int typ, float x, float y, int id, float size1, float size2)
{
    World& w = world();
    auto area = std::make_shared<CollisionArea>();
    area->typ = typ;
    if (typ == 1) {
        area->radius = size1;  // a circle has one size; size2 is not used
    } else {
        area->xlen = size1;
        area->ylen = size2;
    }
    area->x = x;
    area->y = y;
    area->ID = id;
    area->index = detail::registryAppend(w.collisionareas, w.collisionareacount, area, kAreaGrowth);
    return area;
}

int CollisionArea::resize(float a, float b)
{
    // all three sizes, whatever the kind: a circle reads radius, a box xlen and ylen
    xlen = a;
    ylen = b;
    radius = a;
    return 0;
}

int CollisionArea::remove()
{
    World& w = world();
    // A second remove() is ignored, so a host cannot corrupt the registry by removing twice.
    if (!detail::isRegistered(w.collisionareas, w.collisionareacount, index, this)) {
        return 0;
    }
    const Ref<CollisionArea> self =
        detail::registryRemove(w.collisionareas, w.collisionareacount, index, detail::Vacated::Emptied,
                               [](CollisionArea& a) -> int& { return a.index; });
    return 0;
}

}  // namespace kelvara
