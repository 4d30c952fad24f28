// testing.hpp: switches with which the tests force each fast path of a world's step, so that
// every width and route a machine can take is held to the plain code bit for bit. Not for hosts:
// every path gives the same results, and the engine chooses the fastest by itself.
#pragma once

#include <cstddef>
#include <vector>

#include "core/lanes.hpp"
#include "step/engine_state.hpp"

namespace kelvara::detail::testing {

/// The lane types this processor runs: Scalar and, on x86-64, Sse2, and Avx and Avx2 where
/// it has them.
inline std::vector<lanes::LaneSet> laneSets()
{
    std::vector<lanes::LaneSet> sets;
    for (const lanes::LaneSet set :
         {lanes::LaneSet::Scalar, lanes::LaneSet::Sse2, lanes::LaneSet::Avx, lanes::LaneSet::Avx2}) {
        if (lanes::available(set)) {
            sets.push_back(set);
        }
    }
    return sets;
}

/// The name of a lane type, for test messages.
inline const char* nameOf(lanes::LaneSet set)
{
    constexpr const char* kNames[] = {"best", "scalar", "SSE2", "AVX", "AVX2"};
    return kNames[static_cast<int>(set)];
}

/// The lane type of the grid walk's scans (one of laneSets()); Best lets the engine choose.
inline void forceScanLanes(World& w, lanes::LaneSet set) { engine(w).forced.scanLanes = set; }

/// The lane type of the solver's row kernel (one of laneSets()); Best lets the engine choose.
inline void forceSolverLanes(World& w, lanes::LaneSet set) { engine(w).forced.solverLanes = set; }

/// The grid walk's scans read no entry past their range (as walks at once do) also on one thread.
inline void forceFencedScans(World& w, bool fenced) { engine(w).forced.fencedScans = fenced; }

/// The grid's placing: 1 always sparse (as for a grid of many more cells than particles), 0
/// never, -1 as the grid's size says.
inline void forceSparsePlacing(World& w, int sparse) { engine(w).forced.sparsePlacing = sparse; }

/// The solver cuts every run afresh from its particles' uses, never by the cuts kept from earlier runs.
inline void forceSolverSlotOrder(World& w, bool slotOrder) { engine(w).forced.solverSlotOrder = slotOrder; }

/// A validating build plants `fault` in every solver run it plans on the flat arrays, before
/// checking the run (the check then stops the program).
inline void plantSolverRunFault(World& w, RunFault fault) { engine(w).forced.solverRunFault = fault; }

/// The grid pass's crowded-scene paths (contacts on the copy, the cells' edges and the solid
/// lane test): 1 always, 0 never, -1 as the last walk of the world says.
inline void forceCrowded(World& w, int crowded) { engine(w).forced.crowded = crowded; }

/// Every stage takes the world's threads (SetThreads), however little work it has.
inline void forceSharingSmallStages(World& w, bool share) { engine(w).forced.shareSmallStages = share; }

/// A fault planted in the grid's copy after every placing, which the copy's check (validating
/// builds) must catch.
inline void plantGridCopyFault(World& w, CopyFault fault) { engine(w).forced.copyFault = fault; }

/// Bytes the world's scratch block holds now.
inline std::size_t scratchCapacity(const World& w) { return engine(w).scratch.capacity(); }

}  // namespace kelvara::detail::testing
