// windowpixel.hpp: a drawing position in the window, from a float that may be anything the
// host wrote into the world or the view. Internal to the engine's drawing.
#pragma once

#include <cmath>
#include <limits>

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

}  // namespace kelvara::detail
