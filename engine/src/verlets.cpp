// verlets.cpp: the particle record, its registry, its setters and look-up by name.
#include <kelvara/verlets.hpp>

#include "core/assert.hpp"
#include "core/pool.hpp"
#include "core/records.hpp"
#include "core/registry.hpp"

namespace kelvara {

namespace {

constexpr detail::Growth kVerletGrowth{.maxFree = 2, .growBy = 300};

}  // namespace

// ==== Creation and registry ====

Ref<Verlet> Verlet::Create(float x, float y, float radius, float mass, int id, int active, float oldOffsetX,
                           float oldOffsetY, float friction, int fluid, float flrad, float fllen, float flflex,
                           float flflexi, int flid)
{
    World& w = world();
    // from the pool: records made one after another lie side by side for the per-step passes
    auto v = std::allocate_shared<Verlet>(detail::PoolAllocator<Verlet>());
    Verlet& p = *v;
    p.X = x;
    p.NX = x;
    p.Y = y;
    p.NY = y;
    p.OX = x + oldOffsetX;  // the old position lies at the offset, so the velocity is its negation
    p.OY = y + oldOffsetY;
    p.VX = 0.0f;
    p.VY = 0.0f;
    p.Siz = radius;
    p.Collided = 0;
    p.ID = id;
    p.mass = mass;
    p.active = active;
    p.fricap = 1.0f;
    p.friccr = friction;
    p.done = 0;
    p.hidden = 1;  // drawn
    p.fluid = fluid;
    p.flrad = flrad;
    p.fllen = fllen;
    p.flflex = flflex;
    p.flflexi = flflexi;
    p.flid = flid;

    // the fluid radius counts for the pair reach even on a particle that is not fluid (yet)
    detail::raiseMaxsize(w, flrad);

    KV_ASSERT(w.verletcount < static_cast<int>(w.verlets.size()), "verlets keeps free slots after every registration");
    p.index = detail::registryAppend(w.verlets, w.verletcount, v, kVerletGrowth);

    detail::raiseMaxsize(w, radius);
    return v;
}

Ref<Verlet> Verlet::Create(const VerletDef& d)
{
    return Create(d.x, d.y, d.radius, d.mass, d.id, d.active, d.oldOffsetX, d.oldOffsetY, d.friction, d.fluid, d.flrad,
                  d.fllen, d.flflex, d.flflexi, d.flid);
}

// Unregisters: the last particle takes the freed slot (core/records.cpp). A second remove()
// is ignored, so a host cannot corrupt the registry by removing twice; so is the removal of a
// particle that was never registered (a reaction's template, say).
int Verlet::remove()
{
    detail::removeParticle(world(), *this);
    return 0;
}

Ref<Verlet> FindVerlet(const std::string& name)
{
    const World& w = world();
    const int count = w.verletcount;
    for (int i = 0; i < count; ++i) {
        const Ref<Verlet>& v = w.verlets[static_cast<std::size_t>(i)];
        if (v->name == name) {
            return v;
        }
    }
    return nullptr;
}

// ==== Properties ====

// Turns this particle into the kind of `other` (a reaction's template) in place: body, filters,
// drawing and fluid values. Position, velocity, registry place, marks and maxsize stay.
int Verlet::replaceproperties(const Ref<Verlet>& other)
{
    if (!other) {
        return 0;  // no template: nothing to copy (tolerated rather than dereferenced)
    }
    const Verlet& o = *other;
    Siz = o.Siz;
    ID = o.ID;
    mass = o.mass;
    active = o.active;
    fricap = o.fricap;
    friccr = o.friccr;
    hidden = o.hidden;
    ghost = o.ghost;
    image = o.image;
    angle = o.angle;
    alph = o.alph;
    sclx = o.sclx;
    scly = o.scly;
    r = o.r;
    g = o.g;
    b = o.b;
    blendmode = o.blendmode;
    fluid = o.fluid;
    flrad = o.flrad;
    fllen = o.fllen;
    flflex = o.flflex;
    flflexi = o.flflexi;
    flid = o.flid;
    return 0;
}

int Verlet::setfluidproperties(int fluidFlag, float fluidRadius, float fluidLength, float stiffness,
                               float stiffnessCompressed, int fluidId)
{
    fluid = fluidFlag;
    flrad = fluidRadius;
    fllen = fluidLength;
    flflex = stiffness;
    flflexi = stiffnessCompressed;
    flid = fluidId;
    detail::raiseMaxsize(world(), flrad);
    return 0;
}

// Moves without changing the velocity: the old position moves by the same amount.
int Verlet::setposition(int x, int y)
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    OX += fx - X;
    OY += fy - Y;
    X = fx;
    Y = fy;
    return 0;
}

// The old position stays, so the move also becomes velocity at the next step.
int Verlet::move(int dx, int dy)
{
    X += static_cast<float>(dx);
    Y += static_cast<float>(dy);
    return 0;
}

int Verlet::hide()
{
    hidden = 0;
    return 0;
}

int Verlet::show()
{
    hidden = 1;
    return 0;
}

int Verlet::setfriction(float f)
{
    friccr = f;
    return 0;
}

int Verlet::setmass(float m)
{
    mass = m;
    return 0;
}

int Verlet::activate()
{
    active = 1;
    return 0;
}

int Verlet::deactivate()
{
    active = 0;
    return 0;
}

int Verlet::setghost()
{
    ghost = 1;
    return 0;
}

int Verlet::unghost()
{
    ghost = 0;
    return 0;
}

// maxsize catches up at the next particle pass.
int Verlet::setradius(float radius)
{
    Siz = radius;
    return 0;
}

int Verlet::setvelocity(float vx, float vy)
{
    OX = X - vx;
    OY = Y - vy;
    return 0;
}

int Verlet::addvelocity(float vx, float vy)
{
    OX -= vx;
    OY -= vy;
    return 0;
}

int Verlet::attachimage(const ImageRef& img)
{
    image = img;
    return 0;
}

int Verlet::rotate(float a)
{
    angle += a;
    return 0;
}

int Verlet::setangle(float a)
{
    angle = a;
    return 0;
}

int Verlet::blend(int mode)
{
    blendmode = mode;
    return 0;
}

int Verlet::color(int red, int green, int blue)
{
    r = red;
    g = green;
    b = blue;
    return 0;
}

int Verlet::scale(float sx, float sy)
{
    sclx = sx;
    scly = sy;
    return 0;
}

int Verlet::alpha(float a)
{
    alph = a;
    return 0;
}

}  // namespace kelvara
