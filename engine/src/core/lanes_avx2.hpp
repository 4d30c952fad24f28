// lanes_avx2.hpp: the lane type of eight, Avx2 (x86-64 processors with AVX2). Internal to the
// engine (see lanes.hpp).
#pragma once

#include <bit>
#include <cstdint>

#include "core/lane_moves.hpp"
#include "core/lanes_sse2.hpp"
#include "core/portable.hpp"

#if defined(KELVARA_X86_LANES)
#include <immintrin.h>

namespace kelvara::detail::lanes {

// Does arithmetic, comparisons and memory moves on eight lanes at once: floats and 32-bit integers
// fill one 256-bit register, doubles take two. Values come in through loads, splats and gathers,
// pass through the functions here and the operators after the struct, and leave through stores,
// compress() or scatter(). Comparisons give masks; select() picks lanes by a mask, and bits()
// turns one into a number with lane 0 in bit 0, the form storePairs() and compress() take as
// lanes. The pair moves hand each half of four to Sse2. The functions are static and keep no state
// between calls.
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
    // The comparisons set a lane to all ones or all zeros. Float and Int comparisons share this
    // type, so a mask from one can select lanes of the other.
    struct Mask {
        __m256 v;
    };
    struct DoubleMask {
        __m256d low;
        __m256d high;
    };

