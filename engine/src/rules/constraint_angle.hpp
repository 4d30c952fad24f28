// constraint_angle.hpp: the angle a physics image turns with. Internal to the engine.
#pragma once

#include <kelvara/verlets.hpp>

namespace kelvara::detail {

/// The angle a physics image turns with: atan2(v1.X - v2.X, v1.Y - v2.Y) in degrees (x
/// difference first), 0 when v1 lies straight below v2, 90 when it lies to its right, and 0
/// when the two particles coincide.
float constraintAngle(const Verlet& v1, const Verlet& v2);

}  // namespace kelvara::detail
