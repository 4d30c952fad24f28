// check.hpp: the grid copy's own check, run after placing in validating builds: the cell
// starts in order, each cell's run equal to its particles, the copy's entries equal to the
// records. Internal to the engine.
#pragma once

#include <string>

#include <kelvara/world.hpp>

#include "grid/copy.hpp"

namespace kelvara::detail {

/// A fault a test plants in the copy after placing, to see the check catch it.
enum class CopyFault {
    None,
    StartsOutOfOrder,  ///< two cells' starts swapped
    RunDiffers,        ///< a cell's array names another particle than its run in the copy
    EntryDiffers,      ///< an entry's position differs from its record's
    BodyDiffers,       ///< a contact body differs from its record's (contacts on the copy)
};

/// Whether the copy placeParticles laid out is the cells' and the records': an empty string,
/// or what is wrong first. Reads every cell and every placed particle.
std::string checkGridCopy(const World& w, const GridCopy& copy);

/// Plants `fault` in the copy (a test's switch; None changes nothing).
void plantCopyFault(GridCopy& copy, CopyFault fault);

/// Reports a broken copy and stops the program.
[[noreturn]] void failGridCopy(const std::string& problem);

/// In validating builds (KELVARA_VALIDATE), checkGridCopy after placing; a broken copy stops the
/// program with what is wrong. Nothing in other builds.
inline void validateGridCopy([[maybe_unused]] const World& w, [[maybe_unused]] const GridCopy& copy)
{
#if defined(KELVARA_VALIDATE)
    if (std::string problem = checkGridCopy(w, copy); !problem.empty()) {
        failGridCopy(problem);
    }
#endif
}

}  // namespace kelvara::detail
