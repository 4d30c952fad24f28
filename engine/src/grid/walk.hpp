// grid_walk.hpp: the grid pass's pair walk on its copy. Internal to the engine.
#pragma once

#include "core/lanes.hpp"
#include "grid/copy.hpp"

namespace kelvara::detail {

class Workers;

/// How a walk goes: the lane type of its scans, whether they read no entry past their range
/// also on one walk, and the walks at once (more than one: bands of rows at once, which the
/// caller asks for only where a pair touches nothing but its own two particles).
struct WalkOptions {
    lanes::LaneSet scanLanes = lanes::LaneSet::Best;
    bool fenced = false;
    Workers* workers = nullptr;
    int walks = 1;
};

/// Every pair of touching cells in the order of the plain pass (Grid::Collisions), on the copy
/// placeParticles laid out: the same pairs reach the records in the same order, so every result
/// is the plain pass's.
void walkPairs(World& w, GridCopy& copy, const WalkOptions& options);

}  // namespace kelvara::detail
