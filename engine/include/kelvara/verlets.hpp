// verlets.hpp: particles: the record, its registry, integration, bounds and pair collision.
#pragma once

#include <string>

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

struct VerletDef;

/// Disc particle. Velocity is never stored: it is (X - OX, Y - OY) per step.
/// The fields the world step touches come first, so one particle's hot data shares a cache line.
struct KELVARA_EXPORT Verlet {
    // ==== Hot: integration, pair tests, contacts ====
    float X = 0.0f;       ///< current position, in pixels
    float Y = 0.0f;       ///< current position, y (grows downward)
    float OX = 0.0f;      ///< old position, one step earlier
    float OY = 0.0f;      ///< old position, y
    float NX = 0.0f;      ///< displacement collected from pair contacts, applied at the end of the particle pass
    float NY = 0.0f;      ///< the same in y
    float Siz = 0.0f;     ///< radius, in pixels
    float mass = 0.0f;    ///< weighs contact, constraint and link corrections; plays no part in integration
    float fricap = 0.0f;  ///< friction factor for the next integration step, which resets it to 1.0
    int index = 0;        ///< slot in `verlets`; kept current when removal moves the particle
    int active = 1;       ///< 1 simulated, 0 fixed in place
    int ghost = 0;        ///< 1: left out of collisions, still integrated, bounded and constrained
    int done = 0;         ///< 1 once the particle has had its turn as first of a pair this step
    int ID = 0;           ///< collision ID
    int deleted = 0;      ///< 1 once removed from the registry
    int Collided = 0;     ///< 1 when the particle touched a segment this step (a status for the host)
    // (the 64 bytes above are what the integration, the solver and the grid read and write;
    // the next 64 hold the rest of what every step writes: the cell, ncnt, VX and VY)
    Grid* GD = nullptr;    ///< cell the broad phase last placed the particle in; non-owning, reset by Grid::Activate
    float friccr = 0.0f;   ///< friction value: lowers the partner's fricap in a particle contact, its own on a segment
    int fluid = 0;         ///< non-zero: bonds through fluid links instead of bouncing
    int ppolyseg = 0;      ///< 1 for the end particles of a line segment; never fluid in a contact
    int flid = 0;          ///< fluid ID, selects fluid properties and reactions
    float flrad = 0.0f;    ///< distance within which a fluid particle links to neighbours
    float fllen = 0.0f;    ///< length it contributes to its links
    float flflex = 0.0f;   ///< link stiffness while stretched or at rest
    float flflexi = 0.0f;  ///< link stiffness while compressed
    int ncnt = 0;          ///< zeroed by every integration step; otherwise unused
    float VX = 0.0f;       ///< displacement of the last integration step (informative)
    float VY = 0.0f;       ///< the same in y

    // ==== Drawing ====
    ImageRef image;      ///< drawn instead of the circle when set
    float angle = 0.0f;  ///< degrees
    float alph = 1.0f;   ///< alpha, 0 transparent to 1 opaque
    float sclx = 1.0f;   ///< horizontal scale of the image, times the zoom when drawn
    float scly = 1.0f;   ///< vertical scale of the image
    int r = 255;         ///< red, 0 to 255
    int g = 255;         ///< green, 0 to 255
    int b = 255;         ///< blue, 0 to 255
    int blendmode = 3;   ///< 1 mask, 2 solid, 3 alpha, 4 light, 5 shade
    int hidden = 0;      ///< 1 = drawn (the opposite sense of Constraint::hidden)

    // ==== Cold ====
    float fricacx = 0.0f;  ///< not used by the engine
    float fricacy = 0.0f;  ///< not used by the engine
    std::string name;      ///< for the host; only FindVerlet reads it

    /// Creates a particle and joins `verlets` (grows by 300 slots when two or fewer are left). The
    /// old position is the start plus the offset, so offsets (a, b) give a starting velocity of (-a, -b).
    static Ref<Verlet> Create(float x, float y, float radius, float mass, int id, int active, float oldOffsetX,
                              float oldOffsetY, float friction, int fluid, float flrad, float fllen, float flflex,
                              float flflexi, int flid);
    /// Create with named values: `Verlet::Create({.x = 10, .y = 20, .radius = 4})`; what a
    /// definition leaves out takes VerletDef's defaults.
    static Ref<Verlet> Create(const VerletDef& def);

