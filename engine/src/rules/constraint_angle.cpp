// constraint_angle.cpp: the angle a physics image turns with.
#include "rules/constraint_angle.hpp"

#include <cmath>
#include <numbers>

namespace kelvara::detail {

namespace {
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
}  // namespace

// angle = atan2(v1.X - v2.X, v1.Y - v2.Y) in degrees: the x difference comes first, so the
// angle is 0 when v1 lies straight below v2 and 90 when v1 lies straight to its right.
// Coinciding particles give 0 (also for signed zeros, where atan2 would give +-180).
float constraintAngle(const Verlet& v1, const Verlet& v2)
{
    const float dx = v1.X - v2.X;
    const float dy = v1.Y - v2.Y;
    if (dx == 0.0f && dy == 0.0f) {
        return 0.0f;
    }
    return static_cast<float>(std::atan2(static_cast<double>(dx), static_cast<double>(dy)) * kDegreesPerRadian);
}

}  // namespace kelvara::detail
