// vcollisions.hpp: deferred moves of single particles, applied together.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// A new position and old position for one particle, written by update(). The engine's step
/// makes none: they are for a host that collects moves during a pass and applies them at once.
struct KELVARA_EXPORT vcollision {
    int index = 0;     ///< slot in `vcollisions`
    float x = 0.0f;    ///< new position, x in pixels
    float y = 0.0f;    ///< new position, y
    float ox = 0.0f;   ///< new old position (the particle's OX)
    float oy = 0.0f;   ///< new old position (the particle's OY)
    int vindex = 0;    ///< reserved; stays 0
    Ref<Verlet> vptr;  ///< the particle; none: update() skips the record

    /// Creates a record and joins `vcollisions` (grows by 50 slots when fewer than two are left).
    static Ref<vcollision> Create(const Ref<Verlet>& v, float x, float y, float ox, float oy);
    /// Empties `vcollisions`; after more than 100 records its array is cut back to 10 slots.
    static int clear();
    /// Writes every record into its particle in order, whatever its flags (the last record for a
    /// particle wins), then clear().
    static int update();
};

}  // namespace kelvara
