// sharing.hpp: how many threads a stage of a world's step takes. A stage is shared only where
// each thread's part outweighs handing it out: the work is estimated from the stage's item count
// and what an item cost when the stage last ran on one thread (its profile time), the hand-off
// from what the world's workers measured when they started. What sharing then gives, to the
// stage and to the whole step, is checked against one thread, so a thread count that loses is
// left for fewer for a while. The choice changes the speed only: every thread count gives the
// same bits. Internal to the engine.
#pragma once

#include <algorithm>
#include <array>
#include <utility>

#include "core/workers.hpp"

namespace kelvara::detail {

/// A stage whose work the step may share, and how many jobs it hands to the threads per step.
struct SharedWork {
    int stage;  ///< its place in the step's order (step/stages.hpp Stage)
    int jobs;
};

/// Particles: placing (three jobs: place, order, refill), the pair walk, the displacements.
constexpr SharedWork kParallelParticles{0, 5};
/// Constraints: the solver's groups of streams (three jobs: read, claims looked at again, passes).
constexpr SharedWork kParallelConstraints{1, 3};
/// Bounds and segments: parts of the registry.
constexpr SharedWork kParallelSegments{2, 1};

/// Each thread's part of a shared stage is at least this many hand-offs of each of its jobs.
constexpr double kHandoffsPerPart = 4.0;
/// The least hand-off assumed (a host's task system that runs every task on the calling
/// thread measures next to nothing).
constexpr double kLeastHandoffNs = 500.0;

/// What sharing a piece of work gives, per thread count: a count without a current verdict is
/// tried, two runs on one thread (what it costs alone, as it is now) then six on that many; it
/// pays when the median of the six per item is below 97% of the median of the last six runs on
/// one thread. The verdict holds for kRunsJudged runs while the work keeps within half to twice
/// its items; a count that loses is passed over for half as many, a count that pays is kept
/// without a second look, so one unsteady run never flips it.
class Verdicts {
public:
    /// The threads to take for `items` of at most `threads`, where `wanted` would do: of
    /// `threads`, its half, its quarter and so on, the most that are no more than `wanted` and do
    /// not lose, each tried before it is taken.
    int threadsFor(int threads, int wanted, int items)
    {
        ++runs_;
        int n = std::min(threads, kMaxThreads);
        while (n > 1 && n > wanted) {
            n /= 2;
        }
        for (; n > 1; n /= 2) {
            const Verdict& v = verdicts_[static_cast<std::size_t>(n)];
            if (runs_ < v.until && items <= 2 * v.items && 2 * items >= v.items) {
                if (v.pays) {
                    return n;
                }
                continue;
            }
            if (trying_ != n) {
                trying_ = n;
                aloneLeft_ = kAloneRuns;
                shared_ = Recent{};
            }
            return aloneLeft_ > 0 ? 1 : n;
        }
        return 1;
    }

    /// It took `perItemNs` an item of `items` on `threads`.
    void timed(int threads, int items, double perItemNs)
    {
        if (threads <= 1) {
            one_.add(perItemNs);
            aloneLeft_ = std::max(aloneLeft_ - 1, 0);
            return;
        }
        if (threads != trying_) {
            return;  // a count that pays
        }
        shared_.add(perItemNs);
        if (shared_.count == kRecent) {
            verdicts_[static_cast<std::size_t>(threads)] =
                Verdict{.until = runs_ + kRunsJudged, .items = items, .pays = shared_.median() < kPays * one_.median()};
            trying_ = 0;
        }
    }

    /// What an item cost on one thread lately, in nanoseconds (0 before any).
    double oneNs() const { return one_.count == 0 ? 0.0 : one_.median(); }

private:
    static constexpr int kAloneRuns = 2;            ///< one-thread runs a trial begins with
    static constexpr int kRecent = 6;               ///< timings a median is taken of
    static constexpr long long kRunsJudged = 1024;  ///< runs a verdict holds
    static constexpr double kPays = 0.97;           ///< a count pays below this share of one thread's time

    /// The last kRecent timings (a preempted run only lengthens one, so their median is what the
    /// work takes).
    struct Recent {
        std::array<double, kRecent> ns{};
        int count = 0;

