// plan.cpp: reading a solver run's constraints by its cuts, a group per task, and what a
// run leaves behind: the positions stored back and the constraints that leave.
//
// A group reads its streams' constraints straight into its rows (a plain run) or into the flat
// array (any other), checking on the way that no particle is used by two of its streams; the
// first stream to meet a particle claims it and takes its position. Groups read side by side,
// so two of them may both claim a particle their streams share (when the cuts went stale);
// once all have read, each group looks at its claims again, and a particle claimed by two is
// held by only one of them then: the other finds it, and the run is cut afresh. With one group
// there is nothing to look at again.
#include "solver/plan.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>
#include "core/assert.hpp"
#include "core/records.hpp"
#include "core/scratch.hpp"
#include "solver/layout.hpp"

namespace kelvara::detail {

namespace {

// What reading a group found, the more serious last.
enum class Read : std::uint8_t {
    Done,      // ready for the passes
    NotPlain,  // read into rows, and some constraint is off the plain path: read into the flat array
    Recut,     // some particle is used by two streams: cut afresh and read again
    InOrder,   // a particle has gone or is not in its registry slot
};

// Constraints of each stream read in turn into the rows: 64 of each fill 10 KB of rows.
constexpr int kRowBlock = 64;

// A value of an array that groups reading side by side may share (only when the run's cuts
// part some particle's uses): relaxed atomic accesses, which are plain loads and stores on the
// machines the engine runs on (the compilers' builtins, as not every standard library has
// std::atomic_ref yet).
template <bool kShared, class T>
T loadShared(T& at)
{
    if constexpr (kShared) {
        T value;
        __atomic_load(&at, &value, __ATOMIC_RELAXED);
        return value;
    } else {
        return at;
    }
}

template <bool kShared, class T>
void storeShared(T& at, T value)
{
    if constexpr (kShared) {
        static_assert(__atomic_always_lock_free(sizeof(T), nullptr));
        __atomic_store(&at, &value, __ATOMIC_RELAXED);
    } else {
        at = value;
    }
}

// One group's reading of its streams. Holds the arrays by pointer and the flags by value, so
// that they stay in registers through the loop. With several groups reading side by side, each
// lists the particles it claims.
template <bool kShared>
struct StreamReader {
    const Ref<Constraint>* slots;
    int count;
    const Ref<Verlet>* particles;  ///< the particle registry's slots, of which `particleCount` are used
    int particleCount;
    std::int16_t* streamOf;
    Position* positions;
    int* member;  ///< kShared: where the next particle claimed is listed
    bool mayBreak = false;
    bool plain = true;

    // Constraint `slot` of `stream` into `into`, and its extra when the run goes to the flat
    // array; reading into rows stops at the first constraint off the plain path.
    template <bool kIntoRows>
    Read take(int stream, int slot, FlatConstraint& into, FlatExtra* extra)
    {
        prefetchConstraint(slots, slot, count);
        const Constraint& c = *slots[slot];
        Verlet& v1 = *c.v1;
        Verlet& v2 = *c.v2;
        const int i1 = v1.index;
        const int i2 = v2.index;
        if (v1.deleted != 0 || v2.deleted != 0 || !inItsSlot(particles, particleCount, i1, v1) ||
            !inItsSlot(particles, particleCount, i2, v2)) {
            return Read::InOrder;
        }
        if (!claim(stream, i1, v1) || !claim(stream, i2, v2)) {
            return Read::Recut;
        }
        const bool stiff =
            branchOf(c.Elasticity, v1.mass, v2.mass, v1.active, v2.active) == Branch::Both && !(c.breakpoint > 0.0f);
        if constexpr (kIntoRows) {
            if (!stiff) {
                return Read::NotPlain;
            }
            mayBreak |= c.setremove != 0;  // a plain constraint leaves only by the host's mark
        } else {
            plain &= stiff;
            mayBreak |= (c.breakpoint > 0.0f) | (c.setremove != 0);
            *extra = FlatExtra{extraOf(c.Elasticity, c.breakpoint, v1.mass, v2.mass, v1.active, v2.active),
                               c.setremove != 0, false, 0.0f};
        }
        const MassShares k = sharesOf(v1.mass, v2.mass);
        into = FlatConstraint{i1, i2, c.Length, k.first, k.second};
        return Read::Done;
    }

