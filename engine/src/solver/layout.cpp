// layout.cpp: the cuts a solver run reads its constraints by.
//
// A stream is a range of registry slots, and a cut between two slots is allowed when no
// particle is used on both sides of it. A world's constraints mostly stay where they are from
// one step to the next, and new ones join at the end, so a run reads by the cuts of an earlier
// run, checking on the way that no particle is used in two streams (plan.cpp). The cuts are
// made again when that check fails (a removal moved a constraint), when the rests past the rows
// have grown by a 256th of the constraints since the cuts were made (new constraints all join
// the last stream, whose rest is solved one constraint after another), or when the count has
// fallen below the last cut. A world may be stepped on different thread counts in turn, so the
// cuts are kept for each number of groups asked for.
#include "solver/layout.hpp"

#include <algorithm>

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara::detail {

namespace {

constexpr int kMinStreamed = 64;  // fewer constraints: one stream

// Constraints per group at least (eight per stream): fewer groups for fewer constraints.
constexpr int kMinGroup = kStreams * 8;

// The rests may grow by this share of the constraints before the cuts are made again: cutting
// takes about as long as reading the run once, and a world that adds a box a step (6
// constraints) then cuts every 80 steps at 20,000 boxes.
constexpr int kRestsGrowth = 256;

// Runs that read as one stream after cutting failed: a world whose constraints cannot be cut
// (one body's constraints spread over the registry) does not pay for a failed try every run.
constexpr int kCutPause = 64;

KeptCuts& keptFor(SolverLayout& layout, int groups)
{
    for (KeptCuts& kept : layout.kept) {
        if (kept.groups == groups) {
            return kept;
        }
    }
    return layout.kept.emplace_back(KeptCuts{{}, groups, 0});
}

// What the groups' rows leave over: each stream's part past its group's shortest stream.
int restsOf(const std::vector<int>& cuts)
{
    const int count = cuts.back();
    int inRows = 0;
    for (std::size_t first = 0; first + kStreams < cuts.size(); first += kStreams) {
        inRows += kStreams * shortestStream(&cuts[first]);
    }
    return count - inRows;
}

void oneStream(SolverRun& run, int count)
{
    run.cuts.assign({0, count});
    run.groups = 1;
    run.streams = 1;
}

// Each particle's first and last use; false when a particle is not in its slot.
bool findUses(const World& w, SolverRun& run)
{
    const int count = w.constraintcount;
    std::fill_n(run.firstUse.begin(), w.verletcount, -1);
    const Ref<Constraint>* slots = w.constraints.data();
    for (int i = 0; i < count; ++i) {
        prefetchConstraint(slots, i, count);
        const Constraint& c = *slots[i];
        for (const Verlet* v : {c.v1.get(), c.v2.get()}) {
            if (!inItsSlot(w, *v)) {
                return false;
            }
            const auto slot = static_cast<std::size_t>(v->index);
            int& first = run.firstUse[slot];
            if (first < 0) {
                first = i;
            }
            run.lastUse[slot] = i;
        }
    }
    return true;
}

// The running sum of `crossing` up to s counts the particles with first < s <= last: a cut at
// s (between constraints s - 1 and s) is allowed where it is 0.
void countCrossings(const World& w, SolverRun& run)
{
    std::fill(run.crossing.begin(), run.crossing.end(), 0);
    for (int p = 0; p < w.verletcount; ++p) {
        const int first = run.firstUse[static_cast<std::size_t>(p)];
        if (first >= 0) {
            ++run.crossing[static_cast<std::size_t>(first) + 1];
            --run.crossing[static_cast<std::size_t>(run.lastUse[static_cast<std::size_t>(p)]) + 1];
        }
    }
}

// Up to `streams` streams near equal in length, each cut at the first allowed place at or past
// its share; returns how many were made (fewer when the allowed places run out).
int placeCuts(const SolverRun& run, int count, int streams, std::vector<int>& cuts)
{
    cuts.assign({0});
    int open = 0;
    int s = 0;
    for (int k = 1; k < streams; ++k) {
        const int target = static_cast<int>(static_cast<long long>(count) * k / streams);
        while (s < target || (s < count && open != 0)) {
            ++s;
            open += run.crossing[static_cast<std::size_t>(s)];
        }
        if (s >= count) {
            break;
        }
        cuts.push_back(s);
    }
    cuts.push_back(count);
    return static_cast<int>(cuts.size()) - 1;
}

}  // namespace

int shortestStream(const int* cuts)
{
    int shortest = cuts[1] - cuts[0];
    for (int k = 1; k < kStreams; ++k) {
        shortest = std::min(shortest, cuts[k + 1] - cuts[k]);
    }
    return shortest;
}

bool keptCuts(const World& w, SolverLayout& layout, int groups, SolverRun& run)
{
    const KeptCuts& kept = keptFor(layout, groups);
    const int count = w.constraintcount;
    if (kept.cuts.empty() || kept.cuts[kept.cuts.size() - 2] >= count) {
        return false;
    }
    run.cuts = kept.cuts;
    run.cuts.back() = count;
    run.streams = static_cast<int>(run.cuts.size()) - 1;
    run.groups = run.streams / kStreams;
    return restsOf(run.cuts) <= kept.restsAtCut + count / kRestsGrowth;
}

bool cutAfresh(const World& w, SolverRun& run, SolverLayout& layout, int groups)
{
    const int count = w.constraintcount;
    KeptCuts& kept = keptFor(layout, groups);
    kept.cuts.clear();
    if (count < kMinStreamed || layout.pause > 0) {
        layout.pause = std::max(layout.pause - 1, 0);
        oneStream(run, count);
        return true;
    }
    if (!findUses(w, run)) {
        return false;
    }
    countCrossings(w, run);
    for (int g = std::clamp(count / kMinGroup, 1, groups); g >= 1;) {
        const int made = placeCuts(run, count, g * kStreams, run.cuts);
        if (made == g * kStreams) {
            run.groups = g;
            run.streams = made;
            kept.cuts = run.cuts;
            kept.restsAtCut = restsOf(run.cuts);
            return true;
        }
        g = std::min(g - 1, made / kStreams);
    }
    layout.pause = kCutPause;
    oneStream(run, count);
    return true;
}

}  // namespace kelvara::detail
