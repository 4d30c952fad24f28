// take.hpp: taking a snapshot of a world, and putting one back. Internal to the engine.
#pragma once

#include <memory>

#include <kelvara/world.hpp>

#include "state/snapshot_data.hpp"

namespace kelvara::detail::state {

/// Everything of `w` that shapes its later steps. Parts equal to those of `previous` (a
/// snapshot of the same world, or null) are shared with it.
std::shared_ptr<const SnapshotData> takeSnapshot(const World& w, const SnapshotData* previous);

/// Puts `s` back into `w`: every record the snapshot holds that still exists takes its fields
/// in place, one that no longer exists is made anew, and records made since leave the world (a
/// particle as remove() leaves it). `s` must be whole: taken of `w`, or loaded and checked.
void restoreSnapshot(World& w, const SnapshotData& s);

}  // namespace kelvara::detail::state
