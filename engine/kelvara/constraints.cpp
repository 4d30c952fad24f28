// constraints.cpp: distance constraints, their two registries and the solver.
#include <kelvara/constraints.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <kelvara/detail/massshares.hpp>
#include <kelvara/detail/pool.hpp>
#include <kelvara/detail/registry.hpp>
#include <kelvara/detail/scratch.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara {

namespace {

constexpr int kConstraintGrowBy = 300;  // both registries grow by a fixed block, not by doubling
constexpr int kConstraintMaxFree = 2;   // grow once two or fewer slots are left

// Passes before the last eight make a twentieth of a full correction when Elasticity is 1,
// so a body settles softly before the stiff passes fix its lengths.
constexpr int kStiffPasses = 8;
constexpr double kSoftPassFactor = 1.0 / 20.0;

inline double passFactor(int pass, int passes) { return pass > passes - kStiffPasses ? 1.0 : kSoftPassFactor; }

// Swap-removal from a registry of constraints: the last one takes the freed slot and has its
// slot number (read and written through `slotOf`) repaired. The vacated last slot keeps its
// reference, as in every registry.
template <class SlotOf>
void swapRemove(std::vector<Ref<Constraint>>& slots, int& count, int slot, SlotOf slotOf)
{
    --count;
    const Ref<Constraint>& last = slots[static_cast<std::size_t>(count)];
    Ref<Constraint>& freed = slots[static_cast<std::size_t>(slot)];
    if (last != freed) {
        slotOf(*last) = slot;
        freed = last;
    }
}

}  // namespace

// ==== Creation and registries ====

Ref<Constraint> Constraint::Create(const Ref<Verlet>& v1, const Ref<Verlet>& v2, float elasticity, int breakpoint,
                                   int solid, float length)
{
    World& w = world();
    // from the pool: records made one after another lie side by side for the per-step passes
    // (packed: the solver reads each once per step, front to back)
    auto c = std::allocate_shared<Constraint>(detail::PoolAllocator<Constraint, detail::Layout::Packed>());
    c->v1 = v1;
    c->v2 = v2;
    c->breakpoint = static_cast<float>(breakpoint);
    if (length >= 0.0f) {
        c->Length = length;
    } else {
        // any negative length: keep the particles at the distance they have now
        const double dx = static_cast<double>(v1->X) - static_cast<double>(v2->X);
        const double dy = static_cast<double>(v1->Y) - static_cast<double>(v2->Y);
        c->Length = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    }
    c->Elasticity = elasticity;

    c->index = w.constraintcount;
    w.constraints[static_cast<std::size_t>(w.constraintcount)] = c;
    ++w.constraintcount;
    if (solid != 0) {
        c->solid = 1;
        c->caindex = w.solidcount;
        w.solidconstraints[static_cast<std::size_t>(w.solidcount)] = c;
        ++w.solidcount;
        detail::growRegistry(w.solidconstraints, w.solidcount, kConstraintMaxFree, kConstraintGrowBy);
    }
    detail::growRegistry(w.constraints, w.constraintcount, kConstraintMaxFree, kConstraintGrowBy);
    return c;
}

int Constraint::hide()
{
    hidden = 1;
    return 0;
}

int Constraint::show()
{
    hidden = 0;
    return 0;
}

// Unregisters: the last constraint takes the freed slot. A solid constraint also leaves
// `solidconstraints` (with the same swap and its caindex repaired), so a removed or broken
// wall stops colliding as well as being solved and drawn.
// A second remove() is ignored, so a host cannot corrupt either registry by removing twice.
int Constraint::remove()
{
    World& w = world();
    if (!detail::isRegistered(w.constraints, w.constraintcount, index, this)) {
        return 0;
    }
    // the registry may hold the only reference: stay alive until the swaps are done
    const Ref<Constraint> self = w.constraints[static_cast<std::size_t>(index)];
    swapRemove(w.constraints, w.constraintcount, index, [](Constraint& c) -> int& { return c.index; });
    if (solid != 0 && detail::isRegistered(w.solidconstraints, w.solidcount, caindex, this)) {
        swapRemove(w.solidconstraints, w.solidcount, caindex, [](Constraint& c) -> int& { return c.caindex; });
    }
    return 0;
}

// ==== Solver ====

