// picture_load.hpp: what every picture loader does with the pixels it decoded (libpng's in the
// native build, the browser's in the page build). Internal to the platform.
#pragma once

#include <vector>

#include <kelvara/platform/headless.hpp>

namespace kelvara::platform::detail {

/// `pixels` (width * height, row by row from the top left) as a picture: masked when asked
/// (pure black becomes fully transparent, whatever its alpha), filtered as asked, and handled
/// at its centre while setAutoMidHandle is on.
kelvara::ImageRef pictureFromPixels(int width, int height, std::vector<Rgba> pixels, bool masked, bool filtered);

}  // namespace kelvara::platform::detail
