// make_verlet.hpp: Verlet::Create with named arguments, for the examples and the tests:
// makeVerlet({.x = 10, .y = 20, .radius = 4}) instead of fifteen positional values.
#pragma once

#include <kelvara/kelvara.hpp>

namespace kelvara::examples {

/// Arguments of Verlet::Create by name; the defaults make a resting, active, solid particle.
struct VerletArgs {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 2.0f;
    float mass = 1.0f;
    int id = 0;       ///< particles that share an ID never collide (unless AddIDALL says so)
    int active = 1;   ///< 0 pins the particle in place
    float ox = 0.0f;  ///< offset of the old position: the particle starts with velocity (-ox, -oy)
    float oy = 0.0f;
    float friction = 0.0f;
    int fluid = 0;
    float flrad = 0.0f;
    float fllen = 0.0f;
    float flflex = 0.0f;
    float flflexi = 0.0f;
    int flid = 0;
};

/// Verlet::Create with named arguments: makeVerlet({.x = 10, .y = 20, .radius = 4}).
inline Ref<Verlet> makeVerlet(const VerletArgs& a)
{
    return Verlet::Create(a.x, a.y, a.radius, a.mass, a.id, a.active, a.ox, a.oy, a.friction, a.fluid, a.flrad, a.fllen,
                          a.flflex, a.flflexi, a.flid);
}

}  // namespace kelvara::examples
