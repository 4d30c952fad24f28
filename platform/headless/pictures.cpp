// pictures.cpp: the headless layer's picture loop, behind HeadlessDrawLayer::drawImage,
// written once over the engine's lane types and built for each of them.
#include <kelvara/platform/detail/pictures.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/portable.hpp"

namespace kelvara::platform::detail {

namespace {

// A picture is drawn over its bounding box. Each window pixel centre is taken back into the
// picture, (u, v), by stepping along its row from the box's left edge, so every pixel of a row
// gets the same value whichever of them are drawn. The walk takes as many rows at once as the
// lane type has lanes, one row in each, column after column: every lane takes the same
// additions in the same order as a row walked alone, and one comparison tells which of the
// rows' pixels in the column lie inside the picture. Those are listed, and the list is drawn
// as many pixels at a time, one in each lane, with the same operations in the same order
// (the same roundings) in every lane. So every lane type gives the bits of the Scalar one.
// The blend mode and the sampling are template arguments (kBlendSolid stands for solid and
// every unknown mode), so the loops hold no switch.

constexpr int kListed = 128;  // pixels listed before they are drawn, a multiple of every width
constexpr int kMostLanes = 8;
constexpr std::int32_t kLaneNumbers[kMostLanes] = {0, 1, 2, 3, 4, 5, 6, 7};

// Texels and window pixels are numbered in 32 bits where every number fits, else in 64 (with
// the Scalar lanes).
using Narrow = std::int32_t;
using Wide = std::int64_t;

// The listed pixels: where each lies in the picture and in the window (numbered in 32 bits, or
// by row and column). kMostLanes more room: the walk writes up to a width past the count, and
// the last group is padded to a whole width.
struct PixelList {
    alignas(32) double u[kListed + kMostLanes];
    alignas(32) double v[kListed + kMostLanes];
    alignas(32) Narrow at[kListed + kMostLanes];
    alignas(32) std::int32_t row[kListed + kMostLanes];
    alignas(32) std::int32_t column[kListed + kMostLanes];
    int count = 0;
};

// What every group of pixels needs, in lanes.
template <class L>
struct Picture {
    using Int = typename L::Int;
    using Float = typename L::Float;

    const Rgba* pixels;
    std::int32_t iw;
    bool pairs;  // whether the picture is at least two texels wide
    Int lastU, lastV;
    Float tintR, tintG, tintB, alpha;

