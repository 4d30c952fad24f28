// raster.hpp: the pixel coverage of lines, ovals and polygons, shared by every backend so a
// shape covers the same pixels in a window and in memory.
//
// Pixel (px, py) covers [px, px + 1) x [py, py + 1). Filled shapes cover a pixel when the
// pixel's centre lies inside them; lines step from pixel to pixel between the pixels that
// hold their two end points, both included.
//
// The headless library exports what the window library (kelvara_sdl2) calls, marked with its
// export macro; hosts never include this header, which is not installed.
#pragma once

#include <vector>

#include <kelvara/platform/headless_export.hpp>

namespace kelvara::platform::detail {

/// A horizontal run of covered pixels [x0, x1) on row y, already clipped to the window.
struct Span {
    int y = 0;
    int x0 = 0;
    int x1 = 0;
};

/// A pixel of a line.
struct LinePixel {
    int x = 0;
    int y = 0;
};

/// Appends the spans of a filled oval inside the box with top-left corner (x, y) and size
/// w x h, clipped to a width x height window. A box with a negative size is taken from its
/// other corner; a box with a non-finite value covers nothing.
KELVARA_HEADLESS_EXPORT void ovalSpans(float x, float y, float w, float h, int width, int height,
                                       std::vector<Span>& out);

/// Appends the spans of a filled polygon (flat x0, y0, x1, y1, ...; even-odd rule), clipped
/// to the window. Fewer than three points cover nothing; an odd trailing value is ignored.
/// `crossings` is scratch space, kept by the caller so that drawing does not allocate.
KELVARA_HEADLESS_EXPORT void polygonSpans(const std::vector<float>& xy, int width, int height, std::vector<Span>& out,
                                          std::vector<double>& crossings);

/// Appends the pixels of a line from the pixel holding (x1, y1) to the pixel holding (x2, y2),
/// both ends included (Bresenham). Pixels outside the window are left out; a line reaching far
/// outside is first cut to the window, so its pixels inside stay within a pixel of the ideal line.
KELVARA_HEADLESS_EXPORT void linePixels(float x1, float y1, float x2, float y2, int width, int height,
                                        std::vector<LinePixel>& out);

}  // namespace kelvara::platform::detail

namespace kelvara {
struct Image;
}

namespace kelvara::platform::detail {

/// The window positions of an image's four corners (top left, top right, bottom right, bottom
/// left of the picture) when it is drawn with its handle at (x, y), turned by `degrees`
/// (clockwise on the screen) and scaled by (sx, sy) about the handle.
struct ImageQuad {
    double x[4] = {};
    double y[4] = {};
};
KELVARA_HEADLESS_EXPORT ImageQuad imageQuad(const kelvara::Image& image, float x, float y, float degrees, float sx,
                                            float sy);

/// The cosine and sine of a turn by `degrees`, in double, as the quad and the headless layer's
/// inverse mapping use them; computed once per picture.
struct ImageTurn {
    double c = 1.0;
    double s = 0.0;
};
ImageTurn imageTurn(float degrees);
/// The same quad from a turn already computed.
ImageQuad imageQuad(const kelvara::Image& image, float x, float y, ImageTurn turn, float sx, float sy);

}  // namespace kelvara::platform::detail
