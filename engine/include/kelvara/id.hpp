// id.hpp: collision-ID rules: exclusions between two IDs, and IDs whose members collide.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// Stops collisions between things whose IDs both belong to {id1, id2}: so (3, 7) also stops
/// 3 with 3 and 7 with 7, overriding IDALL. Applies to particle pairs and particles against segments.
struct KELVARA_EXPORT IDexc {
    int id1 = 0;  ///< one ID of the pair
    int id2 = 0;  ///< the other; the order does not matter

    /// Creates an exclusion and appends it to `idexclusions`; it applies from now on.
    static Ref<IDexc> Create(int id1, int id2);
    /// Takes this record out of `idexclusions`; a record not in the list is ignored.
    int remove();
};

/// Particles that share this ID collide with each other after all. A particle still never
/// meets a segment of its own ID.
struct KELVARA_EXPORT IDALL {
    int ID = 0;  ///< the ID whose particles collide with each other

    /// Creates a record and appends it to `idalls`; there is no removing it.
    static Ref<IDALL> Create(int id);
};

/// IDexc::Create(id1, id2).
KELVARA_EXPORT Ref<IDexc> AddIDExclusion(int id1, int id2);
/// IDALL::Create(id).
KELVARA_EXPORT Ref<IDALL> AddIDALL(int id);

}  // namespace kelvara
