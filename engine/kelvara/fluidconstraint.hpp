// fluidconstraint.hpp: fluid properties and reactions for pairs of fluid IDs, and the
// temporary fluid links made and dropped every step.
#pragma once

#include <kelvara/world.hpp>

namespace kelvara {

/// Bonding rule for one pair of fluid IDs. Radius and length are stored doubled (pair values).
struct FLProperty {
    float frad = 0.0f;
    float flen = 0.0f;
    float fflex = 0.0f;
    float fflexi = 0.0f;
    int flid1 = 0;
    int flid2 = 0;

    static Ref<FLProperty> Create(int flid1, int flid2, float radius, float length, float flex, float flexi);
    int set(int flid1, int flid2, float radius, float length, float flex, float flexi);
    float getradius() const;
    float getlength() const;
    int remove();
};

/// What happens when a particle of fluid ID v1id meets one of v2id.
struct FLReaction {
    int v1id = 0;
    int v2id = 0;
    int v1delt = 0;       ///< 1: the first particle is removed
    int v2delt = 0;       ///< 1: the second particle is removed
    Ref<Verlet> v1cpy;    ///< template for the first particle, or none
    Ref<Verlet> v2cpy;    ///< template for the second particle, or none

    static Ref<FLReaction> Create(int v1id, int v2id, int v1delt, int v2delt, const Ref<Verlet>& v1cpy,
                                  const Ref<Verlet>& v2cpy);
    static int react(const Ref<Verlet>& first, const Ref<Verlet>& second, const Ref<FLReaction>& r);
};

/// A distance link that lives for one step, between particles of which at least one is fluid.
struct flconstraint {
    int index = 0;
    float length = 0.0f;
    float elasticity = 0.0f;   ///< stiffness while at least `length` apart
    float elasticityi = 0.0f;  ///< stiffness while closer
    Ref<Verlet> v1;
    Ref<Verlet> v2;
    int v1v2flag = 0;          ///< 1 both fluid, 2 only v1, 3 only v2; other values are not resolved
    float mass = 0.0f;         ///< v1.mass + v2.mass when made

    static Ref<flconstraint> Create(const Ref<Verlet>& v1, const Ref<Verlet>& v2, float length, float elasticity,
                                    float elasticityi, int v1v2flag);
    /// Three relaxation passes over all links, then every link is removed.
    static int update();
    int remove();
};

}  // namespace kelvara
