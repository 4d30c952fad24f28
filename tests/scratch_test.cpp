// scratch_test.cpp: the scratch block the stages of a world step share.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <span>

#include "core/scratch.hpp"

namespace kelvara::testing {
namespace {

struct Wide {
    double a;
    float b;
};

bool onItsOwnLine(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

// Every array of a lay-out can be filled without touching the others, and each starts a line.
TEST(ScratchBlockTest, LaysEachArrayApartOnLinesOfItsOwn)
{
    detail::ScratchBlock block;
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{5000}}) {
        std::span<std::uint8_t> bytes;
        std::span<int> ints;
        std::span<Wide> wides;
        block.lay([&](auto&& array) {
            array(bytes, n + 3);
            array(ints, n);
            array(wides, 2 * n + 1);
        });
        ASSERT_EQ(bytes.size(), n + 3);
        ASSERT_EQ(ints.size(), n);
        ASSERT_EQ(wides.size(), 2 * n + 1);
        EXPECT_TRUE(onItsOwnLine(bytes.data()));
        EXPECT_TRUE(onItsOwnLine(wides.data()));
        if (n != 0) {
            EXPECT_TRUE(onItsOwnLine(ints.data()));
        }
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xAB});
        std::iota(ints.begin(), ints.end(), 7);
        for (std::size_t i = 0; i < wides.size(); ++i) {
            wides[i] = Wide{static_cast<double>(i), -1.0f};
        }
        for (const std::uint8_t b : bytes) {
            ASSERT_EQ(b, 0xAB);
        }
        for (std::size_t i = 0; i < ints.size(); ++i) {
            ASSERT_EQ(ints[i], static_cast<int>(i) + 7);
        }
        EXPECT_EQ(wides.back().a, static_cast<double>(2 * n));
    }
}

// A lay-out larger than the block grows it; a smaller one after it keeps the room, so a world
// that shrinks and grows again does not allocate.
TEST(ScratchBlockTest, GrowsForLargerLayOutsAndKeepsItsRoom)
{
    detail::ScratchBlock block;
    std::span<double> values;
    block.lay([&](auto&& array) { array(values, 100); });
    const std::size_t small = block.capacity();
    EXPECT_GE(small, 100 * sizeof(double));
    block.lay([&](auto&& array) { array(values, 1'000'000); });
    const std::size_t large = block.capacity();
    EXPECT_GE(large, 1'000'000 * sizeof(double));
    values.back() = 1.5;  // the whole span lies in the block
    block.lay([&](auto&& array) { array(values, 10); });
    EXPECT_EQ(block.capacity(), large);
}

}  // namespace
}  // namespace kelvara::testing
