// particle_stage.cpp: stage 1 of a world step: integration, pair collisions (all pairs, or
// through the grid), then the displacements the contacts collected.
#include <algorithm>
#include <utility>

#include <kelvara/fluidconstraint.hpp>
#include <kelvara/grid.hpp>
#include <kelvara/verlets.hpp>

#include "core/assert.hpp"
#include "grid/check.hpp"
#include "grid/copy.hpp"
#include "grid/walk.hpp"
#include "rules/bounds.hpp"
#include "rules/integrate.hpp"
#include "rules/pair_test.hpp"
#include "step/stages.hpp"

namespace kelvara::detail {

namespace {

// ==== Without the grid ====

// Integration pass: every particle with a non-zero `active` moves; every particle, fixed or
// not, keeps maxsize above its extent (maxsize is never lowered here).
void integrateAll(World& w)
{
    Integrator integrate(w);
    const int count = w.verletcount;
    const Ref<Verlet>* slots = w.verlets.data();
    for (int i = 0; i < count; ++i) {
        integrate(*slots[i]);
    }
    w.maxsize = integrate.maxsize();
}

// All-pairs pass: each simulated particle, in slot order, is pushed inside the bounds, marked
// as having had its turn, and offered every slot as partner; a partner that has had its turn
// is skipped (offerable), so each pair meets once, the one whose turn comes first as the first.
// Returns the solid contacts made.
//
// Both loops walk the live registry by slot, each bound read when its loop starts. A reaction
// can remove a particle meanwhile, which moves the last particle into the freed slot: that
// particle takes its turn in its new slot when the outer loop has yet to reach it, and in its
// old one (which keeps its reference) when it has passed it. Slots met again that way hold a
// particle removed (skipped) or one that has had its turn (skipped), so every particle has one
// turn and meets every other once: a reaction removes only the pair's own two particles, and a
// partner moved into the slot just tested is met in its old slot, which the loop still reaches.
// A particle removed during its own turn stops testing. Removed particles stay alive until
// the step is over.
long long collideAllPairs(World& w)
{
    const Bounds bounds(w);
    long long contacts = 0;
    const int turns = w.verletcount;
    for (int i = 0; i < turns; ++i) {
        Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
        if (p.active != 1 || p.deleted != 0 || p.done != 0) {
            continue;  // fixed, removed, or its turn came in another slot
        }
        bounds.keep(p);
        p.done = 1;
        p.Collided = 0;
        if (p.ghost != 0) {
            continue;
        }
        const int partners = w.verletcount;
        for (int j = 0; j < partners; ++j) {
            Verlet& q = *w.verlets[static_cast<std::size_t>(j)];
            if (!offerable(&p == &q, true, pairFlagsOf(q))) {
                continue;
            }
            contacts += collideVerletsUnmarked(w, p, q);
            if (p.deleted != 0) {
                break;
            }
        }
    }
    return contacts;
}

// ==== With the grid ====

}  // namespace

// The grid's per-step pass, its paths chosen here once from the context: contacts on the copy
// (the particle stage only), the cells' edges, a sparse placing, bands of rows at once.
void gridPass(StepContext& ctx, Integrator* integrate, int threads)
{
    World& w = ctx.world;
    EngineState& engine = ctx.engine;
    GridCopy& copy = engine.grid;
    // Contacts on the copy cost every particle a little while placing and save a good deal on
    // every pair that gets past the copy's tests. So they are taken once the last walk had such
    // a pair for one particle in eight (a scene with piles, not a sparse one), and never in a
    // world with reactions, which remove particles and change anything of their two.
    const bool onCopy = integrate != nullptr && w.flreactions.empty() && crowdedScene(engine, w.verletcount, 8);
    const int forcedSparse = engine.forced.sparsePlacing;
    const bool sparse = forcedSparse >= 0 ? forcedSparse == 1 : sparseGrid(cellCount(w), w.verletcount);
    placeParticles(w, copy, engine.scratch,
                   {.onCopy = onCopy,
                    .edges = edgesPayOff(engine, w.verletcount),
                    .sparse = sparse,
                    .integrate = integrate,
                    .workers = &engine.workers,
                    .chunks = threads});
    plantCopyFault(copy, engine.forced.copyFault);
    validateGridCopy(w, copy);
    if (integrate != nullptr) {
        w.maxsize = integrate->maxsize();
    }
    // Bands of rows at once only where a pair touches nothing but its two particles: no reaction
    // (which removes particles or changes them), no fluid particle (whose links join the
    // registry in the walk's order).
    const bool bands = w.flreactions.empty() && copy.fluidPlaced == 0;
    walkPairs(w, copy,
              {.scanLanes = ctx.scanLanes,
               .fenced = engine.forced.fencedScans,
               .workers = &engine.workers,
               .walks = bands ? threads : 1});
}

namespace {

// The grid's per-step pass (Grid::Update) with the integration folded into its placing, then
// the displacements. Each particle is integrated just before it is placed, and maxsize is set
// before the pairs are walked, so the results are those of the integration pass, Grid::Update
// and the displacements one after another. Returns the solid contacts made.
long long particlePassWithGrid(StepContext& ctx)
{
    World& w = ctx.world;
    GridCopy& copy = ctx.engine.grid;
    const int threads = ctx.threadsFor(w.verletcount, kParallelParticles);  // once: its jobs share one count
    Integrator integrate(w);
    gridPass(ctx, &integrate, threads);
    // The displacements, with the copy's contacts handed to the records on the way. Nothing in a
    // walk with contacts on the copy adds or removes a particle, so the slots are those the copy
    // was laid out from.
    KV_ASSERT(!copy.onCopy || static_cast<std::size_t>(w.verletcount) == copy.body.size(),
              "the registry kept its particles");
    KV_ASSERT(copy.chunks == 1 || copy.chunks == threads, "the displacements take the placing's chunks");
    auto apply = [&](int k) {
        const int begin = partOf(k, threads, w.verletcount);
        const int end = partOf(k + 1, threads, w.verletcount);
        if (!copy.onCopy) {
            applyDisplacements(
                w, [](int, Verlet&) {}, begin, end);
            return;
        }
        applyDisplacements(
            w,
            [&copy, k](int slot, Verlet& p) {
                if (copy.cellOf[static_cast<std::size_t>(slot)] < 0) {
                    return;  // placed in no cell: no contact
                }
                const auto at = static_cast<std::size_t>(copy.placeOf(k, static_cast<std::size_t>(slot)));
                if (copy.touched[at] != 0) {
                    storeContactBody(copy.body[at], p);
                }
            },
            begin, end);
    };
    ctx.run(threads, threads, apply);
    return copy.contacts;
}

// ==== Reports ====

// The links made this step, counted by the pair of their particles' fluid IDs.
void reportLinks(const World& w, std::vector<LinkCount>& out)
{
    out.clear();
    for (int i = 0; i < w.flconstraintcount; ++i) {
        const flconstraint& link = *w.flconstraints[static_cast<std::size_t>(i)];
        const int a = link.v1->flid;
        const int b = link.v2->flid;
        out.push_back(LinkCount{std::min(a, b), std::max(a, b), 1});
    }
    std::sort(out.begin(), out.end(), [](const LinkCount& x, const LinkCount& y) {
        return std::pair(x.flid1, x.flid2) < std::pair(y.flid1, y.flid2);
    });
    // runs of one pair into one count
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (kept > 0 && out[kept - 1].flid1 == out[i].flid1 && out[kept - 1].flid2 == out[i].flid2) {
            ++out[kept - 1].links;
        } else {
            out[kept++] = out[i];
        }
    }
    out.resize(kept);
}

void clearEvents(StepEvents& events)
{
    events.breaks.clear();
    events.wallContacts.clear();
    events.segmentContacts.clear();
    events.reactions.clear();
    events.links.clear();
    events.pairContacts = 0;
}

}  // namespace

