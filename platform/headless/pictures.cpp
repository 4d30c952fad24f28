// pictures.cpp: the headless layer's picture drawing, the pixel loops behind
// HeadlessDrawLayer::drawImage.
#include <kelvara/platform/detail/pictures.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KELVARA_AVX2_PICTURES 1  // eight pixels at a time, taken when the processor has AVX2
#endif

#include <kelvara/drawlayer.hpp>

namespace kelvara::platform::detail {

namespace {

// A picture is drawn row by row over its bounding box: each window pixel centre is taken back
// into the picture, (u, v), by stepping along the row from the box's left edge. The blend mode
// and the sampling are template arguments (kBlendSolid stands for solid and every unknown
// mode), so the pixel loops hold no switch. Two loops give the same bits: the plain one
// applies blendPixel() to one pixel and one colour channel at a time; the AVX2 one
// draws eight pixels at a time, one in each lane, with every lane taking the same operations
// in the same order (the same roundings).

// ---- The plain loop ----

template <int kMode, bool kBilinear>
[[gnu::always_inline]] inline void drawPlainPixel(Rgba& d, const PictureWalk& w, double u, double v)
{
    float r, g, b, a;
    if constexpr (!kBilinear) {
        const Rgba& t = w.pixels[static_cast<std::size_t>(static_cast<int>(v)) * static_cast<std::size_t>(w.iw) +
                                 static_cast<std::size_t>(static_cast<int>(u))];
        if (kMode != kBlendSolid && t.a == 0) {
            return;  // a transparent texel changes nothing unless drawn solid
        }
        r = t.r;
        g = t.g;
        b = t.b;
        a = t.a / 255.0f;
    } else {
        // bilinear between the four nearest texel centres, edges clamped; colours are weighed
        // by alpha so masked black never darkens the picture's border
        const double su = u - 0.5, sv = v - 0.5;  // both above -1
        const int fu = static_cast<int>(su + 1.0) - 1, fv = static_cast<int>(sv + 1.0) - 1;
        const float wu = static_cast<float>(su - fu), wv = static_cast<float>(sv - fv);
        const int u0 = std::max(fu, 0), u1 = std::min(fu + 1, w.iw - 1);
        const int v0 = std::max(fv, 0), v1 = std::min(fv + 1, w.ih - 1);
        const Rgba* row0 = w.pixels + static_cast<std::size_t>(v0) * static_cast<std::size_t>(w.iw);
        const Rgba* row1 = w.pixels + static_cast<std::size_t>(v1) * static_cast<std::size_t>(w.iw);
        const Rgba* texels[4] = {&row0[u0], &row0[u1], &row1[u0], &row1[u1]};
        const float weights[4] = {(1 - wu) * (1 - wv), wu * (1 - wv), (1 - wu) * wv, wu * wv};
        float pr = 0, pg = 0, pb = 0, pa = 0;
        for (int k = 0; k < 4; ++k) {
            const float ta = texels[k]->a * weights[k];
            pr += texels[k]->r * ta;
            pg += texels[k]->g * ta;
            pb += texels[k]->b * ta;
            pa += ta;
        }
        // where all four are transparent this is transparent black, which solid mode draws
        // as it does unfiltered
        r = pa > 0.0f ? pr / pa : 0.0f;
        g = pa > 0.0f ? pg / pa : 0.0f;
        b = pa > 0.0f ? pb / pa : 0.0f;
        a = pa / 255.0f;
    }
    blendPixel<kMode>(d, r * w.tintR, g * w.tintG, b * w.tintB, a * w.alpha);
}

template <int kMode, bool kBilinear>
void drawPlainRows(Rgba* back, int width, const PictureWalk& walk)
{
    const PictureWalk w = walk;  // a copy of its own, which the pixel stores cannot touch
    const double uStep = w.stepU(), vStep = w.stepV();
    for (int py = w.y0; py < w.y1; ++py) {
        int px;
        double u, v;
        if (!w.runStart(py, px, u, v)) {
            continue;
        }
        Rgba* row = back + static_cast<std::size_t>(py) * static_cast<std::size_t>(width);
        for (; px < w.x1 && w.inside(u, v); ++px, u += uStep, v += vStep) {
            drawPlainPixel<kMode, kBilinear>(row[px], w, u, v);
        }
    }
}

// ---- The AVX2 loop ----
//
// The pixels of the runs are listed first (where they are and their u, v, stepped as the plain
// loop steps them), then drawn eight at a time, each in its own lane: the red, green, blue and
// alpha of the eight samples and of the eight pixels below are vectors of their own. Texels
// and the pixels below are loaded one by one (gathers are slow on many processors).

#if defined(KELVARA_AVX2_PICTURES)

#define KELVARA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

constexpr int kListed = 128;  // pixels listed before they are drawn, a multiple of eight

struct PixelList {
    // eight more: the walk may write up to three past the count, drawListed() eight
    alignas(32) double u[kListed + 8];
    alignas(32) double v[kListed + 8];
    alignas(32) std::uint32_t at[kListed + 8];  // y * window width + x
    int count = 0;
};

// What every group of eight needs, in vectors.
struct EightWide {
    const Rgba* pixels;
    bool pairs;  // whether the picture is at least two texels wide
    __m256i lastU, lastV, iw;
    __m256 tintR, tintG, tintB, alpha;
};

KELVARA_AVX2_INLINE std::uint32_t loadBits(const Rgba* p)
{
    std::uint32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    return bits;
}

KELVARA_AVX2_INLINE void storeBits(Rgba* p, std::uint32_t bits)
{
    std::memcpy(static_cast<void*>(p), &bits, sizeof bits);
}

// Eight colours from `base` by their numbers (in memory), side by side.
KELVARA_AVX2_INLINE __m256i colours(const Rgba* base, const std::uint32_t* n)
{
    __m128i low = _mm_cvtsi32_si128(static_cast<int>(loadBits(base + n[0])));
    low = _mm_insert_epi32(low, static_cast<int>(loadBits(base + n[1])), 1);
    low = _mm_insert_epi32(low, static_cast<int>(loadBits(base + n[2])), 2);
    low = _mm_insert_epi32(low, static_cast<int>(loadBits(base + n[3])), 3);
    __m128i high = _mm_cvtsi32_si128(static_cast<int>(loadBits(base + n[4])));
    high = _mm_insert_epi32(high, static_cast<int>(loadBits(base + n[5])), 1);
    high = _mm_insert_epi32(high, static_cast<int>(loadBits(base + n[6])), 2);
    high = _mm_insert_epi32(high, static_cast<int>(loadBits(base + n[7])), 3);
    return _mm256_set_m128i(high, low);
}

// Eight texels by their numbers in the picture. The numbers go through memory: taking them
// out of the vector lane by lane would crowd the shuffle port, which the loads' inserts need.
KELVARA_AVX2_INLINE __m256i texelsAt(const Rgba* pixels, __m256i numbers)
{
    alignas(32) std::uint32_t n[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(n), numbers);
    asm("" : "+m"(n));  // read back from memory, not lane by lane
    return colours(pixels, n);
}

// Eight pairs of neighbouring texels in a row, by the left one's number: the left ones and
// the right ones side by side.
KELVARA_AVX2_INLINE void texelPairsAt(const Rgba* pixels, __m256i numbers, __m256i& left, __m256i& right)
{
    alignas(32) std::uint32_t n[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(n), numbers);
    asm("" : "+m"(n));  // read back from memory, not lane by lane
    auto pair = [pixels](std::uint32_t at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + at)); };
    // pairs 0, 1, 4, 5 and pairs 2, 3, 6, 7; then the left and the right texel of each, in order
    const __m256i first =
        _mm256_set_m128i(_mm_unpacklo_epi64(pair(n[4]), pair(n[5])), _mm_unpacklo_epi64(pair(n[0]), pair(n[1])));
    const __m256i second =
        _mm256_set_m128i(_mm_unpacklo_epi64(pair(n[6]), pair(n[7])), _mm_unpacklo_epi64(pair(n[2]), pair(n[3])));
    left = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), 0x88));
    right = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), 0xDD));
}

