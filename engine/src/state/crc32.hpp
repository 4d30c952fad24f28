// crc32.hpp: the CRC-32 of the byte format's checksum (the one of zip and PNG: polynomial
// 0xEDB88320 reflected, start and final value all ones), by a table of 256 entries made at
// compile time. Internal to the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvara::detail::state {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
        }
        table[n] = c;
    }
    return table;
}();

inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::size_t i = 0; i < size; ++i) {
        c = kCrcTable[(c ^ data[i]) & 0xFFU] ^ (c >> 8U);
    }
    return c ^ 0xFFFFFFFFU;
}

// the check value every CRC-32 of this kind gives for "123456789"
static_assert(
    [] {
        constexpr std::uint8_t kDigits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
        std::uint32_t c = 0xFFFFFFFFU;
        for (const std::uint8_t d : kDigits) {
            c = kCrcTable[(c ^ d) & 0xFFU] ^ (c >> 8U);
        }
        return (c ^ 0xFFFFFFFFU) == 0xCBF43926U;
    }(),
    "CRC-32 check value");

}  // namespace kelvara::detail::state