// For a constraint c between v1 and v2, with d = |v1 - v2| (double precision) and the share
// factors k1 = 2 m1 / (m1 + m2), k2 = 2 m2 / (m1 + m2):
//   r = (d - Length) / d,  h = (v1 - v2) / 2
//   Elasticity 1:  v1 -= r k2 f h,  v2 += r k1 f h   (both active; f = 1/20 before the last 8 passes)
//                  v2 += r f h  or  v1 -= r f h       (one end fixed: halves the error per pass)
//   otherwise:     v1 -= r k2 / E h,  v2 += r k1 / E h (each active end, every pass)
// Corrections are applied at once, so later constraints of a pass see the moved particles.
//
// Our choices for input without a meaning: a constraint whose end masses sum to 0, or whose
// Elasticity is 0, makes no correction (it still breaks and still clears Collided).
namespace {

// The solver in registry order, for runs the flat path below cannot take (a constraint whose
// particle has gone, or one whose particle is outside the registry).
void solveInOrder(World& w, int passes)
{
    for (int p = 1; p <= passes; ++p) {
        const double f = passFactor(p, passes);
        const bool lastPass = p == passes;
        const int count = w.constraintcount;  // bound fixed at the start of the pass
        for (int i = 0; i < count; ++i) {
            Constraint& c = *w.constraints[static_cast<std::size_t>(i)];
            Verlet& v1 = *c.v1;
            Verlet& v2 = *c.v2;
            // a constraint whose particle has gone goes too
            if (v1.deleted != 0 || v2.deleted != 0) {
                c.remove();  // c may be released here: not touched again
                continue;
            }
            const float massSum = v1.mass + v2.mass;
            const float dx = v1.X - v2.X;
            const float dy = v1.Y - v2.Y;
            const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
            const double s = d == 0.0 ? 0.0 : d - static_cast<double>(c.Length);
            // only stretching breaks a constraint; compression never does
            if (c.breakpoint > 0.0f && s >= static_cast<double>(c.breakpoint)) {
                c.setremove = 1;
            }
            // coinciding ends give no direction to correct along
            if (d != 0.0 && massSum != 0.0f) {
                const float k1 = 2.0f * v1.mass / massSum;
                const float k2 = 2.0f * v2.mass / massSum;
                const double r = s / d;
                const float hx = dx * 0.5f;
                const float hy = dy * 0.5f;
                const float elasticity = c.Elasticity;
                if (elasticity == 1.0f) {
                    if (v1.active == 1 && v2.active == 1) {
                        const double q1 = r * static_cast<double>(k2) * f;
                        v1.X = static_cast<float>(v1.X - q1 * hx);
                        v1.Y = static_cast<float>(v1.Y - q1 * hy);
                        const double q2 = r * static_cast<double>(k1) * f;
                        v2.X = static_cast<float>(v2.X + q2 * hx);
                        v2.Y = static_cast<float>(v2.Y + q2 * hy);
                    } else if (v2.active == 1 && v1.active == 0) {
                        const double q = r * f;
                        v2.X = static_cast<float>(v2.X + q * hx);
                        v2.Y = static_cast<float>(v2.Y + q * hy);
                    } else if (v1.active == 1 && v2.active == 0) {
                        const double q = r * f;
                        v1.X = static_cast<float>(v1.X - q * hx);
                        v1.Y = static_cast<float>(v1.Y - q * hy);
                    }
                } else if (elasticity != 0.0f) {
                    if (v1.active == 1) {
                        const double q1 = r * static_cast<double>(k2) / static_cast<double>(elasticity);
                        v1.X = static_cast<float>(v1.X - q1 * hx);
                        v1.Y = static_cast<float>(v1.Y - q1 * hy);
                    }
                    if (v2.active == 1) {
                        const double q2 = r * static_cast<double>(k1) / static_cast<double>(elasticity);
                        v2.X = static_cast<float>(v2.X + q2 * hx);
                        v2.Y = static_cast<float>(v2.Y + q2 * hy);
                    }
                }
            }
            v1.Collided = 0;
            v2.Collided = 0;
            // a broken constraint still corrects in every pass of the run that broke it
            if (lastPass && c.setremove != 0) {
                c.remove();  // c may be released here: not touched again
            }
        }
    }
}

// ---- The flat path ----
//
// Nothing but the solver runs during a run, so the masses, `active` flags, lengths and
// elasticities stay as they are: each constraint's share factors and branch are worked out
// once per run into a flat array (no shared_ptr hops in the passes), with the very same float
// and double operations as solveInOrder, so every result bit is the same.
//
// A correction is a chain of dependent sqrt, division and multiplications, and the constraints
// of one box are chained through their particles, so solved one after another they leave the
// core waiting. The array is therefore cut into eight streams that share no particle, and the
// streams are solved side by side: each particle still meets its constraints in registry
// order, so the results are unchanged. With AVX, four streams fill the lanes of a register and
// the other four a second one, whose chain runs while the first waits.
//
// Removal: with no removed particle in sight, a run removes only broken constraints, each
// right after its correction in the last pass. Removal changes no slot ahead of the pass (the
// vacated last slot keeps its reference), so the last pass meets the same constraints either
// way; the removals are made after it, in slot order, which leaves both registries as before.

enum class Branch : std::uint8_t {
    None,        // no correction: masses sum to 0, Elasticity 0, or no end simulated
    Both,        // Elasticity 1, both ends simulated
    SecondOnly,  // Elasticity 1, v1 fixed
    FirstOnly,   // Elasticity 1, v2 fixed
    Divided,     // any other Elasticity: each simulated end, the correction divided by it
};

// The particles' positions during a run: copied from the records when the run starts and
// back when it ends, so the passes read and write one small array instead of the records.
struct Position {
    float x;
    float y;
};

// What every pass reads, 20 bytes (the demo's passes read nothing else) ...
struct FlatConstraint {
    int i1;        // v1's and v2's registry slots, which index the positions
    int i2;
    float length;  // widened to double where used, as solveInOrder does
    float k1;      // 2 m1 / (m1 + m2), in float as solveInOrder rounds it
    float k2;
};
// ... and what only constraints off the plain path need, kept apart so the passes stream less.
struct FlatExtra {
    float elasticity;  // for Branch::Divided, widened to double where used
    float breakpoint;
    Branch branch;
    bool firstActive;   // for Branch::Divided
    bool secondActive;
    bool broken;        // broke in this run: marked on the record after the passes
};

// Four plain constraints, one of each of four streams, side by side so that each field loads
// in one go: laid out once per run, read by every pass.
struct alignas(16) ConstraintQuad {
    int i1[4];
    int i2[4];
    float length[4];
    float k1[4];
    float k2[4];
};

constexpr int kStreams = detail::SolverLayout::kStreams;

// Stream k is [cuts[k], cuts[k + 1]) of the registry's slots.
using Cuts = std::array<int, kStreams + 1>;

// A run's arrays. The large ones are laid out by each run in the stages' shared scratch block
// (the particle pass's grid copy is done with by then); the vectors are reused from run to run.
struct SolverScratch {
    std::span<Position> positions;  // per particle slot; only the slots some constraint uses are kept
    std::span<int> firstUse;        // per particle slot: first and last constraint using it, or -1
    std::span<int> lastUse;
    std::span<std::int8_t> streamOf;  // the laid-out path: each particle's stream in this run, or -1
    std::span<int> crossing;        // per cut position: +1 / -1 where a particle's uses begin / end
    std::span<ConstraintQuad> quadRoom;  // room for the most quads a run can have ...
    std::span<ConstraintQuad> quads;     // ... and the run's: the plain passes' interleaved part, for the AVX kernel
    std::span<FlatConstraint> items;  // the slot-order path: the flat array ...
    std::span<FlatExtra> extras;      // ... and, off the plain path, the extras at the same index
    std::vector<FlatConstraint> tail;  // the laid-out path: each stream's part past the quads
    std::vector<Constraint*> leaving;  // the run's broken constraints, in slot order
};

thread_local SolverScratch tScratch;

constexpr int kPrefetchAhead = 16;
constexpr int kMinStreamed = 64;  // fewer constraints: one stream

// Elasticity 1 with both ends simulated: v1 -= r k2 f h, v2 += r k1 f h.
inline void correctBoth(Position& v1, Position& v2, const FlatConstraint& it, double r, double f, float hx, float hy)
{
    const double q1 = r * static_cast<double>(it.k2) * f;
    v1.x = static_cast<float>(v1.x - q1 * hx);
    v1.y = static_cast<float>(v1.y - q1 * hy);
    const double q2 = r * static_cast<double>(it.k1) * f;
    v2.x = static_cast<float>(v2.x + q2 * hx);
    v2.y = static_cast<float>(v2.y + q2 * hy);
}

// kPlain: every constraint of the run is stiff (Elasticity 1) between two simulated particles
// and unbreakable, as in the demo's boxes, so the branches are left out.
// ex is null on the plain path, which has no extras.
template <bool kPlain>
inline void solveFlat(Position* pos, const FlatConstraint& it, FlatExtra* ex, double f)
{
    Position& v1 = pos[it.i1];
    Position& v2 = pos[it.i2];
    const float dx = v1.x - v2.x;
    const float dy = v1.y - v2.y;
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double s = d == 0.0 ? 0.0 : d - static_cast<double>(it.length);
    if constexpr (kPlain) {
        if (d != 0.0) {
            correctBoth(v1, v2, it, s / d, f, dx * 0.5f, dy * 0.5f);
        }
        return;
    }
    if (ex->breakpoint > 0.0f && s >= static_cast<double>(ex->breakpoint)) {
        ex->broken = true;
    }
    if (d != 0.0 && ex->branch != Branch::None) {
        const double r = s / d;
        const float hx = dx * 0.5f;
        const float hy = dy * 0.5f;
        switch (ex->branch) {
        case Branch::Both:
            correctBoth(v1, v2, it, r, f, hx, hy);
            break;
        case Branch::SecondOnly: {
            const double q = r * f;
            v2.x = static_cast<float>(v2.x + q * hx);
            v2.y = static_cast<float>(v2.y + q * hy);
            break;
        }
        case Branch::FirstOnly: {
            const double q = r * f;
            v1.x = static_cast<float>(v1.x - q * hx);
            v1.y = static_cast<float>(v1.y - q * hy);
            break;
        }
        case Branch::Divided:
            if (ex->firstActive) {
                const double q1 = r * static_cast<double>(it.k2) / static_cast<double>(ex->elasticity);
                v1.x = static_cast<float>(v1.x - q1 * hx);
                v1.y = static_cast<float>(v1.y - q1 * hy);
            }
            if (ex->secondActive) {
                const double q2 = r * static_cast<double>(it.k1) / static_cast<double>(ex->elasticity);
                v2.x = static_cast<float>(v2.x + q2 * hx);
                v2.y = static_cast<float>(v2.y + q2 * hy);
            }
            break;
        case Branch::None:
            break;
        }
    }
}

// The branch a constraint takes, from its record and its particles as they are at the start of the run.
inline Branch branchOf(const Constraint& c, const Verlet& v1, const Verlet& v2)
{
    if (v1.mass + v2.mass == 0.0f) {
        return Branch::None;
    }
    if (c.Elasticity == 1.0f) {
        if (v1.active == 1 && v2.active == 1) {
            return Branch::Both;
        }
        if (v2.active == 1 && v1.active == 0) {
            return Branch::SecondOnly;
        }
        if (v1.active == 1 && v2.active == 0) {
            return Branch::FirstOnly;
        }
        return Branch::None;
    }
    return c.Elasticity != 0.0f ? Branch::Divided : Branch::None;
}

// What only runs off the plain path need, filled when flatten finds such a run (the records
// are as flatten read them: nothing runs in between).
void fillExtras(const World& w, SolverScratch& sc)
{
    const int count = static_cast<int>(sc.items.size());
    const Ref<Constraint>* slots = w.constraints.data();
    for (int i = 0; i < count; ++i) {
        const Constraint& c = *slots[i];
        const Verlet& v1 = *c.v1;
        const Verlet& v2 = *c.v2;
        FlatExtra& ex = sc.extras[static_cast<std::size_t>(i)];
        ex.elasticity = c.Elasticity;
        ex.breakpoint = c.breakpoint;
        ex.branch = branchOf(c, v1, v2);
        ex.firstActive = v1.active == 1;
        ex.secondActive = v2.active == 1;
        ex.broken = false;
    }
}

// Whether v is the particle in its registry slot (the host may have written index): only then
// may the run keep its position at that slot.
inline bool inItsSlot(const World& w, const Verlet& v)
{
    const int slot = v.index;
    return static_cast<unsigned>(slot) < static_cast<unsigned>(w.verletcount) &&
           w.verlets[static_cast<std::size_t>(slot)].get() == &v;
}

// One constraint as a run reads it: the flat form and its two particles.
struct ReadConstraint {
    FlatConstraint flat;
    Verlet* v1;
    Verlet* v2;
};

// Reads constraint c for a run, false when the run must take solveInOrder (a particle has gone
// or is not the one in its registry slot). Sets `mayBreak` when c can be removed as broken in
// this run and clears `plain` unless c takes the stiff two-sided branch and cannot break.
// Every pass clears Collided of both ends and nothing else in the run reads it: cleared here once.
inline bool readConstraint(const World& w, Constraint& c, ReadConstraint& out, bool& mayBreak, bool& plain)
{
    Verlet& v1 = *c.v1;
    Verlet& v2 = *c.v2;
    if (v1.deleted != 0 || v2.deleted != 0) {
        return false;
    }
    if (!inItsSlot(w, v1) || !inItsSlot(w, v2)) {
        return false;
    }
    FlatConstraint& it = out.flat;
    it.i1 = v1.index;
    it.i2 = v2.index;
    it.length = c.Length;
    it.k1 = 0.0f;
    it.k2 = 0.0f;
    mayBreak |= (c.breakpoint > 0.0f) | (c.setremove != 0);
    const float massSum = v1.mass + v2.mass;
    if (massSum != 0.0f) {
        const detail::MassShares shares = detail::massShares(v1.mass, v2.mass, massSum);
        it.k1 = shares.first;
        it.k2 = shares.second;
    }
    if (branchOf(c, v1, v2) != Branch::Both || c.breakpoint > 0.0f) {
        plain = false;
    }
    v1.Collided = 0;
    v2.Collided = 0;
    out.v1 = &v1;
    out.v2 = &v2;
    return true;
}

// The records are read once per step, far ahead of use.
inline void prefetchConstraint(const Ref<Constraint>* slots, int i, int count)
{
    if (i + kPrefetchAhead < count) {
        __builtin_prefetch(slots[i + kPrefetchAhead].get());
        const Constraint& ahead = *slots[i + kPrefetchAhead / 2];
        __builtin_prefetch(ahead.v1.get());
        __builtin_prefetch(ahead.v2.get());
    }
}

// Lays the run's arrays out in the shared scratch block. The slot-order path also takes the
// flat array and the extras.
void layRun(const World& w, SolverScratch& sc, bool slotOrder)
{
    const auto particles = static_cast<std::size_t>(w.verletcount);
    const auto count = static_cast<std::size_t>(w.constraintcount);
    detail::stageScratch().lay([&](auto&& array) {
        array(sc.positions, particles);
        array(sc.firstUse, particles);
        array(sc.lastUse, particles);
        array(sc.streamOf, particles);
        array(sc.crossing, count + 2);
        array(sc.quadRoom, count / kStreams * (kStreams / 4));  // the shortest stream's length, per group
        array(sc.items, slotOrder ? count : 0);
        array(sc.extras, slotOrder ? count : 0);
    });
    sc.quads = {};
}

// Fills the flat array in slot order and each particle's first and last use; false when the
// run must take solveInOrder. `mayBreak` tells whether any constraint can be removed as broken
// in this run, `plain` whether every one takes the stiff two-sided branch and cannot break.
bool flatten(const World& w, SolverScratch& sc, bool& mayBreak, bool& plain)
{
    mayBreak = false;
    plain = true;
    const int count = w.constraintcount;
    const int particles = w.verletcount;
    layRun(w, sc, true);
    std::fill_n(sc.firstUse.begin(), particles, -1);
    const Ref<Constraint>* slots = w.constraints.data();
    for (int i = 0; i < count; ++i) {
        prefetchConstraint(slots, i, count);
        ReadConstraint read;
        if (!readConstraint(w, *slots[i], read, mayBreak, plain)) {
            return false;
        }
        for (const auto& [slot, v] : {std::pair{read.flat.i1, read.v1}, std::pair{read.flat.i2, read.v2}}) {
            int& first = sc.firstUse[static_cast<std::size_t>(slot)];
            if (first < 0) {
                first = i;
                sc.positions[static_cast<std::size_t>(slot)] = Position{v->X, v->Y};
            }
            sc.lastUse[static_cast<std::size_t>(slot)] = i;
        }
        sc.items[static_cast<std::size_t>(i)] = read.flat;
    }
    if (!plain) {
        fillExtras(w, sc);
    }
    return true;
}

// The run's results back into the records of the particles that some constraint moves:
// `used(p)` tells whether slot p is one.
template <class Used>
void storePositions(const World& w, const SolverScratch& sc, Used used)
{
    const int particles = w.verletcount;
    const Ref<Verlet>* slots = w.verlets.data();
    for (int p = 0; p < particles; ++p) {
        detail::prefetchAhead(slots, p, particles);  // the records left the cache during the passes
        if (used(p)) {
            Verlet& v = *slots[p];
            const Position& at = sc.positions[static_cast<std::size_t>(p)];
            v.X = at.x;
            v.Y = at.y;
        }
    }
}

// Cuts the flat array into up to kStreams streams that share no particle, near equal in
// length: stream k is [cuts[k], cuts[k + 1]). Returns the number of streams.
int cutStreams(const World& w, SolverScratch& sc, Cuts& cuts)
{
    const int count = w.constraintcount;
    cuts.fill(count);
    cuts[0] = 0;
    if (count < kMinStreamed) {
        return 1;
    }
    // a cut at s (between constraints s - 1 and s) is allowed when no particle is used on both
    // sides; the running sum of `crossing` up to s counts the particles with first < s <= last
    std::fill(sc.crossing.begin(), sc.crossing.end(), 0);
    const int particles = w.verletcount;
    for (int p = 0; p < particles; ++p) {
        const int first = sc.firstUse[static_cast<std::size_t>(p)];
        if (first >= 0) {
            ++sc.crossing[static_cast<std::size_t>(first) + 1];
            --sc.crossing[static_cast<std::size_t>(sc.lastUse[static_cast<std::size_t>(p)]) + 1];
        }
    }
    int streams = 1;
    int open = 0;
    int s = 0;
    for (int k = 1; k < kStreams; ++k) {
        const int target = static_cast<int>(static_cast<long long>(count) * k / kStreams);
        while (s < target || (s < count && open != 0)) {
            ++s;
            open += sc.crossing[static_cast<std::size_t>(s)];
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

// The length of the shortest of kStreams streams: the part that is solved interleaved.
int shortestStream(const Cuts& cuts)
{
    int shortest = cuts[1] - cuts[0];
    for (std::size_t k = 1; k < kStreams; ++k) {
        shortest = std::min(shortest, cuts[k + 1] - cuts[k]);
    }
    return shortest;
}

// Two plain constraints of two streams at once, one per lane of a pair of doubles: each lane
// makes exactly the operations of solveFlat<true> (packed IEEE operations round lane by lane as
// the scalar ones do), so the results are the same bits.
using Double2 = double __attribute__((vector_size(16)));

inline Double2 sqrt2(Double2 v)
{
#if defined(__SSE2__)
    return _mm_sqrt_pd(v);
#else
    return Double2{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

inline void solvePlainPair(Position* pos, const FlatConstraint& a, const FlatConstraint& b, double f)
{
    Position& a1 = pos[a.i1];
    Position& a2 = pos[a.i2];
    Position& b1 = pos[b.i1];
    Position& b2 = pos[b.i2];
    const float adx = a1.x - a2.x;
    const float ady = a1.y - a2.y;
    const float bdx = b1.x - b2.x;
    const float bdy = b1.y - b2.y;
    const Double2 dx = {static_cast<double>(adx), static_cast<double>(bdx)};
    const Double2 dy = {static_cast<double>(ady), static_cast<double>(bdy)};
    const Double2 d = sqrt2(dx * dx + dy * dy);
    const Double2 length = {static_cast<double>(a.length), static_cast<double>(b.length)};
    const Double2 r = (d - length) / d;  // a lane with d == 0 is not stored
    const Double2 k1 = {static_cast<double>(a.k1), static_cast<double>(b.k1)};
    const Double2 k2 = {static_cast<double>(a.k2), static_cast<double>(b.k2)};
    const Double2 q1 = r * k2 * f;
    const Double2 q2 = r * k1 * f;
    const Double2 hx = {static_cast<double>(adx * 0.5f), static_cast<double>(bdx * 0.5f)};
    const Double2 hy = {static_cast<double>(ady * 0.5f), static_cast<double>(bdy * 0.5f)};
    const Double2 x1 = Double2{static_cast<double>(a1.x), static_cast<double>(b1.x)} - q1 * hx;
    const Double2 y1 = Double2{static_cast<double>(a1.y), static_cast<double>(b1.y)} - q1 * hy;
    const Double2 x2 = Double2{static_cast<double>(a2.x), static_cast<double>(b2.x)} + q2 * hx;
    const Double2 y2 = Double2{static_cast<double>(a2.y), static_cast<double>(b2.y)} + q2 * hy;
    if (d[0] != 0.0) {
        a1 = Position{static_cast<float>(x1[0]), static_cast<float>(y1[0])};
        a2 = Position{static_cast<float>(x2[0]), static_cast<float>(y2[0])};
    }
    if (d[1] != 0.0) {
        b1 = Position{static_cast<float>(x1[1]), static_cast<float>(y1[1])};
        b2 = Position{static_cast<float>(x2[1]), static_cast<float>(y2[1])};
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KELVARA_AVX_SOLVER 1

// The interleaved part of the streams as quads: the i-th constraint of streams 4g .. 4g + 3
// is lane l of quad i * kGroups + g, for stream 4g + l.
constexpr int kGroups = kStreams / 4;

// The quads of a run whose shortest stream is `shortest` long, in the room laid out for them.
std::span<ConstraintQuad> runQuads(SolverScratch& sc, int shortest)
{
    const auto quads = static_cast<std::size_t>(shortest) * kGroups;
    KV_ASSERT(quads <= sc.quadRoom.size(), "the quads fit the room laid out for them");
    return sc.quadRoom.first(quads);
}

inline void putInQuad(ConstraintQuad& quad, int lane, const FlatConstraint& it)
{
    quad.i1[lane] = it.i1;
    quad.i2[lane] = it.i2;
    quad.length[lane] = it.length;
    quad.k1[lane] = it.k1;
    quad.k2[lane] = it.k2;
}

void packQuads(SolverScratch& sc, const Cuts& cuts, int shortest)
{
    sc.quads = runQuads(sc, shortest);
    ConstraintQuad* quad = sc.quads.data();
    for (int i = 0; i < shortest; ++i) {
        for (int g = 0; g < kGroups; ++g, ++quad) {
            for (int l = 0; l < 4; ++l) {
                putInQuad(*quad, l, sc.items[static_cast<std::size_t>(cuts[4 * g + l] + i)]);
            }
        }
    }
}

// The four positions at p[0..3] as (x0, x1, x2, x3) and (y0, y1, y2, y3).
__attribute__((target("avx"))) inline void loadLanes(Position* const (&p)[4], __m128& x, __m128& y)
{
    auto pairAt = [](const Position* at) { return _mm_load_sd(reinterpret_cast<const double*>(at)); };
    const __m128 front = _mm_castpd_ps(_mm_unpacklo_pd(pairAt(p[0]), pairAt(p[1])));  // x0 y0 x1 y1
    const __m128 back = _mm_castpd_ps(_mm_unpacklo_pd(pairAt(p[2]), pairAt(p[3])));   // x2 y2 x3 y3
    x = _mm_shuffle_ps(front, back, _MM_SHUFFLE(2, 0, 2, 0));
    y = _mm_shuffle_ps(front, back, _MM_SHUFFLE(3, 1, 3, 1));
}

// Stores lane l of x and y at p[l] where bit l of `lanes` is set.
__attribute__((target("avx"))) inline void storeLanes(Position* const (&p)[4], __m128 x, __m128 y, int lanes)
{
    const __m128 front = _mm_unpacklo_ps(x, y);  // x0 y0 x1 y1
    const __m128 back = _mm_unpackhi_ps(x, y);   // x2 y2 x3 y3
    if (lanes == 0xF) {
        _mm_storel_pi(reinterpret_cast<__m64*>(p[0]), front);
        _mm_storeh_pi(reinterpret_cast<__m64*>(p[1]), front);
        _mm_storel_pi(reinterpret_cast<__m64*>(p[2]), back);
        _mm_storeh_pi(reinterpret_cast<__m64*>(p[3]), back);
        return;
    }
    alignas(16) Position at[4];
    _mm_store_ps(&at[0].x, front);
    _mm_store_ps(&at[2].x, back);
    for (int l = 0; l < 4; ++l) {
        if ((lanes & (1 << l)) != 0) {
            *p[l] = at[l];
        }
    }
}

// Four plain constraints of four streams in the four lanes of AVX registers: each lane makes
// exactly the operations of solveFlat<true>, so the results are the same bits.
__attribute__((target("avx"))) inline void solvePlainQuad(Position* pos, const ConstraintQuad& c, double f)
{
    Position* const first[4] = {&pos[c.i1[0]], &pos[c.i1[1]], &pos[c.i1[2]], &pos[c.i1[3]]};
    Position* const second[4] = {&pos[c.i2[0]], &pos[c.i2[1]], &pos[c.i2[2]], &pos[c.i2[3]]};
    __m128 x1, y1, x2, y2;
    loadLanes(first, x1, y1);
    loadLanes(second, x2, y2);
    const __m128 dx = _mm_sub_ps(x1, x2);
    const __m128 dy = _mm_sub_ps(y1, y2);
    const __m256d dxd = _mm256_cvtps_pd(dx);
    const __m256d dyd = _mm256_cvtps_pd(dy);
    const __m256d d = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dxd, dxd), _mm256_mul_pd(dyd, dyd)));
    const __m256d length = _mm256_cvtps_pd(_mm_load_ps(c.length));
    const __m256d r = _mm256_div_pd(_mm256_sub_pd(d, length), d);  // a lane with d == 0 is not stored
    const __m256d k1 = _mm256_cvtps_pd(_mm_load_ps(c.k1));
    const __m256d k2 = _mm256_cvtps_pd(_mm_load_ps(c.k2));
    const __m256d passFactor = _mm256_set1_pd(f);
    const __m256d q1 = _mm256_mul_pd(_mm256_mul_pd(r, k2), passFactor);
    const __m256d q2 = _mm256_mul_pd(_mm256_mul_pd(r, k1), passFactor);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m256d hx = _mm256_cvtps_pd(_mm_mul_ps(dx, half));
    const __m256d hy = _mm256_cvtps_pd(_mm_mul_ps(dy, half));
    const int moved = _mm256_movemask_pd(_mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_NEQ_UQ));
    storeLanes(first, _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_cvtps_pd(x1), _mm256_mul_pd(q1, hx))),
                   _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_cvtps_pd(y1), _mm256_mul_pd(q1, hy))), moved);
    storeLanes(second, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(x2), _mm256_mul_pd(q2, hx))),
                   _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(y2), _mm256_mul_pd(q2, hy))), moved);
}