// One byte of each of eight colours as floats 0..255.
template <int kShift>
KELVARA_AVX2_INLINE __m256 channel(__m256i eight)
{
    if constexpr (kShift == 24) {
        return _mm256_cvtepi32_ps(_mm256_srli_epi32(eight, 24));
    } else {
        return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(eight, kShift), _mm256_set1_epi32(0xFF)));
    }
}

// toByte() of eight values, as 0..255 in the lanes.
KELVARA_AVX2_INLINE __m256i toByteLanes(__m256 v)
{
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(_mm256_add_ps(clamped, _mm256_set1_ps(0.5f)));
}

// For eight coordinates c >= 0: the texel whose centre is at or below c, floor(c - 0.5), and
// the float distance past it, as the plain loop takes them.
KELVARA_AVX2_INLINE void texelAndFraction(const double* c, __m256i& whole, __m256& fraction)
{
    const __m256d half = _mm256_set1_pd(0.5), one = _mm256_set1_pd(1.0);
    const __m256d s0 = _mm256_sub_pd(_mm256_load_pd(c), half), s1 = _mm256_sub_pd(_mm256_load_pd(c + 4), half);
    const __m128i f0 = _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(s0, one)), _mm_set1_epi32(1));
    const __m128i f1 = _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(s1, one)), _mm_set1_epi32(1));
    whole = _mm256_set_m128i(f1, f0);
    fraction = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(s1, _mm256_cvtepi32_pd(f1))),
                               _mm256_cvtpd_ps(_mm256_sub_pd(s0, _mm256_cvtepi32_pd(f0))));
}

