// image.hpp: pictures decoded from PNG files (libpng), held as RGBA pixels in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <kelvara/drawlayer.hpp>
#include <kelvara/platform/headless.hpp>

namespace kelvara::platform {

/// A picture with its pixels in memory, row by row from the top left. Backends draw it.
struct PixelImage : kelvara::Image {
    std::vector<Rgba> pixels;   ///< width * height entries
    bool filtered = true;       ///< smoothed when scaled or rotated
};

/// When on, every image loaded afterwards gets its handle at its centre (half width, half height).
void setAutoMidHandle(bool on);
/// Decodes a PNG registered as an embedded file, masked (black (0, 0, 0) becomes fully
/// transparent) and filtered. nullptr when there is no such file or it is no valid PNG.
kelvara::ImageRef loadImage(const std::string& embeddedName);
/// Decodes PNG bytes from memory in the same way; nullptr when they are no valid PNG.
kelvara::ImageRef loadImageFromMemory(const unsigned char* data, std::size_t size);
/// Writes RGBA pixels as an 8-bit RGBA PNG. False when the file cannot be written.
bool savePng(const std::string& path, int width, int height, const std::vector<Rgba>& pixels);

}  // namespace kelvara::platform
