// take.cpp: a snapshot of a world: every record it reaches, kind by kind, into tables of their
// fields, with every registry, list and cell as entries of those tables (snapshot_data.hpp).
#include "state/take.hpp"

#include <algorithm>
#include <unordered_map>

#include <kelvara/ccollisions.hpp>
#include <kelvara/collisionareas.hpp>
#include <kelvara/constraints.hpp>
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/grid.hpp>
#include <kelvara/id.hpp>
#include <kelvara/images.hpp>
#include <kelvara/polysegs.hpp>
#include <kelvara/vcollisions.hpp>
#include <kelvara/verlets.hpp>

#include "core/portable.hpp"
#include "core/registry.hpp"
#include "grid/cells.hpp"
#include "state/kept.hpp"
#include "state/refs.hpp"
#include "state/take_small.hpp"

namespace kelvara::detail::state {

namespace {

// The cells' entries: the block's cells by their place in it, any other cell of `grids` after.
class CellFinder {
public:
    CellFinder(const World& w, Grid* block) : block_(block), blockCells_(block != nullptr ? cellCount(w) : 0) {}

    std::int32_t of(const Grid* cell) const
    {
        if (cell == nullptr) {
            return -1;
        }
        if (block_ != nullptr && cell >= block_ && cell < block_ + blockCells_) {
            return static_cast<std::int32_t>(cell - block_);
        }
        const auto it = at_.find(cell);
        return it != at_.end() ? it->second : -1;  // a cell the world does not hold comes back as none
    }

    std::int32_t join(const Ref<Grid>& cell)
    {
        const std::int32_t known = of(cell.get());
        if (known >= 0 || cell == nullptr) {
            return known;
        }
        const auto entry = static_cast<std::int32_t>(blockCells_ + others_.size());
        at_.emplace(cell.get(), entry);
        others_.push_back(cell);
        return entry;
    }

