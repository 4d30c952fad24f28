// snapshot.cpp: taking a world's snapshot and putting it back (state/take.hpp).
#include <kelvara/snapshot.hpp>

#include "state/access.hpp"
#include "state/take.hpp"

namespace kelvara {

using detail::state::SnapshotAccess;

Snapshot::Snapshot() = default;
Snapshot::~Snapshot() = default;
Snapshot::Snapshot(const Snapshot&) = default;
Snapshot& Snapshot::operator=(const Snapshot&) = default;
Snapshot::Snapshot(Snapshot&&) noexcept = default;
Snapshot& Snapshot::operator=(Snapshot&&) noexcept = default;

bool Snapshot::empty() const { return data_ == nullptr; }

std::size_t Snapshot::bytes() const { return data_ != nullptr ? data_->bytes(nullptr) : 0; }

// When `other` is empty its pointer is null, so the call is the same as the one in bytes() and
// gives the full count.
std::size_t Snapshot::bytesBeyond(const Snapshot& other) const
{
    return data_ != nullptr ? data_->bytes(other.data_.get()) : 0;
}

// The empty Snapshot stands for having no previous one, so both short forms end in the three-part
// overload below.
Snapshot TakeSnapshot() { return TakeSnapshot(world(), Snapshot()); }

Snapshot TakeSnapshot(const Snapshot& previous) { return TakeSnapshot(world(), previous); }

Snapshot TakeSnapshot(const World& w, const Snapshot& previous)
{
    return SnapshotAccess::make(detail::state::takeSnapshot(w, SnapshotAccess::data(previous)));
}

int RestoreSnapshot(const Snapshot& snapshot) { return RestoreSnapshot(world(), snapshot); }

int RestoreSnapshot(World& w, const Snapshot& snapshot)
{
    const detail::state::SnapshotData* data = SnapshotAccess::data(snapshot);
    // This test must come first, since the next one reads through `data`.
    if (data == nullptr) {
        return kRestoreEmpty;
    }
    // Worlds are told apart by address, not content: a snapshot of one world is refused for
    // another that holds equal values. Both refusals return before restoreSnapshot, so `w` is left
    // as it was.
    if (data->world != &w) {
        return kRestoreOtherWorld;
    }
    detail::state::restoreSnapshot(w, *data);
    return kRestored;
}

const char* RestoreResultText(int result)
{
    switch (result) {
        case kRestored: return "restored";
        case kRestoreEmpty: return "the snapshot is empty";
        case kRestoreOtherWorld: return "the snapshot was taken of another world";
        // Covers every other int, so the caller gets a printable string and never null.
        default: return "not a restore result";
    }
}

}  // namespace kelvara
