// verlets_collide.cpp: one ordered pair of particles: ID rules, fluid reactions, fluid links
// and the solid response.
#include <kelvara/verlets.hpp>

#include <kelvara/detail/registry.hpp>
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/id.hpp>

namespace kelvara {

namespace {

// The last property record for the pair of fluid IDs, in either order, or none.
const FLProperty* findProperty(const World& w, int flidA, int flidB)
{
    const std::vector<Ref<FLProperty>>& list = w.flproperties;
    for (std::size_t k = list.size(); k-- > 0;) {  // backwards: the first match is the last record
        const FLProperty& prop = *list[k];
        if ((prop.flid1 == flidA && prop.flid2 == flidB) || (prop.flid1 == flidB && prop.flid2 == flidA)) {
            return &prop;
        }
    }
    return nullptr;
}

// Every matching reaction fires in list order, with the fluid IDs read afresh for each, so a
// rule that changes an ID changes which later rules match. Once a rule has removed either
// particle, the pair takes no part in further reactions.
void fireReactions(const World& w, Verlet& a, Verlet& b)
{
    const std::vector<Ref<FLReaction>>& list = w.flreactions;
    const std::size_t n = list.size();
    for (std::size_t k = 0; k < n; ++k) {
        const FLReaction& rule = *list[k];
        if (rule.v1id == a.flid && rule.v2id == b.flid) {
            FLReaction::react(a, b, rule);
        } else if (rule.v1id == b.flid && rule.v2id == a.flid) {
            FLReaction::react(b, a, rule);
        } else {
            continue;
        }
        if (a.deleted != 0 || b.deleted != 0) {
            return;
        }
    }
}

// The registry's reference to a registered particle, which a fluid link keeps; nullptr for a
// particle that is not registered.
const Ref<Verlet>* registeredRef(const World& w, const Verlet& v)
{
    return detail::isRegistered(w.verlets, w.verletcount, v.index, &v) ? &w.verlets[static_cast<std::size_t>(v.index)]
                                                                         : nullptr;
}

// Solid response of two overlapping discs, n the unit vector from a toward b:
//   an = va.n, bn = vb.n,  J = 2 (an - bn) / (ma + mb)
//   va' = va - J mb (1 - fb) n,   vb' = vb + J ma (1 - fa) n        (fa, fb: friction values)
//   pen = dist - (ra + rb) < 0,   p = pen (dx, dy) / dist
//   qa = a - p kb s / 2,   qb = b + p ka s / 2      (ka = 2 ma / (ma + mb), s: collisionstiffness)
// The separation qa - a goes into NX, NY (applied with every other contact at the end of the
// particle pass); the velocity is written at once, as an old position measured from qa.
// Our choice for a pair whose masses sum to 0 (shares without a meaning): no response at all.
void solidResponse(const World& w, Verlet& a, Verlet& b, float dx, float dy, float dist, float radiusSum)
{
    const float massA = a.mass;
    const float massB = b.mass;
    const float massSum = massA + massB;
    if (massSum == 0.0f) {
        return;
    }
    const double nx = -static_cast<double>(dx) / dist;
    const double ny = -static_cast<double>(dy) / dist;
    const float vax = a.X - a.OX;
    const float vay = a.Y - a.OY;
    const float vbx = b.X - b.OX;
    const float vby = b.Y - b.OY;
    const float an = static_cast<float>(vax * nx + vay * ny);
    const float bn = static_cast<float>(vbx * nx + vby * ny);

    // friction lowers the partner's whole velocity at its next integration step
    a.fricap -= b.friccr;
    b.fricap -= a.friccr;

    const float ka = 2.0f * massA / massSum;
    const float kb = 2.0f * massB / massSum;
    const double impulse = 2.0 * (static_cast<double>(an) - static_cast<double>(bn)) / massSum;
    const float pen = dist - radiusSum;
    const float px = pen * (dx / dist);
    const float py = pen * (dy / dist);
    const double stiffness = w.collisionstiffness;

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

}  // namespace

namespace detail {

// After the cheap rejections (collideVerlets): the ID rules, then the distance, the fluid
// property and the reactions, then either fluid links or the solid response. The distance,
// the fluid flags and the property are taken before the reactions run; the particles' own
// values are read after them, as the reactions left them.
int collideVerletsNear(World& w, Verlet& a, Verlet& b, float dx, float dy, const Ref<Verlet>* aRef,
                       const Ref<Verlet>* bRef)
{
    // a removed particle takes no part in reactions, links or contacts
    if (a.deleted != 0 || b.deleted != 0) {
        return 0;
    }
    if (!idVerletsCollide(w, a.ID, b.ID)) {
        return 0;
    }
    const float dist = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    const float radiusSum = a.Siz + b.Siz;
    // a segment's end particle never bonds as fluid, and neither does its partner
    const bool segmentEnd = a.ppolyseg != 0 || b.ppolyseg != 0;
    const int fluidA = segmentEnd ? 0 : a.fluid;
    const int fluidB = segmentEnd ? 0 : b.fluid;
    // both lists are usually empty: skipping them then changes no result
    const FLProperty* prop = w.flproperties.empty() ? nullptr : findProperty(w, a.flid, b.flid);
    if (!w.flreactions.empty()) {
        fireReactions(w, a, b);
        if (a.deleted != 0 || b.deleted != 0) {
            return 0;
        }
    }

    // A fluid particle meets others only through links, made when within bonding distance.
    if ((fluidA != 0 || fluidB != 0) && dist > 0.0f) {
        if (!aRef) {
            aRef = registeredRef(w, a);
        }
        if (!bRef) {
            bRef = registeredRef(w, b);
        }
        if (aRef == nullptr || bRef == nullptr) {
            return 0;  // a particle outside the registry cannot be linked
        }
        if (fluidA != 0 && fluidB != 0) {
            if (prop != nullptr) {
                if (dist <= prop->frad) {
                    flconstraint::Create(*aRef, *bRef, prop->flen, prop->fflex, prop->fflexi, 1);
                }
            } else if (dist <= a.flrad + b.flrad) {
                flconstraint::Create(*aRef, *bRef, a.fllen + b.fllen, (a.flflex + b.flflex) / 2.0f,
                                     (a.flflexi + b.flflexi) / 2.0f, 1);
            }
        } else if (fluidA != 0) {
            if (dist <= b.Siz + a.flrad) {
                flconstraint::Create(*aRef, *bRef, b.Siz + a.fllen, a.flflex, a.flflexi, 2);
            }
        } else if (dist <= a.Siz + b.flrad) {
            flconstraint::Create(*aRef, *bRef, a.Siz + b.fllen, b.flflex, b.flflexi, 3);
        }
        return 0;
    }

    // two solid discs that overlap (strictly on both sides)
    if (dist > 0.0f && dist < radiusSum) {
        solidResponse(w, a, b, dx, dy, dist, radiusSum);
    }
    return 0;
}

}  // namespace detail

int CollideVerlets(const Ref<Verlet>& a, const Ref<Verlet>& b)
{
    return detail::collideVerlets(world(), *a, *b, &a, &b);
}

int CollideVerlets(Verlet& a, Verlet& b) { return detail::collideVerlets(world(), a, b); }

}  // namespace kelvara
