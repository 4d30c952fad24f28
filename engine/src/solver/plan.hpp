// solver_plan.hpp: how a run of the constraint solver is laid out before its passes: the
// constraints' flat form, the particle-disjoint streams, the rows the lane kernel takes, and
// the layout a world keeps from run to run. Internal to the engine.
//
// Nothing but the solver runs during a run, so the masses, `active` flags, lengths and
// elasticities stay as they are: each constraint's share factors and branch are worked out once
// per run into flat arrays (no shared_ptr hops in the passes), and the passes move a compact
// copy of the particles' positions, stored back into the records when the run ends.
//
// A correction is a chain of dependent square root, division and multiplications, and the
// constraints of one box are chained through their particles, so solved one after another they
// leave the core waiting. The constraints are therefore cut into eight streams that share no
// particle, and the streams are solved side by side: each particle still meets its constraints
// in registry order, so the results are those of solving in slot order. The plain constraints
// (stiff, unbreakable, both ends simulated: the demo's boxes) are laid out in rows, one
// constraint of each stream, which the lane kernel takes several streams at a time.
//
// Removal: with no removed particle in sight, a run removes only broken constraints, each right
// after its correction in the last pass. Removal changes no slot ahead of the pass (the vacated
// last slot keeps its reference), so the last pass meets the same constraints either way; the
// removals are made after it, in slot order, which leaves both registries as before.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <kelvara/events.hpp>
#include <kelvara/world.hpp>
#include "rules/constraint_correction.hpp"

namespace kelvara::detail {

class ScratchBlock;

constexpr int kStreams = 8;

/// Stream k is [cuts[k], cuts[k + 1]) of the registry's slots.
using Cuts = std::array<int, kStreams + 1>;

/// How the solver cut a world's constraints into streams, kept from run to run and checked by
/// every run that uses it.
struct SolverLayout {
    Cuts cuts{};
    int restsAtCut = -1;  ///< what the streams' common length left over; -1: no cuts kept
    int pause = 0;        ///< runs left before laying out is tried again after it failed
};

/// A particle's position during a run.
struct Position {
    float x;
    float y;
};

/// What every pass reads of a constraint, 20 bytes (the demo's passes read nothing else) ...
struct FlatConstraint {
    int i1;  ///< v1's and v2's registry slots, which index the positions
    int i2;
    float length;  ///< widened to double where used
    float k1;      ///< 2 m1 / (m1 + m2), in float
    float k2;
};

/// ... and what only constraints off the plain path need, kept apart so the passes stream less.
struct FlatExtra {
    ConstraintExtra rule;
    bool broken;    ///< broke in this run: marked on the record after the passes
    float stretch;  ///< with broken: the stretch of the pass that broke it
};

/// One plain constraint of each stream side by side, so that each field of a lane group loads
/// in one go.
struct alignas(32) ConstraintRow {
    int i1[kStreams];
    int i2[kStreams];
    float length[kStreams];
    float k1[kStreams];
    float k2[kStreams];
};

/// How a run's passes go.
enum class SolverRoute {
    InOrder,  ///< on the records, in slot order: a particle has gone or is not in its registry slot
    Rows,     ///< plain, in eight streams: the rows by the lane kernel, then each stream's rest
    Items,    ///< the flat array; streams interleaved when cut into eight; extras when not plain
};

/// A run's arrays. The large ones are laid out by each run in the world's scratch block (the
/// particle pass's grid copy is done with by then); the vectors are reused from run to run.
struct SolverRun {
    std::span<Position> positions;  ///< per particle slot; only the slots some constraint uses are kept
    std::span<int> firstUse;        ///< per particle slot: first and last constraint using it, or -1
    std::span<int> lastUse;
    std::span<std::int8_t> streamOf;   ///< kept layout: each particle's stream in this run, or -1
    std::span<int> crossing;           ///< per cut position: +1 / -1 where a particle's uses begin / end
    std::span<ConstraintRow> rowRoom;  ///< room for the most rows a run can have ...
    std::span<ConstraintRow> rows;     ///< ... and the run's: the interleaved part of its streams
    std::span<FlatConstraint> items;   ///< slot order: the flat array ...
    std::span<FlatExtra> extras;       ///< ... and, off the plain path, the extras at the same index
    std::vector<FlatConstraint> tail;  ///< Rows: each stream's part past the rows, stream after stream ...
    std::array<std::size_t, kStreams + 1> tailCuts{};  ///< ... stream k's at [tailCuts[k], tailCuts[k + 1])
    std::vector<Constraint*> leaving;                  ///< the run's broken constraints, in slot order
    std::vector<ConstraintBreak> firstBreaks;          ///< on the records: each broken one and its stretch, as it broke

    SolverRoute route = SolverRoute::InOrder;
    bool plain = true;        ///< every constraint stiff, unbreakable, both ends simulated
    bool mayBreak = false;    ///< some constraint may leave: a breakpoint, or the host's mark
    bool keptLayout = false;  ///< the positions in use are those with a stream (else with a first use)
    Cuts cuts{};
    int streams = 1;
};

/// Lays the run out and says how its passes go. `keepLayout` allows the kept layout of earlier
/// runs (a test may ask for slot order every run).
SolverRoute planRun(World& w, SolverRun& run, SolverLayout& layout, ScratchBlock& scratch, bool keepLayout);

/// The run's positions back into the records of the particles that some constraint moves.
void storePositions(World& w, const SolverRun& run);

/// Broken constraints (and those the host marked) leave in slot order, as the last pass of the
/// in-order route removes them; they are listed before the first removal moves any slot. Those
/// that broke go to `breaks` with their stretch, unless it is null.
void removeBroken(World& w, SolverRun& run, int count, std::vector<ConstraintBreak>* breaks);

}  // namespace kelvara::detail
