// collisionareas.hpp: circle and box area records kept for the host program.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// A region with a collision ID. The engine stores it; nothing in the step acts on it.
struct KELVARA_EXPORT CollisionArea {
    int typ = 0;          ///< 1 circle, anything else a box
    float x = 0.0f;       ///< position in pixels; for a box, whether corner or centre is the host's to say
    float y = 0.0f;       ///< position, y (grows downward)
    float radius = 0.0f;  ///< circle: radius in pixels
    float xlen = 0.0f;    ///< box: extent along x, in pixels
    float ylen = 0.0f;    ///< box: extent along y
    int ID = 0;           ///< collision ID, for the host's own use
    int index = 0;        ///< slot in `collisionareas`

    /// Creates an area and joins `collisionareas` (grows by 10 slots when two or fewer are left):
    /// typ 1 takes `size1` as its radius, any other typ `size1` and `size2` as its extents.
    static Ref<CollisionArea> Create(int typ, float x, float y, int id, float size1, float size2);
    /// Sets `xlen` = a, `ylen` = b and `radius` = a, whatever the typ.
    int resize(float a, float b);
    /// Leaves `collisionareas`; the last area moves into the freed slot. A second remove() is ignored.
    int remove();
};

}  // namespace kelvara
