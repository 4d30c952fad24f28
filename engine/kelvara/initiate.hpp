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
/// Runs `steps` world steps; 0 or fewer do nothing.
int UpdateWorld(int steps);

}  // namespace kelvara
