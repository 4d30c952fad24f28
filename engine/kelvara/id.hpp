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

namespace detail {

/// True when some `idalls` record names `id`: things sharing that ID collide after all.
inline bool idSharesCollide(const World& w, int id)
{
    for (const Ref<IDALL>& rule : w.idalls) {
        if (rule->ID == id) {
            return true;
        }
    }
    return false;
}

/// True when some `idexclusions` record contains both IDs (either way round). A record (p, q)
/// therefore also excludes p with p and q with q. Records only ever exclude, so the walk may
/// stop at the first match.
inline bool idPairExcluded(const World& w, int idA, int idB)
{
    for (const Ref<IDexc>& rule : w.idexclusions) {
        const IDexc& e = *rule;
        if ((idA == e.id1 || idA == e.id2) &&  // the first ID belongs to the pair
            (idB == e.id1 || idB == e.id2)) {  // and so does the second
            return true;
        }
    }
    return false;
}

/// The ID rules of two particles: a shared ID collides only when listed in `idalls`; an
/// exclusion stops the pair in any case.
inline bool idVerletsCollide(const World& w, int idA, int idB)
{
    if (idA == idB && !idSharesCollide(w, idA)) {
        return false;
    }
    return !idPairExcluded(w, idA, idB);
}

}  // namespace detail

}  // namespace kelvara
