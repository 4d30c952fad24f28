// check.cpp: a planned solver run checked against the records.
#include "solver/check.hpp"

#include <cstdint>
#include <sstream>
#include <vector>

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>
#include "core/portable.hpp"
#include "solver/layout.hpp"

namespace kelvara::detail {

namespace {

// Stream s is the slot range from cuts[s] up to but not including cuts[s + 1], so cuts beginning
// 0, 70, 150 give stream 1 a length of 80. The entry after the stream must exist, and the result
// is negative when the cuts are out of order; checkCuts tests both before the later checks rely on
// it.
int lengthOf(const SolverRun& run, int stream)
{
    return run.cuts[static_cast<std::size_t>(stream) + 1] - run.cuts[static_cast<std::size_t>(stream)];
}

// Meaningful on the Rows route, where planning fills rowCuts with the running sum of each group's
// shortest stream.
int rowsOf(const SolverRun& run, int group)
{
    return run.rowCuts[static_cast<std::size_t>(group) + 1] - run.rowCuts[static_cast<std::size_t>(group)];
}

// Where the run holds constraint j of stream s: in a row of its group (lane s mod 8), in the
// stream's rest, or in the flat array.
struct Place {
    enum class In : std::uint8_t { Items, Row, Rest } in;
    // Indexes items, rows or tail, depending on `in`.
    std::size_t index;
    // Read for a Row alone; the other two places set it to 0.
    int lane;
};

// With rowCuts 0, 70, 130, stream 10 is lane 2 of group 1, which has 60 rows. Its constraint 5 is
// then in row 75, and its constraint 63 is entry 3 of its rest, at tailCuts[10] + 3.
Place placeOf(const SolverRun& run, int stream, int j)
{
    // The flat array is indexed by registry slot, so the stream's first cut plus j is enough. This
    // comes before rowsOf because the row cuts are placed only when reading into rows.
    if (run.route == SolverRoute::Items) {
        return {Place::In::Items, static_cast<std::size_t>(run.cuts[static_cast<std::size_t>(stream)] + j), 0};
    }
    const int group = stream / kStreams;
    const int shortest = rowsOf(run, group);
    if (j < shortest) {
        return {Place::In::Row, static_cast<std::size_t>(run.rowCuts[static_cast<std::size_t>(group)] + j),
                stream % kStreams};
    }
    return {Place::In::Rest, static_cast<std::size_t>(run.tailCuts[static_cast<std::size_t>(stream)] + j - shortest),
            0};
}

FlatConstraint heldOf(const SolverRun& run, int stream, int j)
{
    const Place at = placeOf(run, stream, j);
    switch (at.in) {
        case Place::In::Items: return run.items[at.index];
        case Place::In::Rest: return run.tail[at.index];
        case Place::In::Row: break;
    }
    // A row keeps each field as an array over the lanes, so the constraint is gathered from one
    // lane into a copy. Changing that copy leaves the run as it was; setHeld writes back.
    const ConstraintRow& r = run.rows[at.index];
    return FlatConstraint{r.i1[at.lane], r.i2[at.lane], r.length[at.lane], r.k1[at.lane], r.k2[at.lane]};
}

void setHeld(SolverRun& run, int stream, int j, const FlatConstraint& it)
{
    const Place at = placeOf(run, stream, j);
    switch (at.in) {
        case Place::In::Items: run.items[at.index] = it; return;
        case Place::In::Rest: run.tail[at.index] = it; return;
        case Place::In::Row: break;
    }
    // Writes one lane only: the other lanes of the row belong to other streams.
    ConstraintRow& r = run.rows[at.index];
    r.i1[at.lane] = it.i1;
    r.i2[at.lane] = it.i2;
    r.length[at.lane] = it.length;
    r.k1[at.lane] = it.k1;
    r.k2[at.lane] = it.k2;
}

// Compares bit patterns, not values: 0.0f and -0.0f differ, while a NaN matches a NaN of the same
// bits. The run copies or recomputes the records' values, so an exact match is expected.
bool sameBits(float a, float b) { return floatBits(a) == floatBits(b); }

bool sameBits(const FlatConstraint& a, const FlatConstraint& b)
{
    return a.i1 == b.i1 && a.i2 == b.i2 && sameBits(a.length, b.length) && sameBits(a.k1, b.k1) && sameBits(a.k2, b.k2);
}

// The streams cover the slots in order; the rows and rests are placed as the cuts say.
std::string checkCuts(const World& w, const SolverRun& run)
{
    std::ostringstream out;
    const auto& cuts = run.cuts;
    // Tested first because everything after it indexes by these counts. Once it passes, cuts has
    // at least two entries, so front() and back() may be read.
    if (run.groups < 1 || (run.streams != 1 && run.streams != kStreams * run.groups) ||
        cuts.size() != static_cast<std::size_t>(run.streams) + 1) {
        out << run.groups << " groups of " << run.streams << " streams in all with " << cuts.size() << " cuts";
    } else if (cuts.front() != 0 || cuts.back() != w.constraintcount) {
        out << "the streams cover the slots [" << cuts.front() << ", " << cuts.back() << ") of " << w.constraintcount;
    } else {
        // An empty `out` means no problem so far, so the loop stops at the first stream that runs
        // backwards.
        for (int s = 0; s < run.streams && out.tellp() == 0; ++s) {
            if (lengthOf(run, s) < 0) {
                out << "stream " << s << " ends before it begins";
            }
        }
    }
    if (out.tellp() != 0 || run.route != SolverRoute::Rows) {
        return out.str();
    }
    // The sizes are compared before back() is called, and || stops at the first mismatch, so an
    // empty cut array is never read.
    if (run.rowCuts.size() != static_cast<std::size_t>(run.groups) + 1 ||
        run.tailCuts.size() != static_cast<std::size_t>(run.streams) + 1 ||
        run.rows.size() != static_cast<std::size_t>(run.rowCuts.back()) ||
        run.tail.size() != static_cast<std::size_t>(run.tailCuts.back())) {
        return "the rows or the rests are not placed as the cuts say";
    }
    for (int s = 0; s < run.streams; ++s) {
        const int rest = run.tailCuts[static_cast<std::size_t>(s) + 1] - run.tailCuts[static_cast<std::size_t>(s)];
        const int shortest = rowsOf(run, s / kStreams);
        // Rows and rest together must make up the stream: 70 constraints in a group of 60 rows
        // leave a rest of 10.
        if (shortest > lengthOf(run, s) || rest != lengthOf(run, s) - shortest) {
            out << "stream " << s << " of " << lengthOf(run, s) << " constraints has " << shortest << " in rows and "
                << rest << " in its rest";
            return out.str();
        }
    }
    return {};
}

// No particle is used by two streams; `owner` gets each particle's stream.
std::string checkShared(const World& w, const SolverRun& run, std::vector<int>& owner)
{
    // -1 marks a particle no constraint uses; checkPositions relies on that mark.
    owner.assign(static_cast<std::size_t>(w.verletcount), -1);
    std::ostringstream out;
    for (int s = 0; s < run.streams; ++s) {
        for (int j = 0; j < lengthOf(run, s); ++j) {
            const FlatConstraint it = heldOf(run, s, j);
            for (const int p : {it.i1, it.i2}) {
                // Must come before the lookup in `owner`, and it also bounds the particle indices.
                if (p < 0 || p >= w.verletcount) {
                    out << "stream " << s << " uses particle slot " << p << " of " << w.verletcount;
                    return out.str();
                }
                int& holder = owner[static_cast<std::size_t>(p)];
                // A stream may meet the same particle many times, as in a chain; only a second
                // stream is a conflict.
                if (holder >= 0 && holder != s) {
                    out << "particle " << p << " is used by streams " << holder << " and " << s;
                    return out.str();
                }
                holder = s;
            }
        }
    }
    return {};
}

// The run's positions are the records', each particle's stream is the one that uses it, and
// with several groups each lists just its own particles.
std::string checkPositions(const World& w, const SolverRun& run, const std::vector<int>& owner)
{
    std::ostringstream out;
    std::vector<int> listed(owner.size(), -1);
    // Skipped for a single group, which lists no members when it is read.
    for (int group = 0; group < run.groups && run.groups > 1; ++group) {
        for (const int p : run.groupRuns[static_cast<std::size_t>(group)].members) {
            // A slot out of range gets holder -1, so the test below ends before it indexes
            // `listed`. A particle held by stream 10 belongs to group 10 / 8 = 1.
            const int holder = p >= 0 && p < w.verletcount ? owner[static_cast<std::size_t>(p)] : -1;
            if (holder < 0 || holder / kStreams != group || listed[static_cast<std::size_t>(p)] >= 0) {
                out << "group " << group << " lists particle " << p << ", which is not its own or listed twice";
                return out.str();
            }
            listed[static_cast<std::size_t>(p)] = group;
        }
    }
    for (int p = 0; p < w.verletcount; ++p) {
        const auto slot = static_cast<std::size_t>(p);
        // Unused particles must agree too: reading starts streamOf at -1, the same mark as in
        // `owner`.
        if (run.streamOf[slot] != owner[slot]) {
            out << "particle " << p << " is marked for stream " << run.streamOf[slot] << " but used by stream "
                << owner[slot];
            return out.str();
        }
        // The loop above finds foreign and repeated entries; this finds a used particle that its
        // group left out.
        if (run.groups > 1 && (owner[slot] >= 0) != (listed[slot] >= 0)) {
            out << "particle " << p << " of stream " << owner[slot] << " is not listed by its group";
            return out.str();
        }
        const Verlet& v = *w.verlets[slot];
        // Only claimed particles have had their position read into the run, so the others are not
        // compared.
        if (owner[slot] >= 0 && !(sameBits(run.positions[slot].x, v.X) && sameBits(run.positions[slot].y, v.Y))) {
            out << "the run's position of particle " << p << " (" << run.positions[slot].x << ", "
                << run.positions[slot].y << ") is not its record's (" << v.X << ", " << v.Y << ")";
            return out.str();
        }
    }
    return {};
}

bool sameRule(const ConstraintExtra& a, const ConstraintExtra& b)
{
    return sameBits(a.elasticity, b.elasticity) && sameBits(a.breakpoint, b.breakpoint) && a.branch == b.branch &&
           a.firstActive == b.firstActive && a.secondActive == b.secondActive;
}

// Each stream holds its slots' constraints in order, as the records say.
std::string checkContents(const World& w, const SolverRun& run)
{
    // The passes read an extra's rule only on a flat run that is not plain. Runs in rows have no
    // extras laid out, so they must not be indexed there.
    const bool withExtras = run.route == SolverRoute::Items && !run.plain;
    for (int s = 0; s < run.streams; ++s) {
        for (int j = 0; j < lengthOf(run, s); ++j) {
            const int slot = run.cuts[static_cast<std::size_t>(s)] + j;
            const Constraint& c = *w.constraints[static_cast<std::size_t>(slot)];
            // Worked out from the masses by the same function the reading uses, so the shares must
            // match to the bit.
            const MassShares k = sharesOf(c.v1->mass, c.v2->mass);
            const FlatConstraint expected{c.v1->index, c.v2->index, c.Length, k.first, k.second};
            const FlatConstraint held = heldOf(run, s, j);
            // `broken` must still be false, since only the passes set it.
            const bool extraHolds =
                !withExtras ||
                (sameRule(run.extras[static_cast<std::size_t>(slot)].rule,
                          extraOf(c.Elasticity, c.breakpoint, c.v1->mass, c.v2->mass, c.v1->active, c.v2->active)) &&
                 !run.extras[static_cast<std::size_t>(slot)].broken);
            if (!sameBits(held, expected) || !extraHolds) {
                std::ostringstream out;
                out << "stream " << s << " holds as its constraint " << j << " one that is not slot " << slot
                    << "'s as its record reads";
                return out.str();
            }
        }
    }
    return {};
}

}  // namespace

// Call it on the Items or Rows route, after planning and before solveGroup moves the positions.
// The order of the checks matters: each runs only if those before it found nothing, as checkCuts
// makes the indexing valid and checkShared fills `owner` for checkPositions.
std::string checkRun(const World& w, const SolverRun& run)
{
    std::string problem = checkCuts(w, run);
    std::vector<int> owner;
    if (problem.empty()) {
        problem = checkShared(w, run, owner);
    }
    if (problem.empty()) {
        problem = checkPositions(w, run, owner);
    }
    if (problem.empty()) {
        problem = checkContents(w, run);
    }
    return problem;
}

// Changes only the run's arrays; the world's records stay as they are, which is what lets checkRun
// see a difference.
void plantFault(SolverRun& run, RunFault fault)
{
    switch (fault) {
        case RunFault::None: return;
        case RunFault::SharedParticle: {
            // Streams 0 and 1 then both use one particle. checkShared meets stream 0 first and
            // reports the conflict at stream 1.
            FlatConstraint taker = heldOf(run, 1, 0);
            taker.i1 = heldOf(run, 0, 0).i1;
            setHeld(run, 1, 0, taker);
            return;
        }
        // Ownership and member lists stay intact, so this gets as far as the position comparison.
        // Adding 1 changes the stored float for coordinates below 2^24 in size.
        case RunFault::StalePosition: run.positions[static_cast<std::size_t>(heldOf(run, 0, 0).i1)].x += 1.0f; return;
        case RunFault::SwappedConstraints: {
            // Copied out first, as the next line overwrites it. Both constraints stay in stream 0,
            // so the particle checks still pass and only the slot order in checkContents shows the
            // swap, provided the two differ.
            const FlatConstraint first = heldOf(run, 0, 0);
            setHeld(run, 0, 0, heldOf(run, 0, 1));
            setHeld(run, 0, 1, first);
            return;
        }
    }
}

}  // namespace kelvara::detail
