// lanes_test.cpp: the lane types' operations the picture loop takes (core/lanes.hpp). Each lane
// type the processor runs is held lane by lane, bit for bit, to the Scalar one for the
// arithmetic (float division, min, max and select; the conversions between floats, doubles and
// ints; the double comparisons; integer sums, bits, shifts, min, max and select), and to what
// they say for the moves between memory and lanes (compress for every mask, the 64-bit
// numbers, gathers, pairs and scatters). The inputs take in the edges: signed zeros, NaN where
// an operation takes it, halves, ties, the ends of the int range and products past 32 bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/lanes.hpp"

namespace kelvara::detail::lanes {
namespace {

// The loops below step from 0 to 16 by a lane type's width and have no tail, so this count must
// stay divisible by each width, the widest being eight.
constexpr int kCount = 16;  // inputs per operation, a multiple of every width
// Sizes the number buffers and the mask tables, 1 << 8 = 256 rows. A wider lane type would write
// past both unless this grows with it.
constexpr int kMostLanes = 8;
// The largest scatter target is 3 * 15 = 45 and the largest table number 7 * 8 + 6 = 62, whose
// pair is word 63, so all of them stay inside 64 words.
constexpr int kWords = 64;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaNd = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Entry n of one array meets entry n of its partner, so a value changed in one place must be
// checked against what it is combined with. Every member needs its initializer, because the tests
// declare a const Inputs without one.
struct Inputs {
    // NaN stands at entry 7 here and at entry 6 of b, so min, max and select meet it once as first
    // and once as second operand, and no division has two NaNs whose bits could depend on operand
    // order.
    float a[kCount] = {0.0f,   -0.0f, 0.5f, -2.5f, 254.6f, 255.4f,    300.0f, kNaN,
                       1e-30f, 1e30f, 7.0f, -0.0f, 2.5f,   123456.7f, -1.0f,  3.0f};
    float b[kCount] = {-0.0f, 0.0f,   0.5f, 2.5f,  255.0f, 255.0f, kNaN,  1.0f,
                       3.0f,  -1e30f, 0.0f, -7.0f, 2.5f,   0.1f,   -1.0f, 1e-3f};
    // truncated within the range of int
    float inRange[kCount] = {0.0f, -0.0f, 0.5f,          -0.5f,          0.9999f,     -0.9999f, 255.5f, 254.49f,
                             1.5f, -1.5f, 2147483520.0f, -2147483648.0f, 16777217.0f, 8.0f,     -8.25f, 100.75f};
    // Entries 8 to 15 must stay free of NaN: runMoves feeds them to compress, and that check uses
    // EXPECT_EQ, where NaN would not equal itself.
    double da[kCount] = {0.0, -0.0, 0.5, -1e-300, 7.0, 7.0, kNaNd, 3.0, -4.0, 1e300, 0.25, 2.0, -0.0, 5.5, 40.0, 1.0};
    double db[kCount] = {-0.0, 0.0, 0.25, 0.0, 7.0, 8.0, 1.0, kNaNd, -4.5, -1e300, 0.3, 2.0, 0.0, 5.0, 40.0000001, 2.0};
    // The edge values lie outside the int range only by their fraction: 2147483647.9 truncates to
    // the largest int and -2147483648.9 to the smallest.
    double dInRange[kCount] = {0.0, -0.0, 0.5,        -0.5, 0.999999, -0.999999, 2147483647.9, -2147483648.9,
                               1.5, -1.5, 16777217.5, 1e9,  3.0,      -3.0,      123.456,      -7.75};
    // sums and differences stay within int
    std::int32_t i[kCount] = {0, -1, 1,  kIntMax - 1, kIntMin + 1, 255,     -255, 1000000,
                              7, 7,  -7, 300,         0x7F00,      -0x8000, 42,   65536};
    // Entry 3 sums to kIntMax - 1 + 1 = kIntMax and entry 4 subtracts to kIntMin + 1 - 1 =
    // kIntMin, so both ends are reached without overflow. A new value has to hold for i + j and i
    // - j alike.
    std::int32_t j[kCount] = {0, 1, -1, 1, 1, 256, 255, -999999, 7, 8, -8, -300, 0x00FF, 0x7FFF, -42, 65535};
    std::int32_t words[kCount] = {0,
                                  -1,
                                  1,
                                  kIntMax,
                                  kIntMin,
                                  static_cast<std::int32_t>(0xFF00FF00u),
                                  static_cast<std::int32_t>(0x80FF7F01u),
                                  0x12345678,
                                  16777217,
                                  -16777217,
                                  0x7F7F7F7F,
                                  255,
                                  256,
                                  static_cast<std::int32_t>(0xDEADBEEFu),
                                  3,
                                  -2};
};

// Each array keeps the index of the inputs it came from. A new array needs both a store in runOps
// and an expectSameBits line in the test, or it goes unchecked.
struct Results {
    float quotient[kCount], min[kCount], max[kCount], selected[kCount], fromInt[kCount];
    std::int32_t truncated[kCount], truncatedDouble[kCount];
    double fromIntDouble[kCount], loaded[kCount];
    std::int32_t less[kCount], greaterEqual[kCount], both[kCount];  // 1 where the mask holds
    std::int32_t sum[kCount], difference[kCount], bitAnd[kCount], bitOr[kCount], intMin[kCount], intMax[kCount];
    std::int32_t intSelected[kCount], greater[kCount], right[kCount], left[kCount];
};

// Mask bits `bits` as 1 or 0 in the lanes from `first` on.
void spread(unsigned bits, int width, std::int32_t* at)
{
    // Lane 0 is the lowest bit: bits 0101 with width 4 give 1, 0, 1, 0.
    for (int l = 0; l < width; ++l) {
        at[l] = static_cast<std::int32_t>((bits >> l) & 1u);
    }
}

// The one body shared by the lane types. It has to be inlined into the entries further down, since
// they carry the target instruction set and this template does not.
template <class L>
KV_ALWAYS_INLINE void runOps(const Inputs& in, Results& out)
{
    constexpr int kWidth = L::kWidth;
    const typename L::Int one = L::splat(std::int32_t{1}), zero = L::splat(std::int32_t{0});
    for (int n = 0; n < kCount; n += kWidth) {
        const typename L::Float a = L::load(in.a + n), b = L::load(in.b + n);
        const typename L::Double da = L::load(in.da + n), db = L::load(in.db + n);
        const typename L::Int i = L::load(in.i + n), j = L::load(in.j + n), words = L::load(in.words + n);
        L::store(out.quotient + n, a / b);
        L::store(out.min + n, L::min(a, b));
        L::store(out.max + n, L::max(a, b));
        // A lane takes a where a < b and b otherwise. In entry 7 a is NaN, the comparison is false
        // and the result is b, 1.
        L::store(out.selected + n, L::select(L::less(a, b), a, b));
        L::store(out.fromInt + n, L::toFloat(words));
        L::store(out.truncated + n, L::truncate(L::load(in.inRange + n)));
        L::store(out.truncatedDouble + n, L::truncate(L::load(in.dInRange + n)));
        L::store(out.fromIntDouble + n, L::toDouble(words));
        L::store(out.loaded + n, da);
        spread(L::bits(L::less(da, db)), kWidth, out.less + n);
        spread(L::bits(L::greaterEqual(da, db)), kWidth, out.greaterEqual + n);
        // Joins two masks that differ: entry 3 has -1e-300 < 0 but is not >= 0, so it gives 0;
        // entry 5 has 7 < 8 and 7 >= 0, so it gives 1.
        spread(L::bits(L::both(L::less(da, db), L::greaterEqual(da, L::splat(0.0)))), kWidth, out.both + n);
        L::store(out.sum + n, i + j);
        L::store(out.difference + n, i - j);
        L::store(out.bitAnd + n, words & j);
        L::store(out.bitOr + n, words | j);
        L::store(out.intMin + n, L::min(i, j));
        L::store(out.intMax + n, L::max(i, j));
        // Choosing between words and j, not i and j, keeps this from being just another max(i, j).
        // Entry 7 has 1000000 > -999999 and so takes 0x12345678.
        L::store(out.intSelected + n, L::select(L::greater(i, j), words, j));
        L::store(out.greater + n, L::select(L::greater(i, j), one, zero));
        L::store(out.right + n, L::template shiftRight<7>(words));
        // Bits moved past the top are lost: 16777217 is 0x01000001, and shifted by 9 it leaves
        // only 0x00000200.
        L::store(out.left + n, L::template shiftLeft<9>(words));
    }
}

// Gathers, pairs and scatters by numbers of one width.
struct ByNumbers {
    // gather fills the first array and gatherPairs the other two, where seconds holds the word
    // right after the one in firsts.
    std::int32_t gathered[kCount], firsts[kCount], seconds[kCount];
    std::int32_t scattered[kWords];
};

struct Moves {
    // compress, for every mask of one group of lanes (up to eight past the kept ones written)
    double keptDoubles[1 << kMostLanes][2 * kMostLanes];
    // The row is the mask itself. Only the first entries of a row, one for each set bit, have a
    // meaning; what follows them may be overwritten by compress and is not compared.
    std::int32_t keptInts[1 << kMostLanes][2 * kMostLanes];
    std::int64_t numbers[kCount];        // past 32 bits
    std::int32_t narrowNumbers[kCount];  // within them
    ByNumbers wide, narrow;
};

// Three separate sets of rows and columns: the first needs 64-bit numbers, the second just fits in
// 32 bits, and the third addresses a real table and so must stay small.
struct Numbers {
    // Entry 4 gives kIntMax * kIntMax + kIntMax, about 4.6e18, which still fits in 64 bits but
    // shows at once a product cut to 32.
    std::int32_t rows[kCount] = {0, 1, 2, 0, kIntMax, 65536, 3, 40000, 7, 1, 0, 2, 5, 9, 11, 63};
    std::int32_t columns[kCount] = {0, 0, 1, kIntMax, kIntMax, 65535, 2, 1, 0, 3, 62, 5, 6, 0, 1, 0};
    std::int32_t stride = kIntMax;
    // within 32 bits (rows * 65536 + columns), up to the largest int
    std::int32_t narrowRows[kCount] = {0, 1, 2, 0, 32767, 1, 3, 400, 7, 1, 0, 2, 5, 9, 32767, 63};
    std::int32_t narrowColumns[kCount] = {0, 0, 1, 65535, 65535, 65535, 2, 1, 0, 3, 62, 5, 6, 0, 0, 0};
    // The largest narrow number is 32767 * 65536 + 65535 = 2147483647, so a larger row or stride
    // would overflow.
    std::int32_t narrowStride = 65536;
    // within a table of kWords words (with its pair), by row and column of a 8-word row
    std::int32_t tableRows[kCount] = {0, 7, 3, 3, 1, 6, 0, 2, 5, 4, 7, 0, 1, 2, 3, 6};
    std::int32_t tableColumns[kCount] = {0, 6, 2, 3, 5, 1, 6, 0, 4, 4, 0, 3, 2, 6, 1, 5};
};

// Words of a table by the numbers of row and column (a row of 8), as Number; then words to
// numbers 0, 3, 6, ... in reverse, each lane its own.
template <class L, class Number>
KV_ALWAYS_INLINE void moveByNumbers(const Inputs& in, const Numbers& at, ByNumbers& out)
{
    constexpr int kWidth = L::kWidth;
    // One word more than the numbers can name, so that the pair of the last word, 63, could still
    // be read at 64.
    std::int32_t table[kWords + 1];
    for (int w = 0; w <= kWords; ++w) {
        // Every word differs, so a lane that reads the wrong place gives a wrong value: word 62
        // holds 2054 and its neighbour 2071.
        table[w] = 1000 + 17 * w;
    }
    for (int n = 0; n < kCount; n += kWidth) {
        // Has room for the widest lane type; narrower ones fill and use just the first kWidth
        // entries. The element type decides whether the 64-bit or the 32-bit form of the calls is
        // taken.
        alignas(64) Number number[kMostLanes];
        L::storeIndices(number, L::load(at.tableRows + n), 8, L::load(at.tableColumns + n));
        L::store(out.gathered + n, L::gather(table, number));
        typename L::Int first, second;
        L::gatherPairs(table, number, first, second);
        L::store(out.firsts + n, first);
        L::store(out.seconds + n, second);
    }
    for (int w = 0; w < kWords; ++w) {
        out.scattered[w] = -1;
    }
    for (int n = 0; n < kCount; n += kWidth) {
        alignas(64) Number number[kMostLanes];
        for (int l = 0; l < kWidth; ++l) {
            // Lane 0 of the first group goes to word 45, the next to 42, and the last input to 0.
            // The targets are all distinct, so the result does not depend on the order in which
            // lanes are written, and running backwards shows lanes that were swapped.
            number[l] = static_cast<Number>(3 * (kCount - 1 - (n + l)));
        }
        L::scatter(out.scattered, number, L::load(in.words + n));
    }
}

// Runs the memory moves for one lane type. Inlined into the entries for the same reason as runOps.
template <class L>
KV_ALWAYS_INLINE void runMoves(const Inputs& in, const Numbers& at, Moves& out)
{
    constexpr int kWidth = L::kWidth;
    // Eight doubles follow from here, enough for the widest type. They differ from one another, as
    // do the first eight ints of i, so a lane kept in the wrong place is noticed.
    const typename L::Double d = L::load(in.da + 8);
    const typename L::Int i = L::load(in.i);
    for (unsigned mask = 0; mask < (1u << kWidth); ++mask) {
        // With four lanes, mask 1010 keeps lanes 1 and 3, so the row begins with da[9] = 1e300 and
        // da[11] = 2.
        L::compress(out.keptDoubles[mask], d, mask);
        L::compress(out.keptInts[mask], i, mask);
    }
    for (int n = 0; n < kCount; n += kWidth) {
        L::storeIndices(out.numbers + n, L::load(at.rows + n), at.stride, L::load(at.columns + n));
        L::storeIndices(out.narrowNumbers + n, L::load(at.narrowRows + n), at.narrowStride,
                        L::load(at.narrowColumns + n));
    }
    // The same table and targets are used with both number widths, so the two results must agree
    // with one set of expected words.
    moveByNumbers<L, std::int64_t>(in, at, out.wide);
    moveByNumbers<L, std::int32_t>(in, at, out.narrow);
}

// One entry per lane type, built for its instruction set.
void runScalar(const Inputs& in, Results& out) { runOps<Scalar>(in, out); }
void movesScalar(const Inputs& in, const Numbers& at, Moves& out) { runMoves<Scalar>(in, at, out); }
#if defined(KELVARA_X86_LANES)
void runSse2(const Inputs& in, Results& out) { runOps<Sse2>(in, out); }
void movesSse2(const Inputs& in, const Numbers& at, Moves& out) { runMoves<Sse2>(in, at, out); }
// These contain AVX instructions and would fault on a processor without them, so they are reached
// only through the pointers laneTypes() hands out after asking available().
KV_TARGET_AVX KV_FLATTEN void runAvx(const Inputs& in, Results& out) { runOps<Avx>(in, out); }
KV_TARGET_AVX KV_FLATTEN void movesAvx(const Inputs& in, const Numbers& at, Moves& out) { runMoves<Avx>(in, at, out); }
KV_TARGET_AVX2 KV_FLATTEN void runAvx2(const Inputs& in, Results& out) { runOps<Avx2>(in, out); }
KV_TARGET_AVX2 KV_FLATTEN void movesAvx2(const Inputs& in, const Numbers& at, Moves& out)
{
    runMoves<Avx2>(in, at, out);
}
#endif

// Plain function pointers let the tests loop over lane types without being built for any special
// instruction set themselves. The width tells the moves test how many masks and lanes to check.
struct LaneType {
    LaneSet set;
    const char* name;
    int width;
    void (*ops)(const Inputs&, Results&);
    void (*moves)(const Inputs&, const Numbers&, Moves&);
};

std::vector<LaneType> laneTypes()
{
    std::vector<LaneType> all{{LaneSet::Scalar, "scalar", 1, runScalar, movesScalar}};
#if defined(KELVARA_X86_LANES)
    // Only addresses and constant widths are taken here, so nothing of a set the processor lacks
    // is run before the filter below.
    all.push_back({LaneSet::Sse2, "SSE2", Sse2::kWidth, runSse2, movesSse2});
    all.push_back({LaneSet::Avx, "AVX", Avx::kWidth, runAvx, movesAvx});
    all.push_back({LaneSet::Avx2, "AVX2", Avx2::kWidth, runAvx2, movesAvx2});
#endif
    std::vector<LaneType> runnable;
    for (const LaneType& t : all) {
        // Sets the processor cannot run are dropped silently, so a pass says nothing about them.
        if (available(t.set)) {
            runnable.push_back(t);
        }
    }
    return runnable;
}

// The lanes of `field` in both results, bit for bit.
template <class T, std::size_t N>
void expectSameBits(const char* name, const T (&scalar)[N], const T (&lanes)[N])
{
    // Comparing bytes tells 0.0 from -0.0, which == does not, and accepts a NaN when its bits
    // match, which == never would.
    for (std::size_t l = 0; l < N; ++l) {
        EXPECT_EQ(std::memcmp(&scalar[l], &lanes[l], sizeof(T)), 0)
            << name << " in lane " << l << ": " << scalar[l] << " alone, " << lanes[l] << " in lanes";
    }
}

TEST(Lanes, EveryLaneTypeComputesAsTheScalarOne)
{
    const Inputs in;
    Results scalar{};
    // The scalar results are the reference for all other types, so they are computed first and
    // spot-checked before anything is compared with them.
    runScalar(in, scalar);
    // a few values the scalar operations must give, so that the comparison is not of two faults
    EXPECT_EQ(scalar.truncated[6], 255);            // 255.5 toward zero
    EXPECT_EQ(scalar.truncatedDouble[7], kIntMin);  // -2147483648.9 toward zero
    EXPECT_EQ(scalar.max[7], 1.0f);                 // max(NaN, 1): the second
    // Compared as bits because -0.0 == 0.0 would let either zero pass.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(scalar.min[0]), std::bit_cast<std::uint32_t>(-0.0f));  // min(0, -0)
    EXPECT_EQ(scalar.right[1], 0x01FFFFFF);                                                       // zeros shifted in
    // Both entries are 0 or 1, so a sum of 0 means neither held. greaterEqual therefore cannot be
    // built as the opposite of less.
    EXPECT_EQ(scalar.less[6] + scalar.greaterEqual[6], 0);                                        // NaN compares false
    for (const LaneType& t : laneTypes()) {
        SCOPED_TRACE(t.name);
        Results lanes{};
        t.ops(in, lanes);
        expectSameBits("a / b", scalar.quotient, lanes.quotient);
        expectSameBits("min", scalar.min, lanes.min);
        expectSameBits("max", scalar.max, lanes.max);
        expectSameBits("select", scalar.selected, lanes.selected);
        expectSameBits("toFloat(Int)", scalar.fromInt, lanes.fromInt);
        expectSameBits("truncate(Float)", scalar.truncated, lanes.truncated);
        expectSameBits("truncate(Double)", scalar.truncatedDouble, lanes.truncatedDouble);
        expectSameBits("toDouble(Int)", scalar.fromIntDouble, lanes.fromIntDouble);
        expectSameBits("load and store of doubles", scalar.loaded, lanes.loaded);
        expectSameBits("less(Double)", scalar.less, lanes.less);
        expectSameBits("greaterEqual(Double)", scalar.greaterEqual, lanes.greaterEqual);
        expectSameBits("both(DoubleMask)", scalar.both, lanes.both);
        expectSameBits("i + j", scalar.sum, lanes.sum);
        expectSameBits("i - j", scalar.difference, lanes.difference);
        expectSameBits("words & j", scalar.bitAnd, lanes.bitAnd);
        expectSameBits("words | j", scalar.bitOr, lanes.bitOr);
        expectSameBits("min(Int)", scalar.intMin, lanes.intMin);
        expectSameBits("max(Int)", scalar.intMax, lanes.intMax);
        expectSameBits("select(Int)", scalar.intSelected, lanes.intSelected);
        expectSameBits("greater(Int)", scalar.greater, lanes.greater);
        expectSameBits("shiftRight", scalar.right, lanes.right);
        expectSameBits("shiftLeft", scalar.left, lanes.left);
    }
}

// Expected values are worked out here with plain arithmetic instead of being taken from the scalar
// run, so the Scalar type is tested like the others.
TEST(Lanes, MovesBetweenMemoryAndLanesDoWhatTheySay)
{
    const Inputs in;
    const Numbers at;
    for (const LaneType& t : laneTypes()) {
        SCOPED_TRACE(t.name);
        // The two compress tables alone take about 48 KB, so the results live on the heap.
        const auto out = std::make_unique<Moves>();
        t.moves(in, at, *out);
        for (unsigned mask = 0; mask < (1u << t.width); ++mask) {
            // Counts the set bits met so far, which is the place where compress must have put the
            // next kept lane. Mask 0 keeps nothing and checks nothing.
            int kept = 0;
            for (int l = 0; l < t.width; ++l) {
                if ((mask >> l) & 1u) {
                    EXPECT_EQ(out->keptDoubles[mask][kept], in.da[8 + l]) << "mask " << mask << ", lane " << l;
                    EXPECT_EQ(out->keptInts[mask][kept], in.i[l]) << "mask " << mask << ", lane " << l;
                    ++kept;
                }
            }
        }
        std::int32_t scattered[kWords];
        for (int w = 0; w < kWords; ++w) {
            scattered[w] = -1;
        }
        for (int n = 0; n < kCount; ++n) {
            // The row is widened before the multiplication; in 32 bits the expected value itself
            // would overflow.
            EXPECT_EQ(out->numbers[n], std::int64_t{at.rows[n]} * at.stride + at.columns[n]) << "lane " << n;
            EXPECT_EQ(std::int64_t{out->narrowNumbers[n]},
                      std::int64_t{at.narrowRows[n]} * at.narrowStride + at.narrowColumns[n])
                << "lane " << n;
            // Uses the same targets as moveByNumbers, so the two formulas must change together.
            // Words not hit keep the -1 set above, which exposes writes beside the targets.
            scattered[3 * (kCount - 1 - n)] = in.words[n];
        }
        for (const ByNumbers* by : {&out->wide, &out->narrow}) {
            SCOPED_TRACE(by == &out->wide ? "64-bit numbers" : "32-bit numbers");
            for (int n = 0; n < kCount; ++n) {
                // Eight is the row length passed to storeIndices: row 7, column 6 gives number 62.
                const int number = 8 * at.tableRows[n] + at.tableColumns[n];
                EXPECT_EQ(by->gathered[n], 1000 + 17 * number) << "lane " << n;
                EXPECT_EQ(by->firsts[n], 1000 + 17 * number) << "lane " << n;
                EXPECT_EQ(by->seconds[n], 1000 + 17 * (number + 1)) << "lane " << n;
            }
            for (int w = 0; w < kWords; ++w) {
                EXPECT_EQ(by->scattered[w], scattered[w]) << "word " << w;
            }
        }
    }
}

}  // namespace
}  // namespace kelvara::detail::lanes
