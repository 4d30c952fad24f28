// random.hpp: the seedable uniform random generator of the demonstration.
#pragma once

#include <cstdint>

#include <kelvara/platform/headless_export.hpp>

namespace kelvara::platform {

/// A small, fast generator (splitmix64) with the same sequence on every machine. Each object
/// is a sequence of its own, so threads that each use their own draw independently.
class KELVARA_HEADLESS_EXPORT Random {
public:
    /// A sequence that starts from `seed`.
    explicit Random(std::uint64_t seed = 0x9E3779B97F4A7C15ull) : state_(seed) {}

    /// Starts the sequence again from `seed`; the same seed gives the same sequence.
    void seed(std::uint64_t seed) { state_ = seed; }
    /// A uniform double in [min, max).
    double uniform(double min, double max);

private:
    std::uint64_t next();

    std::uint64_t state_;
};

/// The program's generator, which SeedRnd and Rnd use (one thread at a time).
KELVARA_HEADLESS_EXPORT Random& programRandom();

/// Seeds the program's generator; the same seed gives the same sequence on every machine.
KELVARA_HEADLESS_EXPORT void SeedRnd(std::uint64_t seed);
/// A uniform double in [min, max) from the program's generator.
KELVARA_HEADLESS_EXPORT double Rnd(double min, double max);

}  // namespace kelvara::platform