        void add(double v) { ns[static_cast<std::size_t>(count++ % kRecent)] = v; }
        double median() const
        {
            const auto n = static_cast<std::size_t>(std::min(count, kRecent));
            std::array<double, kRecent> sorted = ns;
            for (std::size_t i = 1; i < n; ++i) {  // a few values: sorted in place
                for (std::size_t j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) {
                    std::swap(sorted[j - 1], sorted[j]);
                }
            }
            return n == 0 ? 0.0 : (sorted[(n - 1) / 2] + sorted[n / 2]) / 2.0;
        }
    };

    struct Verdict {
        long long until = 0;  ///< the run it holds until
        int items = 0;        ///< the items it was given for
        bool pays = false;
    };

    Recent one_;
    Recent shared_;  ///< of the count being tried
    int trying_ = 0;
    int aloneLeft_ = 0;
    long long runs_ = 0;
    std::array<Verdict, kMaxThreads + 1> verdicts_{};
};

/// The shared stages' verdicts, and the step's own: a stage that pays by its own time may still
/// cost the stages after it (they find its particles in other cores' caches), so the step as a
/// whole is judged too, per particle, by the most threads any of its stages took.
class StageSharing {
public:
    /// At a step's start: the most threads its stages may take (`threads`, halved while that
    /// many made the whole step no faster than one thread).
    int stepThreads(int threads, int particles)
    {
        stepMost_ = 1;
        stepThreads_ = step_.threadsFor(threads, threads, particles);
        return stepThreads_;
    }

    /// The step took `ms` of wall time for `particles`.
    void stepTimed(double ms, int particles)
    {
        // a step counts as shared on the threads it was given when any of its stages shared
        step_.timed(stepMost_ > 1 ? stepThreads_ : 1, particles, ms * 1.0e6 / std::max(particles, 1));
    }

    /// The threads (1 .. `threads`) for `items` of `work`: as many as each get kHandoffsPerPart
    /// hand-offs' worth of it per job, halved while that many lose (Verdicts).
    int threadsFor(int items, SharedWork work, long long handoffNs, int threads)
    {
        Stage& stage = at(work.stage);
        int chosen = 1;
        if (threads > 1 && items > 0) {
            // before any timing on one thread, a trial of all the threads (which begins alone)
            const double workNs = stage.verdicts.oneNs() * items;
            const double partNs =
                kHandoffsPerPart * work.jobs * std::max(static_cast<double>(handoffNs), kLeastHandoffNs);
            const double wanted = workNs == 0.0 ? threads : workNs / partNs;
            chosen = stage.verdicts.threadsFor(threads, static_cast<int>(std::min(wanted, 1.0e6)), items);
        }
        return took(work, chosen, items);
    }

    /// Records that the stage takes `threads` for `items`, for the stage's timing after it.
    int took(SharedWork work, int threads, int items)
    {
        Stage& stage = at(work.stage);
        stage.threads = std::clamp(threads, 1, kMaxThreads);
        stage.items = items;
        stage.pending = true;
        stepMost_ = std::max(stepMost_, stage.threads);
        return threads;
    }

    /// The stage at `stage` took `ms` of wall time for what it last took.
    void timed(int stage, double ms)
    {
        if (stage < 0 || stage >= kStages || !at(stage).pending) {
            return;
        }
        Stage& s = at(stage);
        s.pending = false;
        s.verdicts.timed(s.threads, s.items, ms * 1.0e6 / std::max(s.items, 1));
    }

    /// What an item of the stage at `stage` cost on one thread, in nanoseconds (0 before any).
    double nsPerItem(int stage) const { return stages_[static_cast<std::size_t>(stage)].verdicts.oneNs(); }

private:
    static constexpr int kStages = 3;

    struct Stage {
        Verdicts verdicts;
        int threads = 1;  ///< what the stage took last, and for how many items
        int items = 0;
        bool pending = false;  ///< the stage took them and its time is still to come
    };

    Stage& at(int stage) { return stages_[static_cast<std::size_t>(stage)]; }

    std::array<Stage, kStages> stages_{};
    Verdicts step_;
    int stepThreads_ = 1;  ///< the most threads this step's stages may take
    int stepMost_ = 1;     ///< the most a stage of this step took
};

}  // namespace kelvara::detail
