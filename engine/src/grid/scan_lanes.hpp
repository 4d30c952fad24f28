// grid_lanes.hpp: the grid walk's rejection of pairs from its copy, several partners at once,
// written once over a lane type (lanes.hpp). Internal to the engine.
//
// Bit l of notRejected(j) is set unless entry j + l certainly leaves the pair (i, j + l)
// untouched. Every test of the pair test is a pure read except the coincidence nudge, so their
// order does not matter as long as coinciding centres always go on to the records:
//   - outside the maxsize box: no contact (pairInReach);
//   - the same ID with no `idalls` record: never collide (idSameWithoutExceptions);
//   - without reactions, two non-fluid particles only meet through the solid contact, when
//     float(sqrt(d2)) < Siz + Siz. Rounding is monotonic and the radius sum is a float, so
//     d2 >= sum^2 (exact in double) means no contact. A NaN sum never rejects.
// A test in float first settles all but the lanes near contact: d2 > sum^2 * kFarFactor +
// kFarMargin, all in float, proves d2 >= sum^2 exactly. Each of the float roundings is off by at
// most 2^-24 of its value (the margin covers the absolute error of tiny values), far below the
// 2^-16 allowance; a NaN or an overflow to infinity on the limit's side never rejects.
#pragma once

#include <cstdint>

#include "core/lanes.hpp"
#include "core/portable.hpp"

namespace kelvara::detail {

constexpr float kFarFactor = 1.0f + 0x1p-16f;
constexpr float kFarMargin = 0x1p-100f;

// ==== Loads of the first lanes only ====
// The last group of a range loads only the entries before the range's end, the others lanes
// 0, so a scan never reads the entries of cells another walk may be refreshing at the time.

#if defined(KELVARA_X86_LANES)
inline lanes::Sse2::Float loadFirstLanes(lanes::Sse2, const float* p, int n)
{
    return {_mm_setr_ps(p[0], n > 1 ? p[1] : 0.0f, n > 2 ? p[2] : 0.0f, 0.0f)};
}
inline lanes::Sse2::Int loadFirstLanes(lanes::Sse2, const std::int32_t* p, int n)
{
    return {_mm_setr_epi32(p[0], n > 1 ? p[1] : 0, n > 2 ? p[2] : 0, 0)};
}
// lane l of the mask is set for l < n
KV_TARGET_AVX inline __m128i firstLanes4(int n)
{
    return _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3));
}
KV_TARGET_AVX inline lanes::Avx::Float loadFirstLanes(lanes::Avx, const float* p, int n)
{
    return {_mm_maskload_ps(p, firstLanes4(n))};
}
KV_TARGET_AVX inline lanes::Avx::Int loadFirstLanes(lanes::Avx, const std::int32_t* p, int n)
{
    return {_mm_castps_si128(_mm_maskload_ps(reinterpret_cast<const float*>(p), firstLanes4(n)))};
}
KV_TARGET_AVX2 inline __m256i firstLanes8(int n)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
KV_TARGET_AVX2 inline lanes::Avx2::Float loadFirstLanes(lanes::Avx2, const float* p, int n)
{
    return {_mm256_maskload_ps(p, firstLanes8(n))};
}
KV_TARGET_AVX2 inline lanes::Avx2::Int loadFirstLanes(lanes::Avx2, const std::int32_t* p, int n)
{
    return {_mm256_maskload_epi32(p, firstLanes8(n))};
}
#endif

template <class L, class T>
KV_ALWAYS_INLINE auto loadFirst(const T* p, int n)
{
    if constexpr (L::kWidth == 1) {
        (void)n;
        return L::load(p);
    } else {
        return loadFirstLanes(L{}, p, n);
    }
}

/// What the lane tests read: the copy's arrays in cell order and the walk's rules.
struct ScanInputs {
    const float* x;
    const float* y;
    const float* siz;
    const std::int32_t* id;
    const std::uint8_t* state;
    float reach;           ///< the maxsize box: a contact is possible only inside it
    bool sameIdRejects;    ///< no `idalls` record
    bool distanceRejects;  ///< no reactions: the distance alone settles a pair of solid particles
    // For the solid test's skipping of neighbours out of reach (see scanTurnWith):
    const float* left;  ///< per cell: the smallest x of its particles
    const float* top;   ///< per cell: the smallest y
    float widest;       ///< the largest magnitude of a radius in the copy
    bool edgesHold;     ///< no pair has changed the copy since the cells' edges were taken
};

