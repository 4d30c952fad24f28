// text_web.cpp: text in the page build, which has no SDL2_ttf: the browser renders it with its
// own sans-serif font on an OffscreenCanvas, and its alpha becomes the coverage mask every
// drawing layer tints. Under Node.js, which has no canvas, no text is drawn. Takes the place of
// platform/core/text.cpp in the page build.
#include <kelvara/platform/detail/text.hpp>

#include <cstdlib>

#include <emscripten/emscripten.h>

// Renders `text` (UTF-8) and returns a buffer from malloc: width, height (two int32), then the
// coverage bytes; 0 when there is nothing to draw or no canvas to draw with.
// (its body is JavaScript, which clang-format would lay out as C++)
// clang-format off
EM_JS(void*, kelvara_render_text, (const char* text, int size), {
    if (typeof OffscreenCanvas === "undefined") {
        return 0;
    }
    var s = UTF8ToString(text);
    var font = size + "px sans-serif";
    var measure = new OffscreenCanvas(1, 1).getContext("2d");
    measure.font = font;
    var m = measure.measureText(s);
    var width = Math.ceil(m.width);
    var height = Math.ceil(size * 1.2);
    if (width <= 0) {
        return 0;
    }
    var canvas = new OffscreenCanvas(width, height);
    var g = canvas.getContext("2d");
    g.font = font;
    g.textBaseline = "top";
    g.fillStyle = "#fff";
    g.fillText(s, 0, Math.round(size * 0.1));
    var pixels = g.getImageData(0, 0, width, height).data;
    var out = _malloc(8 + width * height);
    HEAP32[out >> 2] = width;
    HEAP32[(out >> 2) + 1] = height;
    for (var i = 0; i < width * height; ++i) {
        HEAPU8[out + 8 + i] = pixels[i * 4 + 3];
    }
    return out;
});
// clang-format on

namespace kelvara::platform::detail {

bool renderText(const std::string& text, TextMask& out)
{
    out.width = 0;
    out.height = 0;
    out.coverage.clear();
    if (text.empty()) {
        return false;
    }
    auto* rendered = static_cast<unsigned char*>(kelvara_render_text(text.c_str(), kDefaultFontSize));
    if (rendered == nullptr) {
        return false;
    }
    const int* size = reinterpret_cast<const int*>(rendered);
    out.width = size[0];
    out.height = size[1];
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.coverage.assign(rendered + 8, rendered + 8 + count);
    std::free(rendered);
    return true;
}

}  // namespace kelvara::platform::detail
