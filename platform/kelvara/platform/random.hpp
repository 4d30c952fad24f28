// random.hpp: the seedable uniform random generator of the demonstration.
#pragma once

#include <cstdint>

namespace kelvara::platform {

/// Seeds the generator; the same seed gives the same sequence on every machine.
void SeedRnd(std::uint64_t seed);
/// A uniform double in [min, max).
double Rnd(double min, double max);

}  // namespace kelvara::platform
