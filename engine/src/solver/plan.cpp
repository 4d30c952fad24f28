// solver_plan.cpp: reading a solver run's constraints into flat arrays in slot order, cutting
// them into streams, and storing the results back.
#include "solver/plan.hpp"

#include <algorithm>
#include <utility>

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>
#include "core/portable.hpp"
#include "core/records.hpp"
#include "core/registry.hpp"
#include "core/scratch.hpp"
#include "solver/layout.hpp"

namespace kelvara::detail {

namespace {

constexpr int kMinStreamed = 64;  // fewer constraints: one stream

// Fills the flat array in slot order, each particle's first and last use and the extras when
// the run is not plain; false when the run must take the in-order route.
bool flatten(World& w, SolverRun& run, ScratchBlock& scratch)
{
    ReadFlags flags;
    const int count = w.constraintcount;
    layRun(w, run, scratch, /*slotOrder=*/true);
    std::fill_n(run.firstUse.begin(), w.verletcount, -1);
    const Ref<Constraint>* slots = w.constraints.data();
    for (int i = 0; i < count; ++i) {
        prefetchConstraint(slots, i, count);
        ReadConstraint read;
        if (!readConstraint(w, *slots[i], read, flags)) {
            return false;
        }
        for (const auto& [slot, v] : {std::pair{read.flat.i1, read.v1}, std::pair{read.flat.i2, read.v2}}) {
            int& first = run.firstUse[static_cast<std::size_t>(slot)];
            if (first < 0) {
                first = i;
                run.positions[static_cast<std::size_t>(slot)] = Position{v->X, v->Y};
            }
            run.lastUse[static_cast<std::size_t>(slot)] = i;
        }
        run.items[static_cast<std::size_t>(i)] = read.flat;
    }
    run.mayBreak = flags.mayBreak;
    run.plain = flags.plain;
    if (run.plain) {
        return true;
    }
    // what only runs off the plain path need (the records are as read above: nothing ran since)
    for (int i = 0; i < count; ++i) {
        const Constraint& c = *slots[i];
        run.extras[static_cast<std::size_t>(i)] = FlatExtra{
            extraOf(c.Elasticity, c.breakpoint, c.v1->mass, c.v2->mass, c.v1->active, c.v2->active), false, 0.0f};
    }
    return true;
}

// The slot-order array of a plain run in eight streams as rows and each stream's rest.
void packRows(SolverRun& run)
{
    const int shortest = shortestStream(run.cuts);
    run.rows = run.rowRoom.first(static_cast<std::size_t>(shortest));
    for (int i = 0; i < shortest; ++i) {
        for (int stream = 0; stream < kStreams; ++stream) {
            putInRow(run.rows[static_cast<std::size_t>(i)], stream,
                     run.items[static_cast<std::size_t>(run.cuts[static_cast<std::size_t>(stream)] + i)]);
        }
    }
    run.tail.clear();
    for (std::size_t k = 0; k < kStreams; ++k) {
        run.tailCuts[k] = run.tail.size();
        for (int i = run.cuts[k] + shortest; i < run.cuts[k + 1]; ++i) {
            run.tail.push_back(run.items[static_cast<std::size_t>(i)]);
        }
    }
    run.tailCuts[kStreams] = run.tail.size();
}

}  // namespace

void layRun(const World& w, SolverRun& run, ScratchBlock& scratch, bool slotOrder)
{
    const auto particles = static_cast<std::size_t>(w.verletcount);
    const auto count = static_cast<std::size_t>(w.constraintcount);
    scratch.lay([&](auto&& array) {
        array(run.positions, particles);
        array(run.firstUse, particles);
        array(run.lastUse, particles);
        array(run.streamOf, particles);
        array(run.crossing, count + 2);
        array(run.rowRoom, count / kStreams);  // the shortest stream's length at most
        array(run.items, slotOrder ? count : 0);
        array(run.extras, slotOrder ? count : 0);
    });
    run.rows = {};
}

// ==== Streams ====

int cutStreams(const World& w, SolverRun& run, Cuts& cuts)
{
    const int count = w.constraintcount;
    cuts.fill(count);
    cuts[0] = 0;
    if (count < kMinStreamed) {
        return 1;
    }
    // a cut at s (between constraints s - 1 and s) is allowed when no particle is used on both
    // sides; the running sum of `crossing` up to s counts the particles with first < s <= last
    std::fill(run.crossing.begin(), run.crossing.end(), 0);
    for (int p = 0; p < w.verletcount; ++p) {
        const int first = run.firstUse[static_cast<std::size_t>(p)];
        if (first >= 0) {
            ++run.crossing[static_cast<std::size_t>(first) + 1];
            --run.crossing[static_cast<std::size_t>(run.lastUse[static_cast<std::size_t>(p)]) + 1];
        }
    }
    int streams = 1;
    int open = 0;
    int s = 0;
    for (int k = 1; k < kStreams; ++k) {
        const int target = static_cast<int>(static_cast<long long>(count) * k / kStreams);
        while (s < target || (s < count && open != 0)) {
            ++s;
            open += run.crossing[static_cast<std::size_t>(s)];
        }
        if (s >= count) {
            break;
        }
        cuts[static_cast<std::size_t>(streams)] = s;
        ++streams;
    }
    cuts[static_cast<std::size_t>(streams)] = count;
    return streams;
}

int shortestStream(const Cuts& cuts)
{
    int shortest = cuts[1] - cuts[0];
    for (std::size_t k = 1; k < kStreams; ++k) {
        shortest = std::min(shortest, cuts[k + 1] - cuts[k]);
    }
    return shortest;
}

// ==== The run ====

SolverRoute planRun(World& w, SolverRun& run, SolverLayout& layout, ScratchBlock& scratch, bool keepLayout)
{
    run.keptLayout = keepLayout && w.constraintcount >= kMinStreamed && layOut(w, run, layout, scratch);
    if (run.keptLayout) {
        run.route = SolverRoute::Rows;
    } else if (!flatten(w, run, scratch)) {
        run.route = SolverRoute::InOrder;
    } else {
        run.streams = cutStreams(w, run, run.cuts);
        run.route = run.plain && run.streams == kStreams ? SolverRoute::Rows : SolverRoute::Items;
        if (run.route == SolverRoute::Rows) {
            packRows(run);
        }
    }
    return run.route;
}

void storePositions(World& w, const SolverRun& run)
{
    const int particles = w.verletcount;
    const Ref<Verlet>* slots = w.verlets.data();
    for (int p = 0; p < particles; ++p) {
        prefetchAhead(slots, p, particles);  // the records left the cache during the passes
        const auto slot = static_cast<std::size_t>(p);
        if (run.keptLayout ? run.streamOf[slot] >= 0 : run.firstUse[slot] >= 0) {
            Verlet& v = *slots[p];
            v.X = run.positions[slot].x;
            v.Y = run.positions[slot].y;
        }
    }
}

void removeBroken(World& w, SolverRun& run, int count, std::vector<ConstraintBreak>* breaks)
{
    const bool withExtras = run.route == SolverRoute::Items && !run.plain;  // a plain run never breaks
    run.leaving.clear();
    for (int i = 0; i < count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        Constraint& c = *w.constraints[slot];
        const bool broke = withExtras && run.extras[slot].broken;
        if (broke && breaks != nullptr && c.setremove == 0) {
            breaks->push_back(ConstraintBreak{w.constraints[slot], run.extras[slot].stretch});
        }
        if (broke) {
            c.setremove = 1;
        }
        if (c.setremove != 0) {
            run.leaving.push_back(&c);
        }
    }
    for (Constraint* c : run.leaving) {
        removeConstraint(w, *c);  // c may be released here: not touched again
    }
}

}  // namespace kelvara::detail