    std::size_t blockCells() const { return blockCells_; }
    const std::vector<Ref<Grid>>& others() const { return others_; }
    const Grid& cell(std::size_t k) const { return k < blockCells_ ? block_[k] : *others_[k - blockCells_]; }

private:
    Grid* block_;
    std::size_t blockCells_;
    std::unordered_map<const Grid*, std::int32_t> at_;
    std::vector<Ref<Grid>> others_;
};

template <class T>
bool sameIdentity(const Part<Identity<T>>& previous, const EntryFinder<T>& finder)
{
    if (previous == nullptr || previous->refs.size() != static_cast<std::size_t>(finder.entries())) {
        return false;
    }
    for (int k = 0; k < finder.entries(); ++k) {
        if (!sameOwner(previous->refs[static_cast<std::size_t>(k)], finder.record(k))) {
            return false;
        }
    }
    return true;
}

// `places`: keep where each record lies too (the particles', which constraints refer to).
template <class T>
Part<Identity<T>> identityOf(const EntryFinder<T>& finder, const Part<Identity<T>>& previous, bool places)
{
    if (sameIdentity(previous, finder)) {
        return previous;
    }
    auto made = std::make_shared<Identity<T>>();
    made->refs.reserve(static_cast<std::size_t>(finder.entries()));
    made->at.reserve(places ? static_cast<std::size_t>(finder.entries()) : 0);
    for (int k = 0; k < finder.entries(); ++k) {
        made->refs.emplace_back(finder.record(k));
        if (places) {
            made->at.push_back(finder.record(k).get());
        }
    }
    return made;
}

template <class T>
PastSlots pastSlots(const std::vector<Ref<T>>& slots, int count, EntryFinder<T>& finder)
{
    PastSlots out;
    out.count = count;
    for (std::size_t i = static_cast<std::size_t>(count); i < slots.size(); ++i) {
        out.past.push_back(finder.of(slots[i]));
    }
    return out;
}

// ==== Particles ====

struct ParticleParts {
    Each<Motion> motion;
    Each<std::int32_t> cell;
    Runs<Pending> pending;
    Runs<std::int32_t> tag;
    Runs<Flags> flags;
    Runs<Body> body;
    Runs<Fluid> fluid;
    Runs<Look> look;
    Runs<std::int32_t> image;
    Runs<std::string> name;
};

void takeParticle(const Verlet& r, int entry, ParticleParts& parts, const CellFinder& cells, Pictures& pictures)
{
    {
        Motion g;
        KV_MOTION_FIELDS(KV_TO_GROUP)
        parts.motion.values.push_back(g);
    }
    parts.cell.values.push_back(cells.of(r.GD));
    {
        Pending g;
        KV_PENDING_FIELDS(KV_TO_GROUP)
        parts.pending.put(g);
    }
    parts.tag.put(r.ID);
    {
        Flags g;
        KV_FLAG_FIELDS(KV_TO_GROUP)
        g.index = static_cast<int>(static_cast<unsigned>(r.index) - static_cast<unsigned>(entry));  // 0 in its slot
        parts.flags.put(g);
    }
    {
        Body g;
        KV_BODY_FIELDS(KV_TO_GROUP)
        parts.body.put(g);
    }
    {
        Fluid g;
        KV_FLUID_FIELDS(KV_TO_GROUP)
        parts.fluid.put(g);
    }
    {
        Look g;
        KV_LOOK_FIELDS(KV_TO_GROUP)
        parts.look.put(g);
    }
    parts.image.put(pictures.of(r.image));
    parts.name.put(r.name);
}

ParticleTable particleTable(const EntryFinder<Verlet>& finder, const CellFinder& cells, Pictures& pictures,
                            const ParticleTable* previous)
{
    ParticleParts parts;
    const auto n = static_cast<std::size_t>(finder.entries());
    parts.motion.values.reserve(n);
    parts.cell.values.reserve(n);
    const Ref<Verlet>* slots = finder.registered() > 0 ? &finder.record(0) : nullptr;
    for (int k = 0; k < finder.entries(); ++k) {
        if (k + 24 < finder.registered()) {  // a record's four lines are all read
            const auto* ahead = reinterpret_cast<const char*>(slots[k + 24].get());
            for (int line = 0; line < 4; ++line) {
                prefetch(ahead + 64 * line);
            }
        }
        takeParticle(*finder.record(k), k, parts, cells, pictures);
    }
    const auto prev = [previous](auto member) { return previous != nullptr ? previous->*member : nullptr; };
    ParticleTable t;
    t.registered = finder.registered();
    t.entries = finder.entries();
    t.identity = identityOf(finder, prev(&ParticleTable::identity), /*places=*/true);
    t.motion = shareIfSame(std::move(parts.motion), prev(&ParticleTable::motion));
    t.cell = shareIfSame(std::move(parts.cell), prev(&ParticleTable::cell));
    t.pending = shareIfSame(std::move(parts.pending), prev(&ParticleTable::pending));
    t.tag = shareIfSame(std::move(parts.tag), prev(&ParticleTable::tag));
    t.flags = shareIfSame(std::move(parts.flags), prev(&ParticleTable::flags));
    t.body = shareIfSame(std::move(parts.body), prev(&ParticleTable::body));
    t.fluid = shareIfSame(std::move(parts.fluid), prev(&ParticleTable::fluid));
    t.look = shareIfSame(std::move(parts.look), prev(&ParticleTable::look));
    t.image = shareIfSame(std::move(parts.image), prev(&ParticleTable::image));
    t.name = shareIfSame(std::move(parts.name), prev(&ParticleTable::name));
    return t;
}

// ==== Constraints ====

// Each end is looked up by its slot number, in its record: the records of the constraints and
// of their ends a few constraints ahead are asked for early, so the look-ups do not wait.
void prefetchEnds(const Ref<Constraint>* slots, int k, int count)
{
    constexpr int kAhead = 16;
    if (k + kAhead < count) {
        const auto* record = reinterpret_cast<const char*>(slots[k + kAhead].get());
        prefetch(record);
        prefetch(record + 64);  // a record and its count straddle two lines
        const Constraint& ahead = *slots[k + kAhead / 2];
        prefetch(ahead.v1.get());
        prefetch(ahead.v2.get());
    }
}

// The registered particles are those of the last snapshot, slot for slot: its entries for them
// still hold.
bool sameRegistered(const EntryFinder<Verlet>& particles, const ParticleTable* previous)
{
    if (previous == nullptr || previous->identity == nullptr || previous->registered != particles.registered()) {
        return false;
    }
    const Identity<Verlet>& was = *previous->identity;
    for (int k = 0; k < particles.registered(); ++k) {
        if (!sameOwner(was.refs[static_cast<std::size_t>(k)], particles.record(k))) {
            return false;
        }
    }
    return true;
}

// A constraint end as the last snapshot had it, when the registered particles are the same and
// the end is still the particle in that slot (found by its place, not by reading it); else -1.
std::int32_t endAsBefore(const Verlet* end, std::int32_t before, const Identity<Verlet>* was, int registered)
{
    if (was != nullptr && before >= 0 && before < registered && was->at[static_cast<std::size_t>(before)] == end) {
        return before;
    }
    return -1;
}

ConstraintTable constraintTable(const EntryFinder<Constraint>& finder, EntryFinder<Verlet>& particles,
                                const ConstraintTable* previous, const Identity<Verlet>* sameParticles)
{
    Each<EndsEntry> ends;
    Runs<Rule> rules;
    ends.values.reserve(static_cast<std::size_t>(finder.entries()));
    const Ref<Constraint>* slots = finder.registered() > 0 ? &finder.record(0) : nullptr;
    const std::vector<EndsEntry>* before = sameParticles != nullptr && previous != nullptr && previous->ends != nullptr
                                               ? &previous->ends->values
                                               : nullptr;
    const int registered = particles.registered();
    for (int k = 0; k < finder.entries(); ++k) {
        const Constraint& r = *finder.record(k);
        const EndsEntry* was = before != nullptr && static_cast<std::size_t>(k) < before->size()
                                   ? &(*before)[static_cast<std::size_t>(k)]
                                   : nullptr;
        std::int32_t v1 = was != nullptr ? endAsBefore(r.v1.get(), was->v1, sameParticles, registered) : -1;
        std::int32_t v2 = was != nullptr ? endAsBefore(r.v2.get(), was->v2, sameParticles, registered) : -1;
        if (k < finder.registered() && (v1 < 0 || v2 < 0)) {
            prefetchEnds(slots, k, finder.registered());
        } else if (k + 32 < finder.registered()) {
            prefetch(slots[k + 32].get());
            prefetch(reinterpret_cast<const char*>(slots[k + 32].get()) + 64);
        }
        v1 = v1 >= 0 ? v1 : particles.of(r.v1);
        v2 = v2 >= 0 ? v2 : particles.of(r.v2);
        EndsEntry e{v1, v2, Ends{r.Length}};
        ends.values.push_back(e);
        Rule g;
        KV_RULE_FIELDS(KV_TO_GROUP)
        g.index = static_cast<int>(static_cast<unsigned>(r.index) - static_cast<unsigned>(k));
        rules.put(g);
    }
    const auto prev = [previous](auto member) { return previous != nullptr ? previous->*member : nullptr; };
    ConstraintTable t;
    t.registered = finder.registered();
    t.entries = finder.entries();
    t.identity = identityOf(finder, prev(&ConstraintTable::identity), /*places=*/false);
    t.ends = shareIfSame(std::move(ends), prev(&ConstraintTable::ends));
    t.rule = shareIfSame(std::move(rules), prev(&ConstraintTable::rule));
    return t;
}

// ==== The grid ====

// The slots of `grids`, which name every cell the snapshot keeps besides the block's.
void joinCells(const World& w, CellFinder& cells, CellTable& t)
{
    t.slots.reserve(w.grids.size());
    for (const Ref<Grid>& slot : w.grids) {
        t.slots.push_back(cells.join(slot));
    }
    t.blockCells = static_cast<int>(cells.blockCells());
    for (const Ref<Grid>& slot : w.grids) {
        const std::int32_t e = cells.of(slot.get());
        if (e >= 0 && e < t.blockCells) {
            t.block = Ref<Grid>(slot, keptCells(w));  // the owner, naming the first cell
            break;
        }
    }
    for (const Ref<Grid>& other : cells.others()) {
        t.others.emplace_back(other);
    }
}

// Every cell's fields, and the particles of those not as a placing leaves them.
Part<CellTable> cellTable(CellTable&& t, const CellFinder& cells, EntryFinder<Verlet>& particles,
                          const std::vector<std::int32_t>& cellOfParticle, const Part<CellTable>& previous)
{
    const std::size_t entries = cells.blockCells() + cells.others().size();
    const CellOrder placed = cellOrder(cellOfParticle, entries);
    t.cells.reserve(entries);
    for (std::size_t k = 0; k < entries; ++k) {
        const Grid& r = cells.cell(k);
        t.cells.push_back(CellFields{r.x, r.y, static_cast<int>(r.VIG.size()), r.VIGcount});
        const auto used = static_cast<std::size_t>(std::clamp(r.VIGcount, 0, static_cast<int>(r.VIG.size())));
        const auto first = static_cast<std::size_t>(placed.start[k]);
        bool asPlaced = used == static_cast<std::size_t>(placed.start[k + 1]) - first;
        for (std::size_t i = 0; asPlaced && i < used; ++i) {
            asPlaced = r.VIG[i] == particles.record(placed.order[first + i]).get();
        }
        if (!asPlaced) {
            t.listed.push_back(static_cast<std::int32_t>(k));
            for (std::size_t i = 0; i < used; ++i) {
                t.members.push_back(particles.ofKnown(r.VIG[i]));
            }
        }
    }
    return shareIfSame(std::move(t), previous);
}

}  // namespace

std::shared_ptr<const SnapshotData> takeSnapshot(const World& w, const SnapshotData* previous)
{
    if (previous != nullptr && previous->world != &w) {
        previous = nullptr;  // another world's parts are never this one's
    }
    auto s = std::make_shared<SnapshotData>();
    s->world = &w;
    {
        const World& r = w;
        WorldFields& g = s->settings;
        KV_WORLD_FIELDS(KV_TO_GROUP)
    }
    s->kept = keptStateOf(w);

    EntryFinder<Verlet> particles(w.verlets, w.verletcount);
    EntryFinder<Constraint> constraints(w.constraints, w.constraintcount);
    Pictures pictures;
    CellFinder cells(w, keptCells(w));

    // Every record that is met joins its table before its kind's fields are taken: the
    // constraints' table is complete before its loop, the particles' before theirs.
    s->verletSlots = pastSlots(w.verlets, w.verletcount, particles);
    for (const Ref<Verlet>& v : releasedOf(w)) {
        s->released.push_back(particles.of(v));
    }
    s->constraintSlots = pastSlots(w.constraints, w.constraintcount, constraints);
    {
        std::vector<std::int32_t> solid;
        solid.reserve(w.solidconstraints.size());
        for (const Ref<Constraint>& c : w.solidconstraints) {
            solid.push_back(constraints.of(c));
        }
        s->solidSlots = shareIfSame(std::move(solid), previous != nullptr ? previous->solidSlots : nullptr);
        s->solidcount = w.solidcount;
    }
    takeSmallTables(w, *s, particles, constraints, pictures, previous);
    const bool sameParticles = sameRegistered(particles, previous != nullptr ? &previous->particles : nullptr);
    s->constraints = constraintTable(constraints, particles, previous != nullptr ? &previous->constraints : nullptr,
                                     sameParticles ? previous->particles.identity.get() : nullptr);
    CellTable cellLayout;
    joinCells(w, cells, cellLayout);
    // A cell's particles a placing did not leave as they are may be any registered particle,
    // or one released this step: all in the table by now.
    s->particles = particleTable(particles, cells, pictures, previous != nullptr ? &previous->particles : nullptr);
    s->cells = cellTable(std::move(cellLayout), cells, particles, s->particles.cell->values,
                         previous != nullptr ? previous->cells : nullptr);
    s->pictures = pictures.take();
    return s;
}

}  // namespace kelvara::detail::state