struct EightSamples {
    __m256 r, g, b, a;  // colour 0..255, alpha 0..1
};

// c00 a00 + c10 a10 + c01 a01 + c11 a11, added in this order
KELVARA_AVX2_INLINE __m256 weighedSum(__m256 c00, __m256 c10, __m256 c01, __m256 c11, __m256 a00, __m256 a10,
                                      __m256 a01, __m256 a11)
{
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c00, a00), _mm256_mul_ps(c10, a10)), _mm256_mul_ps(c01, a01)),
        _mm256_mul_ps(c11, a11));
}

// Bilinear between the four nearest texel centres, as drawPlainPixel() samples.
KELVARA_AVX2_INLINE EightSamples bilinearEight(const EightWide& k, const double* u, const double* v)
{
    __m256i fu, fv;
    __m256 wu, wv;
    texelAndFraction(u, fu, wu);
    texelAndFraction(v, fv, wv);
    // edges clamped
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i row0 = _mm256_mullo_epi32(_mm256_max_epi32(fv, zero), k.iw);
    const __m256i row1 = _mm256_mullo_epi32(_mm256_min_epi32(_mm256_add_epi32(fv, one), k.lastV), k.iw);
    __m256i t00, t10, t01, t11;
    if (k.pairs) {
        // each row's two texels as one load from column min(max(fu, 0), iw - 2); at the left
        // edge (fu = -1) both are the left one, at the right edge (fu = iw - 1) the right one
        const __m256i column = _mm256_min_epi32(_mm256_max_epi32(fu, zero), _mm256_sub_epi32(k.lastU, one));
        const __m256i atLeft = _mm256_cmpgt_epi32(zero, fu), atRight = _mm256_cmpeq_epi32(fu, k.lastU);
        __m256i left, right;
        texelPairsAt(k.pixels, _mm256_add_epi32(row0, column), left, right);
        t00 = _mm256_blendv_epi8(left, right, atRight);
        t10 = _mm256_blendv_epi8(right, left, atLeft);
        texelPairsAt(k.pixels, _mm256_add_epi32(row1, column), left, right);
        t01 = _mm256_blendv_epi8(left, right, atRight);
        t11 = _mm256_blendv_epi8(right, left, atLeft);
    } else {
        const __m256i u0 = _mm256_max_epi32(fu, zero), u1 = _mm256_min_epi32(_mm256_add_epi32(fu, one), k.lastU);
        t00 = texelsAt(k.pixels, _mm256_add_epi32(row0, u0));
        t10 = texelsAt(k.pixels, _mm256_add_epi32(row0, u1));
        t01 = texelsAt(k.pixels, _mm256_add_epi32(row1, u0));
        t11 = texelsAt(k.pixels, _mm256_add_epi32(row1, u1));
    }
    // weights by the distance to the texel centres, times each texel's alpha
    const __m256 restU = _mm256_sub_ps(_mm256_set1_ps(1.0f), wu), restV = _mm256_sub_ps(_mm256_set1_ps(1.0f), wv);
    const __m256 a00 = _mm256_mul_ps(channel<24>(t00), _mm256_mul_ps(restU, restV));
    const __m256 a10 = _mm256_mul_ps(channel<24>(t10), _mm256_mul_ps(wu, restV));
    const __m256 a01 = _mm256_mul_ps(channel<24>(t01), _mm256_mul_ps(restU, wv));
    const __m256 a11 = _mm256_mul_ps(channel<24>(t11), _mm256_mul_ps(wu, wv));
    // alpha-weighted colours, added in the plain loop's order; the weights' sum holds the cover
    const __m256 total = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(a00, a10), a01), a11);
    const __m256 r = weighedSum(channel<0>(t00), channel<0>(t10), channel<0>(t01), channel<0>(t11), a00, a10, a01, a11);
    const __m256 g = weighedSum(channel<8>(t00), channel<8>(t10), channel<8>(t01), channel<8>(t11), a00, a10, a01, a11);
    const __m256 b =
        weighedSum(channel<16>(t00), channel<16>(t10), channel<16>(t01), channel<16>(t11), a00, a10, a01, a11);
    // where all four are transparent: transparent black
    const __m256 some = _mm256_cmp_ps(total, _mm256_setzero_ps(), _CMP_GT_OQ);
    return {_mm256_and_ps(_mm256_div_ps(r, total), some), _mm256_and_ps(_mm256_div_ps(g, total), some),
            _mm256_and_ps(_mm256_div_ps(b, total), some), _mm256_div_ps(total, _mm256_set1_ps(255.0f))};
}

