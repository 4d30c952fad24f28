// spawner.hpp: the demonstration's box: four particles, six constraints and one image.
#pragma once

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

namespace kelvara::demo {

/// Spawns one textured box at a random place with a random velocity, drawn from `random` (the
/// program's generator unless given). `boxcount` (the number of boxes spawned before) becomes
/// the box's collision ID; `blockimage` is drawn on it.
void SpawnBox(int boxcount, const kelvara::ImageRef& blockimage, platform::Random& random = platform::programRandom());

}  // namespace kelvara::demo
