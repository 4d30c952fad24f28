// demo_world.cpp: the demonstration's world settings.
#include "demo_world.hpp"

namespace kelvara::demo {

namespace {

constexpr int kSolverPasses = 5;
constexpr int kCellSize = 8;  // also the largest particle size the grid is laid out for

}  // namespace

void setUpWorld(PairSearch search)
{
    World& w = world();
    InitWorld();
    w.iterations = kSolverPasses;
    if (search == PairSearch::Grid) {
        w.maxsize = kCellSize;
        Grid::Activate(kCellSize);  // after InitWorld: the grid covers the window's bounds
    }
    w.gravityy = 0.0f;
}

void setUpWorldWithoutDisplay(World& w, PairSearch search)
{
    WorldScope worldScope(w);
    NullDrawLayer window(kWindowWidth, kWindowHeight);
    DrawLayerScope layerScope(window);
    setUpWorld(search);
}

}  // namespace kelvara::demo