    explicit Picture(const PictureWalk& w)
        : pixels(w.pixels), iw(w.iw), pairs(w.iw >= 2), lastU(L::splat(std::int32_t{w.iw - 1})),
          lastV(L::splat(std::int32_t{w.ih - 1})), tintR(L::splat(w.tintR)), tintG(L::splat(w.tintG)),
          tintB(L::splat(w.tintB)), alpha(L::splat(w.alpha))
    {
    }
};

template <class L>
struct Samples {
    Colours<L> colour;        // 0..255
    typename L::Float alpha;  // 0..1
};

// ---- Sampling ----

// For coordinates c >= 0: the texel whose centre is at or below c, floor(c - 0.5) (from -1
// on), and the float distance past that centre.
template <class L>
KV_ALWAYS_INLINE void texelAndFraction(const double* c, typename L::Int& whole, typename L::Float& fraction)
{
    const typename L::Double shifted = L::load(c) - L::splat(0.5);
    whole = L::truncate(shifted + L::splat(1.0)) - L::splat(std::int32_t{1});
    fraction = L::toFloat(shifted - L::toDouble(whole));
}

// Channel kShift of the four texels, each times its weight a, added in this order.
template <class L, int kShift>
KV_ALWAYS_INLINE typename L::Float weighed(const typename L::Int (&t)[4], const typename L::Float (&a)[4])
{
    return channel<L, kShift>(t[0]) * a[0] + channel<L, kShift>(t[1]) * a[1] + channel<L, kShift>(t[2]) * a[2] +
           channel<L, kShift>(t[3]) * a[3];
}

// The four texels around each (u, v): top left, top right, bottom left, bottom right, edges
// clamped.
template <class L, class N>
KV_ALWAYS_INLINE void fourTexels(const Picture<L>& k, typename L::Int fu, typename L::Int fv, typename L::Int (&t)[4])
{
    using Int = typename L::Int;
    const Int zero = L::splat(std::int32_t{0}), one = L::splat(std::int32_t{1});
    const Int row0 = L::max(fv, zero), row1 = L::min(fv + one, k.lastV);
    alignas(64) N at0[L::kWidth], at1[L::kWidth];
    if (k.pairs) {
        // each row's two texels as one load from column min(max(fu, 0), iw - 2); at the left
        // edge (fu = -1) both are the left one, at the right edge (fu = iw - 1) the right one
        const Int column = L::min(L::max(fu, zero), k.lastU - one);
        const typename L::Mask atLeft = L::greater(zero, fu), atRight = L::equal(fu, k.lastU);
        Int left, right;
        L::storeIndices(at0, row0, k.iw, column);
        L::gatherPairs(k.pixels, at0, left, right);
        t[0] = L::select(atRight, right, left);
        t[1] = L::select(atLeft, left, right);
        L::storeIndices(at1, row1, k.iw, column);
        L::gatherPairs(k.pixels, at1, left, right);
        t[2] = L::select(atRight, right, left);
        t[3] = L::select(atLeft, left, right);
    } else {
        const Int u0 = L::max(fu, zero), u1 = L::min(fu + one, k.lastU);
        alignas(64) N at2[L::kWidth], at3[L::kWidth];
        L::storeIndices(at0, row0, k.iw, u0);
        L::storeIndices(at1, row0, k.iw, u1);
        L::storeIndices(at2, row1, k.iw, u0);
        L::storeIndices(at3, row1, k.iw, u1);
        t[0] = L::gather(k.pixels, at0);
        t[1] = L::gather(k.pixels, at1);
        t[2] = L::gather(k.pixels, at2);
        t[3] = L::gather(k.pixels, at3);
    }
}

// Bilinear between the four nearest texel centres; colours are weighed by alpha so masked
// black never darkens the picture's border.
template <class L, class N>
KV_ALWAYS_INLINE Samples<L> bilinear(const Picture<L>& k, const double* u, const double* v)
{
    using Float = typename L::Float;
    typename L::Int fu, fv;
    Float wu, wv;
    texelAndFraction<L>(u, fu, wu);
    texelAndFraction<L>(v, fv, wv);
    typename L::Int t[4];
    fourTexels<L, N>(k, fu, fv, t);
    // weights by the distance to the texel centres, times each texel's alpha
    const Float restU = L::splat(1.0f) - wu, restV = L::splat(1.0f) - wv;
    const Float a[4] = {channel<L, kShiftA>(t[0]) * (restU * restV), channel<L, kShiftA>(t[1]) * (wu * restV),
                        channel<L, kShiftA>(t[2]) * (restU * wv), channel<L, kShiftA>(t[3]) * (wu * wv)};
    const Float total = a[0] + a[1] + a[2] + a[3];  // the cover
    // where all four are transparent this is transparent black, which solid mode draws as it
    // does unfiltered
    const typename L::Mask some = L::greater(total, L::splat(0.0f));
    const Float none = L::splat(0.0f);
    return {{L::select(some, weighed<L, kShiftR>(t, a) / total, none),
             L::select(some, weighed<L, kShiftG>(t, a) / total, none),
             L::select(some, weighed<L, kShiftB>(t, a) / total, none)},
            total / L::splat(255.0f)};
}

// The texels holding each (u, v). A transparent texel needs no skipping: with alpha 0 it
// changes nothing (solid mode excepted, which draws it).
template <class L, class N>
KV_ALWAYS_INLINE Samples<L> nearest(const Picture<L>& k, const double* u, const double* v)
{
    alignas(64) N at[L::kWidth];
    L::storeIndices(at, L::truncate(L::load(v)), k.iw, L::truncate(L::load(u)));
    const typename L::Int t = L::gather(k.pixels, at);
    return {coloursOf<L>(t), channel<L, kShiftA>(t) / L::splat(255.0f)};
}

// ---- Drawing the list ----

// Draws a group of listed pixels from `first` on, one in each lane.
template <class L, class N, int kMode, bool kBilinear>
KV_ALWAYS_INLINE void drawGroup(const Picture<L>& k, Rgba* back, const PixelList& list, const N* at, int first)
{
    const typename L::Int below = L::gather(back, at);
    const double* u = list.u + first;
    const double* v = list.v + first;
    const Samples<L> t = kBilinear ? bilinear<L, N>(k, u, v) : nearest<L, N>(k, u, v);
    const Colours<L> src{t.colour.r * k.tintR, t.colour.g * k.tintG, t.colour.b * k.tintB};
    L::scatter(back, at, blendWords<L, kMode>(below, src, t.alpha * k.alpha));
}

// Draws and empties the list, numbering texels and window pixels as N. Up to the next whole
// group the last pixel is repeated: drawn again from the same pixel below, it is stored with
// the same bytes.
template <class L, class N, int kMode, bool kBilinear>
void drawListed(const Picture<L>& k, Rgba* back, int width, PixelList& list)
{
    const int last = list.count - 1;
    for (int n = list.count; n % L::kWidth != 0; ++n) {
        list.u[n] = list.u[last];
        list.v[n] = list.v[last];
        if constexpr (std::is_same_v<N, Narrow>) {
            list.at[n] = list.at[last];
        } else {
            list.row[n] = list.row[last];
            list.column[n] = list.column[last];
        }
    }
    const N* at = nullptr;
    alignas(64) Wide wide[std::is_same_v<N, Wide> ? kListed + kMostLanes : 1];
    if constexpr (std::is_same_v<N, Wide>) {
        // the window pixels' numbers from their rows and columns, before they are drawn
        for (int first = 0; first < list.count; first += L::kWidth) {
            L::storeIndices(wide + first, L::load(list.row + first), width, L::load(list.column + first));
        }
        at = wide;
    } else {
        at = list.at;
    }
    for (int first = 0; first < list.count; first += L::kWidth) {
        drawGroup<L, N, kMode, kBilinear>(k, back, list, at + first, first);
    }
    list.count = 0;
}

// ---- The walk ----

// What a block of rows steps by, column after column, and the tests for inside.
template <class L>
struct ColumnSteps {
    typename L::Double stepU, stepV, zero, limitU, limitV;
};

// What draws and empties the list: drawListed() for a blend mode and a sampling, built for the
// lane type's instruction set and kept out of the walk's loop.
template <class L>
using ListDraw = void (*)(const Picture<L>&, Rgba*, int, PixelList&);

// The columns of one block of rows (`inBox`: the lanes of rows inside the bounding box), from
// the rows' first u and v and window numbers `at` (or their row numbers, numbered in 64 bits):
// the pixels inside go onto the list, which is drawn whenever it is about to overflow.
template <class L, class N, ListDraw<L> kDrawListed>
KV_ALWAYS_INLINE void listColumns(const Picture<L>& k, const PictureWalk& w, const ColumnSteps<L>& c, Rgba* back,
                                  int width, const typename L::Double& firstU, const typename L::Double& firstV,
                                  const typename L::Int& firstAt, const typename L::Int& rows, unsigned inBox,
                                  PixelList& list)
{
    typename L::Double u = firstU, v = firstV;
    typename L::Int at = firstAt;
    int listed = list.count;  // out of memory while the columns are walked
    for (int px = w.x0; px < w.x1; ++px) {
        const auto insideU = L::both(L::greaterEqual(u, c.zero), L::less(u, c.limitU));
        const auto insideV = L::both(L::greaterEqual(v, c.zero), L::less(v, c.limitV));
        const unsigned inside = L::bits(L::both(insideU, insideV)) & inBox;
        if (listed > kListed - L::kWidth) {
            list.count = listed;
            kDrawListed(k, back, width, list);
            listed = 0;
        }
        L::compress(list.u + listed, u, inside);
        L::compress(list.v + listed, v, inside);
        if constexpr (std::is_same_v<N, Narrow>) {
            L::compress(list.at + listed, at, inside);
            at = at + L::splat(std::int32_t{1});
        } else {
            L::compress(list.row + listed, rows, inside);
            L::store(list.column + listed, L::splat(std::int32_t{px}));
        }
        listed += std::popcount(inside);
        u = u + c.stepU;
        v = v + c.stepV;
    }
    list.count = listed;
}

template <class L, class N, ListDraw<L> kDrawListed>
KV_ALWAYS_INLINE void drawWith(const PictureWalk& walk, Rgba* back, int width)
{
    using Double = typename L::Double;
    const PictureWalk w = walk;  // a copy of its own, which the pixel stores cannot touch
    const Picture<L> k(w);
    const ColumnSteps<L> steps{L::splat(w.stepU()), L::splat(w.stepV()), L::splat(0.0), L::splat(w.width),
                               L::splat(w.height)};
    // the rows' first u, v, at the bounding box's left edge
    const double dx0 = w.x0 + 0.5 - w.x;
    const Double acrossU = L::splat(dx0 * w.c), acrossV = L::splat(-dx0 * w.s);
    const Double sine = L::splat(w.s), cosine = L::splat(w.c);
    const Double scaleU = L::splat(double{w.scalex}), scaleV = L::splat(double{w.scaley});
    const Double handleU = L::splat(double{w.handlex}), handleV = L::splat(double{w.handley});
    // the window numbers of the block's rows at the box's left edge, from the first row's (in
    // 32 bits they wrap only in lanes past the box, which list nothing)
    std::int32_t rowsApart[kMostLanes];
    for (int l = 0; l < kMostLanes; ++l) {
        rowsApart[l] = static_cast<std::int32_t>(static_cast<std::uint32_t>(l) * static_cast<std::uint32_t>(width));
    }
    const typename L::Int across = L::load(rowsApart);
    PixelList list;
    for (int py = w.y0; py < w.y1; py += L::kWidth) {
        const typename L::Int rows = L::splat(std::int32_t{py}) + L::load(kLaneNumbers);
        const Double dy = L::toDouble(rows) + L::splat(0.5) - L::splat(double{w.y});
        const Double u = (acrossU + dy * sine) / scaleU + handleU;
        const Double v = (acrossV + dy * cosine) / scaleV + handleV;
        const unsigned inBox = (1u << std::min(L::kWidth, w.y1 - py)) - 1u;  // the lanes of rows inside the box
        const typename L::Int at = L::splat(static_cast<std::int32_t>(std::int64_t{py} * width + w.x0)) + across;
        listColumns<L, N, kDrawListed>(k, w, steps, back, width, u, v, at, rows, inBox, list);
    }
    if (list.count > 0) {
        kDrawListed(k, back, width, list);
    }
}

// ---- One entry per lane type, built for its instruction set ----

using PictureKernel = void (*)(const PictureWalk&, Rgba*, int);

template <int kMode, bool kBilinear, class N>
[[gnu::noinline]] KV_FLATTEN void listedScalar(const Picture<lanes::Scalar>& k, Rgba* back, int width, PixelList& list)
{
    drawListed<lanes::Scalar, N, kMode, kBilinear>(k, back, width, list);
}
template <int kMode, bool kBilinear, class N>
KV_FLATTEN void drawScalar(const PictureWalk& w, Rgba* back, int width)
{
    drawWith<lanes::Scalar, N, listedScalar<kMode, kBilinear, N>>(w, back, width);
}

#if defined(KELVARA_X86_LANES)
template <int kMode, bool kBilinear>
[[gnu::noinline]] KV_FLATTEN void listedSse2(const Picture<lanes::Sse2>& k, Rgba* back, int width, PixelList& list)
{
    drawListed<lanes::Sse2, Narrow, kMode, kBilinear>(k, back, width, list);
}
template <int kMode, bool kBilinear>
KV_FLATTEN void drawSse2(const PictureWalk& w, Rgba* back, int width)
{
    drawWith<lanes::Sse2, Narrow, listedSse2<kMode, kBilinear>>(w, back, width);
}

template <int kMode, bool kBilinear>
[[gnu::noinline]] KV_TARGET_AVX KV_FLATTEN void listedAvx(const Picture<lanes::Avx>& k, Rgba* back, int width,
                                                          PixelList& list)
{
    drawListed<lanes::Avx, Narrow, kMode, kBilinear>(k, back, width, list);
}
template <int kMode, bool kBilinear>
KV_TARGET_AVX KV_FLATTEN void drawAvx(const PictureWalk& w, Rgba* back, int width)
{
    drawWith<lanes::Avx, Narrow, listedAvx<kMode, kBilinear>>(w, back, width);
}

template <int kMode, bool kBilinear>
[[gnu::noinline]] KV_TARGET_AVX2 KV_FLATTEN void listedAvx2(const Picture<lanes::Avx2>& k, Rgba* back, int width,
                                                            PixelList& list)
{
    drawListed<lanes::Avx2, Narrow, kMode, kBilinear>(k, back, width, list);
}
template <int kMode, bool kBilinear>
KV_TARGET_AVX2 KV_FLATTEN void drawAvx2(const PictureWalk& w, Rgba* back, int width)
{
    drawWith<lanes::Avx2, Narrow, listedAvx2<kMode, kBilinear>>(w, back, width);
}
#endif

// Whether every texel of the picture and every window pixel of its box has a number within
// 32 bits.
bool numbersFit(const PictureWalk& w, int width)
{
    constexpr std::int64_t kMost = std::numeric_limits<Narrow>::max();
    return std::int64_t{w.iw} * w.ih <= kMost && (std::int64_t{w.y1} - 1) * width + w.x1 <= kMost;
}

// The lane type a call draws with: Best is the widest the processor runs (Avx2, else Avx,
// whose doubles fill one register, else Sse2); one it cannot run is Scalar.
lanes::LaneSet chosen(lanes::LaneSet set)
{
    using lanes::LaneSet;
    if (set == LaneSet::Best) {
        for (const LaneSet widest : {LaneSet::Avx2, LaneSet::Avx, LaneSet::Sse2}) {
            if (lanes::available(widest)) {
                return widest;
            }
        }
        return LaneSet::Scalar;
    }
    return lanes::available(set) ? set : LaneSet::Scalar;
}

template <int kMode, bool kBilinear>
PictureKernel kernelIn(lanes::LaneSet set, bool wide)
{
    if (wide) {
        return drawScalar<kMode, kBilinear, Wide>;
    }
#if defined(KELVARA_X86_LANES)
    switch (set) {
        case lanes::LaneSet::Avx2: return drawAvx2<kMode, kBilinear>;
        case lanes::LaneSet::Avx: return drawAvx<kMode, kBilinear>;
        case lanes::LaneSet::Sse2: return drawSse2<kMode, kBilinear>;
        default: break;
    }
#else
    (void)set;
#endif
    return drawScalar<kMode, kBilinear, Narrow>;
}

template <bool kBilinear>
PictureKernel kernelFor(int mode, lanes::LaneSet set, bool wide)
{
    switch (mode) {
        case kBlendMask: return kernelIn<kBlendMask, kBilinear>(set, wide);
        case kBlendAlpha: return kernelIn<kBlendAlpha, kBilinear>(set, wide);
        case kBlendLight: return kernelIn<kBlendLight, kBilinear>(set, wide);
        case kBlendShade: return kernelIn<kBlendShade, kBilinear>(set, wide);
        default: return kernelIn<kBlendSolid, kBilinear>(set, wide);  // solid, and every unknown mode
    }
}

}  // namespace

void drawPicture(const PictureWalk& w, int mode, bool bilinear, Rgba* back, int width, PictureLoop loop)
{
    const lanes::LaneSet used = chosen(loop.lanes);
    const bool wide = loop.wideNumbers || !numbersFit(w, width);
    const PictureKernel kernel = bilinear ? kernelFor<true>(mode, used, wide) : kernelFor<false>(mode, used, wide);
    kernel(w, back, width);
}

}  // namespace kelvara::platform::detail
