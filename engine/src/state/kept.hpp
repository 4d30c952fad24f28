// kept.hpp: the few pieces of the engine's kept state (step/engine_state.hpp) that a snapshot
// takes and puts back, read and written here only, so that a change to what the step keeps
// meets the snapshot in one place. Every path of the step gives the same bits, so these decide
// only which path a step takes; a restored world takes the same paths as the world it was.
// Internal to the engine.
//
// What is taken:
//  - the grid pass's measure of a crowded scene (GridCopy::pairsTaken), which picks the walk's
//    fast paths for the next step;
//  - the solver's kept layout (SolverLayout: the streams' cuts for each number of groups asked
//    for, when to try cutting again, and whether the last run was plain);
//  - the grid's cells (GridCopy::cells, the block that Grid::Activate laid out) and the
//    particles released during the step, which the cell table and the particle table hold.
// Everything else the engine keeps is rebuilt by each step from the records (the grid's copy,
// the solver's run, the scratch block), is the host's own (threads, test switches), or reports
// on the last step (events, profile).
#pragma once

#include <vector>

#include "state/snapshot_data.hpp"
#include "step/engine_state.hpp"

namespace kelvara::detail::state {

inline KeptState keptStateOf(const World& w)
{
    const EngineState& e = engine(w);
    return KeptState{.pairsTaken = e.grid.pairsTaken, .solverLayout = e.solverLayout};
}

inline void putKeptState(World& w, const KeptState& kept)
{
    EngineState& e = engine(w);
    e.grid.pairsTaken = kept.pairsTaken;
    e.solverLayout = kept.solverLayout;
}

/// The grid's block of cells (nullptr before Grid::Activate).
inline Grid* keptCells(const World& w) { return engine(w).grid.cells; }

/// The cells as restored; their counts are written anew, so the next placing empties them all.
inline void putKeptCells(World& w, Grid* cells)
{
    engine(w).grid.cells = cells;
    engine(w).grid.cellsUnknown = true;
}

/// Particles removed since the step began, kept alive until it ends.
inline const std::vector<Ref<Verlet>>& releasedOf(const World& w) { return core(w).released; }

inline std::vector<Ref<Verlet>>& releasedOf(World& w) { return core(w).released; }

}  // namespace kelvara::detail::state
