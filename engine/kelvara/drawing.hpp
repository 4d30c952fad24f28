// drawing.hpp: debug drawing of the whole world through the view.
#pragma once

namespace kelvara {

/// Constraints, then particles, then segments, then physics images.
int DrawWorld();
int DrawConstraints();
int DrawVerlets();
int DrawPolysegs();
int DrawVerletOval(int x, int y, int rx, int ry);
int DrawLineZoomed(int x1, int y1, int x2, int y2);

}  // namespace kelvara