// The texels holding the eight (u, v), as drawPlainPixel() samples without the filter.
KELVARA_AVX2_INLINE EightSamples nearestEight(const EightWide& k, const double* u, const double* v)
{
    const __m256i column =
        _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_load_pd(u + 4)), _mm256_cvttpd_epi32(_mm256_load_pd(u)));
    const __m256i row =
        _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_load_pd(v + 4)), _mm256_cvttpd_epi32(_mm256_load_pd(v)));
    const __m256i t = texelsAt(k.pixels, _mm256_add_epi32(_mm256_mullo_epi32(row, k.iw), column));
    // a transparent texel needs no skipping here: with alpha 0 it changes nothing (solid mode
    // excepted, which draws it)
    return {channel<0>(t), channel<8>(t), channel<16>(t), _mm256_div_ps(channel<24>(t), _mm256_set1_ps(255.0f))};
}

// Draws the listed pixels from `first` on, eight of them (the list is padded to eights), as
// blendPixel() puts them.
template <int kMode, bool kBilinear>
KELVARA_AVX2_INLINE void drawEight(Rgba* back, const EightWide& k, const PixelList& list, int first)
{
    const double* u = list.u + first;
    const double* v = list.v + first;
    const EightSamples t = kBilinear ? bilinearEight(k, u, v) : nearestEight(k, u, v);
    const __m256 r = _mm256_mul_ps(t.r, k.tintR), g = _mm256_mul_ps(t.g, k.tintG), b = _mm256_mul_ps(t.b, k.tintB);
    const __m256 a = _mm256_mul_ps(t.a, k.alpha);
    const std::uint32_t* at = list.at + first;
    const __m256i below = colours(back, at);
    __m256 outR, outG, outB;
    if constexpr (kMode == kBlendMask || kMode == kBlendSolid) {
        outR = r;
        outG = g;
        outB = b;
    } else {
        const __m256 dr = channel<0>(below), dg = channel<8>(below), db = channel<16>(below);
        const __m256 keep = _mm256_sub_ps(_mm256_set1_ps(1.0f), a);
        if constexpr (kMode == kBlendAlpha) {
            outR = _mm256_add_ps(_mm256_mul_ps(r, a), _mm256_mul_ps(dr, keep));
            outG = _mm256_add_ps(_mm256_mul_ps(g, a), _mm256_mul_ps(dg, keep));
            outB = _mm256_add_ps(_mm256_mul_ps(b, a), _mm256_mul_ps(db, keep));
        } else if constexpr (kMode == kBlendLight) {
            outR = _mm256_add_ps(dr, _mm256_mul_ps(r, a));
            outG = _mm256_add_ps(dg, _mm256_mul_ps(g, a));
            outB = _mm256_add_ps(db, _mm256_mul_ps(b, a));
        } else {
            const __m256 full = _mm256_set1_ps(255.0f);
            outR = _mm256_mul_ps(dr, _mm256_add_ps(keep, _mm256_mul_ps(_mm256_div_ps(r, full), a)));
            outG = _mm256_mul_ps(dg, _mm256_add_ps(keep, _mm256_mul_ps(_mm256_div_ps(g, full), a)));
            outB = _mm256_mul_ps(db, _mm256_add_ps(keep, _mm256_mul_ps(_mm256_div_ps(b, full), a)));
        }
    }
    __m256i out = _mm256_or_si256(_mm256_or_si256(toByteLanes(outR), _mm256_slli_epi32(toByteLanes(outG), 8)),
                                  _mm256_slli_epi32(toByteLanes(outB), 16));
    if constexpr (kMode == kBlendMask || kMode == kBlendSolid) {
        out = _mm256_or_si256(out, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));  // opaque
        if constexpr (kMode == kBlendMask) {
            // pixels whose alpha is under half are not drawn
            const __m256 drawn = _mm256_cmp_ps(a, _mm256_set1_ps(0.5f), _CMP_GE_OQ);
            out = _mm256_blendv_epi8(below, out, _mm256_castps_si256(drawn));
        }
    } else {
        // the alpha below stays
        out = _mm256_or_si256(out, _mm256_and_si256(below, _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
    }
    alignas(32) std::uint32_t bytes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), out);
    asm("" : "+m"(bytes));  // stored from memory, not lane by lane
    for (int i = 0; i < 8; ++i) {
        storeBits(back + at[i], bytes[i]);
    }
}

