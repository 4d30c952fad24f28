// fingerprint.cpp: the positions hash (FNV-1a over the position bits).
#include "fingerprint.hpp"

#include <bit>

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

}  // namespace

std::uint64_t PositionsHash(const World& w)
{
    Fnv1a hash;
    hash.add(static_cast<std::uint32_t>(w.verletcount));
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        // Bits rather than values: 0.0f and -0.0f compare equal but hash differently.
        hash.add(std::bit_cast<std::uint32_t>(v.X));
        hash.add(std::bit_cast<std::uint32_t>(v.Y));
    }
    return hash.value();
}

}  // namespace kelvara::demo