// The interleaved part of a plain pass: the quads of one step of all streams follow each
// other and share no particle, so their chains of square root and division overlap.
__attribute__((target("avx"))) void solvePlainQuads(Position* pos, std::span<const ConstraintQuad> quads, double f)
{
    for (const ConstraintQuad& quad : quads) {
        solvePlainQuad(pos, quad, f);
    }
}

bool hasAvx()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

// ---- The laid-out plain path ----
//
// A world's constraints mostly stay where they are from one step to the next, and new ones
// join at the end. So the plain AVX path keeps the cuts of an earlier run and writes each
// constraint straight to its place in the quads, or in the rests past them, while it reads the
// records, checking on the way that no particle is used on both sides of a cut. Nothing is
// written in slot order first, nor copied into quads after. The cuts are made again when that
// check fails (a removal moved a constraint) or when the rests have grown by a thirty-second
// of the constraints since the cuts were made (new constraints all join the last stream).

enum class LaidOut {
    Done,      // ready for the passes
    Recut,     // the cuts part some particle's uses, or are stale: make them again and retry
    NotPlain,  // some constraint is off the plain path, or a particle is not in the registry
};

// Each particle's first and last use, for cutStreams; false as readConstraint is.
bool findUses(const World& w, SolverScratch& sc)
{
    const int count = w.constraintcount;
    std::fill_n(sc.firstUse.begin(), w.verletcount, -1);
    const Ref<Constraint>* slots = w.constraints.data();
    for (int i = 0; i < count; ++i) {
        prefetchConstraint(slots, i, count);
        const Constraint& c = *slots[i];
        for (const Verlet* v : {c.v1.get(), c.v2.get()}) {
            if (!inItsSlot(w, *v)) {
                return false;
            }
            const int slot = v->index;
            int& first = sc.firstUse[static_cast<std::size_t>(slot)];
            if (first < 0) {
                first = i;
            }
            sc.lastUse[static_cast<std::size_t>(slot)] = i;
        }
    }
    return true;
}

