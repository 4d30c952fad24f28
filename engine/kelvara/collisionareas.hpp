// collisionareas.hpp: circle and box area records kept for the host program.
#pragma once

#include <kelvara/world.hpp>

namespace kelvara {

/// A region with a collision ID. The engine stores it; nothing in the step acts on it.
struct CollisionArea {
    int typ = 0;          ///< 1 circle, anything else a box
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;  ///< circle
    float xlen = 0.0f;    ///< box
    float ylen = 0.0f;
    int ID = 0;
    int index = 0;        ///< slot in `collisionareas`

    static Ref<CollisionArea> Create(int typ, float x, float y, int id, float size1, float size2);
    int resize(float a, float b);
    int remove();
};

}  // namespace kelvara
