// text.hpp: text in the default font (DejaVu Sans, linked into the program), rendered with
// SDL2_ttf into a coverage mask that every backend tints with its current colour. The
// headless library exports renderText for the window library (kelvara_sdl2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <kelvara/platform/headless_export.hpp>

namespace kelvara::platform::detail {

/// Size of the default font in pixels.
constexpr int kDefaultFontSize = 14;

/// Anti-aliased coverage of a rendered text: 0 (background) to 255 (inside a glyph).
struct TextMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  ///< width * height, row by row from the top left
};

/// Renders `text` (UTF-8) in the default font. False, with `out` emptied, for an empty text
/// or when the font cannot be used; drawing then shows nothing rather than failing.
KELVARA_HEADLESS_EXPORT bool renderText(const std::string& text, TextMask& out);

}  // namespace kelvara::platform::detail