// The rests' length under `cuts`: what the quads leave over.
int restsLength(const Cuts& cuts) { return cuts[kStreams] - kStreams * shortestStream(cuts); }

// Constraints of each stream read in turn into the quads: 64 of each fill 10 KB of quads.
constexpr int kQuadBlock = 64;

// Reads the run into the quads and rests by the world's kept cuts, extended to the present count.
LaidOut flattenLaidOut(World& w, SolverScratch& sc, bool& mayBreak)
{
    mayBreak = false;
    bool plain = true;
    const int count = w.constraintcount;
    detail::SolverLayout& layout = w.solverlayout;
    Cuts& cuts = layout.cuts;
    if (layout.restsAtCut < 0 || cuts[kStreams - 1] >= count) {
        return LaidOut::Recut;
    }
    cuts[kStreams] = count;
    if (restsLength(cuts) > layout.restsAtCut + count / 32) {
        return LaidOut::Recut;
    }
    const int shortest = shortestStream(cuts);
    sc.quads = runQuads(sc, shortest);
    sc.tail.clear();
    std::fill_n(sc.streamOf.begin(), w.verletcount, std::int8_t{-1});
    const Ref<Constraint>* slots = w.constraints.data();
    // reads constraint i of `stream` into `into`
    auto take = [&](int stream, int i, FlatConstraint& into) {
        prefetchConstraint(slots, i, count);
        ReadConstraint read;
        if (!readConstraint(w, *slots[i], read, mayBreak, plain) || !plain) {
            return LaidOut::NotPlain;
        }
        for (const auto& [slot, v] : {std::pair{read.flat.i1, read.v1}, std::pair{read.flat.i2, read.v2}}) {
            std::int8_t& in = sc.streamOf[static_cast<std::size_t>(slot)];
            if (in < 0) {
                in = static_cast<std::int8_t>(stream);
                sc.positions[static_cast<std::size_t>(slot)] = Position{v->X, v->Y};
            } else if (in != stream) {
                return LaidOut::Recut;
            }
        }
        into = read.flat;
        return LaidOut::Done;
    };
    // The quads a block at a time, every stream's part of it in turn: each quad takes one
    // constraint of four streams, and the block's quads stay in the cache until all four have
    // been written. (Stream by stream, a large world's quads would leave the cache between the
    // four writes of each line.) Which particle was first met in which stream does not depend
    // on this order, so neither does the check.
    for (int blockBegin = 0; blockBegin < shortest; blockBegin += kQuadBlock) {
        const int blockEnd = std::min(blockBegin + kQuadBlock, shortest);
        for (int stream = 0; stream < kStreams; ++stream) {
            const int begin = cuts[static_cast<std::size_t>(stream)];
            ConstraintQuad* quad = sc.quads.data() + static_cast<std::ptrdiff_t>(blockBegin) * kGroups + stream / 4;
            for (int i = begin + blockBegin; i < begin + blockEnd; ++i, quad += kGroups) {
                FlatConstraint it;
                if (const LaidOut result = take(stream, i, it); result != LaidOut::Done) {
                    return result;
                }
                putInQuad(*quad, stream % 4, it);
            }
        }
    }
    for (int stream = 0; stream < kStreams; ++stream) {
        const int begin = cuts[static_cast<std::size_t>(stream)];
        const int end = cuts[static_cast<std::size_t>(stream) + 1];
        for (int i = begin + shortest; i < end; ++i) {
            if (const LaidOut result = take(stream, i, sc.tail.emplace_back()); result != LaidOut::Done) {
                return result;
            }
        }
    }
    return LaidOut::Done;
}

