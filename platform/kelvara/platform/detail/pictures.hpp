// pictures.hpp: how the headless layer puts colours onto its window, and draws pictures. The
// blend rule is written once over the engine's lane types (core/lanes.hpp): the shapes and the
// text put one pixel at a time through the Scalar lanes, the picture loop as many pixels at a
// time as the lane type it runs holds, one in each lane. Every lane type gives the same bits.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include <kelvara/drawlayer.hpp>
#include <kelvara/platform/headless.hpp>

#include "core/lanes.hpp"

namespace kelvara::platform::detail {

namespace lanes = kelvara::detail::lanes;

// Where each channel of a pixel lies in its 32-bit word (Rgba read as one word).
constexpr bool kLittle = std::endian::native == std::endian::little;
constexpr int kShiftR = kLittle ? 0 : 24, kShiftG = kLittle ? 8 : 16, kShiftB = kLittle ? 16 : 8,
              kShiftA = kLittle ? 24 : 0;

/// The red, green and blue of one pixel a lane, as floats 0..255.
template <class L>
struct Colours {
    typename L::Float r, g, b;
};

/// Channel kShift of each word, as a float 0..255.
template <class L, int kShift>
KV_ALWAYS_INLINE typename L::Float channel(typename L::Int words)
{
    return L::toFloat(L::template shiftRight<kShift>(words) & L::splat(std::int32_t{0xFF}));
}

template <class L>
KV_ALWAYS_INLINE Colours<L> coloursOf(typename L::Int words)
{
    return {channel<L, kShiftR>(words), channel<L, kShiftG>(words), channel<L, kShiftB>(words)};
}

/// A colour value already within 0..255 up to rounding, as a byte: clamped, rounded half up.
template <class L>
KV_ALWAYS_INLINE typename L::Int byteOf(typename L::Float v)
{
    return L::truncate(L::min(L::max(v, L::splat(0.0f)), L::splat(255.0f)) + L::splat(0.5f));
}

/// The blend rule: a source colour (0..255) of alpha `a` (0..1) put over the colour `below`
/// under blend mode kMode (kBlendSolid for solid and every unknown mode; mask and solid take
/// the source as it is).
template <class L, int kMode>
KV_ALWAYS_INLINE Colours<L> blended(const Colours<L>& src, typename L::Float a, const Colours<L>& below)
{
    if constexpr (kMode == kBlendMask || kMode == kBlendSolid) {
        (void)a;
        (void)below;
        return src;
    } else {
        const typename L::Float keep = L::splat(1.0f) - a;
        if constexpr (kMode == kBlendAlpha) {
            return {src.r * a + below.r * keep, src.g * a + below.g * keep, src.b * a + below.b * keep};
        } else if constexpr (kMode == kBlendLight) {
            return {below.r + src.r * a, below.g + src.g * a, below.b + src.b * a};
        } else {
            // multiplied by the source colour; alpha fades the effect towards no change
            const typename L::Float full = L::splat(255.0f);
            return {below.r * (keep + src.r / full * a), below.g * (keep + src.g / full * a),
                    below.b * (keep + src.b / full * a)};
        }
    }
}

/// The pixels `below` (words) after the source colour of alpha `a` is put on them under blend
/// mode kMode: mask and solid leave them opaque, mask only where a is at least half; the other
/// modes keep the alpha below.
template <class L, int kMode>
KV_ALWAYS_INLINE typename L::Int blendWords(typename L::Int below, const Colours<L>& src, typename L::Float a)
{
    using Int = typename L::Int;
    const Colours<L> out = blended<L, kMode>(src, a, coloursOf<L>(below));
    const Int rgb = L::template shiftLeft<kShiftR>(byteOf<L>(out.r)) |
                    L::template shiftLeft<kShiftG>(byteOf<L>(out.g)) | L::template shiftLeft<kShiftB>(byteOf<L>(out.b));
    const Int alphaBits = L::template shiftLeft<kShiftA>(L::splat(std::int32_t{0xFF}));
    if constexpr (kMode == kBlendMask || kMode == kBlendSolid) {
        const Int opaque = rgb | alphaBits;
        if constexpr (kMode == kBlendMask) {
            return L::select(L::less(a, L::splat(0.5f)), below, opaque);  // under half: not drawn
        } else {
            return opaque;
        }
    } else {
        return rgb | (below & alphaBits);
    }
}

/// A colour value already within 0..255 up to rounding, as a byte.
inline std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(byteOf<lanes::Scalar>(v)); }

/// Puts a source colour (0..255, alpha 0..1) onto a window pixel under blend mode kMode
/// (kBlendSolid for solid and every unknown mode).
template <int kMode>
[[gnu::always_inline]] inline void blendPixel(Rgba& d, float r, float g, float b, float a)
{
    const std::int32_t below = lanes::loadWord(&d);
    lanes::storeWord(&d, blendWords<lanes::Scalar, kMode>(below, {r, g, b}, a));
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

    double stepU() const { return c / scalex; }
    double stepV() const { return -s / scaley; }
};

/// How pictures are drawn: with which lane type (Best: the widest the processor runs; one it
/// cannot run is Scalar), and whether texels and window pixels are numbered in 64 bits, with
/// the Scalar lanes (taken by itself where 32 bits do not reach them all).
struct PictureLoop {
    lanes::LaneSet lanes = lanes::LaneSet::Best;
    bool wideNumbers = false;
};

/// Draws the picture of `w` onto a window of `width` pixels a row, under blend `mode` (solid for
/// every unknown mode), sampled bilinearly or from the nearest texel, as `loop` says.
void drawPicture(const PictureWalk& w, int mode, bool bilinear, Rgba* back, int width, PictureLoop loop);

}  // namespace kelvara::platform::detail
