// initiate.hpp: world bounds, view and the world step.
#pragma once

#include <kelvara/world.hpp>

namespace kelvara {

/// Bounds to the drawing layer's window, camera (0, 0), zoom (1, 1), zoom centre at the window centre.
int InitWorld();
int SetBounds(int x, int y, int w, int h);
int SetZoom(float zx, float zy);
int MoveCamera(float dx, float dy);
int SetCamera(float x, float y);
/// The threads that step the current world: 1 (the default) steps on the calling thread alone;
/// more start the world's own threads when first needed, which take parts of the stages with
/// enough work; 0 or less, one per hardware thread. Every thread count gives the same results.
int SetThreads(int count);
/// Runs `steps` world steps; 0 or fewer do nothing.
int UpdateWorld(int steps);

}  // namespace kelvara
