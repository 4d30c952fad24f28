// pair_contact.hpp: the contact of two solid particles: their distance, the overlap test and
// the response with friction. The pair test on the records and the grid's walk, which answers
// most contacts on its own copy of the particles, both call solidContact. Internal to the engine.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <utility>

#include "core/portable.hpp"
#include "rules/mass_shares.hpp"

namespace kelvara::detail {

// ==== The fields a contact touches ====

/// The fields of a particle that a solid contact reads or writes, listed once:
/// FIELD(type, name, written). The position and `active` (read only) come first; the grid's
/// copy keeps them in its entries (x, y, the flags), and lays out the rest, its contact body,
/// from KELVARA_CONTACT_BODY_FIELDS (grid/copy.hpp: ContactBody, its filling and its storing
/// back, and the particle the walk hands solidContact).
#define KELVARA_CONTACT_ENTRY_FIELDS(FIELD) FIELD(float, X, false) FIELD(float, Y, false) FIELD(int, active, false)
#define KELVARA_CONTACT_BODY_FIELDS(FIELD)                                                                             \
    FIELD(float, OX, true)                                                                                             \
    FIELD(float, OY, true)                                                                                             \
    FIELD(float, NX, true)                                                                                             \
    FIELD(float, NY, true)                                                                                             \
    FIELD(float, fricap, true)                                                                                         \
    FIELD(float, mass, false)                                                                                          \
    FIELD(float, friccr, false)

#define KELVARA_CONTACT_REQUIRES(type, name, written) requires std::convertible_to<decltype(p.name), type>;
#define KELVARA_CONTACT_WRITES(type, name, written)                                                                    \
    requires !(written) || requires { p.name = std::declval<type>(); };

/// What solidResponse may touch of a particle: every listed field readable as its type, and the
/// written ones assignable. The contact rule is constrained by it, so a field it starts to use
/// must be added to the list (and so to the copy) before it compiles over the grid's copy.
template <class P>
concept ContactParticle = requires(P& p)
{
    KELVARA_CONTACT_ENTRY_FIELDS(KELVARA_CONTACT_REQUIRES)
    KELVARA_CONTACT_BODY_FIELDS(KELVARA_CONTACT_REQUIRES)
    KELVARA_CONTACT_BODY_FIELDS(KELVARA_CONTACT_WRITES)
};

#undef KELVARA_CONTACT_REQUIRES
#undef KELVARA_CONTACT_WRITES

/// x / divisor in double. A divisor that is a power of two (such as 2, two unit masses) has an
/// exact reciprocal, and x times that reciprocal is the same real number as the quotient, so it
/// rounds to the same double: the division is skipped.
inline double divideBy(double x, float divisor)
{
    const std::uint32_t bits = floatBits(divisor);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    if ((bits & 0x7FFFFFu) == 0 && exponent != 0 && exponent != 0xFFu) {
        return x * (1.0 / static_cast<double>(divisor));
    }
    return x / static_cast<double>(divisor);
}

/// Solid response of two overlapping discs, n the unit vector from a toward b:
///   an = va.n, bn = vb.n,  J = 2 (an - bn) / (ma + mb)
///   va' = va - J mb (1 - fb) n,   vb' = vb + J ma (1 - fa) n        (fa, fb: friction values)
///   pen = dist - (ra + rb) < 0,   p = pen (dx, dy) / dist
///   qa = a - p kb s / 2,   qb = b + p ka s / 2      (ka = 2 ma / (ma + mb), s: collisionstiffness)
/// The separation qa - a goes into NX, NY (applied with every other contact at the end of the
/// particle pass); the velocity is written at once, as an old position measured from qa.
/// Our choice for a pair whose masses sum to 0 (shares without a meaning): no response at all.
///
/// `Particle` is Verlet or anything with the fields listed above (ContactParticle); the response
/// writes only the ones marked written. Callers hand it only pairs with 0 < dist < radiusSum, so
/// dx, dy and dist are finite.
template <ContactParticle Particle>
inline void solidResponse(double stiffness, Particle& a, Particle& b, float dx, float dy, float dist, float radiusSum)
{
    const float massA = a.mass;
    const float massB = b.mass;
    const float massSum = massA + massB;
    if (massSum == 0.0f) {
        return;
    }
    const double nx = -static_cast<double>(dx) / dist;
    const double ny = -static_cast<double>(dy) / dist;
    // dx / dist in float, taken from nx: a quotient of two floats computed in double and then
    // rounded to float is the float quotient (double has more than twice float's precision), so
    // one division serves both. dx and dist are finite here and dist > 0.
    const float ux = -static_cast<float>(nx);
    const float uy = -static_cast<float>(ny);
    const float vax = a.X - a.OX;
    const float vay = a.Y - a.OY;
    const float vbx = b.X - b.OX;
    const float vby = b.Y - b.OY;
    const float an = static_cast<float>(vax * nx + vay * ny);
    const float bn = static_cast<float>(vbx * nx + vby * ny);

    // friction lowers the partner's whole velocity at its next integration step
    a.fricap -= b.friccr;
    b.fricap -= a.friccr;

    const auto [ka, kb] = massShares(massA, massB, massSum);
    const double impulse = divideBy(2.0 * (static_cast<double>(an) - static_cast<double>(bn)), massSum);
    const float pen = dist - radiusSum;
    const float px = pen * ux;
    const float py = pen * uy;

    if (a.active == 1) {
        const double j = impulse * massB * (1.0 - static_cast<double>(b.friccr));
        const double qx = a.X - px * static_cast<double>(kb) * stiffness * 0.5;
        const double qy = a.Y - py * static_cast<double>(kb) * stiffness * 0.5;
        a.NX = static_cast<float>(a.NX + (qx - a.X));
        a.NY = static_cast<float>(a.NY + (qy - a.Y));
        a.OX = static_cast<float>(qx - (vax - j * nx));
        a.OY = static_cast<float>(qy - (vay - j * ny));
    }
    if (b.active == 1) {
        const double j = impulse * massA * (1.0 - static_cast<double>(a.friccr));
        const double qx = b.X + px * static_cast<double>(ka) * stiffness * 0.5;
        const double qy = b.Y + py * static_cast<double>(ka) * stiffness * 0.5;
        b.NX = static_cast<float>(b.NX + (qx - b.X));
        b.NY = static_cast<float>(b.NY + (qy - b.Y));
        b.OX = static_cast<float>(qx - (vbx + j * nx));
        b.OY = static_cast<float>(qy - (vby + j * ny));
    }
}

/// The distance between two particle centres dx, dy apart, taken in double and rounded to float.
inline float pairDistance(float dx, float dy)
{
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

/// Two solid discs touch when their distance is strictly between 0 and the sum of their radii;
/// then solidResponse answers the contact. dx, dy are a - b. Returns whether they touch.
template <ContactParticle Particle>
inline bool solidContact(double stiffness, Particle& a, Particle& b, float dx, float dy, float dist, float radiusSum)
{
    if (dist > 0.0f && dist < radiusSum) {
        solidResponse(stiffness, a, b, dx, dy, dist, radiusSum);
        return true;
    }
    return false;
}

}  // namespace kelvara::detail
