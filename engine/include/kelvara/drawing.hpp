// drawing.hpp: debug drawing of the whole world through the view.
#pragma once

#include <kelvara/export.hpp>

namespace kelvara {

/// Constraints, then particles, then segments, then physics images. Leaves the drawing state
/// at opaque white, alpha blending, scale 1 and rotation 0.
KELVARA_EXPORT int DrawWorld();
/// Every constraint whose `hidden` is 0, as a white line through the view.
KELVARA_EXPORT int DrawConstraints();
/// Every particle whose `hidden` is not 0: its image, scaled by its own scale times the zoom,
/// or else a filled oval of its radius in its colour, alpha and blend mode.
KELVARA_EXPORT int DrawVerlets();
/// Every segment, as a white line through the view.
KELVARA_EXPORT int DrawPolysegs();
/// A filled oval of radii `rx`, `ry` pixels centred on window point (x, y), unless it lies
/// wholly outside the window.
KELVARA_EXPORT int DrawVerletOval(int x, int y, int rx, int ry);
/// A line between two camera-shifted world points, mapped through the zoom; the drawing layer
/// clips it to the window.
KELVARA_EXPORT int DrawLineZoomed(int x1, int y1, int x2, int y2);

}  // namespace kelvara
