// lanes.hpp: one lane type per instruction set, with the few operations the fast paths need.
// Internal to the engine.
//
// A kernel is written once over a lane type L and instantiated for each width a machine can
// run: L::Float holds kWidth floats, L::Double the same lanes widened to double, L::Int their
// IDs, L::Mask and L::DoubleMask the lanes a comparison holds for. Each operation rounds lane
// by lane exactly as the scalar operation does (packed IEEE arithmetic), so every width gives
// the bits of the scalar lane type, which is the plain code itself.
//
//   Scalar  1 lane, plain float and double: any processor
//   Sse2    4 lanes (doubles in two registers of 2): every x86-64 processor
//   Avx     4 lanes (floats as Sse2, doubles in one register of 4): x86-64 with AVX
//   Avx2    8 lanes (doubles in two registers of 4): x86-64 processors with AVX2
// The operations of Avx and Avx2 are built for their instruction set and inline only into
// functions built for it (KV_TARGET_AVX or KV_TARGET_AVX2 with KV_FLATTEN on a kernel's entry).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/portable.hpp"

#if defined(KELVARA_X86_LANES)
#include <immintrin.h>
#endif

namespace kelvara::detail::lanes {

/// The lane types a kernel is built for; Best lets the kernel take the fastest the processor has.
enum class LaneSet { Best, Scalar, Sse2, Avx, Avx2 };

/// Whether the processor running the program has the instruction set of `set`.
inline bool available(LaneSet set)
{
    switch (set) {
        case LaneSet::Avx: return cpuHasAvx();
        case LaneSet::Avx2: return cpuHasAvx2();
#if !defined(KELVARA_X86_LANES)
        case LaneSet::Sse2: return false;
#endif
        default: return true;
    }
}

/// The lowest lane whose bit is set in `bits` (not 0).
inline int lowestLane(unsigned bits) { return std::countr_zero(bits); }

struct Scalar {
    static constexpr int kWidth = 1;
    using Float = float;
    using Double = double;
    using Int = std::int32_t;
    using Mask = bool;
    using DoubleMask = bool;

    static Float load(const float* p) { return *p; }
    static Int load(const std::int32_t* p) { return *p; }
    static Float splat(float v) { return v; }
    static Double splat(double v) { return v; }
    static Int splat(std::int32_t v) { return v; }

    static Float abs(Float a) { return std::fabs(a); }
    static Double sqrt(Double a) { return std::sqrt(a); }
    static Double toDouble(Float a) { return static_cast<double>(a); }
    static Float toFloat(Double a) { return static_cast<float>(a); }

    static Mask less(Float a, Float b) { return a < b; }
    static Mask greater(Float a, Float b) { return a > b; }
    static Mask equal(Float a, Float b) { return a == b; }
    static Mask notEqual(Float a, Float b) { return a != b; }  // true for a NaN
    static Mask equal(Int a, Int b) { return a == b; }
    static DoubleMask notGreaterEqual(Double a, Double b) { return !(a >= b); }  // true for a NaN
    static DoubleMask notEqual(Double a, Double b) { return a != b; }

    static Mask both(Mask a, Mask b) { return a && b; }
    static Mask either(Mask a, Mask b) { return a || b; }
    static Mask butNot(Mask a, Mask b) { return a && !b; }
    static unsigned bits(Mask m) { return m ? 1u : 0u; }

    /// x and y of the pairs at base[index[l]] (a pair: two floats, x first).
    template <class Pair>
    static void loadPairs(const Pair* base, const int* index, Float& x, Float& y)
    {
        x = base[index[0]].x;
        y = base[index[0]].y;
    }
    /// Stores lane l to base[index[l]] where bit l of `lanes` is set.
    template <class Pair>
    static void storePairs(Pair* base, const int* index, Float x, Float y, unsigned lanes)
    {
        if (lanes != 0) {
            base[index[0]].x = x;
            base[index[0]].y = y;
        }
    }
};

#if defined(KELVARA_X86_LANES)

struct Sse2 {
    static constexpr int kWidth = 4;
    struct Float {
        __m128 v;
    };
    struct Double {  // lanes 0 and 1, then 2 and 3
        __m128d low;
        __m128d high;
    };
    struct Int {
        __m128i v;
    };
    struct Mask {
        __m128 v;
    };
    struct DoubleMask {
        __m128d low;
        __m128d high;
    };