    // v (at `slot`) for `stream`: taken with its position when no stream has it yet; false when
    // another has.
    bool claim(int stream, int slot, const Verlet& v)
    {
        std::int16_t& in = streamOf[slot];
        const std::int16_t holder = loadShared<kShared>(in);
        if (holder < 0) {
            storeShared<kShared>(in, static_cast<std::int16_t>(stream));
            storeShared<kShared>(positions[slot], Position{v.X, v.Y});
            if constexpr (kShared) {
                *member++ = slot;
            }
            return true;
        }
        return holder == stream;
    }
};

// The group's rows a block at a time, every stream's part of it in turn: each row takes one
// constraint of every stream, and the block's rows stay in the cache until all have been
// written. (Stream by stream, a large world's rows would leave the cache between the writes of
// each line.) Which particle was first met in which stream does not depend on this order, so
// neither does the check. Then each stream's rest.
template <bool kShared>
Read readRows(StreamReader<kShared>& reader, SolverRun& run, int group)
{
    const int first = run.firstStream(group);
    const int* cuts = &run.cuts[static_cast<std::size_t>(first)];
    const int shortest = shortestStream(cuts);
    ConstraintRow* rows = run.rows.data() + run.rowCuts[static_cast<std::size_t>(group)];
    for (int blockBegin = 0; blockBegin < shortest; blockBegin += kRowBlock) {
        const int blockEnd = std::min(blockBegin + kRowBlock, shortest);
        for (int k = 0; k < kStreams; ++k) {
            for (int i = blockBegin; i < blockEnd; ++i) {
                FlatConstraint it;
                if (const Read result = reader.template take<true>(first + k, cuts[k] + i, it, nullptr);
                    result != Read::Done) {
                    return result;
                }
                ConstraintRow& row = rows[i];
                row.i1[k] = it.i1;
                row.i2[k] = it.i2;
                row.length[k] = it.length;
                row.k1[k] = it.k1;
                row.k2[k] = it.k2;
            }
        }
    }
    for (int k = 0; k < kStreams; ++k) {
        FlatConstraint* rest = run.tail.data() + run.tailCuts[static_cast<std::size_t>(first + k)];
        for (int i = cuts[k] + shortest; i < cuts[k + 1]; ++i) {
            if (const Read result = reader.template take<true>(first + k, i, *rest++, nullptr); result != Read::Done) {
                return result;
            }
        }
    }
    return Read::Done;
}

// The group's streams into the flat array and the extras, in slot order.
template <bool kShared>
Read readItems(StreamReader<kShared>& reader, SolverRun& run, int group)
{
    const int first = run.firstStream(group);
    for (int k = 0; k < run.streamsIn(); ++k) {
        const auto stream = static_cast<std::size_t>(first + k);
        for (int i = run.cuts[stream]; i < run.cuts[stream + 1]; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            if (const Read result = reader.template take<false>(first + k, i, run.items[slot], &run.extras[slot]);
                result != Read::Done) {
                return result;
            }
        }
    }
    return Read::Done;
}

template <bool kShared>
Read readGroup(const World& w, SolverRun& run, int group, bool intoRows)
{
    GroupRun& mine = run.groupRuns[static_cast<std::size_t>(group)];
    // a group's constraints use two particles each at most
    int* const members =
        kShared ? run.memberRoom.data() +
                      2 * static_cast<std::size_t>(run.cuts[static_cast<std::size_t>(run.firstStream(group))])
                : nullptr;
    StreamReader<kShared> reader{w.constraints.data(), w.constraintcount,    w.verlets.data(), w.verletcount,
                                 run.streamOf.data(),  run.positions.data(), members};
    const Read result = intoRows ? readRows(reader, run, group) : readItems(reader, run, group);
    mine.members = std::span<int>(members, reader.member);
    mine.mayBreak = reader.mayBreak;
    mine.plain = reader.plain;
    return result;
}

// Whether every particle group g claimed is still its own: a particle two groups' streams share
// was claimed by both, and only one of them holds it now.
bool claimedAlone(SolverRun& run, int group)
{
    const int first = run.firstStream(group);
    for (const int slot : run.groupRuns[static_cast<std::size_t>(group)].members) {
        const int holder = loadShared<true>(run.streamOf[static_cast<std::size_t>(slot)]);
        if (holder < first || holder >= first + kStreams) {
            return false;
        }
    }
    return true;
}

// Where each group's rows and each stream's rest go: a group has as many rows as its shortest
// stream has constraints.
void placeRows(SolverRun& run)
{
    run.rowCuts.assign({0});
    run.tailCuts.assign({0});
    for (int group = 0; group < run.groups; ++group) {
        const int* cuts = &run.cuts[static_cast<std::size_t>(run.firstStream(group))];
        const int shortest = shortestStream(cuts);
        run.rowCuts.push_back(run.rowCuts.back() + shortest);
        for (int k = 0; k < kStreams; ++k) {
            run.tailCuts.push_back(run.tailCuts.back() + cuts[k + 1] - cuts[k] - shortest);
        }
    }
    run.rows = run.rows.first(static_cast<std::size_t>(run.rowCuts.back()));
    run.tail.resize(static_cast<std::size_t>(run.tailCuts.back()));
}

// Reads every group, side by side when there are several, then has each look at its claims again.
Read readRun(const World& w, SolverRun& run, bool intoRows, TaskRunner tasks)
{
    std::fill_n(run.streamOf.begin(), w.verletcount, std::int16_t{-1});
    if (run.groupRuns.size() < static_cast<std::size_t>(run.groups)) {
        run.groupRuns.resize(static_cast<std::size_t>(run.groups));
    }
    if (intoRows) {
        placeRows(run);
    }
    Read result = Read::Done;
    if (run.groups == 1) {
        result = readGroup<false>(w, run, 0, intoRows);
    } else {
        std::array<Read, kMaxThreads> found{};
        auto read = [&](int group) {
            found[static_cast<std::size_t>(group)] = readGroup<true>(w, run, group, intoRows);
        };
        tasks(run.groups, read);
        result = *std::max_element(found.begin(), found.begin() + run.groups);
        if (result == Read::Done) {
            auto look = [&](int group) {
                found[static_cast<std::size_t>(group)] = claimedAlone(run, group) ? Read::Done : Read::Recut;
            };
            tasks(run.groups, look);
            result = *std::max_element(found.begin(), found.begin() + run.groups);
        }
    }
    run.plain = true;
    run.mayBreak = false;
    for (int group = 0; group < run.groups; ++group) {
        const GroupRun& read = run.groupRuns[static_cast<std::size_t>(group)];
        run.plain &= read.plain;
        run.mayBreak |= read.mayBreak;
    }
    return result;
}

// The arrays of the run in the scratch block: the positions, the rows or the flat array and its
// extras, and the groups' members. Cutting afresh takes the block first, for each particle's
// uses, which the reading no longer needs.
void layRun(const World& w, SolverRun& run, ScratchBlock& scratch, bool intoRows)
{
    const auto particles = static_cast<std::size_t>(w.verletcount);
    const auto count = static_cast<std::size_t>(w.constraintcount);
    scratch.lay([&](auto&& array) {
        array(run.positions, particles);
        array(run.streamOf, particles);
        array(run.rows, intoRows ? count / kStreams : 0);  // the shortest streams' lengths sum to that at most
        array(run.items, intoRows ? 0 : count);
        array(run.extras, intoRows ? 0 : count);
        array(run.memberRoom, run.groups > 1 ? 2 * count : 0);
    });
}

void layUses(const World& w, SolverRun& run, ScratchBlock& scratch)
{
    const auto particles = static_cast<std::size_t>(w.verletcount);
    scratch.lay([&](auto&& array) {
        array(run.firstUse, particles);
        array(run.lastUse, particles);
        array(run.crossing, static_cast<std::size_t>(w.constraintcount) + 2);
    });
}

}  // namespace

// ==== The run ====

SolverRoute planRun(World& w, SolverRun& run, SolverLayout& layout, ScratchBlock& scratch, const PlanRequest& request,
                    TaskRunner tasks)
{
    bool fresh = !request.keepLayout || !keptCuts(w, layout, request.groups, run);
    for (int tries = 0;; ++tries) {
        KV_ASSERT(tries < 4, "a solver run is read at most four times");
        if (fresh) {
            layUses(w, run, scratch);
            if (!cutAfresh(w, run, layout, request.groups)) {
                return run.route = SolverRoute::InOrder;
            }
        }
        const bool intoRows = layout.plain && run.streams > 1;
        layRun(w, run, scratch, intoRows);
        switch (readRun(w, run, intoRows, tasks)) {
            case Read::Done:
                layout.plain = run.plain;
                return run.route = intoRows ? SolverRoute::Rows : SolverRoute::Items;
            case Read::InOrder: return run.route = SolverRoute::InOrder;
            case Read::NotPlain: layout.plain = false; break;
            case Read::Recut:
                KV_ASSERT(!fresh, "fresh cuts part no particle's uses");
                if (fresh) {
                    return run.route = SolverRoute::InOrder;
                }
                fresh = true;
                break;
        }
    }
}

// ==== What a run leaves ====

namespace {

void storeParticle(const Ref<Verlet>* slots, const Position* positions, int slot)
{
    Verlet& v = *slots[slot];
    v.X = positions[slot].x;
    v.Y = positions[slot].y;
    v.Collided = 0;  // every pass clears it at both ends, and nothing else in the run reads it
}

// One group: every particle some constraint uses, in slot order.
void storeAll(World& w, const SolverRun& run)
{
    const int particles = w.verletcount;
    const Ref<Verlet>* slots = w.verlets.data();
    const auto storeUsed = [&](int p) {
        if (run.streamOf[static_cast<std::size_t>(p)] >= 0) {
            storeParticle(slots, run.positions.data(), p);
        }
    };
    constexpr int kAhead = 8;  // the records left the cache during the passes
    int p = 0;
    for (; p + kAhead < particles; ++p) {
        prefetch(slots[p + kAhead].get());
        storeUsed(p);
    }
    for (; p < particles; ++p) {
        storeUsed(p);
    }
}

// Several groups: each its own particles.
void storeMembers(World& w, const SolverRun& run, const GroupRun& group)
{
    const Ref<Verlet>* slots = w.verlets.data();
    const std::span<const int> members = group.members;
    constexpr std::size_t kAhead = 8;  // the records left the cache during the passes
    std::size_t i = 0;
    for (; i + kAhead < members.size(); ++i) {
        prefetch(slots[members[i + kAhead]].get());
        storeParticle(slots, run.positions.data(), members[i]);
    }
    for (; i < members.size(); ++i) {
        storeParticle(slots, run.positions.data(), members[i]);
    }
}

// The group's constraints that leave, in slot order: those the host marked and, off the plain
// path, those that broke. The flat array's extras say both; a plain run's rows never break, so
// only the records tell which the host marked.
void listLeaving(const World& w, const SolverRun& run, GroupRun& group, int first)
{
    group.leaving.clear();
    if (!run.mayBreak) {
        return;
    }
    const int end = run.cuts[static_cast<std::size_t>(first + run.streamsIn())];
    for (int i = run.cuts[static_cast<std::size_t>(first)]; i < end; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (run.route == SolverRoute::Items ? run.extras[slot].marked || run.extras[slot].broken
                                            : w.constraints[slot]->setremove != 0) {
            group.leaving.push_back(i);
        }
    }
}

}  // namespace

void finishGroup(World& w, SolverRun& run, int group)
{
    GroupRun& mine = run.groupRuns[static_cast<std::size_t>(group)];
    if (run.groups == 1) {
        storeAll(w, run);
    } else {
        storeMembers(w, run, mine);
    }
    listLeaving(w, run, mine, run.firstStream(group));
}

void removeLeaving(World& w, SolverRun& run, std::vector<ConstraintBreak>* breaks)
{
    run.leaving.clear();
    if (!run.mayBreak) {  // else nothing can leave
        return;
    }
    for (int group = 0; group < run.groups; ++group) {
        for (const int i : run.groupRuns[static_cast<std::size_t>(group)].leaving) {
            const auto slot = static_cast<std::size_t>(i);
            Constraint& c = *w.constraints[slot];
            if (c.setremove == 0) {  // broke in this run (the host had not marked it): reported
                if (breaks != nullptr) {
                    breaks->push_back(ConstraintBreak{w.constraints[slot], run.extras[slot].stretch});
                }
                c.setremove = 1;
            }
            run.leaving.push_back(&c);
        }
    }
    for (Constraint* c : run.leaving) {
        removeConstraint(w, *c);  // c may be released here: not touched again
    }
}

}  // namespace kelvara::detail
