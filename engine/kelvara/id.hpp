// id.hpp: collision-ID rules: exclusions between two IDs, and IDs whose members collide.
#pragma once

#include <kelvara/world.hpp>

namespace kelvara {

/// Stops collisions between things whose IDs both belong to {id1, id2}.
struct IDexc {
    int id1 = 0;
    int id2 = 0;

    static Ref<IDexc> Create(int id1, int id2);
    /// Takes this record out of `idexclusions`; a record not in the list is ignored.
    int remove();
};

/// Particles that share this ID collide with each other after all.
struct IDALL {
    int ID = 0;

    static Ref<IDALL> Create(int id);
};

Ref<IDexc> AddIDExclusion(int id1, int id2);
Ref<IDALL> AddIDALL(int id);

}  // namespace kelvara