// Runs that take the slot-order path after the laid-out one failed: a world whose constraints
// cannot be cut (one body's constraints spread over the registry) or are not plain does not
// pay for a failed try every run.
constexpr int kLaidOutPause = 64;

// Lays the run out, making the cuts again where needed; false when the run must take the
// slot-order flat path (or solveInOrder, which that path finds out).
bool layOut(World& w, SolverScratch& sc, bool& mayBreak)
{
    detail::SolverLayout& layout = w.solverlayout;
    if (layout.pause > 0) {
        --layout.pause;
        return false;
    }
    layRun(w, sc, false);
    LaidOut result = flattenLaidOut(w, sc, mayBreak);
    if (result == LaidOut::Recut) {
        layout.restsAtCut = -1;
        if (findUses(w, sc) && cutStreams(w, sc, layout.cuts) == kStreams) {
            layout.restsAtCut = restsLength(layout.cuts);
            result = flattenLaidOut(w, sc, mayBreak);
        }
    }
    if (result != LaidOut::Done) {
        layout.restsAtCut = -1;
        layout.pause = kLaidOutPause;
        return false;
    }
    return true;
}

void solveLaidOutPass(SolverScratch& sc, double f)
{
    Position* const pos = sc.positions.data();
    solvePlainQuads(pos, sc.quads, f);
    // the rests; the streams share no particle, so their order is free
    for (const FlatConstraint& it : sc.tail) {
        solveFlat<true>(pos, it, nullptr, f);
    }
}
#endif

