// plan.hpp: how a run of the constraint solver is laid out before its passes: the
// constraints' flat form, the groups and streams that share no particle, the rows the lane
// kernel takes, and the reading that fills them. Internal to the engine.
//
// Nothing but the solver runs during a run, so the masses, `active` flags, lengths and
// elasticities stay as they are: each constraint's share factors and branch are worked out once
// per run into flat arrays (no shared_ptr hops in the passes), and the passes move a compact
// copy of the particles' positions, stored back into the records when the run ends.
//
// A correction is a chain of dependent square root, division and multiplications, and the
// constraints of one box are chained through their particles, so solved one after another they
// leave the core waiting. The registry's slots are therefore cut into streams, ranges of slots
// that share no particle, and the streams are solved side by side: each particle still meets
// its constraints in slot order, so the results are those of solving in slot order, however
// the streams are grouped and whichever thread solves them. The streams come in groups of
// eight, one group per thread, and each thread runs every pass of its group without waiting
// for the others. The plain constraints (stiff, unbreakable, both ends simulated: the demo's
// boxes) of a group are laid out in rows, one constraint of each of its streams, which the lane
// kernel takes several streams at a time.
//
// Removal: with no removed particle in sight, a run removes only broken constraints, each right
// after its correction in the last pass. Removal changes no slot ahead of the pass (the vacated
// last slot keeps its reference), so the last pass meets the same constraints either way; the
// removals are made after it, in slot order, which leaves both registries as before.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <kelvara/events.hpp>
#include <kelvara/world.hpp>
#include "core/workers.hpp"
#include "rules/constraint_correction.hpp"

namespace kelvara::detail {

class ScratchBlock;

/// The streams of a group: a row holds one constraint of each.
constexpr int kStreams = 8;

/// A particle's position during a run (8-aligned: a group's reading stores it in one go).
struct alignas(8) Position {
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
    bool marked;    ///< the host marked it for removal before the run
    bool broken;    ///< broke in this run: marked on the record after the passes
    float stretch;  ///< with broken: the stretch of the pass that broke it
};

/// One plain constraint of each stream of a group side by side, so that each field of a lane
/// group loads in one go.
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
    Rows,     ///< plain, in groups of eight streams: each group's rows by the lane kernel, then each stream's rest
    Items,    ///< the flat array in slot order: each group's streams interleaved, or one stream; extras when not plain
};

/// What a group's reading met, and what its run leaves behind (on cache lines of its own: each
/// group's thread writes its own).
struct alignas(64) GroupRun {
    std::span<int> members;    ///< with several groups: the particle slots the group's constraints use
    std::vector<int> leaving;  ///< after the passes: the slots of the group's constraints that leave, in order
    bool mayBreak = false;     ///< some constraint of the group can leave in this run
    bool plain = true;         ///< every constraint of the group is plain
};

/// A run's arrays. The large ones are laid out by each run in the world's scratch block (the
/// particle pass's grid copy is done with by then); the vectors are reused from run to run.
struct SolverRun {
    std::span<Position> positions;     ///< per particle slot; only the slots some constraint uses are kept
    std::span<std::int16_t> streamOf;  ///< per particle slot: the stream that uses it in this run, or -1
    std::span<ConstraintRow> rows;     ///< Rows: every group's rows, group after group
    std::span<FlatConstraint> items;   ///< Items: the flat array in slot order ...
    std::span<FlatExtra> extras;       ///< ... and the extras at the same index
    std::span<int> memberRoom;         ///< with several groups: room for their members, two per constraint
    std::span<int>
        firstUse;  ///< while cutting afresh, per particle slot: first and last constraint using it, or -1 ...
    std::span<int> lastUse;
    std::span<int> crossing;           ///< ... and per cut position: +1 / -1 where a particle's uses begin / end
    std::vector<FlatConstraint> tail;  ///< Rows: each stream's part past its group's rows, stream after stream
    std::vector<int> cuts;             ///< stream s is the slots [cuts[s], cuts[s + 1]); eight per group, or one
    std::vector<int> rowCuts;          ///< group g's rows are [rowCuts[g], rowCuts[g + 1])
    std::vector<int> tailCuts;         ///< stream s's rest is [tailCuts[s], tailCuts[s + 1]) of `tail`
    std::vector<GroupRun> groupRuns;
    std::vector<Constraint*> leaving;          ///< the run's constraints that leave, in slot order
    std::vector<ConstraintBreak> firstBreaks;  ///< on the records: each broken one and its stretch, as it broke

    SolverRoute route = SolverRoute::InOrder;
    bool plain = true;      ///< every constraint stiff, unbreakable, both ends simulated
    bool mayBreak = false;  ///< some constraint may leave: a breakpoint, or the host's mark
    int groups = 1;
    int streams = 1;  ///< kStreams * groups, or 1: the run in slot order

    /// The streams of each group, and the first of group g.
    int streamsIn() const { return streams == 1 ? 1 : kStreams; }
    int firstStream(int group) const { return group * kStreams; }
};

/// The cuts of earlier runs that asked for `groups` groups (fewer when the constraints could
/// not be cut into as many), checked by every run that reads by them.
struct KeptCuts {
    std::vector<int> cuts;  ///< empty: none kept
    int groups = 0;
    int restsAtCut = 0;  ///< what the groups' rows left over when the cuts were made
};

/// How the solver cuts a world's constraints, kept from run to run.
struct SolverLayout {
    std::vector<KeptCuts> kept;  ///< one per number of groups asked for (a world's thread count may change)
    int pause = 0;               ///< runs left before cutting is tried again after it failed
    bool plain = true;           ///< the last run was plain: the next is read into rows
};

/// Runs task(0) .. task(tasks - 1), on the step's threads (StepContext::run), and returns once
/// all have run.
class TaskRunner {
public:
    template <class Fn>
    explicit TaskRunner(Fn& fn)
        : context_(&fn),
          call_([](void* context, int tasks, TaskRef task) { (*static_cast<Fn*>(context))(tasks, task); })
    {
    }

    void operator()(int tasks, TaskRef task) const { call_(context_, tasks, task); }

private:
    void* context_;
    void (*call_)(void*, int, TaskRef);
};

/// How a run is asked to be planned.
struct PlanRequest {
    int groups = 1;          ///< one per thread the run takes; fewer when the constraints are few or cannot be cut
    bool keepLayout = true;  ///< the cuts kept from earlier runs may serve (a test may ask for fresh cuts every run)
};

/// Lays the run out and says how its passes go: cuts its constraints into groups of streams
/// (kept from earlier runs where they still hold), and reads them, a group per task.
SolverRoute planRun(World& w, SolverRun& run, SolverLayout& layout, ScratchBlock& scratch, const PlanRequest& request,
                    TaskRunner tasks);

/// After group g's passes: the group's positions back into the records of its particles, and
/// the group's constraints that leave listed in slot order.
void finishGroup(World& w, SolverRun& run, int group);

/// Broken constraints (and those the host marked) leave in slot order, as the last pass of the
/// in-order route removes them; they are listed before the first removal moves any slot. Those
/// that broke go to `breaks` with their stretch, unless it is null.
void removeLeaving(World& w, SolverRun& run, std::vector<ConstraintBreak>* breaks);

}  // namespace kelvara::detail
