// engine_state.hpp: what a world's step keeps for itself between calls: the grid's cells and
// copy, the solver's arrays and layout, the scratch block they share, the particles removed
// during a step. Every heuristic and buffer that shapes a step lives here, in the world being
// stepped, so two worlds never share or hand each other anything. Internal to the engine.
#pragma once

#include <vector>

#include <kelvara/world.hpp>
#include "core/scratch.hpp"
#include "core/workers.hpp"
#include "grid/copy.hpp"
#include "solver/plan.hpp"

namespace kelvara::detail {

/// The fast paths a test forces (step/testing.hpp); the defaults let the engine choose.
struct ForcedPaths {
    lanes::LaneSet scanLanes = lanes::LaneSet::Best;    ///< the lane type of the grid walk's scans
    lanes::LaneSet solverLanes = lanes::LaneSet::Best;  ///< the lane type of the solver's row kernel
    bool solverSlotOrder = false;   ///< the solver reads every run in slot order, never by a kept layout
    int crowded = -1;               ///< the grid pass's crowded-scene paths: 1 always, 0 never, -1 by the last walk
    bool shareSmallStages = false;  ///< stages take the world's threads whatever their size
};

struct EngineState {
    /// The cells of `grids`, side by side in one block that the slots of `grids` share, so the
    /// per-step pass walks them in memory order.
    Grid* cells = nullptr;
    /// Particles removed since the step began. A reaction can remove a particle while a pass
    /// still holds it by plain reference; this keeps it alive until the step is over.
    std::vector<Ref<Verlet>> released;
    /// The all-pairs pass's particles as its turns began (removal moves registry slots).
    std::vector<Verlet*> pairTurns;
    ScratchBlock scratch;
    GridCopy grid;
    SolverRun solver;
    SolverLayout solverLayout;
    ForcedPaths forced;
    Workers workers;
};

/// The most threads a world's step takes.
constexpr int kMaxThreads = 64;

/// Stages take several threads only where each thread's share outweighs waking a worker (tens
/// of microseconds): constraints (the solver's streams; 6,000 take about 0.15 ms for five
/// passes), particles (placing, the displacements, bounds and segments).
constexpr int kParallelConstraints = 16384;
constexpr int kParallelParticles = 8192;

/// The threads a stage of `work` items takes: the world's `threads` (0 or less: one per hardware
/// thread, at most kMaxThreads), or one when the work is less than `enough`.
int threadsFor(const World& w, int work, int enough);

/// Whether the grid pass takes the paths that pay off in a crowded scene: the last walk passed
/// pairs on to the records for more than one particle in `oneIn` (unless a test forces it).
inline bool crowdedScene(const EngineState& e, int particles, int oneIn)
{
    return e.forced.crowded >= 0 ? e.forced.crowded == 1 : e.grid.crowded(particles, oneIn);
}

/// The grid's cells of the world, or nullptr before Grid::Activate.
inline Grid* cellArray(World& w) { return engine(w).cells; }

/// Ends a step's hold on the particles removed during it: each leaves the grid's cells (a cell
/// must never hold a particle that may be freed), forgets its cell, and is let go.
void releaseRemoved(World& w);

}  // namespace kelvara::detail