template <bool kPlain>
void solvePass(SolverScratch& sc, const Cuts& cuts, int streams, double f)
{
    Position* const pos = sc.positions.data();
    const FlatConstraint* items = sc.items.data();
    FlatExtra* const extras = kPlain ? nullptr : sc.extras.data();
    auto extra = [extras](int i) -> FlatExtra* {
        if constexpr (kPlain) {
            return nullptr;
        } else {
            return extras + i;
        }
    };
    if (streams == kStreams) {
        const int shortest = shortestStream(cuts);
#if defined(KELVARA_AVX_SOLVER)
        static_assert(kStreams % 4 == 0, "the AVX kernel takes one constraint of each of four streams");
        if (kPlain && hasAvx()) {
            solvePlainQuads(pos, sc.quads, f);
        } else
#endif
        if constexpr (kPlain && kStreams % 2 == 0) {
            for (int i = 0; i < shortest; ++i) {
                for (std::size_t k = 0; k < kStreams; k += 2) {
                    solvePlainPair(pos, items[cuts[k] + i], items[cuts[k + 1] + i], f);
                }
            }
        } else {
            for (int i = 0; i < shortest; ++i) {
                for (std::size_t k = 0; k < kStreams; ++k) {
                    solveFlat<kPlain>(pos, items[cuts[k] + i], extra(cuts[k] + i), f);
                }
            }
        }
        // the rest of each stream; the streams share no particle, so their order is free
        for (std::size_t k = 0; k < kStreams; ++k) {
            for (int i = cuts[k] + shortest; i < cuts[k + 1]; ++i) {
                solveFlat<kPlain>(pos, items[i], extra(i), f);
            }
        }
        return;
    }
    const int count = cuts[static_cast<std::size_t>(streams)];
    for (int i = 0; i < count; ++i) {
        solveFlat<kPlain>(pos, items[i], extra(i), f);
    }
}

