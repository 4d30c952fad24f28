// check.hpp: the check of a planned solver run against the records, for validating builds,
// and the faults a test plants in a run to see that the check catches them. Internal to the
// engine.
#pragma once

#include <cstdint>
#include <string>

#include <kelvara/world.hpp>
#include "solver/plan.hpp"

namespace kelvara::detail {

/// Checks a run planned on the flat arrays, before its passes: its streams cover the registry's
/// slots in order and share no particle, each group holds just its particles, the run's
/// positions are the records' (the passes have not run), and its rows and rests (or its flat
/// array) hold exactly the constraints of each stream in slot order, read as the records say.
/// Returns an empty string when all hold, else a description of the first broken one.
std::string checkRun(const World& w, const SolverRun& run);

/// A fault planted in a planned run (a test's switch: step/testing.hpp).
enum class RunFault : std::uint8_t {
    None,
    SharedParticle,      ///< a constraint of the second stream takes a particle of the first
    StalePosition,       ///< a particle's position in the run moves off its record's
    SwappedConstraints,  ///< the first stream's first two constraints change places
};

/// Plants `fault` in the run (one with at least two streams of two constraints each).
void plantFault(SolverRun& run, RunFault fault);

}  // namespace kelvara::detail
