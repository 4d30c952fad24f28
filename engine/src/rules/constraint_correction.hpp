// constraint_correction.hpp: the correction of one distance constraint, the rule every route
// of the solver calls. Internal to the engine.
//
// For a constraint between v1 and v2, with d = |v1 - v2| (double precision) and the share
// factors k1 = 2 m1 / (m1 + m2), k2 = 2 m2 / (m1 + m2):
//   r = (d - Length) / d,  h = (v1 - v2) / 2
//   Elasticity 1:  v1 -= r k2 f h,  v2 += r k1 f h   (both active; f = 1/20 before the last 8 passes)
//                  v2 += r f h  or  v1 -= r f h       (one end fixed: halves the error per pass)
//   otherwise:     v1 -= r k2 / E h,  v2 += r k1 / E h (each active end, every pass)
// Coinciding ends (d = 0) give no direction and are not corrected. Only stretching breaks a
// constraint: it breaks once d - Length reaches a positive breakpoint.
//
// Our choices for input without a meaning: a constraint whose end masses sum to 0, or whose
// Elasticity is 0, makes no correction (it still breaks and still clears Collided).
#pragma once

#include <cstdint>

#include "core/lanes.hpp"
#include "rules/mass_shares.hpp"

namespace kelvara::detail {

/// Passes before the last eight make a twentieth of a full correction when Elasticity is 1, so
/// a body settles softly before the stiff passes fix its lengths.
inline double passFactor(int pass, int passes)
{
    constexpr int kStiffPasses = 8;
    constexpr double kSoftPassFactor = 1.0 / 20.0;
    return pass > passes - kStiffPasses ? 1.0 : kSoftPassFactor;
}

/// Which correction a constraint makes, from its record and its ends as a run starts.
enum class Branch : std::uint8_t {
    None,        ///< no correction: masses sum to 0, Elasticity 0, or no end simulated
    Both,        ///< Elasticity 1, both ends simulated
    SecondOnly,  ///< Elasticity 1, v1 fixed
    FirstOnly,   ///< Elasticity 1, v2 fixed
    Divided,     ///< any other Elasticity: each simulated end, the correction divided by it
};

inline Branch branchOf(float elasticity, float mass1, float mass2, int active1, int active2)
{
    if (mass1 + mass2 == 0.0f) {
        return Branch::None;
    }
    if (elasticity == 1.0f) {
        if (active1 == 1 && active2 == 1) {
            return Branch::Both;
        }
        if (active2 == 1 && active1 == 0) {
            return Branch::SecondOnly;
        }
        if (active1 == 1 && active2 == 0) {
            return Branch::FirstOnly;
        }
        return Branch::None;
    }
    return elasticity != 0.0f ? Branch::Divided : Branch::None;
}

/// d, r and h of a constraint's ends, lane by lane: what every branch corrects along.
template <class L>
struct Stretch {
    typename L::Double d;
    typename L::Double r;
    typename L::Double hx;
    typename L::Double hy;
};

template <class L>
inline Stretch<L> stretchOf(typename L::Float x1, typename L::Float y1, typename L::Float x2, typename L::Float y2,
                            typename L::Double length)
{
    const typename L::Float dx = x1 - x2;
    const typename L::Float dy = y1 - y2;
    const typename L::Double dxd = L::toDouble(dx);
    const typename L::Double dyd = L::toDouble(dy);
    const typename L::Double d = L::sqrt(dxd * dxd + dyd * dyd);
    const typename L::Float half = L::splat(0.5f);
    return {d, (d - length) / d, L::toDouble(dx * half), L::toDouble(dy * half)};
}

/// x moved by q along h, toward the other end (first end: back; second end: on).
template <class L>
inline typename L::Float movedBack(typename L::Float x, typename L::Double q, typename L::Double h)
{
    return L::toFloat(L::toDouble(x) - q * h);
}
template <class L>
inline typename L::Float movedOn(typename L::Float x, typename L::Double q, typename L::Double h)
{
    return L::toFloat(L::toDouble(x) + q * h);
}

/// Elasticity 1 with both ends simulated, lane by lane: v1 -= r k2 f h, v2 += r k1 f h. The
/// solver's plain passes run it over several constraints at once; lanes::Scalar is the rule
/// itself. The caller keeps a lane's ends where d is 0.
template <class L>
inline void correctStiff(const Stretch<L>& s, typename L::Float& x1, typename L::Float& y1, typename L::Float& x2,
                         typename L::Float& y2, typename L::Double k1, typename L::Double k2, typename L::Double f)
{
    const typename L::Double q1 = s.r * k2 * f;
    const typename L::Double q2 = s.r * k1 * f;
    x1 = movedBack<L>(x1, q1, s.hx);
    y1 = movedBack<L>(y1, q1, s.hy);
    x2 = movedOn<L>(x2, q2, s.hx);
    y2 = movedOn<L>(y2, q2, s.hy);
}

/// What a constraint's correction reads besides its length, share factors and ends' positions,
/// fixed for a run.
struct ConstraintExtra {
    float elasticity;
    float breakpoint;
    Branch branch;
    bool firstActive;  ///< for Branch::Divided
    bool secondActive;
};

inline ConstraintExtra extraOf(float elasticity, float breakpoint, float mass1, float mass2, int active1, int active2)
{
    return {elasticity, breakpoint, branchOf(elasticity, mass1, mass2, active1, active2), active1 == 1, active2 == 1};
}

/// k1 and k2 of two end masses; both 0 when the masses sum to 0 (no correction then).
inline MassShares sharesOf(float mass1, float mass2)
{
    const float massSum = mass1 + mass2;
    return massSum != 0.0f ? massShares(mass1, mass2, massSum) : MassShares{0.0f, 0.0f};
}

/// Whether a correction found its constraint stretched to its breakpoint, and by how much
/// (distance minus Length, rounded to float).
struct Stretched {
    bool broken = false;
    float by = 0.0f;
};

/// One pass's correction of a constraint between (x1, y1) and (x2, y2), pass factor f.
inline Stretched correctConstraint(float length, MassShares k, const ConstraintExtra& c, float& x1, float& y1,
                                   float& x2, float& y2, double f)
{
    using L = lanes::Scalar;
    const Stretch<L> s = stretchOf<L>(x1, y1, x2, y2, length);
    const double stretched = s.d == 0.0 ? 0.0 : s.d - static_cast<double>(length);
    const Stretched broken{c.breakpoint > 0.0f && stretched >= static_cast<double>(c.breakpoint),
                           static_cast<float>(stretched)};
    if (s.d == 0.0) {
        return broken;
    }
    switch (c.branch) {
        case Branch::Both: correctStiff<L>(s, x1, y1, x2, y2, k.first, k.second, f); break;
        case Branch::SecondOnly:
            x2 = movedOn<L>(x2, s.r * f, s.hx);
            y2 = movedOn<L>(y2, s.r * f, s.hy);
            break;
        case Branch::FirstOnly:
            x1 = movedBack<L>(x1, s.r * f, s.hx);
            y1 = movedBack<L>(y1, s.r * f, s.hy);
            break;
        case Branch::Divided:
            if (c.firstActive) {
                const double q1 = s.r * static_cast<double>(k.second) / static_cast<double>(c.elasticity);
                x1 = movedBack<L>(x1, q1, s.hx);
                y1 = movedBack<L>(y1, q1, s.hy);
            }
            if (c.secondActive) {
                const double q2 = s.r * static_cast<double>(k.first) / static_cast<double>(c.elasticity);
                x2 = movedOn<L>(x2, q2, s.hx);
                y2 = movedOn<L>(y2, q2, s.hy);
            }
            break;
        case Branch::None: break;
    }
    return broken;
}

/// The stiff two-sided correction of a plain constraint (Branch::Both, unbreakable).
inline void correctPlain(float length, float k1, float k2, float& x1, float& y1, float& x2, float& y2, double f)
{
    using L = lanes::Scalar;
    const Stretch<L> s = stretchOf<L>(x1, y1, x2, y2, length);
    if (s.d != 0.0) {
        correctStiff<L>(s, x1, y1, x2, y2, k1, k2, f);
    }
}

}  // namespace kelvara::detail
