// spawner.hpp: the demonstration's box: four particles, six constraints and one image.
#pragma once

#include <kelvara/kelvara.hpp>

namespace kelvara::demo {

/// Spawns one textured box at a random place with a random velocity. `boxcount` (the number
/// of boxes spawned before) becomes the box's collision ID; `blockimage` is drawn on it.
void SpawnBox(int boxcount, const kelvara::ImageRef& blockimage);

}  // namespace kelvara::demo
