// lanes.hpp: one lane type per instruction set, with the few operations the fast paths need.
// Internal to the engine; the platform's picture loop uses them too.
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
//
// Besides the arithmetic, comparisons and masks, the lane types move values between memory
// and lanes: gathers and scatters of 32-bit words by their numbers (base[at[l]], at[l] from
// storeIndices(): row times stride plus column, in 32 or 64 bits), and compress(), which writes the lanes a mask
// keeps one after another (a list built from the lanes that pass a test). Integer operations
// are exact; truncate() rounds toward zero as a cast does, for values within the range of int.
//
// Here: the lane sets, Scalar; lanes_sse2.hpp: Sse2 and Avx; lanes_avx2.hpp: Avx2;
// lane_moves.hpp: what their moves between memory and lanes share.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/lane_moves.hpp"
#include "core/lanes_avx2.hpp"
#include "core/lanes_sse2.hpp"
#include "core/portable.hpp"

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

    static Double load(const double* p) { return *p; }
    static void store(float* p, Float a) { *p = a; }
    static void store(double* p, Double a) { *p = a; }
    static void store(std::int32_t* p, Int a) { *p = a; }
    // min and max as the processors' instructions take them: b where the two are equal or
    // either is NaN
    static Float min(Float a, Float b) { return a < b ? a : b; }
    static Float max(Float a, Float b) { return a > b ? a : b; }
    static Int min(Int a, Int b) { return a < b ? a : b; }
    static Int max(Int a, Int b) { return a > b ? a : b; }
    /// a where `m` holds, else b.
    static Float select(Mask m, Float a, Float b) { return m ? a : b; }
    static Int select(Mask m, Int a, Int b) { return m ? a : b; }
    static Mask greater(Int a, Int b) { return a > b; }
    static DoubleMask less(Double a, Double b) { return a < b; }
    static DoubleMask greaterEqual(Double a, Double b) { return a >= b; }
    static Int truncate(Float a) { return static_cast<std::int32_t>(a); }
    static Int truncate(Double a) { return static_cast<std::int32_t>(a); }
    static Float toFloat(Int a) { return static_cast<float>(a); }
    static Double toDouble(Int a) { return static_cast<double>(a); }
    /// Shifts in zeros, whatever the sign.
    template <int kBits>
    static Int shiftRight(Int a)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) >> kBits);
    }
    template <int kBits>
    static Int shiftLeft(Int a)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << kBits);
    }

    /// The lanes of `v` that bit l of `lanes` keeps, one after another from `out` on. Writes
    /// kWidth values: those past the kept ones are left for the next to overwrite.
    static void compress(double* out, Double v, unsigned lanes)
    {
        (void)lanes;
        out[0] = v;
    }
    static void compress(std::int32_t* out, Int v, unsigned lanes)
    {
        (void)lanes;
        out[0] = v;
    }
    /// rows * stride + columns lane by lane (rows, stride and columns at or above 0), in 64
    /// bits; or in 32, where every such number stays within int.
    static void storeIndices(std::int64_t* out, Int rows, std::int32_t stride, Int columns)
    {
        out[0] = std::int64_t{rows} * stride + columns;
    }
    static void storeIndices(std::int32_t* out, Int rows, std::int32_t stride, Int columns)
    {
        out[0] = rows * stride + columns;
    }
    /// The words base[at[l]].
    template <class Word, class Number>
    static Int gather(const Word* base, const Number* at)
    {
        return loadWord(base + at[0]);
    }
    /// The words base[at[l]] and base[at[l] + 1].
    template <class Word, class Number>
    static void gatherPairs(const Word* base, const Number* at, Int& first, Int& second)
    {
        first = loadWord(base + at[0]);
        second = loadWord(base + at[0] + 1);
    }
    /// Lane l to base[at[l]], lane after lane.
    template <class Word, class Number>
    static void scatter(Word* base, const Number* at, Int values)
    {
        storeWord(base + at[0], values);
    }
};

}  // namespace kelvara::detail::lanes
