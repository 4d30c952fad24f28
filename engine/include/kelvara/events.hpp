// events.hpp: what a world's step did, as arrays a host reads after it: constraints that broke,
// contacts with solid constraints and with segments, fluid reactions and links, pair contacts.
#pragma once

#include <vector>

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// A constraint the solver took out because it was stretched to its breakpoint.
struct ConstraintBreak {
    Ref<Constraint> constraint;  ///< no longer registered
    float stretch = 0.0f;        ///< distance minus Length in the pass that broke it, in pixels
};

/// A particle caught crossing a solid constraint (stage 4); one per contact record.
struct WallContact {
    Ref<Constraint> wall;  ///< the solid constraint
    Ref<Verlet> particle;  ///< the particle that crossed it
    float x = 0.0f;        ///< where the contact put the particle, x in world pixels
    float y = 0.0f;        ///< where the contact put the particle, y
};

/// A particle moved by a segment (stage 3): one per contact, so a particle that meets two
/// segments in one step gives two.
struct SegmentContact {
    Ref<Polyseg> segment;  ///< the segment
    Ref<Verlet> particle;  ///< the particle it moved
    float x = 0.0f;        ///< where the contact put the particle, x in world pixels
    float y = 0.0f;        ///< where the contact put the particle, y
};

/// What a fluid reaction did to one of its two particles.
enum class ReactionOutcome {
    Kept,     ///< left as it was
    Changed,  ///< took the reaction's template (its kind, ID, size, fluid values)
    Removed,  ///< removed from the world
};

/// A fluid reaction that fired between two particles (stage 1), in the order they fired.
struct ReactionEvent {
    Ref<FLReaction> reaction;                               ///< the rule
    Ref<Verlet> first;                                      ///< the particle whose fluid ID is the rule's v1id
    Ref<Verlet> second;                                     ///< the particle whose fluid ID is the rule's v2id
    ReactionOutcome firstOutcome = ReactionOutcome::Kept;   ///< what became of `first`
    ReactionOutcome secondOutcome = ReactionOutcome::Kept;  ///< what became of `second`
};

/// Fluid links made this step between particles of two fluid IDs (flid1 <= flid2).
struct LinkCount {
    int flid1 = 0;  ///< the lower fluid ID of the pair
    int flid2 = 0;  ///< the higher (or the same)
    int links = 0;  ///< links made between particles of these IDs
};

/// Everything one step reported. Cleared when the next step begins (at its particle stage).
struct StepEvents {
    std::vector<ConstraintBreak> breaks;          ///< in the order they left (slot order)
    std::vector<WallContact> wallContacts;        ///< in the order their records were made
    std::vector<SegmentContact> segmentContacts;  ///< by particle slot, then by segment slot
    std::vector<ReactionEvent> reactions;         ///< in the order they fired
    std::vector<LinkCount> links;                 ///< by fluid ID pair, ascending
    long long pairContacts = 0;                   ///< solid particle pairs that touched and pushed apart
};

/// The current world's events of its last step; stays valid until the world's next step.
KELVARA_EXPORT const StepEvents& Events();
/// The events of `w`.
KELVARA_EXPORT const StepEvents& Events(const World& w);

}  // namespace kelvara
