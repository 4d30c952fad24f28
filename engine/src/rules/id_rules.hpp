// id_rules.hpp: which collision IDs meet: a shared ID never collides unless an `idalls` record
// names it, and an exclusion stops a pair of IDs in any case. Internal to the engine.
#pragma once

#include <kelvara/id.hpp>

namespace kelvara::detail {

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

/// The rule of idVerletsCollide that settles most pairs without a list: with no `idalls`
/// record, particles sharing an ID (one box) never collide. Box piles offer about as many
/// pairs of one box as pairs of two, so the pair tests ask this first.
inline bool idSameWithoutExceptions(const World& w, int idA, int idB) { return idA == idB && w.idalls.empty(); }

}  // namespace kelvara::detail
