// window_pixel.hpp: where a world point is drawn in the window: shifted by the camera, zoomed
// about the zoom centre, truncated toward zero to a window pixel. The floats may be anything
// the host wrote into the world or the view. Internal to the engine's drawing.
#pragma once

#include <cmath>
#include <limits>

#include <kelvara/world.hpp>

namespace kelvara::detail {

/// The window coordinate `v` truncated toward zero (10.9 -> 10, -0.5 -> 0). Beyond the range
/// of int it is clamped to that range, far outside any window either way; NaN has no pixel
/// and gives false.
inline bool windowPixel(float v, int& out)
{
    constexpr float kIntLimit = 2147483648.0f;  // 2^31
    if (std::isnan(v)) {
        return false;
    }
    if (v >= kIntLimit) {
        out = std::numeric_limits<int>::max();
    } else if (v < -kIntLimit) {
        out = std::numeric_limits<int>::min();
    } else {
        out = static_cast<int>(v);
    }
    return true;
}

/// `v` truncated toward zero as a float: the value an int would hold, for every float (so a
/// far point keeps its place), and +0 where an int would hold 0 (no -0 from -0.5).
inline float truncated(float v) { return std::trunc(v) + 0.0f; }

/// The view as a drawing call reads it from the world, once: the camera shift and the zoom
/// about the zoom centre.
struct WindowView {
    float camx, camy, zoomx, zoomy, centerx, centery;

    /// A world point shifted by the camera.
    float shiftedX(float x) const { return x + camx; }
    float shiftedY(float y) const { return y + camy; }
    /// A camera-shifted point zoomed about the zoom centre: where it lies in the window.
    float zoomedX(float shifted) const { return (shifted - centerx) * zoomx + centerx; }
    float zoomedY(float shifted) const { return (shifted - centery) * zoomy + centery; }

    /// The window pixel of a camera-shifted point: zoomed, then truncated toward zero. False,
    /// with no pixel, where either coordinate is NaN.
    bool pixelOfShifted(float x, float y, int& px, int& py) const
    {
        return windowPixel(zoomedX(x), px) && windowPixel(zoomedY(y), py);
    }
    /// The window pixel of a world point: shifted, zoomed, truncated.
    bool pixelOf(float x, float y, int& px, int& py) const { return pixelOfShifted(shiftedX(x), shiftedY(y), px, py); }
};

inline WindowView windowView(const World& w)
{
    return {w.camx, w.camy, w.zoomx, w.zoomy, w.zoomcenterx, w.zoomcentery};
}

}  // namespace kelvara::detail
