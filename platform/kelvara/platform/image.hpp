// image.hpp: pictures decoded from PNG files (libpng), held as RGBA pixels in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <kelvara/drawlayer.hpp>
#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/headless_export.hpp>

namespace kelvara::platform {

/// A picture with its pixels in memory, row by row from the top left. Backends draw it.
struct KELVARA_HEADLESS_EXPORT PixelImage : kelvara::Image {
    std::vector<Rgba> pixels;  ///< width * height entries
    bool filtered = true;      ///< smoothed when scaled or rotated
    /// A backend's own copy of the pictures (a window's texture), made when first drawn and
    /// released with the picture. Backends only.
    mutable std::shared_ptr<void> backendCache;
};

/// When on, every image loaded afterwards gets its handle at its centre (half width, half height).
KELVARA_HEADLESS_EXPORT void setAutoMidHandle(bool on);
/// Decodes a PNG registered as an embedded file, masked (black (0, 0, 0) becomes fully
/// transparent) and filtered. nullptr when there is no such file or it is no valid PNG.
KELVARA_HEADLESS_EXPORT kelvara::ImageRef loadImage(const std::string& embeddedName);
/// Decodes PNG bytes from memory in the same way; nullptr when they are no valid PNG, or are
/// cut short before the closing chunk. Any colour type and bit depth is accepted and turned into
/// 8-bit RGBA (16-bit channels rounded to 8 bits).
KELVARA_HEADLESS_EXPORT kelvara::ImageRef loadImageFromMemory(const unsigned char* data, std::size_t size,
                                                              bool masked = true, bool filtered = true);
/// Writes RGBA pixels as an 8-bit RGBA PNG. False when the file cannot be written or the
/// pixel count does not match the size. A failure leaves whatever was at `path` as it was: a
/// regular file is replaced only by a picture written whole (a temporary file beside it, named
/// ".NAME.*.tmp" and removed on failure, takes its place and its permissions; a symbolic link
/// is followed); a device or a named pipe is written to as it is; a folder is refused.
KELVARA_HEADLESS_EXPORT bool savePng(const std::string& path, int width, int height, const std::vector<Rgba>& pixels);

/// Largest width or height of a picture we decode; larger ones are refused as invalid.
constexpr int kMaxImageSide = 8192;

}  // namespace kelvara::platform
