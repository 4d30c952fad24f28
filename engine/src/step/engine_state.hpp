// engine_state.hpp: what a world's step keeps for itself between calls: the grid's cells and
// copy, the solver's arrays and layout, the scratch block they share, the workers, the
// profile, and the part the records' operations reach (removed particles, events). Every
// heuristic and buffer that shapes a step lives here, in the world being stepped, so two
// worlds never share or hand each other anything. Internal to the engine.
#pragma once

#include <vector>

#include <kelvara/profile.hpp>
#include <kelvara/world.hpp>

#include "core/lanes.hpp"
#include "core/scratch.hpp"
#include "core/workers.hpp"
#include "core/world_core.hpp"
#include "grid/check.hpp"
#include "grid/copy.hpp"
#include "solver/check.hpp"
#include "solver/plan.hpp"
#include "step/sharing.hpp"

namespace kelvara::detail {

/// The fast paths a test forces (step/testing.hpp); the defaults let the engine choose.
struct ForcedPaths {
    lanes::LaneSet scanLanes = lanes::LaneSet::Best;    ///< the lane type of the grid walk's scans
    lanes::LaneSet solverLanes = lanes::LaneSet::Best;  ///< the lane type of the solver's row kernel
    bool solverSlotOrder = false;                       ///< the solver cuts every run afresh, never by the cuts it kept
    int crowded = -1;               ///< the grid pass's crowded-scene paths: 1 always, 0 never, -1 by the last walk
    bool shareSmallStages = false;  ///< stages take the world's threads whatever their size
    int sparsePlacing = -1;         ///< the grid's placing: 1 always sparse, 0 never, -1 by the grid's size
    bool fencedScans = false;       ///< the grid walk's scans read no entry past their range, as walks at once do
    CopyFault copyFault = CopyFault::None;  ///< planted in the grid's copy after placing, for its check to catch
    /// planted in every solver run planned on the flat arrays, for its check to catch
    RunFault solverRunFault = RunFault::None;
};

/// A particle moved by a segment in the bounds-and-segments stage, by registry slots; `x`, `y`
/// where the contact put it.
struct SegmentHit {
    int particle;
    int segment;
    float x;
    float y;
};

struct EngineState {
    WorldCore core;
    ScratchBlock scratch;
    GridCopy grid;
    SolverRun solver;
    SolverLayout solverLayout;
    ForcedPaths forced;
    Workers workers;
    StageSharing sharing;  ///< how many threads each shared stage takes
    StepProfile profile;
    std::vector<std::vector<SegmentHit>> segmentHits;  ///< per part of the segment stage, while it reports
};

/// Whether the grid pass takes the paths that pay off in a crowded scene: the last walk passed
/// pairs on to the records for more than one particle in `oneIn` (unless a test forces it).
inline bool crowdedScene(const EngineState& e, int particles, int oneIn)
{
    return e.forced.crowded >= 0 ? e.forced.crowded == 1 : e.grid.crowded(particles, oneIn);
}

/// Whether the grid pass takes the cells' edges for the solid test. They cost every particle a
/// little while the cells are refilled, and in a sparse scene the solid test gains nothing over
/// the general one, whose box test settles most groups early. So they are taken once the last
/// walk passed pairs on for one particle in 32 (a lower bar than contacts on the copy have).
inline bool edgesPayOff(const EngineState& e, int particles) { return crowdedScene(e, particles, 32); }

/// The grid's cells of the world, or nullptr before Grid::Activate.
inline Grid* cellArray(World& w) { return engine(w).grid.cells; }

}  // namespace kelvara::detail
