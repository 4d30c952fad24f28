// initiate.hpp: world bounds, view and the world step.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// Bounds to the drawing layer's window, camera (0, 0), zoom (1, 1), zoom centre at the window centre.
/// Gravity, damping, `iterations`, `maxsize` and every registry keep their values.
KELVARA_EXPORT int InitWorld();
/// The world rectangle: from (x, y) to (x + w, y + h) in pixels, y growing downward. Stored as
/// given, also reversed; an active grid keeps the layout it was laid with.
KELVARA_EXPORT int SetBounds(int x, int y, int w, int h);
/// Scale of the view along x and y about the zoom centre (1: one pixel per world unit).
KELVARA_EXPORT int SetZoom(float zx, float zy);
/// Shifts the camera by (dx, dy): a positive dx moves everything to the right on the screen.
KELVARA_EXPORT int MoveCamera(float dx, float dy);
/// Sets the camera offset, added to world coordinates before the zoom.
KELVARA_EXPORT int SetCamera(float x, float y);
/// The threads that step the current world: 1 (the default) steps on the calling thread alone;
/// more start the world's own threads when first needed (or hand the work to the host's task
/// system, SetTaskSystem in threads.hpp), which take parts of the stages where sharing them was
/// seen to pay; 0 or less, one per CPU the process may run on (UsableCpus(), at most 64). Every
/// thread count gives the same results.
KELVARA_EXPORT int SetThreads(int count);
/// Runs `steps` world steps; 0 or fewer do nothing. Each step runs the particle pass, the
/// constraint solver, bounds and segments, solid constraints and the fluid links, in this order.
/// What the last step did is in Events(), how long its stages took in Profile().
KELVARA_EXPORT int UpdateWorld(int steps);
/// Whether the current world's steps report events (World::reportevents): non-zero on (the
/// default), 0 off, which leaves Events() empty.
KELVARA_EXPORT int ReportEvents(int on);

}  // namespace kelvara