// Draws and empties the list. Up to the next eight the last pixel is repeated (written eight
// times past the count, into the list's spare room): drawn again from the same pixel below,
// it is stored with the same bytes.
template <int kMode, bool kBilinear>
__attribute__((target("avx2"), noinline)) void drawListed(Rgba* back, const EightWide& k, PixelList& list)
{
    const int last = list.count - 1;
    const __m256d u = _mm256_set1_pd(list.u[last]), v = _mm256_set1_pd(list.v[last]);
    _mm256_storeu_pd(list.u + list.count, u);
    _mm256_storeu_pd(list.u + list.count + 4, u);
    _mm256_storeu_pd(list.v + list.count, v);
    _mm256_storeu_pd(list.v + list.count + 4, v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(list.at + list.count),
                        _mm256_set1_epi32(static_cast<int>(list.at[last])));
    for (int first = 0; first < list.count; first += 8) {
        drawEight<kMode, kBilinear>(back, k, list, first);
    }
    list.count = 0;
}

// Which lanes a group of four keeps, by the mask of the kept ones: the kept lanes' numbers
// first, in order (what follows lies past the list's count). For the four doubles of a
// 256-bit vector, as eight 32-bit halves; and for four 32-bit lanes. One entry a cache line.
struct alignas(64) KeptLanes {
    std::int32_t halves[8];
    std::int32_t quarters[4];
};

constexpr std::array<KeptLanes, 16> keptLanes()
{
    std::array<KeptLanes, 16> t{};
    for (int mask = 0; mask < 16; ++mask) {
        int n = 0;
        for (int lane = 0; lane < 4; ++lane) {
            if ((mask >> lane) & 1) {
                t[mask].halves[2 * n] = 2 * lane;
                t[mask].halves[2 * n + 1] = 2 * lane + 1;
                t[mask].quarters[n] = lane;
                ++n;
            }
        }
    }
    return t;
}

