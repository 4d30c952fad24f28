// pictures.hpp: how the headless layer draws pictures. The plain loop works one pixel and one
// colour channel at a time; where the processor has AVX2, a second loop draws eight pixels at
// a time, one in each vector lane. Both give the same bits; tests run each of them.
#pragma once

#include <algorithm>
#include <cstdint>

#include <kelvara/drawlayer.hpp>
#include <kelvara/platform/headless.hpp>

namespace kelvara::platform::detail {

/// A colour value already within 0..255 up to rounding, as a byte.
inline std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

/// Puts a source colour (0..255, alpha 0..1) onto a window pixel under blend mode kMode
/// (kBlendSolid for solid and every unknown mode).
template <int kMode>
[[gnu::always_inline]] inline void blendPixel(Rgba& d, float r, float g, float b, float a)
{
    if constexpr (kMode == kBlendMask || kMode == kBlendSolid) {
        if (kMode == kBlendMask && a < 0.5f) {
            return;
        }
        d = Rgba{toByte(r), toByte(g), toByte(b), 255};
    } else if constexpr (kMode == kBlendAlpha) {
        d.r = toByte(r * a + d.r * (1.0f - a));
        d.g = toByte(g * a + d.g * (1.0f - a));
        d.b = toByte(b * a + d.b * (1.0f - a));
    } else if constexpr (kMode == kBlendLight) {
        d.r = toByte(d.r + r * a);
        d.g = toByte(d.g + g * a);
        d.b = toByte(d.b + b * a);
    } else {
        // multiplied by the source colour; alpha fades the effect towards no change
        d.r = toByte(d.r * (1.0f - a + r / 255.0f * a));
        d.g = toByte(d.g * (1.0f - a + g / 255.0f * a));
        d.b = toByte(d.b * (1.0f - a + b / 255.0f * a));
    }
}

// What every pixel of one picture needs.
struct PictureWalk {
    const Rgba* pixels = nullptr;
    int iw = 0, ih = 0;
    double width = 0.0, height = 0.0;  // iw and ih
    float tintR = 1.0f, tintG = 1.0f, tintB = 1.0f, alpha = 1.0f;
    // the inverse mapping: the window pixel centre turned back and unscaled into the picture
    float x = 0.0f, y = 0.0f, scalex = 1.0f, scaley = 1.0f, handlex = 0.0f, handley = 0.0f;
    double c = 1.0, s = 0.0;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the window pixels of the picture's bounding box

    bool inside(double u, double v) const { return u >= 0.0 && u < width && v >= 0.0 && v < height; }
    double stepU() const { return c / scalex; }
    double stepV() const { return -s / scaley; }

    // The pixel centres of a row inside the picture form one run, because u and v each move
    // one way along the row (the same step is added each time, and rounding keeps that
    // monotonic). This walks from the bounding box's left edge to the run's first pixel; false
    // when the row has none. u and v are stepped from the left edge on, so every pixel gets
    // the same value whichever of the row's pixels are drawn.
    bool runStart(int py, int& px, double& u, double& v) const
    {
        const double dy = py + 0.5 - y, dx0 = x0 + 0.5 - x;
        u = (dx0 * c + dy * s) / scalex + handlex;
        v = (-dx0 * s + dy * c) / scaley + handley;
        const double uStep = stepU(), vStep = stepV();
        for (px = x0; px < x1; ++px, u += uStep, v += vStep) {
            if (inside(u, v)) {
                return true;
            }
        }
        return false;
    }
};

/// Draws the picture of `w` onto a window of `width` pixels a row, under blend `mode` (solid for
/// every unknown mode), sampled bilinearly or from the nearest texel; `avx2` takes the AVX2 loop.
void drawPicture(const PictureWalk& w, int mode, bool bilinear, Rgba* back, int width, bool avx2);

enum class PictureLoop { kPlain, kAvx2 };

/// Whether this build and processor can run the AVX2 loop.
bool hasAvx2PictureLoop();

}  // namespace kelvara::platform::detail
