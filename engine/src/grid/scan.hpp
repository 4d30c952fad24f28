// grid_scan.hpp: the grid walk's scans for pairs its copy cannot reject, with the lane width
// chosen once per walk. Internal to the engine.
#pragma once

#include <vector>

#include "core/portable.hpp"
#include "grid/copy.hpp"
#include "grid/scan_lanes.hpp"

namespace kelvara::detail {

/// The ranges of a cell's turn, in cell order: g's particles [begin, end), scanned against the
/// rest of g and R up to endRight (R is [end, endRight), empty without R), and against D and DR,
/// [beginDown, endDown) split at splitDown (empty without D); then D's particles against R.
/// `right` and `down` are the cells R and D.
struct TurnRanges {
    int begin;
    int end;
    int endRight;
    int beginDown;
    int splitDown;
    int endDown;
    int right;
    int down;
};

/// Where a turn's scans put the pairs they find. What a pair reads on the records lies far apart
/// in memory and is most likely out of the cache, so it is fetched now, while the scans go on.
struct HitSink {
    std::vector<WalkHit>* hits;
    Verlet* const* order;
    bool onCopy;  ///< the contact values lie in cell order beside the entries, near at hand

    void add(const WalkHit& h) const
    {
        hits->push_back(h);
        if (onCopy) {
            return;
        }
        for (const Verlet* v : {order[h.i], order[h.j]}) {
            prefetch(v);
            prefetch(reinterpret_cast<const char*>(v) + 64);  // fluid, friccr
        }
    }
};

/// A lane width's scans.
struct ScanKernel {
    /// Lists the pairs of a cell's turn that are not rejected, by cell pair (as in CellTurn),
    /// then by first and second particle. A hit is only listed, which changes no copy.
    void (*turn)(const ScanInputs& in, const TurnRanges& t, const HitSink& hits);
    /// The first partner j in [from, to) of particle i that is not rejected, or `to`.
    int (*next)(const ScanInputs& in, int i, int from, int to);
};

/// The scans over the lane type `set` (Best: AVX2's eight lanes where the processor has them,
/// else SSE2's four), with the solid test (a crowded scene of solid particles, no reactions) or
/// the general one; fenced, a scan reads no entry past its range (walks at once, where the
/// entries past it may be another walk's), else its last group of lanes reads past the range
/// and masks those lanes off. All give the same pairs to the records.
ScanKernel scanKernel(lanes::LaneSet set, bool solid, bool fenced);

}  // namespace kelvara::detail
