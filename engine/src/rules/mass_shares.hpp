// massshares.hpp: how two particles share a correction by their masses, for the contact
// response and the constraint solver. Internal to the engine.
#pragma once

#include <cmath>

namespace kelvara::detail {

/// 2 m / (m + m') for both particles of a pair, in float. Equal finite masses (the usual case)
/// give exactly 1 for both: 2 m and m + m are the same float. massSum is m + m', not 0.
struct MassShares {
    float first;
    float second;
};

inline MassShares massShares(float massA, float massB, float massSum)
{
    if (massA == massB && std::isfinite(massSum)) {
        return {1.0f, 1.0f};
    }
    return {2.0f * massA / massSum, 2.0f * massB / massSum};
}

}  // namespace kelvara::detail
