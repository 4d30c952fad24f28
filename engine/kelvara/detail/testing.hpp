// testing.hpp: switches with which the tests force each fast path of a world's step, so that
// every width and route a machine can take is held to the plain code bit for bit. Not for hosts:
// every path gives the same results, and the engine chooses the fastest by itself.
#pragma once

#include <cstddef>
#include <vector>

#include <kelvara/detail/engine_state.hpp>
#include <kelvara/detail/portable.hpp>

namespace kelvara::detail::testing {

/// The lane widths this processor runs: 1, 4 and, where it has AVX2, 8.
inline std::vector<int> laneWidths()
{
    std::vector<int> widths{1};
#if defined(KELVARA_X86_LANES)
    widths.push_back(4);
    if (cpuHasAvx2()) {
        widths.push_back(8);
    }
#endif
    return widths;
}

/// Lanes of the grid walk's scans (one of laneWidths()); 0 lets the engine choose.
inline void forceScanWidth(World& w, int width) { engine(w).forced.scanWidth = width; }

/// Lanes of the solver's row kernel (one of laneWidths()); 0 lets the engine choose.
inline void forceSolverWidth(World& w, int width) { engine(w).forced.solverWidth = width; }

/// The solver reads every run in slot order, never by the layout it kept from earlier runs.
inline void forceSolverSlotOrder(World& w, bool slotOrder) { engine(w).forced.solverSlotOrder = slotOrder; }

/// The grid pass's crowded-scene paths (contacts on the copy, the cells' edges and the solid
/// lane test): 1 always, 0 never, -1 as the last walk of the world says.
inline void forceCrowded(World& w, int crowded) { engine(w).forced.crowded = crowded; }

/// Bytes the world's scratch block holds now.
inline std::size_t scratchCapacity(const World& w) { return engine(w).scratch.capacity(); }

}  // namespace kelvara::detail::testing
