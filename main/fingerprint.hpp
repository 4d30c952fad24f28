// fingerprint.hpp: a hash of where every particle of a world stands, to tell whether two runs
// (two builds, two versions of the engine) stepped alike to the last bit.
#pragma once

#include <cstdint>

#include <kelvara/kelvara.hpp>

namespace kelvara::demo {

/// FNV-1a, 64 bits, over the registry count and then the bit patterns of every registered
/// particle's X and Y, in registry order: a lost or extra particle changes it too.
std::uint64_t PositionsHash(const World& w);

}  // namespace kelvara::demo
