// constraints.hpp: distance constraints, their registries and solver; particles against
// solid constraints.
#pragma once

#include <kelvara/world.hpp>

namespace kelvara {

/// Holds two particles at a rest distance; may break when stretched past its breakpoint.
struct Constraint {
    Ref<Verlet> v1;           ///< first end
    Ref<Verlet> v2;           ///< second end
    float Length = 0.0f;      ///< rest distance
    float Elasticity = 0.0f;  ///< exactly 1.0: scheduled stiff correction; otherwise divides each correction
    float breakpoint = 0.0f;  ///< stretch at which it breaks; 0 or less never breaks
    int setremove = 0;        ///< 1 once broken; removed at the end of the solver run
    int index = 0;            ///< slot in `constraints`
    int caindex = 0;          ///< slot in `solidconstraints` for a solid constraint
    int solid = 0;            ///< 1: also a wall for particles
    int hidden = 0;           ///< 1: not drawn (the opposite sense of Verlet::hidden)

    /// A negative length takes the current distance between the two particles.
    static Ref<Constraint> Create(const Ref<Verlet>& v1, const Ref<Verlet>& v2, float elasticity, int breakpoint,
                                  int solid, float length);
    int hide();
    int show();
    int remove();
};

/// One world step of the constraint solver: `iterations` passes over all constraints.
int UpdateConstraints();

/// Particles against the edges of solid constraints, with the contacts applied together.
int CollideConstraints();

}  // namespace kelvara
