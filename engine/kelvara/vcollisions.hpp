// vcollisions.hpp: deferred moves of single particles, applied together.
#pragma once

#include <kelvara/world.hpp>

namespace kelvara {

/// A new position and old position for one particle, written by update().
struct vcollision {
    int index = 0;
    float x = 0.0f;
    float y = 0.0f;
    float ox = 0.0f;
    float oy = 0.0f;
    int vindex = 0;  ///< reserved; stays 0
    Ref<Verlet> vptr;

    static Ref<vcollision> Create(const Ref<Verlet>& v, float x, float y, float ox, float oy);
    static int clear();
    static int update();
};

}  // namespace kelvara