void particleStage(StepContext& ctx)
{
    World& w = ctx.world;
    clearEvents(ctx.events);
    // particles removed before this step (by the host, or in a step whose later stages the host
    // ran by hand) are held by no pass any more
    endStep(ctx);
    long long contacts = 0;
    if (w.gridactive != 0) {
        // integration folded into the grid's pass: neighbouring cells only; no bounds check and
        // no Collided reset here; then the displacements
        contacts = particlePassWithGrid(ctx);
    } else {
        integrateAll(w);
        contacts = collideAllPairs(w);
        applyDisplacements(w, [](int, Verlet&) {});
    }
    if (ctx.reporting) {
        ctx.events.pairContacts = contacts;
        reportLinks(w, ctx.events.links);
    }
}

// Every removed particle a cell may still hold is one of the released, alive until the end here.
void endStep(StepContext& ctx)
{
    std::vector<Ref<Verlet>>& released = ctx.engine.core.released;
    if (released.empty()) {
        return;
    }
    World& w = ctx.world;
    GridCopy& copy = ctx.engine.grid;
    Grid* const cells = copy.cells;
    const std::size_t count = cells != nullptr ? cellCount(w) : 0;
    const auto letGo = [cells](std::size_t c) {
        Grid& cell = cells[c];
        const auto begin = cell.VIG.begin();
        const auto end = begin + cell.VIGcount;
        const auto kept = std::remove_if(begin, end, [](const Verlet* v) { return v != nullptr && v->deleted != 0; });
        std::fill(kept, end, nullptr);
        cell.VIGcount = static_cast<int>(kept - begin);
    };
    if (copy.cellsUnknown || copy.occupied.size() != count / 64 + 2) {
        for (std::size_t c = 0; c < count; ++c) {  // a host's call may have filled any cell
            letGo(c);
        }
    } else {
        forEachOccupied(copy, letGo);  // the cells the last placing filled
    }
    for (const Ref<Verlet>& v : released) {
        v->GD = nullptr;
    }
    released.clear();
}

}  // namespace kelvara::detail
