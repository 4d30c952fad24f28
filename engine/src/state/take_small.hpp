// take_small.hpp: the small record kinds of a snapshot (take_small.cpp). Internal to the engine.
#pragma once

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>

#include "state/refs.hpp"
#include "state/snapshot_data.hpp"

namespace kelvara::detail::state {

/// The physics images, segments, collision areas, wall contacts, moves, fluid links and rule
/// lists of `w` into `s`, each table shared with `previous`'s when it holds the same; the
/// particles and constraints they refer to join their tables.
void takeSmallTables(const World& w, SnapshotData& s, EntryFinder<Verlet>& particles,
                     EntryFinder<Constraint>& constraints, Pictures& pictures, const SnapshotData* previous);

}  // namespace kelvara::detail::state