    /// Copies `other`'s size, IDs, mass, flags, friction, look and fluid settings into this particle,
    /// which keeps its position, velocity and slot; `maxsize` is not raised. nullptr does nothing.
    int replaceproperties(const Ref<Verlet>& other);
    /// Sets the six fluid fields in their order (`fluid`, `flrad`, `fllen`, `flflex`, `flflexi`,
    /// `flid`), and raises `maxsize` to cover the new fluid radius.
    int setfluidproperties(int fluidFlag, float fluidRadius, float fluidLength, float stiffness,
                           float stiffnessCompressed, int fluidId);
    /// Moves the particle to (x, y) and its old position with it, so its velocity stays.
    int setposition(int x, int y);
    /// Moves the particle by (dx, dy) but not its old position: the move becomes velocity.
    int move(int dx, int dy);
    /// `hidden` = 0: not drawn.
    int hide();
    /// `hidden` = 1: drawn.
    int show();
    /// Sets `friccr`.
    int setfriction(float f);
    /// Sets `mass`.
    int setmass(float m);
    /// `active` = 1: simulated.
    int activate();
    /// `active` = 0: fixed in place.
    int deactivate();
    /// `ghost` = 1: left out of collisions.
    int setghost();
    /// `ghost` = 0.
    int unghost();
    /// Sets the radius; `maxsize` follows at the next particle pass.
    int setradius(float r);
    /// Sets the velocity to (vx, vy) pixels per step, through the old position.
    int setvelocity(float vx, float vy);
    /// Adds (vx, vy) pixels per step to the velocity, through the old position.
    int addvelocity(float vx, float vy);
    /// Draws `img` instead of the circle; nullptr goes back to the circle.
    int attachimage(const ImageRef& img);
    /// Adds `a` degrees to `angle`.
    int rotate(float a);
    /// Sets `angle`, in degrees.
    int setangle(float a);
    /// Sets `blendmode`.
    int blend(int mode);
    /// Sets `r`, `g` and `b`.
    int color(int r, int g, int b);
    /// Sets `sclx` and `scly`.
    int scale(float sx, float sy);
    /// Sets `alph`.
    int alpha(float a);
    /// Unregisters the particle. A second remove() is ignored, so a host cannot corrupt the
    /// registry by removing twice.
    int remove();

    /// One integration step of this particle.
    int updt();
    /// The particle pass of one world step: integrate, pair collisions, apply displacements.
    static int Update();
    /// Pushes this particle back inside the world bounds.
    int checkverletbounds();
};

/// What Verlet::Create takes, by name, with defaults that make a resting, active, solid
/// particle of radius 2 and mass 1 in collision ID 0.
struct VerletDef {
    float x = 0.0f;           ///< position, in pixels
    float y = 0.0f;           ///< position, y (grows downward)
    float radius = 2.0f;      ///< `Siz`
    float mass = 1.0f;        ///< weighs contact, constraint and link corrections
    int id = 0;               ///< collision ID: particles that share one never collide (unless AddIDALL says so)
    int active = 1;           ///< 1 simulated, 0 fixed in place
    float oldOffsetX = 0.0f;  ///< the old position lies this far from the position: a starting velocity of -oldOffsetX
    float oldOffsetY = 0.0f;  ///< the same in y
    float friction = 0.0f;    ///< `friccr`
    int fluid = 0;            ///< non-zero: bonds through fluid links instead of bouncing
    float flrad = 0.0f;       ///< distance within which a fluid particle links
    float fllen = 0.0f;       ///< length it contributes to its links
    float flflex = 0.0f;      ///< link stiffness while stretched or at rest
    float flflexi = 0.0f;     ///< link stiffness while compressed
    int flid = 0;             ///< fluid ID
};

/// The registered particle whose name equals `name`, the lowest slot first; nullptr if none.
KELVARA_EXPORT Ref<Verlet> FindVerlet(const std::string& name);

/// One ordered pair of the collision pass: filters, reactions, fluid bonds, solid response.
KELVARA_EXPORT int CollideVerlets(const Ref<Verlet>& a, const Ref<Verlet>& b);

}  // namespace kelvara