    // The pointer needs no 32-byte alignment, but eight values must be readable from it.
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
        // Clears the sign bit and leaves the others: -2.5 becomes 2.5, -0 becomes +0, and a NaN
        // stays a NaN.
        return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)))};
    }
    KV_TARGET_AVX2 static Double sqrt(Double a) { return {_mm256_sqrt_pd(a.low), _mm256_sqrt_pd(a.high)}; }
    KV_TARGET_AVX2 static Double toDouble(Float a)
    {
        return {_mm256_cvtps_pd(_mm256_castps256_ps128(a.v)), _mm256_cvtps_pd(_mm256_extractf128_ps(a.v, 1))};
    }
    KV_TARGET_AVX2 static Float toFloat(Double a)
    {
        // _mm256_set_m128 takes the upper half first, so a.high comes before a.low. Values that do
        // not fit a float are rounded.
        return {_mm256_set_m128(_mm256_cvtpd_ps(a.high), _mm256_cvtpd_ps(a.low))};
    }

    // Ordered comparison: a lane with a NaN on either side is false. The same holds for greater()
    // and equal() below.
    KV_TARGET_AVX2 static Mask less(Float a, Float b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
    KV_TARGET_AVX2 static Mask greater(Float a, Float b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
    KV_TARGET_AVX2 static Mask equal(Float a, Float b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
    // Unordered, unlike equal(): a NaN on either side makes the lane true, so this is the exact
    // complement of equal().
    KV_TARGET_AVX2 static Mask notEqual(Float a, Float b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_NEQ_UQ)}; }
    KV_TARGET_AVX2 static Mask equal(Int a, Int b) { return {_mm256_castsi256_ps(_mm256_cmpeq_epi32(a.v, b.v))}; }
    // True where a < b and also where either side is NaN. less() differs from it just in those NaN
    // lanes, so the two cannot be swapped.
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
    // The instruction inverts its first operand, hence b before a: the result is a and not b.
    KV_TARGET_AVX2 static Mask butNot(Mask a, Mask b) { return {_mm256_andnot_ps(b.v, a.v)}; }
    KV_TARGET_AVX2 static unsigned bits(Mask m) { return static_cast<unsigned>(_mm256_movemask_ps(m.v)); }
    KV_TARGET_AVX2 static unsigned bits(DoubleMask m)
    {
        // Each half gives four bits; the high half's move up to bits 4 to 7. With lanes 0, 2 and 5
        // set, low gives 0b0101 and high 0b0010, together 0x25.
        return static_cast<unsigned>(_mm256_movemask_pd(m.low) | (_mm256_movemask_pd(m.high) << 4));
    }

    // Eight pairs: each half as Sse2 gathers four.
    template <class Pair>
    KV_TARGET_AVX2 static void loadPairs(const Pair* base, const int* index, Float& x, Float& y)
    {
        Sse2::Float x0, y0, x1, y1;
        Sse2::loadPairs(base, index, x0, y0);
        // Entries 4 to 7 of index belong to the upper lanes.
        Sse2::loadPairs(base, index + 4, x1, y1);
        x.v = _mm256_set_m128(x1.v, x0.v);
        y.v = _mm256_set_m128(y1.v, y0.v);
    }
    template <class Pair>
    KV_TARGET_AVX2 static void storePairs(Pair* base, const int* index, Float x, Float y, unsigned lanes)
    {
        // Pairs are written for the set bits of lanes only. The low half goes first, so if two
        // lanes share an index, the higher lane's pair is the one that stays.
        Sse2::storePairs(base, index, {_mm256_castps256_ps128(x.v)}, {_mm256_castps256_ps128(y.v)}, lanes & 0xFu);
        // The shift is not masked, so lanes must have no bit above bit 7: Sse2::storePairs()
        // expects four bits.
        Sse2::storePairs(base, index + 4, {_mm256_extractf128_ps(x.v, 1)}, {_mm256_extractf128_ps(y.v, 1)}, lanes >> 4);
    }

    KV_TARGET_AVX2 static Double load(const double* p) { return {_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}; }
    KV_TARGET_AVX2 static void store(float* p, Float a) { _mm256_storeu_ps(p, a.v); }
    KV_TARGET_AVX2 static void store(double* p, Double a)
    {
        _mm256_storeu_pd(p, a.low);
        _mm256_storeu_pd(p + 4, a.high);
    }
    KV_TARGET_AVX2 static void store(std::int32_t* p, Int a)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a.v);
    }
    // Where either side is NaN the instruction returns its second operand, so the result is b and
    // the order of the arguments matters. max() does the same.
    KV_TARGET_AVX2 static Float min(Float a, Float b) { return {_mm256_min_ps(a.v, b.v)}; }
    KV_TARGET_AVX2 static Float max(Float a, Float b) { return {_mm256_max_ps(a.v, b.v)}; }
    KV_TARGET_AVX2 static Int min(Int a, Int b) { return {_mm256_min_epi32(a.v, b.v)}; }
    KV_TARGET_AVX2 static Int max(Int a, Int b) { return {_mm256_max_epi32(a.v, b.v)}; }
    // Takes a where the mask is set and b elsewhere. The blend picks its second operand on a set
    // bit, so b is passed first.
    KV_TARGET_AVX2 static Float select(Mask m, Float a, Float b) { return {_mm256_blendv_ps(b.v, a.v, m.v)}; }
    KV_TARGET_AVX2 static Int select(Mask m, Int a, Int b)
    {
        // This blend decides byte by byte on each byte's top bit. It moves whole integers only
        // because a mask lane has the same value in its four bytes.
        return {_mm256_blendv_epi8(b.v, a.v, _mm256_castps_si256(m.v))};
    }
    KV_TARGET_AVX2 static Mask greater(Int a, Int b) { return {_mm256_castsi256_ps(_mm256_cmpgt_epi32(a.v, b.v))}; }
    KV_TARGET_AVX2 static DoubleMask less(Double a, Double b)
    {
        return {_mm256_cmp_pd(a.low, b.low, _CMP_LT_OQ), _mm256_cmp_pd(a.high, b.high, _CMP_LT_OQ)};
    }
    KV_TARGET_AVX2 static DoubleMask greaterEqual(Double a, Double b)
    {
        return {_mm256_cmp_pd(a.low, b.low, _CMP_GE_OQ), _mm256_cmp_pd(a.high, b.high, _CMP_GE_OQ)};
    }
    KV_TARGET_AVX2 static DoubleMask both(DoubleMask a, DoubleMask b)
    {
        return {_mm256_and_pd(a.low, b.low), _mm256_and_pd(a.high, b.high)};
    }
    // Rounds toward zero: 2.9 gives 2 and -2.9 gives -2. NaN and values outside the 32-bit range
    // give the smallest integer, 0x80000000.
    KV_TARGET_AVX2 static Int truncate(Float a) { return {_mm256_cvttps_epi32(a.v)}; }
    KV_TARGET_AVX2 static Int truncate(Double a)
    {
        return {_mm256_set_m128i(_mm256_cvttpd_epi32(a.high), _mm256_cvttpd_epi32(a.low))};
    }
    KV_TARGET_AVX2 static Float toFloat(Int a) { return {_mm256_cvtepi32_ps(a.v)}; }
    KV_TARGET_AVX2 static Double toDouble(Int a)
    {
        return {_mm256_cvtepi32_pd(_mm256_castsi256_si128(a.v)), _mm256_cvtepi32_pd(_mm256_extracti128_si256(a.v, 1))};
    }
    // A logical shift: zeros come in from the left, also for negative lanes. -1 shifted by 28
    // gives 15.
    template <int kBits>
    KV_TARGET_AVX2 static Int shiftRight(Int a)
    {
        return {_mm256_srli_epi32(a.v, kBits)};
    }
    template <int kBits>
    KV_TARGET_AVX2 static Int shiftLeft(Int a)
    {
        return {_mm256_slli_epi32(a.v, kBits)};
    }

    // The kept lanes of four, first, by a shuffle from the table.
    KV_TARGET_AVX2 static __m256d keptFirst(__m256d four, unsigned kept)
    {
        // The aligned load needs the table's halves on a 32-byte boundary.
        const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(kKeptLanes[kept].halves));
        // AVX2 can shuffle across the whole register by a variable only in 32-bit units, so a
        // double moves as two neighbouring floats: lane 2 is floats 4 and 5.
        return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(four), order));
    }
    KV_TARGET_AVX2 static __m128i keptFirst(__m128i four, unsigned kept)
    {
        const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kKeptLanes[kept].quarters));
        // Four 32-bit lanes fit one 128-bit register, so the AVX shuffle within a half reaches
        // each of them.
        return _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(four), order));
    }
    // Each half of four so, the high half's after the low half's.
    KV_TARGET_AVX2 static void compress(double* out, Double v, unsigned lanes)
    {
        // Four values are stored whatever the count, so those after the kept ones are filler. The
        // next store must come second, as it overwrites that filler.
        _mm256_storeu_pd(out, keptFirst(v.low, lanes & 0xFu));
        // For lanes 0b01100101 the low half keeps two, so this store starts at out + 2 and the
        // kept values of lanes 0, 2, 5 and 6 end up in out[0] to out[3]. It still writes up to
        // out[5]: out needs room for four more than the low half keeps, eight at most.
        _mm256_storeu_pd(out + std::popcount(lanes & 0xFu), keptFirst(v.high, (lanes >> 4) & 0xFu));
    }
    KV_TARGET_AVX2 static void compress(std::int32_t* out, Int v, unsigned lanes)
    {
        // Same order and same need for room as with the doubles, in units of 32-bit integers.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), keptFirst(_mm256_castsi256_si128(v.v), lanes & 0xFu));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + std::popcount(lanes & 0xFu)),
                         keptFirst(_mm256_extracti128_si256(v.v, 1), (lanes >> 4) & 0xFu));
    }
    // The products of the even lanes, then of the odd ones, put back in order.
    KV_TARGET_AVX2 static void storeIndices(std::int64_t* out, Int rows, std::int32_t stride, Int columns)
    {
        // Each result is row * stride + column in 64 bits, so 70000 * 70000 does not wrap. Rows,
        // stride and columns are taken as unsigned and must not be negative.
        const __m256i by = _mm256_set1_epi32(stride);
        // The multiplication reads just the lower 32 bits of each 64-bit element, which are the
        // even lanes. Shifting by 32 brings the odd lanes there.
        const __m256i even = _mm256_mul_epu32(rows.v, by), odd = _mm256_mul_epu32(_mm256_srli_epi64(rows.v, 32), by);
        const __m256i front = _mm256_unpacklo_epi64(even, odd),
                      back = _mm256_unpackhi_epi64(even, odd);  // 0 1 4 5, 2 3 6 7
        // The unpacking works within each 128-bit half, which leaves the order split. 0x20 joins
        // the two lower halves to 0 1 2 3, and 0x31 the two upper ones to 4 5 6 7.
        const __m256i low = _mm256_permute2x128_si256(front, back, 0x20),
                      high = _mm256_permute2x128_si256(front, back, 0x31);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_add_epi64(low, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(columns.v))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4),
                            _mm256_add_epi64(high, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(columns.v, 1))));
        // the gathers read the numbers back from memory, not lane by lane out of the vector
        asm("" : "+m"(*reinterpret_cast<std::int64_t(*)[8]>(out)));
    }
    KV_TARGET_AVX2 static void storeIndices(std::int32_t* out, Int rows, std::int32_t stride, Int columns)
    {
        // Keeps the low 32 bits of each product, so the caller must choose this overload only
        // where row * stride + column fits.
        const __m256i products = _mm256_mullo_epi32(rows.v, _mm256_set1_epi32(stride));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi32(products, columns.v));
        asm("" : "+m"(*reinterpret_cast<std::int32_t(*)[8]>(out)));  // read back from memory
    }
    // Word by word (a gather instruction is slow on many processors).
    template <class Word, class Number>
    KV_TARGET_AVX2 static Int gather(const Word* base, const Number* at)
    {
        // The offsets in at count Words from base, not bytes. Two registers of four are filled and
        // then joined, since the insert works on 128 bits.
        __m128i low = _mm_cvtsi32_si128(loadWord(base + at[0]));
        low = _mm_insert_epi32(low, loadWord(base + at[1]), 1);
        low = _mm_insert_epi32(low, loadWord(base + at[2]), 2);
        low = _mm_insert_epi32(low, loadWord(base + at[3]), 3);
        __m128i high = _mm_cvtsi32_si128(loadWord(base + at[4]));
        high = _mm_insert_epi32(high, loadWord(base + at[5]), 1);
        high = _mm_insert_epi32(high, loadWord(base + at[6]), 2);
        high = _mm_insert_epi32(high, loadWord(base + at[7]), 3);
        return {_mm256_set_m128i(high, low)};
    }
    // Each half of four as Sse2 gathers them.
    template <class Word, class Number>
    KV_TARGET_AVX2 static void gatherPairs(const Word* base, const Number* at, Int& first, Int& second)
    {
        Sse2::Int first0, second0, first1, second1;
        Sse2::gatherPairs(base, at, first0, second0);
        Sse2::gatherPairs(base, at + 4, first1, second1);
        // The upper half is the first argument, so lanes 0 to 3 stay those of at[0] to at[3].
        first.v = _mm256_set_m128i(first1.v, first0.v);
        second.v = _mm256_set_m128i(second1.v, second0.v);
    }
    template <class Word, class Number>
    KV_TARGET_AVX2 static void scatter(Word* base, const Number* at, Int values)
    {
        // The aligned store below needs this 32-byte alignment.
        alignas(32) std::int32_t words[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(words), values.v);
        asm("" : "+m"(words));  // stored from memory, not lane by lane
        // Stores in lane order, so where two offsets are equal the higher lane's word remains.
        for (int l = 0; l < 8; ++l) {
            storeWord(base + at[l], words[l]);
        }
    }
};

