// random.cpp: a small, fast generator (splitmix64) with the same sequence on every machine.
#include <kelvara/platform/random.hpp>

namespace kelvara::platform {

std::uint64_t Random::next()
{
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::uniform(double min, double max)
{
    // 53 random bits give a double in [0, 1) with every value equally likely
    const double unit = static_cast<double>(next() >> 11) * 0x1.0p-53;
    return min + (max - min) * unit;
}

Random& programRandom()
{
    static Random generator;
    return generator;
}

void SeedRnd(std::uint64_t seed) { programRandom().seed(seed); }

double Rnd(double min, double max) { return programRandom().uniform(min, max); }

}  // namespace kelvara::platform