constexpr std::array<KeptLanes, 16> kKeptLanes = keptLanes();

// The plain loop's walk (runStart() and the run after it), four rows at a time: the lanes of
// one vector hold the u (or the v) of four rows' pixels in the same column, stepped along the
// rows together, so that one comparison tells which of four pixels lie inside the picture.
// Each lane takes the same additions in the same order as the plain loop's u and v, so it
// holds the same values; and as a row's pixels inside form one run (see runStart()), the
// pixels inside are the plain loop's pixels. Column by column, those are listed.
// What a block of four rows steps by, column after column: u and v, and the tests for inside.
struct ColumnSteps {
    __m256d stepU;
    __m256d stepV;
    __m256d zero;
    __m256d limitU;
    __m256d limitV;
};

// The columns of one block of four rows (`rows`: the lanes of rows inside the box), from the
// rows' first u, v and window positions `at`: the pixels inside go onto the list, which is drawn
// whenever it is about to overflow.
template <int kMode, bool kBilinear>
KELVARA_AVX2_INLINE void listColumns(Rgba* back, const EightWide& k, const PictureWalk& w, const ColumnSteps& c,
                                     __m256d u, __m256d v, __m128i at, unsigned rows, PixelList& list)
{
    std::size_t listed = static_cast<std::size_t>(list.count);  // out of memory while the columns are walked
    for (int px = w.x0; px < w.x1; ++px) {
        const __m256d insideU =
            _mm256_and_pd(_mm256_cmp_pd(u, c.zero, _CMP_GE_OQ), _mm256_cmp_pd(u, c.limitU, _CMP_LT_OQ));
        const __m256d insideV =
            _mm256_and_pd(_mm256_cmp_pd(v, c.zero, _CMP_GE_OQ), _mm256_cmp_pd(v, c.limitV, _CMP_LT_OQ));
        const unsigned inside = static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(insideU, insideV))) & rows;
        if (listed > kListed - 4) {
            list.count = static_cast<int>(listed);
            drawListed<kMode, kBilinear>(back, k, list);
            listed = 0;
        }
        // the pixels inside, side by side at the list's end (up to three more are written)
        const KeptLanes& kept = kKeptLanes[inside];
        const __m256i halves = _mm256_load_si256(reinterpret_cast<const __m256i*>(kept.halves));
        const __m128i quarters = _mm_load_si128(reinterpret_cast<const __m128i*>(kept.quarters));
        _mm256_storeu_pd(list.u + listed, _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(u), halves)));
        _mm256_storeu_pd(list.v + listed, _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), halves)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list.at + listed),
                         _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(at), quarters)));
        listed += static_cast<unsigned>(std::popcount(inside));
        at = _mm_add_epi32(at, _mm_set1_epi32(1));
        u = _mm256_add_pd(u, c.stepU);
        v = _mm256_add_pd(v, c.stepV);
    }
    list.count = static_cast<int>(listed);
}