// The operators stand outside the struct, in its namespace, where argument-dependent lookup finds
// them for code that only knows the lane type as a template parameter.
KV_TARGET_AVX2 inline Avx2::Float operator+(Avx2::Float a, Avx2::Float b) { return {_mm256_add_ps(a.v, b.v)}; }
KV_TARGET_AVX2 inline Avx2::Float operator-(Avx2::Float a, Avx2::Float b) { return {_mm256_sub_ps(a.v, b.v)}; }
KV_TARGET_AVX2 inline Avx2::Float operator*(Avx2::Float a, Avx2::Float b) { return {_mm256_mul_ps(a.v, b.v)}; }
KV_TARGET_AVX2 inline Avx2::Float operator/(Avx2::Float a, Avx2::Float b) { return {_mm256_div_ps(a.v, b.v)}; }
// Integer lanes wrap around on overflow, without the undefined behaviour of a signed int sum.
KV_TARGET_AVX2 inline Avx2::Int operator+(Avx2::Int a, Avx2::Int b) { return {_mm256_add_epi32(a.v, b.v)}; }
KV_TARGET_AVX2 inline Avx2::Int operator-(Avx2::Int a, Avx2::Int b) { return {_mm256_sub_epi32(a.v, b.v)}; }
KV_TARGET_AVX2 inline Avx2::Int operator&(Avx2::Int a, Avx2::Int b) { return {_mm256_and_si256(a.v, b.v)}; }
KV_TARGET_AVX2 inline Avx2::Int operator|(Avx2::Int a, Avx2::Int b) { return {_mm256_or_si256(a.v, b.v)}; }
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
// With floating-point exceptions masked, as by default, a zero divisor gives an infinity or a NaN
// in its lane and leaves the others alone.
KV_TARGET_AVX2 inline Avx2::Double operator/(Avx2::Double a, Avx2::Double b)
{
    return {_mm256_div_pd(a.low, b.low), _mm256_div_pd(a.high, b.high)};
}

}  // namespace kelvara::detail::lanes

#endif  // KELVARA_X86_LANES
