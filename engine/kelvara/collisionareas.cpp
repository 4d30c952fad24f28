// collisionareas.cpp: circle and box area records, kept in their own registry for the host.
#include <kelvara/collisionareas.hpp>

#include <kelvara/detail/registry.hpp>

#include <utility>

namespace kelvara {

namespace {
constexpr int kAreaGrowBy = 10;   // grows by a fixed block, not by doubling
constexpr int kAreaMinFree = 2;   // grow once no more than two slots are left free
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
    area->index = w.collisionareacount;
    w.collisionareas[static_cast<std::size_t>(w.collisionareacount)] = area;
    w.collisionareacount += 1;
    detail::growRegistry(w.collisionareas, w.collisionareacount, kAreaMinFree, kAreaGrowBy);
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
    w.collisionareacount -= 1;
    const auto last = static_cast<std::size_t>(w.collisionareacount);
    const auto slot = static_cast<std::size_t>(index);
    // The slot may hold the only reference to this area: keep it alive until we return.
    const Ref<CollisionArea> self = std::move(w.collisionareas[slot]);
    if (slot != last) {
        w.collisionareas[slot] = std::move(w.collisionareas[last]);  // empties the last slot
        w.collisionareas[slot]->index = index;
    }
    return 0;
}

}  // namespace kelvara
