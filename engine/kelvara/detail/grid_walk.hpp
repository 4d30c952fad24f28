// grid_walk.hpp: the grid pass's pair walk on its copy. Internal to the engine.
#pragma once

#include <kelvara/detail/grid_copy.hpp>
#include <kelvara/detail/lanes.hpp>

namespace kelvara::detail {

/// Every pair of touching cells in the order of the plain pass (Grid::Collisions), on the copy
/// placeParticles laid out: the same pairs reach the records in the same order, so every result
/// is the plain pass's. `scanLanes` is the lane type of its scans.
void walkPairs(World& w, GridCopy& copy, lanes::LaneSet scanLanes);

}  // namespace kelvara::detail
