// fingerprint.cpp: the positions hash (FNV-1a over the position bits).
#include "fingerprint.hpp"

#include <cstring>

namespace kelvara::demo {

namespace {

// Folds a world's particle count and coordinates into one running 64-bit value, which depends on
// the order the words are added.
class Fnv1a {
public:
    void add(std::uint32_t word)
    {
        // Shifting takes the low byte first on any machine: 0x11223344 feeds 44, 33, 22, 11.
        for (int shift = 0; shift < 32; shift += 8) {
            hash_ ^= (word >> shift) & 0xFFu;
            hash_ *= 0x100000001B3ULL;
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// The float's bit pattern (std::bit_cast, which the WebAssembly build's standard library lacks).
std::uint32_t bitsOf(float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

std::uint64_t PositionsHash(const World& w)
{
    Fnv1a hash;
    hash.add(static_cast<std::uint32_t>(w.verletcount));
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        hash.add(bitsOf(v.X));
        hash.add(bitsOf(v.Y));
    }
    return hash.value();
}

}  // namespace kelvara::demo
