// snapshot.hpp: a world's state at one moment, put back exactly: the next steps after a
// restore are the bits the steps after the snapshot gave.
#pragma once

#include <cstddef>
#include <memory>

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

namespace detail::state {
struct SnapshotData;
struct SnapshotAccess;
}  // namespace detail::state

/// Everything of a world that shapes its later steps: its settings, every registry in slot
/// order with every field of every record (the slots past the used count too), the rule lists,
/// the physics images, the contact records, the grid's cells and the state the engine keeps
/// that picks a step's paths. A snapshot is a value: copies share it, and it never changes.
///
/// It holds its records weakly: it keeps none of them alive, and a restore finds each record
/// that still exists and writes it in place, so the host's references stay valid. The pictures
/// the records draw it holds like a record does. The last step's events and profile are not
/// part of it.
class KELVARA_EXPORT Snapshot {
public:
    /// An empty snapshot, which restores nothing.
    Snapshot();
    ~Snapshot();
    Snapshot(const Snapshot&);                 ///< the same snapshot, shared
    Snapshot& operator=(const Snapshot&);      ///< the same snapshot, shared
    Snapshot(Snapshot&&) noexcept;             ///< the snapshot; the source is left empty
    Snapshot& operator=(Snapshot&&) noexcept;  ///< the snapshot; the source is left empty

    /// True for a snapshot never taken.
    bool empty() const;
    /// Bytes of memory it holds, parts it shares with other snapshots included.
    std::size_t bytes() const;
    /// Bytes of memory it holds that `other` does not share with it: what keeping both costs
    /// beyond `other`.
    std::size_t bytesBeyond(const Snapshot& other) const;

private:
    friend struct detail::state::SnapshotAccess;
    std::shared_ptr<const detail::state::SnapshotData> data_;
};

/// What RestoreSnapshot returns.
enum RestoreResult : int {
    kRestored = 0,          ///< the world is as it was when the snapshot was taken
    kRestoreEmpty = 1,      ///< an empty snapshot: nothing changed
    kRestoreOtherWorld = 2  ///< taken of another world: nothing changed (SaveWorld and LoadWorld copy worlds)
};

/// A snapshot of the current world.
KELVARA_EXPORT Snapshot TakeSnapshot();
/// A snapshot of the current world that shares with `previous` (an earlier snapshot of it) the
/// parts that did not change since: records whose fields, slots and references are all as
/// they were cost nothing more, so a snapshot every frame keeps mostly what moved.
KELVARA_EXPORT Snapshot TakeSnapshot(const Snapshot& previous);
/// A snapshot of `w`, sharing unchanged parts with `previous` when it is one of `w`.
KELVARA_EXPORT Snapshot TakeSnapshot(const World& w, const Snapshot& previous = Snapshot());

/// Puts the current world back as it was when `snapshot` was taken of it (a RestoreResult):
///  - a record that still exists is restored in place: every field written back, and its
///    registry slot, list place and cell as they were;
///  - a record removed since comes back as the same object if anything still holds it, and
///    otherwise as a new one in its slot;
///  - records made since leave their registries and lists (a particle as remove() leaves it:
///    `deleted` 1, no cell).
/// The next steps then give the same bits as the steps that followed the snapshot, at any
/// thread count.
KELVARA_EXPORT int RestoreSnapshot(const Snapshot& snapshot);
/// The same for `w`.
KELVARA_EXPORT int RestoreSnapshot(World& w, const Snapshot& snapshot);
/// A text for a RestoreResult.
KELVARA_EXPORT const char* RestoreResultText(int result);

}  // namespace kelvara
