// sharing.hpp: how many threads a stage of a world's step takes. A stage is shared only where
// each thread's part outweighs handing it out: the work is estimated from the stage's item count
// and what an item cost when the stage last ran on one thread (its profile time), the hand-off
// from what the world's workers measured when they started. What sharing then gives is checked
// against the one-thread cost, so a stage that loses on many threads takes fewer. The choice
// changes the speed only: every thread count gives the same bits. Internal to the engine.
#pragma once

#include <algorithm>
#include <array>

namespace kelvara::detail {

/// A stage whose work the step may share, and how many jobs it hands to the threads per step.
struct SharedWork {
    int stage;  ///< its place in the step's order (step/stages.hpp Stage)
    int jobs;
};

/// Particles: placing (three jobs: place, order, refill), the pair walk, the displacements.
constexpr SharedWork kParallelParticles{0, 5};
/// Constraints: the solver's groups of streams.
constexpr SharedWork kParallelConstraints{1, 1};
/// Bounds and segments: parts of the registry.
constexpr SharedWork kParallelSegments{2, 1};

/// Each thread's part of a shared stage is at least this many hand-offs of each of its jobs.
constexpr double kHandoffsPerPart = 4.0;
/// The least hand-off assumed (a host's task system that runs every task on the calling
/// thread measures next to nothing).
constexpr double kLeastHandoffNs = 500.0;

class StageSharing {
public:
    /// The threads (1 .. `threads`) for `items` of `work`: as many as each get kHandoffsPerPart
    /// hand-offs' worth of it per job, at most as many as sharing was seen to pay for. One until
    /// the stage has been timed on one thread.
    int threadsFor(int items, SharedWork work, long long handoffNs, int threads)
    {
        Estimate& e = at(work.stage);
        int chosen = 1;
        if (threads > 1 && items > 0 && e.oneSamples >= kOneSamples) {
            if (e.cap < kNoCap && (++e.cappedRuns > kRunsCapped || items > 2 * e.cappedItems)) {
                e.cap = kNoCap;  // the scene changed, or long ago: see again what sharing gives
            }
            const double workNs = e.oneNs * items;
            const double partNs =
                kHandoffsPerPart * work.jobs * std::max(static_cast<double>(handoffNs), kLeastHandoffNs);
            chosen = static_cast<int>(std::clamp(workNs / partNs, 1.0, static_cast<double>(std::min(threads, e.cap))));
        }
        return took(work, chosen, items);
    }

    /// Records that the stage takes `threads` for `items`, for the stage's timing after it.
    int took(SharedWork work, int threads, int items)
    {
        Estimate& e = at(work.stage);
        e.threads = threads;
        e.items = items;
        e.pending = true;
        return threads;
    }

    /// The stage at `stage` took `ms` of wall time for what it last took.
    void timed(int stage, double ms)
    {
        if (stage < 0 || stage >= kStages || !at(stage).pending) {
            return;
        }
        Estimate& e = at(stage);
        e.pending = false;
        const double perItem = ms * 1.0e6 / std::max(e.items, 1);
        if (e.threads == 1) {
            e.oneNs = e.oneSamples++ == 0 ? perItem : e.oneNs + (perItem - e.oneNs) / kSmoothing;
            return;
        }
        if (e.threads != e.sharedThreads) {
            e.sharedThreads = e.threads;
            e.sharedSamples = 0;
        }
        e.sharedNs = e.sharedSamples++ == 0 ? perItem : e.sharedNs + (perItem - e.sharedNs) / kSmoothing;
        if (e.sharedSamples >= kSharedSamples && e.sharedNs >= e.oneNs) {
            // no faster than one thread: half the threads at most, for a while
            e.cap = std::max(1, e.threads / 2);
            e.cappedItems = e.items;
            e.cappedRuns = 0;
            e.sharedThreads = 0;
            if (e.cap == 1) {
                e.oneSamples = 1;  // the one-thread cost is measured afresh from here
            }
        }
    }

    /// What an item of the stage at `stage` cost on one thread, in nanoseconds (0 before any).
    double nsPerItem(int stage) const { return estimates_[static_cast<std::size_t>(stage)].oneNs; }

private:
    static constexpr int kStages = 3;
    static constexpr int kNoCap = 1 << 30;
    static constexpr int kOneSamples = 2;      ///< one-thread timings before a stage is shared
    static constexpr int kSharedSamples = 4;   ///< shared timings before they are judged
    static constexpr int kRunsCapped = 256;    ///< runs under a cap before it is lifted
    static constexpr double kSmoothing = 8.0;  ///< a timing moves its running estimate by 1/8 of the difference

    struct Estimate {
        double oneNs = 0.0;  ///< per item on one thread (smoothed)
        int oneSamples = 0;
        double sharedNs = 0.0;  ///< per item of wall time on `sharedThreads` (smoothed)
        int sharedThreads = 0;
        int sharedSamples = 0;
        int cap = kNoCap;  ///< the most threads worth taking, as the last shared timings showed
        int cappedItems = 0;
        int cappedRuns = 0;
        int threads = 1;  ///< what the stage took last, and for how many items
        int items = 0;
        bool pending = false;  ///< the stage took them and its time is still to come
    };

    Estimate& at(int stage) { return estimates_[static_cast<std::size_t>(stage)]; }

    std::array<Estimate, kStages> estimates_{};
};

}  // namespace kelvara::detail
