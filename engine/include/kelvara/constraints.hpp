// constraints.hpp: distance constraints, their registries and solver; particles against
// solid constraints.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// Holds two particles at a rest distance; may break when stretched past its breakpoint.
struct KELVARA_EXPORT Constraint {
    Ref<Verlet> v1;           ///< first end
    Ref<Verlet> v2;           ///< second end
    float Length = 0.0f;      ///< rest distance, in pixels
    float Elasticity = 0.0f;  ///< exactly 1.0: scheduled stiff correction; otherwise divides each correction (0: none)
    float breakpoint = 0.0f;  ///< stretch at which it breaks; 0 or less never breaks
    int setremove = 0;        ///< 1 once broken; removed at the end of the solver run
    int index = 0;            ///< slot in `constraints`
    int caindex = 0;          ///< slot in `solidconstraints` for a solid constraint
    int solid = 0;            ///< 1: also a wall for particles
    int hidden = 0;           ///< 1: not drawn (the opposite sense of Verlet::hidden)

    /// Creates a constraint and joins `constraints` and, when `solid` is non-zero, `solidconstraints`
    /// (each grows by 300 slots when two or fewer are left). A negative length takes the current
    /// distance between the two particles; 0 pulls them together.
    static Ref<Constraint> Create(const Ref<Verlet>& v1, const Ref<Verlet>& v2, float elasticity, int breakpoint,
                                  int solid, float length);
    /// Sets `hidden` to 1: DrawConstraints skips it.
    int hide();
    /// Sets `hidden` to 0: drawn again.
    int show();
    /// Leaves `constraints`, and `solidconstraints` when solid (the last one moves into the freed
    /// slot in each). A second remove() is ignored.
    int remove();
};

/// One world step of the constraint solver: `iterations` passes over all constraints (none
/// when 0 or less). With Elasticity 1 only the last eight passes correct fully, earlier ones 1/20.
KELVARA_EXPORT int UpdateConstraints();

/// Particles against the edges of solid constraints, with the contacts applied together. Marks
/// each contact with a disc on the drawing layer, in world coordinates without the view.
KELVARA_EXPORT int CollideConstraints();

}  // namespace kelvara