// Broken constraints leave in slot order, as the last pass of solveInOrder removes them; they
// are listed before the first removal moves any slot. `brokenInRun(i)` tells whether slot i
// broke in the run (the host may also have marked it).
template <class BrokenInRun>
void removeBroken(World& w, SolverScratch& sc, int count, BrokenInRun brokenInRun)
{
    sc.leaving.clear();
    for (int i = 0; i < count; ++i) {
        Constraint& c = *w.constraints[static_cast<std::size_t>(i)];
        if (brokenInRun(i)) {
            c.setremove = 1;
        }
        if (c.setremove != 0) {
            sc.leaving.push_back(&c);
        }
    }
    for (Constraint* c : sc.leaving) {
        c->remove();  // c may be released here: not touched again
    }
}

}  // namespace

int UpdateConstraints()
{
    World& w = world();
    const int passes = w.iterations;  // read once: the run keeps its pass count
    if (passes <= 0) {
        return 0;
    }
    SolverScratch& sc = tScratch;
    const int count = w.constraintcount;  // nothing removes a constraint before the passes end
    bool mayBreak = false;
#if defined(KELVARA_AVX_SOLVER)
    if (count >= kMinStreamed && hasAvx() && layOut(w, sc, mayBreak)) {
        for (int p = 1; p <= passes; ++p) {
            solveLaidOutPass(sc, passFactor(p, passes));
        }
        storePositions(w, sc, [&sc](int p) { return sc.streamOf[static_cast<std::size_t>(p)] >= 0; });
        if (mayBreak) {  // only the host's marks: a plain run never breaks
            removeBroken(w, sc, count, [](int) { return false; });
        }
        return 0;
    }
#endif
    bool plain = true;
    if (!flatten(w, sc, mayBreak, plain)) {
        solveInOrder(w, passes);
        return 0;
    }
    Cuts cuts{};
    const int streams = cutStreams(w, sc, cuts);
#if defined(KELVARA_AVX_SOLVER)
    if (plain && streams == kStreams && hasAvx()) {
        packQuads(sc, cuts, shortestStream(cuts));
    }
#endif
    for (int p = 1; p <= passes; ++p) {
        const double f = passFactor(p, passes);
        if (plain) {
            solvePass<true>(sc, cuts, streams, f);
        } else {
            solvePass<false>(sc, cuts, streams, f);
        }
    }
    storePositions(w, sc, [&sc](int p) { return sc.firstUse[static_cast<std::size_t>(p)] >= 0; });
    if (!mayBreak) {
        return 0;  // nothing can have broken (a walk over every constraint saved: 6% of the solver)
    }
    // a plain run has no extras and never breaks
    removeBroken(w, sc, count, [&](int i) { return !plain && sc.extras[static_cast<std::size_t>(i)].broken; });
    return 0;
}

}  // namespace kelvara