// The plain loop's walk (runStart() and the run after it), four rows at a time: the lanes of
// one vector hold the u (or the v) of four rows' pixels in the same column, stepped along the
// rows together, so that one comparison tells which of four pixels lie inside the picture.
// Each lane takes the same additions in the same order as the plain loop's u and v, so it
// holds the same values; and as a row's pixels inside form one run (see runStart()), the
// pixels inside are the plain loop's pixels. Column by column, those are listed.
template <int kMode, bool kBilinear>
__attribute__((target("avx2"))) void drawAvx2Rows(Rgba* back, int width, const PictureWalk& walk)
{
    const PictureWalk w = walk;  // a copy of its own, which the pixel stores cannot touch
    const EightWide k{w.pixels,
                      w.iw >= 2,
                      _mm256_set1_epi32(w.iw - 1),
                      _mm256_set1_epi32(w.ih - 1),
                      _mm256_set1_epi32(w.iw),
                      _mm256_set1_ps(w.tintR),
                      _mm256_set1_ps(w.tintG),
                      _mm256_set1_ps(w.tintB),
                      _mm256_set1_ps(w.alpha)};
    const ColumnSteps steps{_mm256_set1_pd(w.stepU()), _mm256_set1_pd(w.stepV()), _mm256_setzero_pd(),
                            _mm256_set1_pd(w.width), _mm256_set1_pd(w.height)};
    // the rows' first u, v (at the bounding box's left edge) as runStart() has them
    const double dx0 = w.x0 + 0.5 - w.x;
    const __m256d acrossU = _mm256_set1_pd(dx0 * w.c), acrossV = _mm256_set1_pd(-dx0 * w.s);
    PixelList list;
    for (int py = w.y0; py < w.y1; py += 4) {
        const __m256d dy = _mm256_sub_pd(_mm256_add_pd(_mm256_setr_pd(py, py + 1, py + 2, py + 3), _mm256_set1_pd(0.5)),
                                         _mm256_set1_pd(w.y));
        const __m256d u = _mm256_add_pd(
            _mm256_div_pd(_mm256_add_pd(acrossU, _mm256_mul_pd(dy, _mm256_set1_pd(w.s))), _mm256_set1_pd(w.scalex)),
            _mm256_set1_pd(w.handlex));
        const __m256d v = _mm256_add_pd(
            _mm256_div_pd(_mm256_add_pd(acrossV, _mm256_mul_pd(dy, _mm256_set1_pd(w.c))), _mm256_set1_pd(w.scaley)),
            _mm256_set1_pd(w.handley));
        const unsigned rows = (1u << std::min(4, w.y1 - py)) - 1;  // the lanes of rows inside the box
        const std::uint32_t first =
            static_cast<std::uint32_t>(py) * static_cast<std::uint32_t>(width) + static_cast<std::uint32_t>(w.x0);
        const std::uint32_t across = static_cast<std::uint32_t>(width);
        const __m128i at = _mm_setr_epi32(static_cast<int>(first), static_cast<int>(first + across),
                                          static_cast<int>(first + 2 * across), static_cast<int>(first + 3 * across));
        listColumns<kMode, kBilinear>(back, k, w, steps, u, v, at, rows, list);
    }
    if (list.count > 0) {
        drawListed<kMode, kBilinear>(back, k, list);
    }
}

#undef KELVARA_AVX2_INLINE

#endif

template <int kMode, bool kBilinear>
void drawRows(Rgba* back, int width, const PictureWalk& w, bool avx2)
{
#if defined(KELVARA_AVX2_PICTURES)
    if (avx2) {
        drawAvx2Rows<kMode, kBilinear>(back, width, w);
        return;
    }
#endif
    (void)avx2;
    drawPlainRows<kMode, kBilinear>(back, width, w);
}

template <bool kBilinear>
void drawPictureInMode(int mode, Rgba* back, int width, const PictureWalk& w, bool avx2)
{
    switch (mode) {
        case kBlendMask: drawRows<kBlendMask, kBilinear>(back, width, w, avx2); return;
        case kBlendAlpha: drawRows<kBlendAlpha, kBilinear>(back, width, w, avx2); return;
        case kBlendLight: drawRows<kBlendLight, kBilinear>(back, width, w, avx2); return;
        case kBlendShade: drawRows<kBlendShade, kBilinear>(back, width, w, avx2); return;
        default:  // solid, and every unknown mode
            drawRows<kBlendSolid, kBilinear>(back, width, w, avx2);
            return;
    }
}

}  // namespace

void drawPicture(const PictureWalk& w, int mode, bool bilinear, Rgba* back, int width, bool avx2)
{
    if (bilinear) {
        drawPictureInMode<true>(mode, back, width, w, avx2);
    } else {
        drawPictureInMode<false>(mode, back, width, w, avx2);
    }
}

bool hasAvx2PictureLoop()
{
#if defined(KELVARA_AVX2_PICTURES)
    static const bool has = [] {
        __builtin_cpu_init();  // also when asked during static initialisation
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace kelvara::platform::detail
