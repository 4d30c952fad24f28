// fluid_bond.hpp: the link two particles make when at least one is fluid and they are within
// bonding distance. Internal to the engine.
#pragma once

#include <optional>

#include <kelvara/fluidconstraint.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara::detail {

/// The values of a fluid link to make (see flconstraint).
struct FluidBond {
    float length;
    float stiffness;
    float stiffnessCompressed;
    int kind;  ///< 1 both fluid, 2 only a, 3 only b
};

/// The bond of a and b, `dist` apart, of which the first and/or the second counts as fluid
/// (`fluidA`, `fluidB`; at least one). Two fluid particles bond by the property of their pair of
/// fluid IDs when there is one (`prop`), else by their own values, averaging the stiffnesses;
/// a fluid particle bonds with a solid one at the solid one's radius plus its own values.
inline std::optional<FluidBond> fluidBond(const Verlet& a, const Verlet& b, bool fluidA, bool fluidB, float dist,
                                          const FLProperty* prop)
{
    if (fluidA && fluidB) {
        if (prop != nullptr) {
            if (dist <= prop->frad) {
                return FluidBond{prop->flen, prop->fflex, prop->fflexi, 1};
            }
        } else if (dist <= a.flrad + b.flrad) {
            return FluidBond{a.fllen + b.fllen, (a.flflex + b.flflex) / 2.0f, (a.flflexi + b.flflexi) / 2.0f, 1};
        }
        return std::nullopt;
    }
    if (fluidA) {
        if (dist <= b.Siz + a.flrad) {
            return FluidBond{b.Siz + a.fllen, a.flflex, a.flflexi, 2};
        }
        return std::nullopt;
    }
    if (dist <= a.Siz + b.flrad) {
        return FluidBond{a.Siz + b.fllen, b.flflex, b.flflexi, 3};
    }
    return std::nullopt;
}

}  // namespace kelvara::detail
