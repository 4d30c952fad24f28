// fuzz_input.hpp: the fuzzer's bytes read as a host's choices and values. Most values are
// ordinary (a few hundred pixels, small IDs); the rest are the odd ones a careless or hostile
// host may pass: signed zeros, the limits of int and float, infinities, NaN, raw bit patterns.
// Past the end of the bytes every read gives 0, so every input is a whole run.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace kelvara::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    /// 0 .. n - 1, for n from 1 to 256.
    int below(int n) { return byte() % n; }

    std::uint32_t bits32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v = (v << 8) | byte();
        }
        return v;
    }

    /// A float: half of them ordinary (-2048 .. 2048 in steps of 1/16), the rest odd.
    float anyFloat()
    {
        switch (byte() % 4) {
            case 0:
            case 1: {
                const auto raw = static_cast<std::int16_t>((byte() << 8) | byte());
                return static_cast<float>(raw) / 16.0f;
            }
            case 2: return kOddFloats[byte() % kOddFloatCount];
            default: return std::bit_cast<float>(bits32());
        }
    }

    /// N floats, read in order (the arguments of one call are evaluated in no fixed order, so
    /// a call takes its values from an array read before it).
    template <std::size_t N>
    std::array<float, N> floats()
    {
        std::array<float, N> out{};
        for (float& v : out) {
            v = anyFloat();
        }
        return out;
    }

    /// An int: half of them small (-128 .. 127), the rest odd.
    int anyInt()
    {
        switch (byte() % 4) {
            case 0:
            case 1: return static_cast<std::int8_t>(byte());
            case 2: return kOddInts[byte() % kOddIntCount];
            default: return static_cast<int>(bits32());
        }
    }

    /// N ints, read in order.
    template <std::size_t N>
    std::array<int, N> ints()
    {
        std::array<int, N> out{};
        for (int& v : out) {
            v = anyInt();
        }
        return out;
    }

private:
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    static constexpr float kOddFloats[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.5f,
        1e-7f,
        std::numeric_limits<float>::min(),
        1e-45f,
        400.0f,
        799.5f,
        1e6f,
        -1e6f,
        16777217.0f,
        5.4e8f,
        1e9f,
        2147483648.0f,
        -2147483648.0f,
        3e9f,
        -3e9f,
        1e20f,
        -1e20f,
        1e30f,
        -1e30f,
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        kInf,
        -kInf,
        std::numeric_limits<float>::quiet_NaN(),
    };
    static constexpr int kOddFloatCount = static_cast<int>(sizeof kOddFloats / sizeof kOddFloats[0]);
    static constexpr int kOddInts[] = {
        0,
        1,
        -1,
        2,
        3,
        5,
        8,
        100,
        800,
        65535,
        1 << 30,
        -(1 << 30),
        std::numeric_limits<int>::max(),
        std::numeric_limits<int>::max() - 1,
        std::numeric_limits<int>::min(),
        std::numeric_limits<int>::min() + 1,
    };
    static constexpr int kOddIntCount = static_cast<int>(sizeof kOddInts / sizeof kOddInts[0]);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace kelvara::fuzz