/// Particle i of the copy in every lane, tested against partners j .. j + kWidth - 1.
///
/// kSolid is the test of a walk in a crowded scene in which the distance alone settles every
/// pair: no reactions, and no particle whose radius is NaN in the copy (a fluid one). A lane is
/// open when the float test cannot prove d2 >= sum^2, unless the IDs reject it; d2 == 0 in float
/// (coinciding centres, and a few more) is open whatever the IDs. That opens every lane the
/// general test opens and hardly any more: the maxsize box and the exact test in double are left
/// to the walk's take(), which makes every test of the pair test on what it is handed, so a lane
/// opened in excess is merely rejected there.
template <class L, bool kSolid>
class PairLanes {
public:
    static constexpr int kWidth = L::kWidth;

    PairLanes(const ScanInputs& in, int i)
        : x_(in.x), y_(in.y), siz_(in.siz), id_(in.id), sameIdRejects_(in.sameIdRejects),
          distanceRejects_(in.distanceRejects), px_(L::splat(in.x[i])), py_(L::splat(in.y[i])),
          psiz_(L::splat(in.siz[i])), reach_(L::splat(in.reach)), pid_(L::splat(in.id[i]))
    {
    }

    /// Lanes j .. j + kWidth - 1, all before the range's end.
    unsigned notRejected(int j) const { return notRejectedIn<false>(j, kWidth); }

    /// Lanes j .. j + n - 1 (n < kWidth), the last of a range: only they are read.
    unsigned notRejectedFirst(int j, int n) const { return notRejectedIn<true>(j, n) & ((1u << n) - 1u); }

private:
    using Float = typename L::Float;
    using Mask = typename L::Mask;
    static constexpr unsigned kAll = (1u << kWidth) - 1u;

    template <bool kFirst, class T>
    static KV_ALWAYS_INLINE auto load(const T* p, int n)
    {
        if constexpr (kFirst) {
            return loadFirst<L>(p, n);
        } else {
            (void)n;
            return L::load(p);
        }
    }

    template <bool kFirst>
    KV_ALWAYS_INLINE unsigned notRejectedIn(int j, int n) const
    {
        const Float dx = px_ - load<kFirst>(x_ + j, n);
        const Float dy = py_ - load<kFirst>(y_ + j, n);
        if constexpr (kSolid) {
            return solidNotRejected<kFirst>(j, n, dx, dy);
        } else {
            return generalNotRejected<kFirst>(j, n, dx, dy);
        }
    }

    // float(d2) > sum^2 (1 + 2^-16) + 2^-100: certainly d2 >= sum^2
    static Mask farApart(Float d2, Float sum)
    {
        return L::greater(d2, sum * sum * L::splat(kFarFactor) + L::splat(kFarMargin));
    }

    template <bool kFirst>
    KV_ALWAYS_INLINE unsigned generalNotRejected(int j, int n, Float dx, Float dy) const
    {
        const Float zero = L::splat(0.0f);
        const unsigned coincide = L::bits(L::both(L::equal(dx, zero), L::equal(dy, zero)));
        Mask open = L::both(L::less(L::abs(dx), reach_), L::less(L::abs(dy), reach_));
        if (sameIdRejects_) {
            open = L::butNot(open, L::equal(load<kFirst>(id_ + j, n), pid_));
        }
        unsigned bits = L::bits(open);
        if (!distanceRejects_ || bits == 0) {
            return coincide | bits;
        }
        const Float sum = psiz_ + load<kFirst>(siz_ + j, n);
        bits &= ~L::bits(farApart(dx * dx + dy * dy, sum));
        if (bits != 0) {  // near contact: the exact test in double
            const typename L::Double dxd = L::toDouble(dx);
            const typename L::Double dyd = L::toDouble(dy);
            const typename L::Double sumd = L::toDouble(sum);
            bits &= L::bits(L::notGreaterEqual(dxd * dxd + dyd * dyd, sumd * sumd));
        }
        return coincide | bits;
    }

    template <bool kFirst>
    KV_ALWAYS_INLINE unsigned solidNotRejected(int j, int n, Float dx, Float dy) const
    {
        const Float d2 = dx * dx + dy * dy;
        const Mask far = farApart(d2, psiz_ + load<kFirst>(siz_ + j, n));
        if (!sameIdRejects_) {
            return L::bits(far) ^ kAll;
        }
        const Mask sameId = L::equal(load<kFirst>(id_ + j, n), pid_);
        const Mask apart = L::notEqual(d2, L::splat(0.0f));
        return L::bits(L::either(far, L::both(apart, sameId))) ^ kAll;
    }

    // the inputs are copied: the scans store their hits while these are read
    const float* x_;
    const float* y_;
    const float* siz_;
    const std::int32_t* id_;
    bool sameIdRejects_;
    bool distanceRejects_;
    Float px_;
    Float py_;
    Float psiz_;
    Float reach_;
    typename L::Int pid_;
};

}  // namespace kelvara::detail
