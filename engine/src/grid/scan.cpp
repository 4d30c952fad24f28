// grid_scan.cpp: the grid walk's scans, written once over a lane type and instantiated for
// each width.
#include "grid/scan.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace kelvara::detail {

namespace {

// The open lanes of the group at j of a range ending at `to`. Fenced, the last group reads only
// the entries before `to` (walks at once: the entries past it may belong to cells another walk
// is refreshing); otherwise it reads a whole group, past the end into the spare entries or the
// next cells, and masks those lanes off.
template <bool kFenced, class Lanes>
KV_ALWAYS_INLINE unsigned openLanes(const Lanes& probe, int j, int to)
{
    constexpr int kWidth = Lanes::kWidth;
    if constexpr (kFenced) {
        return to - j >= kWidth ? probe.notRejected(j) : probe.notRejectedFirst(j, to - j);
    } else {
        return probe.notRejected(j) & (to - j >= kWidth ? (1u << kWidth) - 1u : (1u << (to - j)) - 1u);
    }
}

// Calls hit(j) for each j in [from, to) whose pair with the probe's particle is not rejected.
template <bool kFenced, class Lanes, class HitFn>
KV_ALWAYS_INLINE void scanListing(const Lanes& probe, int from, int to, HitFn&& hit)
{
    for (int j = from; j < to; j += Lanes::kWidth) {
        for (unsigned open = openLanes<kFenced>(probe, j, to); open != 0; open &= open - 1) {
            hit(j + std::countr_zero(open));
        }
    }
}

// The edges of the neighbours' particles in a turn: the smallest x in R, the smallest y in D
// and DR, the smallest x in DR; an empty or missing neighbour has none (+inf).
struct Edges {
    float right;
    float down;
    float downRight;
};

Edges edgesOf(const ScanInputs& in, const TurnRanges& t)
{
    const float inf = std::numeric_limits<float>::infinity();
    const auto edge = [inf](const float* edges, int cell, bool holds) { return holds ? edges[cell] : inf; };
    const bool holdsDownRight = t.endDown != t.splitDown;
    return Edges{edge(in.left, t.right, t.endRight != t.end),
                 std::min(edge(in.top, t.down, t.splitDown != t.beginDown), edge(in.top, t.down + 1, holdsDownRight)),
                 edge(in.left, t.down + 1, holdsDownRight)};
}

// With the solid test, a particle farther than any radius sum from the nearest edge of a
// neighbour's particles (their smallest x, or y) skips that neighbour: every pair there has
// |dx| (or |dy|), and so the distance, at least that sum, which the pair test rejects. Float
// subtraction is monotonic, so the gap computed here is at most each pair's |dx| in the lanes;
// the gap must be positive, so coinciding centres are never skipped.
bool beyondReach(const ScanInputs& in, int i, float gap)
{
    const float reach = std::fabs(in.siz[i]) + in.widest;  // at least |Siz + Siz| of every pair of i
    return gap > 0.0f && gap >= reach;
}

// A turn's scans with one lane type: each particle's lanes are set up once for both of its ranges.
template <class L, bool kSolid, bool kFenced>
void scanTurnWith(const ScanInputs& in, const TurnRanges& t, const HitSink& hits)
{
    using Lanes = PairLanes<L, kSolid>;
    const float none = -std::numeric_limits<float>::infinity();
    Edges edges{none, none, none};  // no gap: skips nothing
    if constexpr (kSolid) {
        if (in.edgesHold) {
            edges = edgesOf(in, t);
        }
    }
    for (int i = t.begin; i < t.end; ++i) {
        if (sitsTurnOut(in.state[i])) {
            continue;
        }
        const Lanes probe(in, i);
        int endRight = t.endRight;
        int endDown = t.endDown;
        if constexpr (kSolid) {
            endRight = beyondReach(in, i, edges.right - in.x[i]) ? t.end : endRight;
            if (beyondReach(in, i, edges.down - in.y[i])) {
                endDown = t.beginDown;
            } else if (beyondReach(in, i, edges.downRight - in.x[i])) {
                endDown = t.splitDown;
            }
        }
        scanListing<kFenced>(probe, i + 1, endRight, [&](int j) { hits.add(WalkHit{j < t.end ? 0 : 1, i, j}); });
        scanListing<kFenced>(probe, t.beginDown, endDown, [&](int j) {
            hits.add(WalkHit{j < t.splitDown ? 2 : 4, i, j});
        });
    }
    if (t.endRight == t.end) {
        return;  // no R, or an empty one
    }
    for (int i = t.beginDown; i < t.splitDown; ++i) {
        if constexpr (kSolid) {
            if (beyondReach(in, i, edges.right - in.x[i])) {
                continue;
            }
        }
        if (!sitsTurnOut(in.state[i])) {
            scanListing<kFenced>(Lanes(in, i), t.end, t.endRight, [&](int j) { hits.add(WalkHit{3, i, j}); });
        }
    }
}

// Groups of partners are tested until one holds a pair that is not rejected.
template <class L, bool kSolid, bool kFenced>
int scanNextWith(const ScanInputs& in, int i, int from, int to)
{
    const PairLanes<L, kSolid> probe(in, i);  // i's copy in every lane, as it is now
    for (int j = from; j < to; j += L::kWidth) {
        const unsigned open = openLanes<kFenced>(probe, j, to);
        if (open != 0) {
            return j + std::countr_zero(open);
        }
    }
    return to;
}

#if defined(KELVARA_X86_LANES)
// Built for their instruction set and flattened, so that the lane operations inline into them.
template <bool kSolid, bool kFenced>
KV_TARGET_AVX KV_FLATTEN void scanTurnAvx(const ScanInputs& in, const TurnRanges& t, const HitSink& hits)
{
    scanTurnWith<lanes::Avx, kSolid, kFenced>(in, t, hits);
}

template <bool kSolid, bool kFenced>
KV_TARGET_AVX KV_FLATTEN int scanNextAvx(const ScanInputs& in, int i, int from, int to)
{
    return scanNextWith<lanes::Avx, kSolid, kFenced>(in, i, from, to);
}

template <bool kSolid, bool kFenced>
KV_TARGET_AVX2 KV_FLATTEN void scanTurnAvx2(const ScanInputs& in, const TurnRanges& t, const HitSink& hits)
{
    scanTurnWith<lanes::Avx2, kSolid, kFenced>(in, t, hits);
}

template <bool kSolid, bool kFenced>
KV_TARGET_AVX2 KV_FLATTEN int scanNextAvx2(const ScanInputs& in, int i, int from, int to)
{
    return scanNextWith<lanes::Avx2, kSolid, kFenced>(in, i, from, to);
}
#endif

template <bool kSolid, bool kFenced>
ScanKernel scanKernelOf(lanes::LaneSet set)
{
    using lanes::LaneSet;
#if defined(KELVARA_X86_LANES)
    if (set == LaneSet::Best) {
        set = cpuHasAvx2() ? LaneSet::Avx2 : LaneSet::Sse2;
    }
    switch (set) {
        case LaneSet::Avx2: return {scanTurnAvx2<kSolid, kFenced>, scanNextAvx2<kSolid, kFenced>};
        case LaneSet::Avx: return {scanTurnAvx<kSolid, kFenced>, scanNextAvx<kSolid, kFenced>};
        case LaneSet::Sse2:
            return {scanTurnWith<lanes::Sse2, kSolid, kFenced>, scanNextWith<lanes::Sse2, kSolid, kFenced>};
        default: break;
    }
#else
    (void)set;
#endif
    return {scanTurnWith<lanes::Scalar, kSolid, kFenced>, scanNextWith<lanes::Scalar, kSolid, kFenced>};
}

}  // namespace

ScanKernel scanKernel(lanes::LaneSet set, bool solid, bool fenced)
{
    if (fenced) {
        return solid ? scanKernelOf<true, true>(set) : scanKernelOf<false, true>(set);
    }
    return solid ? scanKernelOf<true, false>(set) : scanKernelOf<false, false>(set);
}

}  // namespace kelvara::detail
