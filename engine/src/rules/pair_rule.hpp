// pair_rule.hpp: the decisions around one offered pair of particles, written once for every
// walk that offers pairs (the all-pairs pass, the grid's cells, the grid's walk on its copy):
// which first particle sits its turn out, which offered pair is skipped, and the pair test's
// cheap rejections in their order. Each walk reads the particles its own way (the records, or
// the copy's flags and entries) through a small view. Internal to the engine.
#pragma once

#include <cmath>
#include <cstdint>

#include <kelvara/verlets.hpp>

#include "core/portable.hpp"
#include "rules/id_rules.hpp"

namespace kelvara::detail {

/// A particle's flags as the pair rule reads them (the grid's copy keeps them in this form).
enum PairFlag : std::uint8_t { kGhost = 1, kDeleted = 2, kActive = 4 /* active == 1 */, kDone = 8 };

inline std::uint8_t pairFlagsOf(const Verlet& v)
{
    return static_cast<std::uint8_t>((v.ghost != 0 ? kGhost : 0) | (v.deleted != 0 ? kDeleted : 0) |
                                     (v.active == 1 ? kActive : 0) | (v.done != 0 ? kDone : 0));
}

/// The turn rule of the grid's walks: a particle whose turn comes (and which is marked for it)
/// offers no pair when it is a ghost (ghosts stay out of collisions) or removed (a reaction may
/// remove one during the pass). The all-pairs pass gives turns to active particles only and
/// checks this itself (see collideAllPairs).
inline bool sitsTurnOut(std::uint8_t first) { return (first & (kGhost | kDeleted)) != 0; }

/// The skip rule: an offered pair (p first, q second) goes on to the pair test unless q is p,
/// q has had its turn (`done`: the pair met then, or p met it as second), q is removed, or
/// neither is active (== 1), so two fixed particles (say the end particles of two segments)
/// never react with each other. `firstActive` is p's `active == 1` as read at the start of its
/// turn, even if a reaction changes it since.
inline bool offerable(bool sameParticle, bool firstActive, std::uint8_t second)
{
    return !sameParticle && (second & (kDone | kDeleted)) == 0 && (firstActive || (second & kActive) != 0);
}

/// The box of any possible contact: a pair farther apart than maxsize in x or in y never meets.
inline bool pairInReach(float dx, float dy, float reach) { return std::fabs(dx) < reach && std::fabs(dy) < reach; }

/// What the cheap rejections make of a pair.
enum class Cheap : std::uint8_t {
    Rejected,  ///< no effect at all
    Coincide,  ///< coinciding centres, neither removed: the first is nudged one unit right (dx = 1), then asked again
    Near,      ///< on to the distance, the reactions, the links and the contact (collideVerletsNear)
};

/// The pair test's cheap rejections of (a, b), in its order, dx, dy being a - b: b a ghost;
/// coinciding centres (rejected when either is removed); outside the maxsize box, or sharing an
/// ID with no `idalls` record (what settles most pairs); either removed; the ID rules.
/// `pair` is the walk's view of the two: secondGhost(), eitherDeleted(), idA(), idB(); inlined,
/// so a view reads only what the order reaches.
template <class PairView>
KV_ALWAYS_INLINE Cheap cheapReject(const World& w, const PairView& pair, float dx, float dy, float reach)
{
    if (pair.secondGhost()) {
        return Cheap::Rejected;
    }
    if (dx == 0.0f && dy == 0.0f) {
        return pair.eitherDeleted() ? Cheap::Rejected : Cheap::Coincide;  // a removed particle is not nudged
    }
    if (!pairInReach(dx, dy, reach) || idSameWithoutExceptions(w, pair.idA(), pair.idB())) {
        return Cheap::Rejected;
    }
    if (pair.eitherDeleted() || !idVerletsCollide(w, pair.idA(), pair.idB())) {
        return Cheap::Rejected;  // a removed particle takes no part in reactions, links or contacts
    }
    return Cheap::Near;
}

/// Two records as cheapReject reads them.
struct RecordPair {
    const Verlet& a;
    const Verlet& b;

    bool secondGhost() const { return b.ghost != 0; }
    bool eitherDeleted() const { return a.deleted != 0 || b.deleted != 0; }
    int idA() const { return a.ID; }
    int idB() const { return b.ID; }
};

}  // namespace kelvara::detail