    static Float load(const float* p) { return {_mm_loadu_ps(p)}; }
    static Int load(const std::int32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
    static Float splat(float v) { return {_mm_set1_ps(v)}; }
    static Double splat(double v) { return {_mm_set1_pd(v), _mm_set1_pd(v)}; }
    static Int splat(std::int32_t v) { return {_mm_set1_epi32(v)}; }

    static Float abs(Float a) { return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)))}; }
    static Double sqrt(Double a) { return {_mm_sqrt_pd(a.low), _mm_sqrt_pd(a.high)}; }
    static Double toDouble(Float a) { return {_mm_cvtps_pd(a.v), _mm_cvtps_pd(_mm_movehl_ps(a.v, a.v))}; }
    static Float toFloat(Double a) { return {_mm_movelh_ps(_mm_cvtpd_ps(a.low), _mm_cvtpd_ps(a.high))}; }

    static Mask less(Float a, Float b) { return {_mm_cmplt_ps(a.v, b.v)}; }
    static Mask greater(Float a, Float b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
    static Mask equal(Float a, Float b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
    static Mask notEqual(Float a, Float b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
    static Mask equal(Int a, Int b) { return {_mm_castsi128_ps(_mm_cmpeq_epi32(a.v, b.v))}; }
    static DoubleMask notGreaterEqual(Double a, Double b)
    {
        return {_mm_cmpnge_pd(a.low, b.low), _mm_cmpnge_pd(a.high, b.high)};
    }
    static DoubleMask notEqual(Double a, Double b)
    {
        return {_mm_cmpneq_pd(a.low, b.low), _mm_cmpneq_pd(a.high, b.high)};
    }

    static Mask both(Mask a, Mask b) { return {_mm_and_ps(a.v, b.v)}; }
    static Mask either(Mask a, Mask b) { return {_mm_or_ps(a.v, b.v)}; }
    static Mask butNot(Mask a, Mask b) { return {_mm_andnot_ps(b.v, a.v)}; }
    static unsigned bits(Mask m) { return static_cast<unsigned>(_mm_movemask_ps(m.v)); }
    static unsigned bits(DoubleMask m)
    {
        return static_cast<unsigned>(_mm_movemask_pd(m.low) | (_mm_movemask_pd(m.high) << 2));
    }

    // Four pairs as (x0, x1, x2, x3) and (y0, y1, y2, y3): two pairs per 8-byte load, two shuffles.
    template <class Pair>
    static void loadPairs(const Pair* base, const int* index, Float& x, Float& y)
    {
        static_assert(sizeof(Pair) == 8, "a pair is two floats");
        const auto pairAt = [base](int i) { return _mm_load_sd(reinterpret_cast<const double*>(base + i)); };
        const __m128 front = _mm_castpd_ps(_mm_unpacklo_pd(pairAt(index[0]), pairAt(index[1])));  // x0 y0 x1 y1
        const __m128 back = _mm_castpd_ps(_mm_unpacklo_pd(pairAt(index[2]), pairAt(index[3])));   // x2 y2 x3 y3
        x.v = _mm_shuffle_ps(front, back, _MM_SHUFFLE(2, 0, 2, 0));
        y.v = _mm_shuffle_ps(front, back, _MM_SHUFFLE(3, 1, 3, 1));
    }
    template <class Pair>
    static void storePairs(Pair* base, const int* index, Float x, Float y, unsigned lanes)
    {
        const __m128 front = _mm_unpacklo_ps(x.v, y.v);  // x0 y0 x1 y1
        const __m128 back = _mm_unpackhi_ps(x.v, y.v);   // x2 y2 x3 y3
        if (lanes == 0xFu) {
            _mm_storel_pi(reinterpret_cast<__m64*>(base + index[0]), front);
            _mm_storeh_pi(reinterpret_cast<__m64*>(base + index[1]), front);
            _mm_storel_pi(reinterpret_cast<__m64*>(base + index[2]), back);
            _mm_storeh_pi(reinterpret_cast<__m64*>(base + index[3]), back);
            return;
        }
        alignas(16) float pairs[8];
        _mm_store_ps(pairs, front);
        _mm_store_ps(pairs + 4, back);
        for (unsigned open = lanes; open != 0; open &= open - 1) {
            const int l = lowestLane(open);
            base[index[l]].x = pairs[2 * l];
            base[index[l]].y = pairs[2 * l + 1];
        }
    }
};

inline Sse2::Float operator+(Sse2::Float a, Sse2::Float b) { return {_mm_add_ps(a.v, b.v)}; }
inline Sse2::Float operator-(Sse2::Float a, Sse2::Float b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Sse2::Float operator*(Sse2::Float a, Sse2::Float b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Sse2::Double operator+(Sse2::Double a, Sse2::Double b)
{
    return {_mm_add_pd(a.low, b.low), _mm_add_pd(a.high, b.high)};
}
inline Sse2::Double operator-(Sse2::Double a, Sse2::Double b)
{
    return {_mm_sub_pd(a.low, b.low), _mm_sub_pd(a.high, b.high)};
}
inline Sse2::Double operator*(Sse2::Double a, Sse2::Double b)
{
    return {_mm_mul_pd(a.low, b.low), _mm_mul_pd(a.high, b.high)};
}
inline Sse2::Double operator/(Sse2::Double a, Sse2::Double b)
{
    return {_mm_div_pd(a.low, b.low), _mm_div_pd(a.high, b.high)};
}

// The float lanes are Sse2's; the doubles fill one AVX register.
struct Avx : Sse2 {
    struct Double {
        __m256d v;
    };
    struct DoubleMask {
        __m256d v;
    };
    using Sse2::bits;
    using Sse2::notEqual;
    using Sse2::splat;

    KV_TARGET_AVX static Double splat(double v) { return {_mm256_set1_pd(v)}; }
    KV_TARGET_AVX static Double sqrt(Double a) { return {_mm256_sqrt_pd(a.v)}; }
    KV_TARGET_AVX static Double toDouble(Float a) { return {_mm256_cvtps_pd(a.v)}; }
    KV_TARGET_AVX static Float toFloat(Double a) { return {_mm256_cvtpd_ps(a.v)}; }
    KV_TARGET_AVX static DoubleMask notGreaterEqual(Double a, Double b)
    {
        return {_mm256_cmp_pd(a.v, b.v, _CMP_NGE_UQ)};
    }
    KV_TARGET_AVX static DoubleMask notEqual(Double a, Double b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_UQ)}; }
    KV_TARGET_AVX static unsigned bits(DoubleMask m) { return static_cast<unsigned>(_mm256_movemask_pd(m.v)); }
};

KV_TARGET_AVX inline Avx::Double operator+(Avx::Double a, Avx::Double b) { return {_mm256_add_pd(a.v, b.v)}; }
KV_TARGET_AVX inline Avx::Double operator-(Avx::Double a, Avx::Double b) { return {_mm256_sub_pd(a.v, b.v)}; }
KV_TARGET_AVX inline Avx::Double operator*(Avx::Double a, Avx::Double b) { return {_mm256_mul_pd(a.v, b.v)}; }
KV_TARGET_AVX inline Avx::Double operator/(Avx::Double a, Avx::Double b) { return {_mm256_div_pd(a.v, b.v)}; }

struct Avx2 {
    static constexpr int kWidth = 8;
    struct Float {
        __m256 v;
    };
    struct Double {  // lanes 0 to 3, then 4 to 7
        __m256d low;
        __m256d high;
    };
    struct Int {
        __m256i v;
    };
    struct Mask {
        __m256 v;
    };
    struct DoubleMask {
        __m256d low;
        __m256d high;
    };

    KV_TARGET_AVX2 static Float load(const float* p) { return {_mm256_loadu_ps(p)}; }
    KV_TARGET_AVX2 static Int load(const std::int32_t* p)
    {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
    }
    KV_TARGET_AVX2 static Float splat(float v) { return {_mm256_set1_ps(v)}; }
    KV_TARGET_AVX2 static Double splat(double v) { return {_mm256_set1_pd(v), _mm256_set1_pd(v)}; }
    KV_TARGET_AVX2 static Int splat(std::int32_t v) { return {_mm256_set1_epi32(v)}; }

    KV_TARGET_AVX2 static Float abs(Float a)
    {
        return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)))};
    }
    KV_TARGET_AVX2 static Double sqrt(Double a) { return {_mm256_sqrt_pd(a.low), _mm256_sqrt_pd(a.high)}; }
    KV_TARGET_AVX2 static Double toDouble(Float a)
    {
        return {_mm256_cvtps_pd(_mm256_castps256_ps128(a.v)), _mm256_cvtps_pd(_mm256_extractf128_ps(a.v, 1))};
    }
    KV_TARGET_AVX2 static Float toFloat(Double a)
    {
        return {_mm256_set_m128(_mm256_cvtpd_ps(a.high), _mm256_cvtpd_ps(a.low))};
    }

    KV_TARGET_AVX2 static Mask less(Float a, Float b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
    KV_TARGET_AVX2 static Mask greater(Float a, Float b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
    KV_TARGET_AVX2 static Mask equal(Float a, Float b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
    KV_TARGET_AVX2 static Mask notEqual(Float a, Float b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_NEQ_UQ)}; }
    KV_TARGET_AVX2 static Mask equal(Int a, Int b) { return {_mm256_castsi256_ps(_mm256_cmpeq_epi32(a.v, b.v))}; }
    KV_TARGET_AVX2 static DoubleMask notGreaterEqual(Double a, Double b)
    {
        return {_mm256_cmp_pd(a.low, b.low, _CMP_NGE_UQ), _mm256_cmp_pd(a.high, b.high, _CMP_NGE_UQ)};
    }
    KV_TARGET_AVX2 static DoubleMask notEqual(Double a, Double b)
    {
        return {_mm256_cmp_pd(a.low, b.low, _CMP_NEQ_UQ), _mm256_cmp_pd(a.high, b.high, _CMP_NEQ_UQ)};
    }

    KV_TARGET_AVX2 static Mask both(Mask a, Mask b) { return {_mm256_and_ps(a.v, b.v)}; }
    KV_TARGET_AVX2 static Mask either(Mask a, Mask b) { return {_mm256_or_ps(a.v, b.v)}; }
    KV_TARGET_AVX2 static Mask butNot(Mask a, Mask b) { return {_mm256_andnot_ps(b.v, a.v)}; }
    KV_TARGET_AVX2 static unsigned bits(Mask m) { return static_cast<unsigned>(_mm256_movemask_ps(m.v)); }
    KV_TARGET_AVX2 static unsigned bits(DoubleMask m)
    {
        return static_cast<unsigned>(_mm256_movemask_pd(m.low) | (_mm256_movemask_pd(m.high) << 4));
    }

    // Eight pairs: each half as Sse2 gathers four.
    template <class Pair>
    KV_TARGET_AVX2 static void loadPairs(const Pair* base, const int* index, Float& x, Float& y)
    {
        Sse2::Float x0, y0, x1, y1;
        Sse2::loadPairs(base, index, x0, y0);
        Sse2::loadPairs(base, index + 4, x1, y1);
        x.v = _mm256_set_m128(x1.v, x0.v);
        y.v = _mm256_set_m128(y1.v, y0.v);
    }
    template <class Pair>
    KV_TARGET_AVX2 static void storePairs(Pair* base, const int* index, Float x, Float y, unsigned lanes)
    {
        Sse2::storePairs(base, index, {_mm256_castps256_ps128(x.v)}, {_mm256_castps256_ps128(y.v)}, lanes & 0xFu);
        Sse2::storePairs(base, index + 4, {_mm256_extractf128_ps(x.v, 1)}, {_mm256_extractf128_ps(y.v, 1)}, lanes >> 4);
    }
};

