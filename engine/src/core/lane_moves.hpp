// lane_moves.hpp: what the lane types' moves between memory and lanes share: the lowest lane
// of a mask, a 32-bit word read and written as bytes, and the table compress() takes the kept
// lanes by. Internal to the engine (see lanes.hpp).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/portable.hpp"

namespace kelvara::detail::lanes {

/// The lowest lane whose bit is set in `bits` (not 0).
inline int lowestLane(unsigned bits) { return std::countr_zero(bits); }

/// The 32-bit word at `p` (a picture's or a window's pixel, say), read and written as bytes.
template <class Word>
KV_ALWAYS_INLINE std::int32_t loadWord(const Word* p)
{
    static_assert(sizeof(Word) == 4, "a word is 32 bits");
    std::int32_t bits;
    std::memcpy(&bits, p, sizeof bits);
    return bits;
}
template <class Word>
KV_ALWAYS_INLINE void storeWord(Word* p, std::int32_t bits)
{
    static_assert(sizeof(Word) == 4, "a word is 32 bits");
    std::memcpy(static_cast<void*>(p), &bits, sizeof bits);
}

/// Which lanes a group of four keeps, by the mask of the kept ones: the kept lanes' numbers
/// first, in order (lane 0 after them), for compress(). As the eight 32-bit halves of four
/// lanes of 64 bits, and as four lanes of 32 bits. One entry a cache line.
struct alignas(64) KeptLanes {
    std::int32_t halves[8];    // 32-byte aligned, for one load
    std::int32_t quarters[4];  // 16-byte aligned
};

constexpr std::array<KeptLanes, 16> keptLanesTable()
{
    std::array<KeptLanes, 16> t{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        int n = 0;
        for (int lane = 0; lane < 4; ++lane) {
            if ((mask >> lane) & 1u) {
                t[mask].quarters[n] = lane;
                t[mask].halves[2 * n] = 2 * lane;
                t[mask].halves[2 * n + 1] = 2 * lane + 1;
                ++n;
            }
        }
    }
    return t;
}

inline constexpr std::array<KeptLanes, 16> kKeptLanes = keptLanesTable();

}  // namespace kelvara::detail::lanes
