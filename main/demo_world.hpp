// demo_world.hpp: the demonstration's world settings, in one place for the demonstration, the
// determinism test and the benchmarks, so all of them step the same world.
#pragma once

#include <kelvara/kelvara.hpp>

namespace kelvara::demo {

/// The demonstration's window, and so its world's bounds.
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 800;

/// How the world finds the particle pairs that may touch.
enum class PairSearch {
    Grid,      ///< the uniform grid with cells of 8 pixels, as the demonstration runs
    AllPairs,  ///< the grid left off: every pair is tested
};

/// Sets the current world up as the demonstration does once its engine units have loaded:
/// bounds and view to the current drawing layer's window (InitWorld), 5 solver passes, then
/// (with the grid) particles of up to 8 pixels and the grid's cells of 8 laid over those
/// bounds, and no gravity. Draws no random numbers and prints nothing.
void setUpWorld(PairSearch search = PairSearch::Grid);

/// The same for `w` as the demonstration sets it up in its 800 x 800 window, for a run without
/// a display: `w` is current and a null drawing layer of the window's size is installed while
/// it is set up.
void setUpWorldWithoutDisplay(World& w, PairSearch search = PairSearch::Grid);

}  // namespace kelvara::demo