KV_TARGET_AVX2 inline Avx2::Float operator+(Avx2::Float a, Avx2::Float b) { return {_mm256_add_ps(a.v, b.v)}; }
KV_TARGET_AVX2 inline Avx2::Float operator-(Avx2::Float a, Avx2::Float b) { return {_mm256_sub_ps(a.v, b.v)}; }
KV_TARGET_AVX2 inline Avx2::Float operator*(Avx2::Float a, Avx2::Float b) { return {_mm256_mul_ps(a.v, b.v)}; }
KV_TARGET_AVX2 inline Avx2::Double operator+(Avx2::Double a, Avx2::Double b)
{
    return {_mm256_add_pd(a.low, b.low), _mm256_add_pd(a.high, b.high)};
}
KV_TARGET_AVX2 inline Avx2::Double operator-(Avx2::Double a, Avx2::Double b)
{
    return {_mm256_sub_pd(a.low, b.low), _mm256_sub_pd(a.high, b.high)};
}
KV_TARGET_AVX2 inline Avx2::Double operator*(Avx2::Double a, Avx2::Double b)
{
    return {_mm256_mul_pd(a.low, b.low), _mm256_mul_pd(a.high, b.high)};
}
KV_TARGET_AVX2 inline Avx2::Double operator/(Avx2::Double a, Avx2::Double b)
{
    return {_mm256_div_pd(a.low, b.low), _mm256_div_pd(a.high, b.high)};
}

#endif  // KELVARA_X86_LANES

}  // namespace kelvara::detail::lanes
