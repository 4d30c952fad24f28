// validate.hpp: whole-world consistency checks for tests and validating builds.
#pragma once

#include <string>

#include <kelvara/world.hpp>

namespace kelvara::detail {

/// Checks every registry's invariants: each used slot holds a distinct object whose index
/// names that slot, counts within the arrays, and removed particles out of the registry.
/// Returns an empty string when all hold, else a description of the first broken one.
std::string checkRegistries(const World& w);

}  // namespace kelvara::detail
