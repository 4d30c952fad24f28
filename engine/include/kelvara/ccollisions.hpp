// ccollisions.hpp: contact records of particles against solid constraints, applied together.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// One contact: new positions of the constraint's ends and of the particle, and where they were.
/// CollideConstraints makes them and applies them all at the end of its pass.
struct KELVARA_EXPORT ccollide {
    Ref<Constraint> c;  ///< the solid constraint that was crossed
    Ref<Verlet> v;      ///< the particle that crossed it
    /// @{ New position of the constraint's first end (`c->v1`), in pixels.
    float cv1x = 0.0f, cv1y = 0.0f;
    /// @}
    /// @{ New position of the constraint's second end (`c->v2`).
    float cv2x = 0.0f, cv2y = 0.0f;
    /// @}
    /// @{ New position of the particle.
    float vx = 0.0f, vy = 0.0f;
    /// @}
    /// @{ Where `c->v1` was when the record was made: its old position once applied.
    float ocv1x = 0.0f, ocv1y = 0.0f;
    /// @}
    /// @{ Where `c->v2` was when the record was made.
    float ocv2x = 0.0f, ocv2y = 0.0f;
    /// @}
    /// @{ Where the particle was when the record was made.
    float ovx = 0.0f, ovy = 0.0f;
    /// @}

    /// Records the new positions and the current ones and joins `ccollisions`, which grows by 50
    /// slots when two or fewer are left. Moves nothing yet.
    static Ref<ccollide> Create(const Ref<Constraint>& c, const Ref<Verlet>& v, float cv1x, float cv1y, float cv2x,
                                float cv2y, float vx, float vy);
    /// Empties `ccollisions`; after more than 100 records its array is cut back to 10 slots.
    static int clear();
    /// Applies every record in order, then clear(): each particle takes its new position, and as
    /// its old one where it was when the record was made, whatever its `active`; the last record wins.
    static int update();
};

}  // namespace kelvara
