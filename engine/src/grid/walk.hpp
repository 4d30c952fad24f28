// grid_walk.hpp: the grid pass's pair walk on its copy. Internal to the engine.
#pragma once

#include "core/lanes.hpp"
#include "grid/copy.hpp"

namespace kelvara::detail {

class Workers;

/// Every pair of touching cells in the order of the plain pass (Grid::Collisions), on the copy
/// placeParticles laid out: the same pairs reach the records in the same order, so every result
/// is the plain pass's. `scanLanes` is the lane type of its scans; `fenced` makes them read no
/// entry past their range also on one walk. With more than one thread, bands of rows are walked
/// at once where the pairs touch nothing but their own two particles.
void walkPairs(World& w, GridCopy& copy, lanes::LaneSet scanLanes, bool fenced, Workers& workers, int threads);

}  // namespace kelvara::detail
