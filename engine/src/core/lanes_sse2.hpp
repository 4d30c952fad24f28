// lanes_sse2.hpp: the lane types of four: Sse2 (every x86-64 processor) and Avx (its floats,
// with the doubles in one AVX register). Internal to the engine (see lanes.hpp).
#pragma once

#include <bit>
#include <cstdint>

#include "core/lane_moves.hpp"
#include "core/portable.hpp"

#if defined(KELVARA_X86_LANES)
#include <immintrin.h>

namespace kelvara::detail::lanes {

// Provides two sets of lane operations of width four with largely the same function names. In
// Sse2, floats and 32-bit integers fill one 128-bit register and doubles take two; Avx inherits
// the float and integer side and redefines the doubles to fill one 256-bit register. Values are
// loaded, splatted or gathered, combined by the functions and the free operators, then stored,
// compressed or scattered. Comparisons yield masks for select() and both(), and bits() makes of a
// mask the lane number that compress() and storePairs() take. The functions hold no state.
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
    // A lane is all ones or all zeros. select() combines bit by bit and relies on this; a partly
    // set lane would mix the bits of both values.
    struct Mask {
        __m128 v;
    };
    struct DoubleMask {
        __m128d low;
        __m128d high;
    };

    // Unaligned load: any float address will do, as long as four values can be read there.
    static Float load(const float* p) { return {_mm_loadu_ps(p)}; }
    static Int load(const std::int32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
    static Float splat(float v) { return {_mm_set1_ps(v)}; }
    static Double splat(double v) { return {_mm_set1_pd(v), _mm_set1_pd(v)}; }
    static Int splat(std::int32_t v) { return {_mm_set1_epi32(v)}; }

    // Only the sign bit is cleared, so no comparison is needed and -0 turns into +0.
    static Float abs(Float a) { return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)))}; }
    static Double sqrt(Double a) { return {_mm_sqrt_pd(a.low), _mm_sqrt_pd(a.high)}; }
    // The conversion reads the lower two floats only, so lanes 2 and 3 are first moved down for
    // the second register.
    static Double toDouble(Float a) { return {_mm_cvtps_pd(a.v), _mm_cvtps_pd(_mm_movehl_ps(a.v, a.v))}; }
    // Each conversion leaves its two floats in the lower half of a register; the move puts the
    // second two above the first.
    static Float toFloat(Double a) { return {_mm_movelh_ps(_mm_cvtpd_ps(a.low), _mm_cvtpd_ps(a.high))}; }

    // False in a lane where either side is NaN, as are greater() and equal(). notEqual() is true
    // there.
    static Mask less(Float a, Float b) { return {_mm_cmplt_ps(a.v, b.v)}; }
    static Mask greater(Float a, Float b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
    static Mask equal(Float a, Float b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
    static Mask notEqual(Float a, Float b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
    static Mask equal(Int a, Int b) { return {_mm_castsi128_ps(_mm_cmpeq_epi32(a.v, b.v))}; }
    // Not the same as less(): a NaN on either side makes the lane true. It is the exact complement
    // of greaterEqual().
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
    // andnot inverts its first operand, so b goes first to give a and not b.
    static Mask butNot(Mask a, Mask b) { return {_mm_andnot_ps(b.v, a.v)}; }
    static unsigned bits(Mask m) { return static_cast<unsigned>(_mm_movemask_ps(m.v)); }
    static unsigned bits(DoubleMask m)
    {
        // Each register gives two bits, so the high one's move up by two. With lanes 1 and 2 set,
        // low gives 0b10 and high 0b01, together 0b0110.
        return static_cast<unsigned>(_mm_movemask_pd(m.low) | (_mm_movemask_pd(m.high) << 2));
    }

    // Four pairs as (x0, x1, x2, x3) and (y0, y1, y2, y3): two pairs per 8-byte load, two shuffles.
    template <class Pair>
    static void loadPairs(const Pair* base, const int* index, Float& x, Float& y)
    {
        // Each pair is moved as one 8-byte unit, which holds exactly x and y only at this size.
        static_assert(sizeof(Pair) == 8, "a pair is two floats");
        // The double is just a carrier for 64 bits: nothing is converted. The index counts pairs
        // from base, and the load needs no 16-byte alignment.
        const auto pairAt = [base](int i) { return _mm_load_sd(reinterpret_cast<const double*>(base + i)); };
        const __m128 front = _mm_castpd_ps(_mm_unpacklo_pd(pairAt(index[0]), pairAt(index[1])));  // x0 y0 x1 y1
        const __m128 back = _mm_castpd_ps(_mm_unpacklo_pd(pairAt(index[2]), pairAt(index[3])));   // x2 y2 x3 y3
        // Takes elements 0 and 2 of front, then 0 and 2 of back: x0 x1 x2 x3. The next shuffle
        // takes elements 1 and 3 for the y values.
        x.v = _mm_shuffle_ps(front, back, _MM_SHUFFLE(2, 0, 2, 0));
        y.v = _mm_shuffle_ps(front, back, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // Writes the pairs whose bit is set in lanes and leaves the others in memory untouched; with
    // lanes 0 nothing is written. Bits above bit 3 must be clear, as there are only four pairs to
    // read. If indices repeat, the highest lane's pair stays, on both paths below.
    template <class Pair>
    static void storePairs(Pair* base, const int* index, Float x, Float y, unsigned lanes)
    {
        const __m128 front = _mm_unpacklo_ps(x.v, y.v);  // x0 y0 x1 y1
        const __m128 back = _mm_unpackhi_ps(x.v, y.v);   // x2 y2 x3 y3
        // With four lanes set, each pair goes out as one 8-byte store, without the detour through
        // memory and the loop.
        if (lanes == 0xFu) {
            _mm_storel_pi(reinterpret_cast<__m64*>(base + index[0]), front);
            _mm_storeh_pi(reinterpret_cast<__m64*>(base + index[1]), front);
            _mm_storel_pi(reinterpret_cast<__m64*>(base + index[2]), back);
            _mm_storeh_pi(reinterpret_cast<__m64*>(base + index[3]), back);
            return;
        }
        // _mm_store_ps needs this 16-byte alignment.
        alignas(16) float pairs[8];
        _mm_store_ps(pairs, front);
        _mm_store_ps(pairs + 4, back);
        // open & (open - 1) drops the lowest set bit. For lanes 0b1010, lane 1 is written from
        // pairs[2] and pairs[3], open becomes 0b1000, lane 3 is written from pairs[6] and
        // pairs[7], and the loop ends.
        for (unsigned open = lanes; open != 0; open &= open - 1) {
            const int l = lowestLane(open);
            base[index[l]].x = pairs[2 * l];
            base[index[l]].y = pairs[2 * l + 1];
        }
    }

    static Double load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    static void store(float* p, Float a) { _mm_storeu_ps(p, a.v); }
    static void store(double* p, Double a)
    {
        _mm_storeu_pd(p, a.low);
        _mm_storeu_pd(p + 2, a.high);
    }
    static void store(std::int32_t* p, Int a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
    // If either side is NaN the result is b, the second operand; the same goes for max(). Swapping
    // the arguments changes the result for NaN.
    static Float min(Float a, Float b) { return {_mm_min_ps(a.v, b.v)}; }
    static Float max(Float a, Float b) { return {_mm_max_ps(a.v, b.v)}; }
    // SSE2 has no blend instruction, so the choice is (m and a) or (not m and b).
    static Float select(Mask m, Float a, Float b) { return {_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))}; }
    static Int select(Mask m, Int a, Int b)
    {
        const __m128i k = _mm_castps_si128(m.v);
        return {_mm_or_si128(_mm_and_si128(k, a.v), _mm_andnot_si128(k, b.v))};
    }
    // A signed comparison: -1 is less than 0, not the largest value.
    static Mask greater(Int a, Int b) { return {_mm_castsi128_ps(_mm_cmpgt_epi32(a.v, b.v))}; }
    // SSE2 has no 32-bit min and max: a comparison picks
    static Int min(Int a, Int b) { return select(greater(b, a), a, b); }
    static Int max(Int a, Int b) { return select(greater(a, b), a, b); }
    static DoubleMask less(Double a, Double b) { return {_mm_cmplt_pd(a.low, b.low), _mm_cmplt_pd(a.high, b.high)}; }
    static DoubleMask greaterEqual(Double a, Double b)
    {
        return {_mm_cmpge_pd(a.low, b.low), _mm_cmpge_pd(a.high, b.high)};
    }
    static DoubleMask both(DoubleMask a, DoubleMask b)
    {
        return {_mm_and_pd(a.low, b.low), _mm_and_pd(a.high, b.high)};
    }
    // Cuts off the fraction toward zero. NaN or a value too large for 32 bits gives 0x80000000.
    static Int truncate(Float a) { return {_mm_cvttps_epi32(a.v)}; }
    // Each conversion yields two integers in the lower 64 bits; unpacking puts these two halves
    // side by side.
    static Int truncate(Double a) { return {_mm_unpacklo_epi64(_mm_cvttpd_epi32(a.low), _mm_cvttpd_epi32(a.high))}; }
    static Float toFloat(Int a) { return {_mm_cvtepi32_ps(a.v)}; }
    static Double toDouble(Int a)
    {
        // Only the lower two integers are converted, so the shuffle brings lanes 2 and 3 down for
        // the second register.
        return {_mm_cvtepi32_pd(a.v), _mm_cvtepi32_pd(_mm_shuffle_epi32(a.v, _MM_SHUFFLE(3, 2, 3, 2)))};
    }
    // Fills with zeros from the left, so a negative lane does not keep its sign.
    template <int kBits>
    static Int shiftRight(Int a)
    {
        return {_mm_srli_epi32(a.v, kBits)};
    }
    template <int kBits>
    static Int shiftLeft(Int a)
    {
        return {_mm_slli_epi32(a.v, kBits)};
    }

    // Without a shuffle by a variable, compress() goes through memory.
    static void compress(double* out, Double v, unsigned lanes)
    {
        alignas(16) double all[4];
        _mm_store_pd(all, v.low);
        _mm_store_pd(all + 2, v.high);
        // The table row lists lane numbers for this set of lanes; the mask keeps the row within
        // sixteen.
        const std::int32_t* kept = kKeptLanes[lanes & 0xFu].quarters;
        // Copies four values regardless of how many are kept, which avoids a branch. out needs
        // room for four, and only the first popcount(lanes) of them count.
        for (int n = 0; n < 4; ++n) {
            out[n] = all[kept[n]];
        }
    }
    // As for the doubles: four integers are written, and those past the kept ones are filler.
    static void compress(std::int32_t* out, Int v, unsigned lanes)
    {
        alignas(16) std::int32_t all[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(all), v.v);
        const std::int32_t* kept = kKeptLanes[lanes & 0xFu].quarters;
        for (int n = 0; n < 4; ++n) {
            out[n] = all[kept[n]];
        }
    }
    // The products of the even lanes, then of the odd ones, put back in order.
    static void storeIndices(std::int64_t* out, Int rows, std::int32_t stride, Int columns)
    {
        // Computes row * stride + column in 64 bits from unsigned 32-bit inputs, so none of the
        // three may be negative. zero supplies the upper halves when the columns are widened by
        // unpacking.
        const __m128i by = _mm_set1_epi32(stride), zero = _mm_setzero_si128();
        // The multiplication uses the lower 32 bits of each 64-bit element: even holds products 0
        // and 2, and after the shift odd holds products 1 and 3.
        const __m128i even = _mm_mul_epu32(rows.v, by), odd = _mm_mul_epu32(_mm_srli_epi64(rows.v, 32), by);
        // The lower halves are products 0 and 1, matching columns 0 and 1; the store below takes
        // products 2 and 3 from the upper halves.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_add_epi64(_mm_unpacklo_epi64(even, odd), _mm_unpacklo_epi32(columns.v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2),
                         _mm_add_epi64(_mm_unpackhi_epi64(even, odd), _mm_unpackhi_epi32(columns.v, zero)));
        // the gathers read the numbers back from memory, not lane by lane out of the vector
        asm("" : "+m"(*reinterpret_cast<std::int64_t(*)[4]>(out)));
    }
    // The low halves of the even products, then of the odd ones, put back in order.
    static void storeIndices(std::int32_t* out, Int rows, std::int32_t stride, Int columns)
    {
        // SSE2 lacks a multiplication that keeps the low 32 bits of four lanes, so it is built
        // from two widening ones.
        const __m128i by = _mm_set1_epi32(stride);
        const __m128i even = _mm_mul_epu32(rows.v, by), odd = _mm_mul_epu32(_mm_srli_epi64(rows.v, 32), by);
        // Each shuffle brings elements 0 and 2, the low halves of two products, to the front;
        // interleaving them gives products 0 1 2 3. Sums beyond 32 bits wrap: row 3, stride 10 and
        // column 4 give 34, but the caller must know that the largest index fits.
        const __m128i products = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                    _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi32(products, columns.v));
        asm("" : "+m"(*reinterpret_cast<std::int32_t(*)[4]>(out)));  // read back from memory
    }
    template <class Word, class Number>
    static Int gather(const Word* base, const Number* at)
    {
        // The offsets count Words from base, and lane 0 is the first argument of setr.
        return {_mm_setr_epi32(loadWord(base + at[0]), loadWord(base + at[1]), loadWord(base + at[2]),
                               loadWord(base + at[3]))};
    }
    // Each pair in one 8-byte load; then the first and the second words of the four apart.
    template <class Word, class Number>
    static void gatherPairs(const Word* base, const Number* at, Int& first, Int& second)
    {
        // Reads eight bytes starting at base + n, where n counts Words, not pairs. For 4-byte
        // Words that is base[n] and base[n + 1], so both must be readable.
        const auto pair = [base](Number n) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + n)); };
        const __m128 front = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(at[0]), pair(at[1])));
        const __m128 back = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(at[2]), pair(at[3])));
        first.v = _mm_castps_si128(_mm_shuffle_ps(front, back, _MM_SHUFFLE(2, 0, 2, 0)));
        second.v = _mm_castps_si128(_mm_shuffle_ps(front, back, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    template <class Word, class Number>
    static void scatter(Word* base, const Number* at, Int values)
    {
        alignas(16) std::int32_t words[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(words), values.v);
        asm("" : "+m"(words));  // stored from memory, not lane by lane
        // Goes up through the lanes, so with equal offsets the last one written, from the higher
        // lane, wins.
        for (int l = 0; l < 4; ++l) {
            storeWord(base + at[l], words[l]);
        }
    }
};

// Being free functions in the namespace of the struct, these are found by argument-dependent
// lookup. They serve Avx too, whose Float and Int are the same types.
inline Sse2::Float operator+(Sse2::Float a, Sse2::Float b) { return {_mm_add_ps(a.v, b.v)}; }
inline Sse2::Float operator-(Sse2::Float a, Sse2::Float b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Sse2::Float operator*(Sse2::Float a, Sse2::Float b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Sse2::Float operator/(Sse2::Float a, Sse2::Float b) { return {_mm_div_ps(a.v, b.v)}; }
// Overflow wraps around in each lane.
inline Sse2::Int operator+(Sse2::Int a, Sse2::Int b) { return {_mm_add_epi32(a.v, b.v)}; }
inline Sse2::Int operator-(Sse2::Int a, Sse2::Int b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline Sse2::Int operator&(Sse2::Int a, Sse2::Int b) { return {_mm_and_si128(a.v, b.v)}; }
inline Sse2::Int operator|(Sse2::Int a, Sse2::Int b) { return {_mm_or_si128(a.v, b.v)}; }
// Doubles are handled one register after the other; no lane depends on another.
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
    // Hides the inherited Double but does not replace it in Sse2's functions, which still take
    // Sse2::Double. The two are distinct types, so overloads with a Double parameter tell them
    // apart.
    struct Double {
        __m256d v;
    };
    struct DoubleMask {
        __m256d v;
    };
    using Sse2::bits;
    using Sse2::both;
    using Sse2::compress;
    using Sse2::less;
    using Sse2::load;
    using Sse2::notEqual;
    using Sse2::splat;
    using Sse2::store;
    using Sse2::toFloat;
    using Sse2::truncate;

    // Declaring a name here hides each Sse2 overload of that name, so the using-declarations above
    // bring back those for floats and integers. This one has the same parameter as Sse2's
    // splat(double) and takes precedence over it. A new overload of another inherited name would
    // need its own using-declaration.
    KV_TARGET_AVX static Double splat(double v) { return {_mm256_set1_pd(v)}; }
    KV_TARGET_AVX static Double sqrt(Double a) { return {_mm256_sqrt_pd(a.v)}; }
    // Widens four floats in one step, so the moves between halves that Sse2 needs fall away.
    KV_TARGET_AVX static Double toDouble(Float a) { return {_mm256_cvtps_pd(a.v)}; }
    KV_TARGET_AVX static Float toFloat(Double a) { return {_mm256_cvtpd_ps(a.v)}; }
    // The unordered predicate keeps Sse2's treatment of NaN: such a lane is true.
    KV_TARGET_AVX static DoubleMask notGreaterEqual(Double a, Double b)
    {
        return {_mm256_cmp_pd(a.v, b.v, _CMP_NGE_UQ)};
    }
    KV_TARGET_AVX static DoubleMask notEqual(Double a, Double b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_UQ)}; }
    // One register already gives four bits in lane order, with nothing to shift and join.
    KV_TARGET_AVX static unsigned bits(DoubleMask m) { return static_cast<unsigned>(_mm256_movemask_pd(m.v)); }

    KV_TARGET_AVX static Double load(const double* p) { return {_mm256_loadu_pd(p)}; }
    KV_TARGET_AVX static void store(double* p, Double a) { _mm256_storeu_pd(p, a.v); }
    // Ordered, like Sse2's comparison: false where either side is NaN.
    KV_TARGET_AVX static DoubleMask less(Double a, Double b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
    KV_TARGET_AVX static DoubleMask greaterEqual(Double a, Double b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)}; }
    KV_TARGET_AVX static DoubleMask both(DoubleMask a, DoubleMask b) { return {_mm256_and_pd(a.v, b.v)}; }
    KV_TARGET_AVX static Int truncate(Double a) { return {_mm256_cvttpd_epi32(a.v)}; }
    KV_TARGET_AVX static Double toDouble(Int a) { return {_mm256_cvtepi32_pd(a.v)}; }
    // AVX shuffles doubles within halves only: through memory, as Sse2
    KV_TARGET_AVX static void compress(double* out, Double v, unsigned lanes)
    {
        // The aligned 256-bit store needs 32 bytes of alignment here, twice what Sse2's buffer
        // has.
        alignas(32) double all[4];
        _mm256_store_pd(all, v.v);
        const std::int32_t* kept = kKeptLanes[lanes & 0xFu].quarters;
        // Four doubles are written in every case, so out needs that much room even if fewer are
        // kept.
        for (int n = 0; n < 4; ++n) {
            out[n] = all[kept[n]];
        }
    }
};

// Avx::Double is a type of its own, so Sse2's double operators do not apply and it needs these
// four.
KV_TARGET_AVX inline Avx::Double operator+(Avx::Double a, Avx::Double b) { return {_mm256_add_pd(a.v, b.v)}; }
KV_TARGET_AVX inline Avx::Double operator-(Avx::Double a, Avx::Double b) { return {_mm256_sub_pd(a.v, b.v)}; }
KV_TARGET_AVX inline Avx::Double operator*(Avx::Double a, Avx::Double b) { return {_mm256_mul_pd(a.v, b.v)}; }
KV_TARGET_AVX inline Avx::Double operator/(Avx::Double a, Avx::Double b) { return {_mm256_div_pd(a.v, b.v)}; }

}  // namespace kelvara::detail::lanes

#endif  // KELVARA_X86_LANES
