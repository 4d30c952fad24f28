// fluidconstraint.hpp: fluid properties and reactions for pairs of fluid IDs, and the
// temporary fluid links made and dropped every step.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// Bonding rule for one pair of fluid IDs. Radius and length are stored doubled (pair values).
/// When several match a pair, the last one in `flproperties` wins.
struct KELVARA_EXPORT FLProperty {
    float frad = 0.0f;    ///< bonding distance of the pair, in pixels: twice the radius given
    float flen = 0.0f;    ///< rest length of the pair's links, in pixels: twice the length given
    float fflex = 0.0f;   ///< link stiffness while stretched or at rest: the share of the error corrected per pass
    float fflexi = 0.0f;  ///< link stiffness while compressed
    int flid1 = 0;        ///< one fluid ID of the pair
    int flid2 = 0;        ///< the other; the order of the two does not matter

    /// Creates a property and appends it to `flproperties`. `radius` and `length` are per
    /// particle, like a particle's `flrad` and `fllen`; the record keeps them doubled.
    static Ref<FLProperty> Create(int flid1, int flid2, float radius, float length, float flex, float flexi);
    /// Changes the rule in place, with Create's meaning; it keeps its place in the list.
    int set(int flid1, int flid2, float radius, float length, float flex, float flexi);
    /// The radius given: `frad` / 2.
    float getradius() const;
    /// The length given: `flen` / 2.
    float getlength() const;
    /// Takes the property out of `flproperties`; a second remove() is ignored.
    int remove();
};

/// What happens when a particle of fluid ID v1id meets one of v2id: it fires for every pair of
/// those fluid IDs that passes the pair test's reach box and ID rules, touching or not.
struct KELVARA_EXPORT FLReaction {
    int v1id = 0;       ///< fluid ID of the first particle
    int v2id = 0;       ///< fluid ID of the second particle
    int v1delt = 0;     ///< 1: the first particle is removed
    int v2delt = 0;     ///< 1: the second particle is removed
    Ref<Verlet> v1cpy;  ///< template for the first particle, or none
    Ref<Verlet> v2cpy;  ///< template for the second particle, or none

    /// Creates a reaction and appends it to `flreactions`; there is no removing it. A template
    /// need not be registered in the world.
    static Ref<FLReaction> Create(int v1id, int v2id, int v1delt, int v2delt, const Ref<Verlet>& v1cpy,
                                  const Ref<Verlet>& v2cpy);
    /// Applies `r`: removes or turns the particles (Verlet::replaceproperties from a template).
    /// The second particle is dealt with first; a removed first particle is not turned.
    static int react(const Ref<Verlet>& first, const Ref<Verlet>& second, const Ref<FLReaction>& r);
};

/// A distance link that lives for one step, between particles of which at least one is fluid.
struct KELVARA_EXPORT flconstraint {
    int index = 0;             ///< slot in `flconstraints`
    float length = 0.0f;       ///< rest length, in pixels
    float elasticity = 0.0f;   ///< stiffness while at least `length` apart
    float elasticityi = 0.0f;  ///< stiffness while closer
    Ref<Verlet> v1;            ///< first particle
    Ref<Verlet> v2;            ///< second particle
    int v1v2flag = 0;          ///< 1 both fluid, 2 only v1, 3 only v2; other values are not resolved
    float mass = 0.0f;         ///< v1.mass + v2.mass when made; 0: the link makes no correction

    /// Creates a link and joins `flconstraints` (grows by 200 slots when two or fewer are left).
    /// The step makes them itself; one made by the host is resolved and dropped by the next step.
    static Ref<flconstraint> Create(const Ref<Verlet>& v1, const Ref<Verlet>& v2, float length, float elasticity,
                                    float elasticityi, int v1v2flag);
    /// Three relaxation passes over all links, then every link is removed.
    static int update();
    /// Leaves `flconstraints`; the last link moves into the freed slot.
    int remove();
};

}  // namespace kelvara
