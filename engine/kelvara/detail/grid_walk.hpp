// grid_walk.hpp: the grid pass's pair walk on its copy. Internal to the engine.
#pragma once

#include <kelvara/detail/grid_copy.hpp>

namespace kelvara::detail {

/// Every pair of touching cells in the order of the plain pass (Grid::Collisions), on the copy
/// placeParticles laid out: the same pairs reach the records in the same order, so every result
/// is the plain pass's. `scanWidth` is the lane width of its scans (0: the widest there is).
void walkPairs(World& w, GridCopy& copy, int scanWidth);

}  // namespace kelvara::detail
