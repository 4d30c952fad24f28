// solver_layout.cpp: the layout a world keeps from run to run.
//
// A world's constraints mostly stay where they are from one step to the next, and new ones join
// at the end. So a plain run keeps the cuts of an earlier run and writes each constraint
// straight to its place in the rows, or in the rests past them, while it reads the records,
// checking on the way that no particle is used on both sides of a cut. Nothing is written in
// slot order first, nor copied into rows after. The cuts are made again when that check fails
// (a removal moved a constraint) or when the rests have grown by a thirty-second of the
// constraints since the cuts were made (new constraints all join the last stream).
#include "solver/layout.hpp"

#include <algorithm>
#include <utility>

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>
#include "core/scratch.hpp"

namespace kelvara::detail {

namespace {

enum class LaidOut {
    Done,      // ready for the passes
    Recut,     // the cuts part some particle's uses, or are stale: make them again and retry
    NotPlain,  // some constraint is off the plain path, or a particle is not in the registry
};

// Runs that read in slot order after laying out failed: a world whose constraints cannot be cut
// (one body's constraints spread over the registry) or are not plain does not pay for a failed
// try every run.
constexpr int kLaidOutPause = 64;

// Constraints of each stream read in turn into the rows: 64 of each fill 10 KB of rows.
constexpr int kRowBlock = 64;

// Each particle's first and last use, for cutStreams; false as readConstraint is.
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

// The rests' length under `cuts`: what the rows leave over.
int restsLength(const Cuts& cuts) { return cuts[kStreams] - kStreams * shortestStream(cuts); }

// Constraint i of `stream` into `into`, checking that none of its particles has been met in
// another stream. Takes the arrays and flags by value and reference so that they stay in
// registers: a stream number is a one-byte store, which may alias anything.
struct StreamReader {
    const World& w;
    const Ref<Constraint>* slots;
    int count;
    std::int8_t* streamOf;
    Position* positions;
    ReadFlags flags;

    LaidOut take(int stream, int i, FlatConstraint& into)
    {
        prefetchConstraint(slots, i, count);
        ReadConstraint read;
        if (!readConstraint(w, *slots[i], read, flags) || !flags.plain) {
            return LaidOut::NotPlain;
        }
        for (const auto& [slot, v] : {std::pair{read.flat.i1, read.v1}, std::pair{read.flat.i2, read.v2}}) {
            std::int8_t& in = streamOf[slot];
            if (in < 0) {
                in = static_cast<std::int8_t>(stream);
                positions[slot] = Position{v->X, v->Y};
            } else if (in != stream) {
                return LaidOut::Recut;
            }
        }
        into = read.flat;
        return LaidOut::Done;
    }
};

// The rows a block at a time, every stream's part of it in turn: each row takes one constraint
// of every stream, and the block's rows stay in the cache until all have been written. (Stream
// by stream, a large world's rows would leave the cache between the writes of each line.) Which
// particle was first met in which stream does not depend on this order, so neither does the
// check. Then each stream's rest.
LaidOut readStreams(StreamReader& reader, const Cuts& cuts, int shortest, ConstraintRow* rows, SolverRun& run)
{
    for (int blockBegin = 0; blockBegin < shortest; blockBegin += kRowBlock) {
        const int blockEnd = std::min(blockBegin + kRowBlock, shortest);
        for (int stream = 0; stream < kStreams; ++stream) {
            const int begin = cuts[static_cast<std::size_t>(stream)];
            for (int i = blockBegin; i < blockEnd; ++i) {
                FlatConstraint it;
                if (const LaidOut result = reader.take(stream, begin + i, it); result != LaidOut::Done) {
                    return result;
                }
                putInRow(rows[i], stream, it);
            }
        }
    }
    for (int stream = 0; stream < kStreams; ++stream) {
        const auto k = static_cast<std::size_t>(stream);
        run.tailCuts[k] = run.tail.size();
        for (int i = cuts[k] + shortest; i < cuts[k + 1]; ++i) {
            if (const LaidOut result = reader.take(stream, i, run.tail.emplace_back()); result != LaidOut::Done) {
                return result;
            }
        }
    }
    run.tailCuts[kStreams] = run.tail.size();
    return LaidOut::Done;
}

// Reads the run into the rows and rests by the world's kept cuts, extended to the present count.
LaidOut readByKeptCuts(World& w, SolverRun& run, SolverLayout& layout)
{
    const int count = w.constraintcount;
    Cuts& cuts = layout.cuts;
    if (layout.restsAtCut < 0 || cuts[kStreams - 1] >= count) {
        return LaidOut::Recut;
    }
    cuts[kStreams] = count;
    if (restsLength(cuts) > layout.restsAtCut + count / 32) {
        return LaidOut::Recut;
    }
    const int shortest = shortestStream(cuts);
    run.rows = run.rowRoom.first(static_cast<std::size_t>(shortest));
    run.tail.clear();
    std::fill_n(run.streamOf.begin(), w.verletcount, std::int8_t{-1});
    StreamReader reader{w, w.constraints.data(), count, run.streamOf.data(), run.positions.data(), {}};
    const LaidOut result = readStreams(reader, cuts, shortest, run.rows.data(), run);
    run.mayBreak = reader.flags.mayBreak;
    run.plain = reader.flags.plain;
    return result;
}

}  // namespace

bool layOut(World& w, SolverRun& run, SolverLayout& layout, ScratchBlock& scratch)
{
    if (layout.pause > 0) {
        --layout.pause;
        return false;
    }
    layRun(w, run, scratch, /*slotOrder=*/false);
    LaidOut result = readByKeptCuts(w, run, layout);
    if (result == LaidOut::Recut) {
        layout.restsAtCut = -1;
        if (findUses(w, run) && cutStreams(w, run, layout.cuts) == kStreams) {
            layout.restsAtCut = restsLength(layout.cuts);
            result = readByKeptCuts(w, run, layout);
        }
    }
    if (result != LaidOut::Done) {
        layout.restsAtCut = -1;
        layout.pause = kLaidOutPause;
        return false;
    }
    run.cuts = layout.cuts;
    run.streams = kStreams;
    return true;
}

}  // namespace kelvara::detail
