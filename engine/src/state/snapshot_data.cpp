// snapshot_data.cpp: what a snapshot's memory comes to, with or without the parts it shares.
#include "state/snapshot_data.hpp"

namespace kelvara::detail::state {

namespace {

// A part's bytes, unless `other` holds the very same part.
template <class T>
std::size_t partBytes(const Part<T>& part, const Part<T>* other)
{
    // Sharing is judged by address: two parts with equal values in separate storage both count in
    // full. A part that was not set counts 0.
    if (part == nullptr || (other != nullptr && *other == part)) {
        return 0;
    }
    // The added size is that of the part object itself; the shared pointer's control block is not
    // counted.
    return part->bytes() + sizeof(T);
}

// A plain vector has no bytes() of its own. This overload is the more specialised one, so it is
// picked for parts such as `solidSlots`.
template <class T>
std::size_t partBytes(const Part<std::vector<T>>& part, const Part<std::vector<T>>* other)
{
    if (part == nullptr || (other != nullptr && *other == part)) {
        return 0;
    }
    return bytesOf(*part) + sizeof(std::vector<T>);
}

template <class T>
std::size_t ownBytes(const Part<T>& part)
{
    // The null needs its pointer type, as T cannot be deduced from a bare nullptr.
    return partBytes(part, static_cast<const Part<T>*>(nullptr));
}

}  // namespace

std::size_t SnapshotData::bytes(const SnapshotData* other) const
{
    // Takes a pointer to member, so the same part is read from both snapshots. With no `other`,
    // nothing is left out.
    const auto of = [this, other](auto member) {
        return partBytes(this->*member, other != nullptr ? &(other->*member) : nullptr);
    };
    const auto ofParticles = [this, other](auto member) {
        return partBytes(particles.*member, other != nullptr ? &(other->particles.*member) : nullptr);
    };
    const auto ofConstraints = [this, other](auto member) {
        return partBytes(constraints.*member, other != nullptr ? &(other->constraints.*member) : nullptr);
    };
    // These are not shared parts, so they count in full even when `other` is this same snapshot,
    // where they are the whole result. Pictures count as references, without their pixels. Two
    // past slots and three released particles add 20 bytes.
    std::size_t total =
        sizeof(SnapshotData) + pictures.size() * sizeof(ImageRef) +
        (verletSlots.past.size() + constraintSlots.past.size() + released.size()) * sizeof(std::int32_t);
    // A new part must be added to these sums by hand, or its memory goes unreported.
    total += ofParticles(&ParticleTable::identity) + ofParticles(&ParticleTable::motion) +
             ofParticles(&ParticleTable::cell) + ofParticles(&ParticleTable::pending) +
             ofParticles(&ParticleTable::tag) + ofParticles(&ParticleTable::flags) + ofParticles(&ParticleTable::body) +
             ofParticles(&ParticleTable::fluid) + ofParticles(&ParticleTable::look) +
             ofParticles(&ParticleTable::image) + ofParticles(&ParticleTable::name);
    total += ofConstraints(&ConstraintTable::identity) + ofConstraints(&ConstraintTable::ends) +
             ofConstraints(&ConstraintTable::rule);
    total += of(&SnapshotData::solidSlots) + of(&SnapshotData::images) + of(&SnapshotData::polysegs) +
             of(&SnapshotData::areas) + of(&SnapshotData::wallContacts) + of(&SnapshotData::moves) +
             of(&SnapshotData::links) + of(&SnapshotData::exclusions) + of(&SnapshotData::idalls) +
             of(&SnapshotData::properties) + of(&SnapshotData::reactions) + of(&SnapshotData::cells);
    return total;
}

// Counts parts in full even if another snapshot shares them, so it can exceed what bytes() gives
// against that snapshot.
std::size_t SnapshotData::particleBytes() const
{
    const ParticleTable& t = particles;
    return ownBytes(t.identity) + ownBytes(t.motion) + ownBytes(t.cell) + ownBytes(t.pending) + ownBytes(t.tag) +
           ownBytes(t.flags) + ownBytes(t.body) + ownBytes(t.fluid) + ownBytes(t.look) + ownBytes(t.image) +
           ownBytes(t.name) + (verletSlots.past.size() + released.size()) * sizeof(std::int32_t);
}

std::size_t SnapshotData::constraintBytes() const
{
    const ConstraintTable& t = constraints;
    // `solidSlots` is a shared part and goes through ownBytes, while the past slots are a plain
    // member counted by length.
    return ownBytes(t.identity) + ownBytes(t.ends) + ownBytes(t.rule) + ownBytes(solidSlots) +
           constraintSlots.past.size() * sizeof(std::int32_t);
}

}  // namespace kelvara::detail::state
