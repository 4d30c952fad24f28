// scratch.hpp: one block of scratch memory that the stages of a world's step take in turn.
// Internal to the engine.
//
// The particle pass lays its grid copy out in the block and the solver its flat constraints.
// Neither keeps anything there past its own end, so one block as large as the larger of the
// two serves both, where two blocks would hold both at once (about 4 MB each at 20,000 boxes).
// The block only grows, and it never copies: a lay-out gives up everything the block held.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

namespace kelvara::detail {

class ScratchBlock {
public:
    ScratchBlock() = default;
    ~ScratchBlock();
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;

    /// Lays a stage's arrays out, each on cache lines of its own, their elements uninitialised.
    /// `arrays(array)` calls `array(span, n)` for each of them; every span is then set to n
    /// elements of the block. The spans of any earlier lay-out are no longer valid.
    template <class Arrays>
    void lay(Arrays&& arrays)
    {
        std::size_t bytes = 0;
        arrays([&bytes]<class T>(std::span<T>&, std::size_t n) { bytes += roomFor<T>(n); });
        std::byte* at = fit(bytes);
        arrays([&at]<class T>(std::span<T>& array, std::size_t n) {
            array = std::span<T>(reinterpret_cast<T*>(at), n);
            at += roomFor<T>(n);
        });
    }

    /// Bytes the block holds now.
    std::size_t capacity() const { return capacity_; }

private:
    static constexpr std::size_t kLine = 64;

    template <class T>
    static constexpr std::size_t roomFor(std::size_t n)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "scratch arrays hold plain values: nothing is constructed or destroyed");
        static_assert(alignof(T) <= kLine);
        return (n * sizeof(T) + kLine - 1) / kLine * kLine;
    }

    // The block, grown to at least `bytes` (its contents lost when it grows).
    std::byte* fit(std::size_t bytes);

    std::byte* data_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace kelvara::detail
