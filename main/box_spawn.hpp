// box_spawn.hpp: the seven random numbers of one demonstration box, in the order they are
// drawn. The spawner builds its box from them; the benchmarks' scenes in other physics
// libraries draw the same numbers, so every program builds the same boxes from one seed.
#pragma once

#include <kelvara/platform/random.hpp>

namespace kelvara::demo {

/// Where one box starts, how it moves and its colour.
struct BoxSpawn {
    int x0 = 0;            ///< left column of the box, 50 .. 749
    int y0 = 0;            ///< -99 .. 99 ((-1, 1) truncates to 0); the box's top is at y0 + 400
    float offsetX = 0.0f;  ///< corner A's old position lies this far off: A starts with velocity
    float offsetY = 0.0f;  ///< (-offsetX, -offsetY) per step, up to 14 pixels each way
    int r = 0;             ///< colour, 100 .. 254 each
    int g = 0;
    int b = 0;
};

/// Draws one box's numbers from `random` (the program's generator unless given), always in
/// this order: x0, y0, the offset in y, then in x, then r, g, b. Changing the order changes
/// every box the demonstration spawns from a seed.
inline BoxSpawn drawBoxSpawn(kelvara::platform::Random& random = kelvara::platform::programRandom())
{
    BoxSpawn box;
    box.x0 = static_cast<int>(random.uniform(50, 750));
    box.y0 = static_cast<int>(random.uniform(-100, 100));
    box.offsetY = static_cast<float>(random.uniform(-14, 14));  // drawn before the x offset
    box.offsetX = static_cast<float>(random.uniform(-14, 14));
    box.r = static_cast<int>(random.uniform(100, 255));
    box.g = static_cast<int>(random.uniform(100, 255));
    box.b = static_cast<int>(random.uniform(100, 255));
    return box;
}

}  // namespace kelvara::demo
