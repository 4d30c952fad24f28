// restore.cpp: a snapshot put back into its world: each record found again (or made anew),
// every registry, list and cell laid out as it was, every field written back.
#include <algorithm>
#include <unordered_set>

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

#include "core/pool.hpp"
#include "core/portable.hpp"
#include "state/kept.hpp"
#include "state/take.hpp"

namespace kelvara::detail::state {

namespace {

// ==== Finding the records again ====

// A table's records as found again: each entry's record, and a reference to it where the
// registry does not already hold it in the entry's own slot.
template <class T>
struct Found {
    // Plain pointers for the field writing, valid because each record is kept alive either by
    // `held` or by the registry slot it was found in.
    std::vector<T*> record;
    std::vector<Ref<T>> held;  ///< empty while every record is in its slot

    // A null in `held` is an answer, not a gap: it says the record was found in the registry slot
    // of the same number.
    bool isHeld(std::size_t k) const { return !held.empty() && held[k] != nullptr; }

    /// A reference to entry `e` (-1: none), once the registry holds its used slots again.
    Ref<T> refOf(std::int32_t e, const std::vector<Ref<T>>& slots) const
    {
        // An entry that is not held lies below the registered count, and its slot still has its
        // record after layRegistry, so `slots[k]` is the right reference. This returns a new
        // reference and so costs a count; callers in hot loops compare plain pointers first.
        if (e < 0) {
            return nullptr;
        }
        const auto k = static_cast<std::size_t>(e);
        return isHeld(k) ? held[k] : slots[k];
    }
};

// Entry k < registered is first looked for in used slot k, where a record that stayed is found
// with no count taken; any other still exists if something holds it, or is made anew by `make`.
// (Only used slots: a vacated slot past them may name a record that a used slot holds too.)
template <class T, class Make>
Found<T> findRecords(const Identity<T>* identity, int entries, int registered, const std::vector<Ref<T>>& slots,
                     int count, Make&& make)
{
    // Entries come out in table order, because entry numbers are what the other tables use to name
    // a record. A null `identity` means no record can be recognised, so every entry is made anew.
    Found<T> found;
    const auto n = static_cast<std::size_t>(entries);
    found.record.resize(n);
    // The comparison stops at the smallest of three limits: the snapshot's used slots, the world's
    // used count now and the vector's size. With 5 registered, a count of 3 and 8 slots, only
    // slots 0 to 2 are compared; a negative count gives none.
    const std::size_t inSlots =
        static_cast<std::size_t>(std::clamp(std::min(registered, count), 0, static_cast<int>(slots.size())));
    for (std::size_t k = 0; k < n; ++k) {
        // Each entry is compared with its own slot alone. A record that has since moved to another
        // slot fails this test and is found through its weak reference below.
        if (identity != nullptr && k < inSlots && sameOwner(identity->refs[k], slots[k])) {
            found.record[k] = slots[k].get();
            continue;
        }
        // lock() gives null once the last strong reference has gone. Otherwise the count it takes
        // keeps the record alive while the registries are rewritten.
        Ref<T> r = identity != nullptr ? identity->refs[k].lock() : nullptr;
        if (r == nullptr) {
            r = make();
        }
        found.record[k] = r.get();
        // Sized at the first entry that needs it, so a registry whose records all stayed put
        // allocates nothing here. Entries already passed get null, which marks them as found in
        // their slots.
        if (found.held.empty()) {
            found.held.resize(n);
        }
        found.held[k] = std::move(r);
    }
    return found;
}

// The record's starting values matter little for what the tables cover, since restoreParticles
// writes those fields for made and found particles alike.
Ref<Verlet> newParticle() { return std::allocate_shared<Verlet>(PoolAllocator<Verlet>()); }

Ref<Constraint> newConstraint()
{
    return std::allocate_shared<Constraint>(PoolAllocator<Constraint, Layout::Packed>());
}

// The used slots of a registry as the table's first entries, then the slots past them.
template <class T>
void layRegistry(std::vector<Ref<T>>& slots, int& count, const Found<T>& found, int registered, const PastSlots& past)
{
    // Runs after findRecords, since shrinking or overwriting the vector may drop a registry's
    // reference to a record that the table still needs; `held` keeps such a record alive.
    const auto used = static_cast<std::size_t>(registered);
    // With 3 used slots and 2 past them the vector gets 5 slots, and past entry 1 lands in slot 4.
    slots.resize(used + past.past.size());
    // A slot whose entry is not held already has its record. Slots newly added by the resize are
    // null, but their entries lie beyond the ones compared in findRecords, so they are held and
    // get filled here.
    for (std::size_t k = 0; k < used && !found.held.empty(); ++k) {
        if (found.held[k] != nullptr) {
            slots[k] = found.held[k];
        }
    }
    for (std::size_t j = 0; j < past.past.size(); ++j) {
        // An entry of -1 gives null and so empties the slot. The entry may also name a record in a
        // used slot, which then has two slots referring to it.
        Ref<T> target = found.refOf(past.past[j], slots);
        if (slots[used + j] != target) {
            slots[used + j] = std::move(target);
        }
    }
    count = past.count;
}

// The registered particles that the snapshot does not hold: made since, they leave.
std::vector<Ref<Verlet>> particlesMadeSince(const World& w, const Found<Verlet>& found, int registered)
{
    // Must run before layRegistry, which overwrites the slots read here. The result holds strong
    // references, so these particles outlive their slots until restoreSnapshot has marked them.
    std::vector<Ref<Verlet>> madeSince;
    std::unordered_set<const Verlet*> elsewhere;
    bool listed = false;
    for (int i = 0; i < w.verletcount; ++i) {
        const Ref<Verlet>& v = w.verlets[static_cast<std::size_t>(i)];
        if (i < registered && found.record[static_cast<std::size_t>(i)] == v.get()) {
            continue;  // found in its slot
        }
        // The set is built at the first slot that does not match, so an unchanged registry costs
        // one pointer comparison per slot. It tells a particle that merely moved, and is therefore
        // held, from one the snapshot does not know.
        if (!listed) {
            for (const Ref<Verlet>& held : found.held) {
                elsewhere.insert(held.get());
            }
            listed = true;
        }
        if (v != nullptr && elsewhere.count(v.get()) == 0) {
            madeSince.push_back(v);
        }
    }
    return madeSince;
}

// The record a few entries ahead, asked for early: the records lie in creation order, a few
// lines apart, beyond what the processor fetches ahead by itself.
template <class T>
void prefetchRecord(const std::vector<T*>& records, std::size_t k, int lines)
{
    // For k = 0 and 4 lines this asks for record 32 at byte offsets 0, 64, 128 and 192. The last
    // 32 entries ask for nothing, as there is no record that far ahead.
    constexpr std::size_t kAhead = 32;
    if (k + kAhead < records.size()) {
        const auto* record = reinterpret_cast<const char*>(records[k + kAhead]);
        for (int line = 0; line < lines; ++line) {
            prefetch(record + 64 * line);
        }
    }
}

// Compares before assigning, because copying a shared pointer changes two reference counts even
// when the field already has the right target.
template <class T>
void assignIfOther(Ref<T>& field, const Ref<T>& target)
{
    if (field != target) {
        field = target;
    }
}

// ==== The grid ====

struct FoundCells {
    Ref<Grid> owner;  ///< the block's first cell, which owns the block
    // Stays null when the snapshot has no block; entry numbers then start directly in `others`.
    Grid* block = nullptr;
    std::vector<Ref<Grid>> others;

    // With 100 block cells, entry 7 is block + 7 and entry 103 is others[3].
    Grid* cell(std::int32_t e, int blockCells) const
    {
        if (e < 0) {
            return nullptr;
        }
        return e < blockCells ? block + e : others[static_cast<std::size_t>(e - blockCells)].get();
    }
};

// Needs the particle records already found, since cells store plain pointers to them. The returned
// struct must live until restoreParticles has turned cell entries into pointers for GD.
FoundCells restoreCells(World& w, const CellTable& t, const Found<Verlet>& particles,
                        const std::vector<std::int32_t>& cellOfParticle)
{
    FoundCells found;
    if (t.blockCells > 0) {
        found.owner = t.block.lock();
        if (found.owner == nullptr) {
            // the block has gone (a later Grid::Activate laid another): one like it
            auto block = std::make_shared<std::vector<Grid>>(static_cast<std::size_t>(t.blockCells));
            // This reference points at the first cell but shares ownership of the whole vector, so
            // cells can be reached as block + e while it lives.
            found.owner = Ref<Grid>(block, block->data());
        }
        found.block = found.owner.get();
    }
    putKeptCells(w, found.block);
    for (const std::weak_ptr<Grid>& other : t.others) {
        Ref<Grid> cell = other.lock();
        // A cell that has gone is replaced by an empty one in the same position, which keeps entry
        // numbers matching; its fields are written in the loop over `t.cells`.
        found.others.push_back(cell != nullptr ? std::move(cell) : std::make_shared<Grid>());
    }
    w.grids.resize(t.slots.size());
    for (std::size_t i = 0; i < t.slots.size(); ++i) {
        const std::int32_t e = t.slots[i];
        Grid* target = found.cell(e, t.blockCells);
        if (w.grids[i].get() == target) {
            continue;
        }
        // A slot for a block cell shares the block's ownership while pointing at its own cell, so
        // any such slot keeps the entire block alive.
        w.grids[i] = e < 0              ? nullptr
                     : e < t.blockCells ? Ref<Grid>(found.owner, target)
                                        : found.others[static_cast<std::size_t>(e - t.blockCells)];
    }
    // Rebuilds the members of unlisted cells from each particle's cell entry. For particles in
    // cells {1, 0, 1} and two cells, start is {0, 1, 3} and order is {1, 0, 2}, so cell 1 gets
    // particles 0 and 2.
    const CellOrder placed = cellOrder(cellOfParticle, t.cells.size());
    std::size_t listed = 0;
    std::size_t member = 0;
    for (std::size_t k = 0; k < t.cells.size(); ++k) {
        Grid& r = *found.cell(static_cast<std::int32_t>(k), t.blockCells);
        const CellFields& g = t.cells[k];
        r.x = g.x;
        r.y = g.y;
        r.VIG.resize(static_cast<std::size_t>(g.slots));
        r.VIGcount = g.VIGcount;
        // VIGcount is written back as kept, but the members laid are limited to the slots there
        // are: a count of 6 with 4 slots lays 4, and a negative count lays none.
        const auto used = static_cast<std::size_t>(std::clamp(g.VIGcount, 0, g.slots));
        // `t.listed` has to be in ascending entry order, because its cursor moves only when k
        // reaches the entry it points at.
        const bool isListed = listed < t.listed.size() && static_cast<std::size_t>(t.listed[listed]) == k;
        const std::int32_t* members =
            isListed ? t.members.data() + member : placed.order.data() + static_cast<std::size_t>(placed.start[k]);
        for (std::size_t i = 0; i < used; ++i) {
            const std::int32_t p = members[i];
            r.VIG[i] = p >= 0 ? particles.record[static_cast<std::size_t>(p)] : nullptr;
        }
        if (isListed) {
            // The members of listed cells lie end to end with no lengths stored, so `member` must
            // advance by exactly the number just read.
            ++listed;
            member += used;
        }
    }
    return found;
}

// ==== Particles and constraints ====

void restoreParticles(const ParticleTable& t, const Found<Verlet>& found, const FoundCells& cells, int blockCells,
                      const std::vector<ImageRef>& pictures)
{
    // Motion and cell have one value per record and are indexed directly. The other groups are
    // stored in runs, whose readers only move forward, so this loop must go through the entries in
    // ascending order.
    const Motion* motion = t.motion->values.data();
    const std::int32_t* cell = t.cell->values.data();
    RunReader pending(*t.pending);
    RunReader tag(*t.tag);
    RunReader flags(*t.flags);
    RunReader body(*t.body);
    RunReader fluid(*t.fluid);
    RunReader look(*t.look);
    RunReader image(*t.image);
    RunReader name(*t.name);
    for (std::size_t k = 0; k < static_cast<std::size_t>(t.entries); ++k) {
        prefetchRecord(found.record, k, 4);  // every line of the record is written
        Verlet& r = *found.record[k];
        {
            const Motion& g = motion[k];
            KV_MOTION_FIELDS(KV_TO_RECORD)
        }
        // GD is a plain pointer, so the cell itself stays alive through the world's `grids` or
        // another owner, not through the particle.
        r.GD = cells.cell(cell[k], blockCells);
        {
            const Pending& g = pending.at(k);
            KV_PENDING_FIELDS(KV_TO_RECORD)
        }
        r.ID = tag.at(k);
        {
            // The index is kept as its distance from the entry number, so particles whose index is
            // their own slot share the value 0 and can share a run. For entry 7, a kept 0 gives
            // index 7 and a kept -8 gives -1. The unsigned addition wraps where a signed one would
            // overflow.
            const Flags& g = flags.at(k);
            KV_FLAG_FIELDS(KV_TO_RECORD)
            r.index = static_cast<int>(static_cast<unsigned>(g.index) + static_cast<unsigned>(k));
        }
        {
            const Body& g = body.at(k);
            KV_BODY_FIELDS(KV_TO_RECORD)
        }
        {
            const Fluid& g = fluid.at(k);
            KV_FLUID_FIELDS(KV_TO_RECORD)
        }
        {
            const Look& g = look.at(k);
            KV_LOOK_FIELDS(KV_TO_RECORD)
        }
        // An entry of -1 clears the image.
        const std::int32_t picture = image.at(k);
        assignIfOther(r.image, picture >= 0 ? pictures[static_cast<std::size_t>(picture)] : ImageRef());
        const std::string& n = name.at(k);
        // Comparing first avoids rewriting the string when the name has not changed.
        if (r.name != n) {
            r.name = n;
        }
    }
}

void restoreConstraints(World& w, const ConstraintTable& t, const Found<Constraint>& found,
                        const Found<Verlet>& particles)
{
    // The particle registry must be laid out again by now, because refOf reads unheld particles
    // from `w.verlets`.
    const EndsEntry* ends = t.ends->values.data();
    RunReader rules(*t.rule);
    for (std::size_t k = 0; k < static_cast<std::size_t>(t.entries); ++k) {
        prefetchRecord(found.record, k, 2);
        Constraint& r = *found.record[k];
        const EndsEntry& e = ends[k];
        // The plain pointers are compared first, so an end that is already right takes no
        // reference count at all.
        if (r.v1.get() != (e.v1 >= 0 ? particles.record[static_cast<std::size_t>(e.v1)] : nullptr)) {
            r.v1 = particles.refOf(e.v1, w.verlets);
        }
        if (r.v2.get() != (e.v2 >= 0 ? particles.record[static_cast<std::size_t>(e.v2)] : nullptr)) {
            r.v2 = particles.refOf(e.v2, w.verlets);
        }
        r.Length = e.ends.Length;
        // As with particles, the index is stored relative to the entry number and is added back in
        // unsigned arithmetic.
        const Rule& g = rules.at(k);
        KV_RULE_FIELDS(KV_TO_RECORD)
        r.index = static_cast<int>(static_cast<unsigned>(g.index) + static_cast<unsigned>(k));
    }
}

// ==== The small kinds ====

// Each slot of the registry (or place of the list) takes its entry's record; a record already
// in the slot stays with no count taken.
template <class Table, class T, class Make, class Fill>
void restoreSmall(std::vector<Ref<T>>& slots, int* count, const Table& t, Make&& make, Fill&& fill)
{
    // Works in three passes: recognise records in their slots, secure references to those that
    // need one, then change the slots. `t.identity.refs` must have one reference per entry.
    const std::size_t n = t.entries.size();
    std::vector<T*> record(n, nullptr);
    std::vector<Ref<T>> held(n);
    std::vector<std::size_t> foundAt(n);
    const std::size_t current = std::min(slots.size(), t.slots.size());
    for (std::size_t i = 0; i < current; ++i) {
        const std::int32_t e = t.slots[i];
        // Only the first matching slot is noted for an entry that several slots name. An empty
        // reference matches an empty slot, but the record then stays null and is made in the next
        // pass.
        if (e >= 0 && record[static_cast<std::size_t>(e)] == nullptr &&
            sameOwner(t.identity.refs[static_cast<std::size_t>(e)], slots[i])) {
            record[static_cast<std::size_t>(e)] = slots[i].get();
            foundAt[static_cast<std::size_t>(e)] = i;
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (record[k] == nullptr) {
            held[k] = t.identity.refs[k].lock();
            if (held[k] == nullptr) {
                held[k] = make();
            }
            record[k] = held[k].get();
        }
    }
    // a record found in one slot and wanted in another too is taken before any slot changes
    for (std::size_t i = 0; i < t.slots.size(); ++i) {
        const std::int32_t e = t.slots[i];
        if (e >= 0) {
            const auto k = static_cast<std::size_t>(e);
            // With slots {A, B} and A wanted in both, A was found in slot 0 while slot 1 still has
            // B, so held[0] takes its reference from slot 0.
            if ((i >= slots.size() || slots[i].get() != record[k]) && held[k] == nullptr) {
                held[k] = slots[foundAt[k]];
            }
        }
    }
    slots.resize(t.slots.size());
    for (std::size_t i = 0; i < t.slots.size(); ++i) {
        const std::int32_t e = t.slots[i];
        T* const target = e >= 0 ? record[static_cast<std::size_t>(e)] : nullptr;
        if (slots[i].get() != target) {
            // The reference is there whenever this line needs it: a slot that differs from its
            // target, or did not exist, made the pass above fill `held` for that entry.
            slots[i] = e >= 0 ? held[static_cast<std::size_t>(e)] : Ref<T>();
        }
    }
    if (count != nullptr) {
        *count = t.count;
    }
    // Fields are written once per entry, not per slot, so a record named by two slots is filled a
    // single time.
    for (std::size_t k = 0; k < n; ++k) {
        fill(*record[k], t.entries[k]);
    }
}

// A function template, so each table can pass its own instance by name as the maker.
template <class T>
Ref<T> made()
{
    return std::make_shared<T>();
}

void restoreSmallTables(World& w, const SnapshotData& s, const Found<Verlet>& particles,
                        const Found<Constraint>& constraints)
{
    // Both helpers turn entry numbers into references through the registries, so they are valid
    // only after layRegistry has run for particles and constraints.
    const auto particle = [&](std::int32_t e) { return particles.refOf(e, w.verlets); };
    const auto constraint = [&](std::int32_t e) { return constraints.refOf(e, w.constraints); };
    restoreSmall(
        w.physicsimages, nullptr, *s.images, made<PhysicsImage>, [&](PhysicsImage& r, const ImageTable::Entry& e) {
            const Style& g = e.fields;
            KV_STYLE_FIELDS(KV_TO_RECORD)
            assignIfOther(r.c, constraint(e.refs[0]));
            // The second reference of this kind is an entry of the snapshot's pictures, not of a
            // record table.
            assignIfOther(r.image, e.refs[1] >= 0 ? s.pictures[static_cast<std::size_t>(e.refs[1])] : ImageRef());
        });
    restoreSmall(w.ccollisions, &w.ccollisioncount, *s.wallContacts, made<ccollide>,
                 [&](ccollide& r, const WallContactTable::Entry& e) {
                     const WallContactFields& g = e.fields;
                     KV_WALL_CONTACT_FIELDS(KV_TO_RECORD)
                     assignIfOther(r.c, constraint(e.refs[0]));
                     assignIfOther(r.v, particle(e.refs[1]));
                 });
    restoreSmall(w.polysegs, &w.polysegcount, *s.polysegs, made<Polyseg>,
                 [&](Polyseg& r, const PolysegTable::Entry& e) {
                     const PolysegFields& g = e.fields;
                     KV_POLYSEG_FIELDS(KV_TO_RECORD)
                     assignIfOther(r.v1, particle(e.refs[0]));
                     assignIfOther(r.v2, particle(e.refs[1]));
                 });
    restoreSmall(w.collisionareas, &w.collisionareacount, *s.areas, made<CollisionArea>,
                 [&](CollisionArea& r, const AreaTable::Entry& e) {
                     const AreaFields& g = e.fields;
                     KV_AREA_FIELDS(KV_TO_RECORD)
                 });
    restoreSmall(w.vcollisions, &w.vcollisioncount, *s.moves, made<vcollision>,
                 [&](vcollision& r, const MoveTable::Entry& e) {
                     const MoveFields& g = e.fields;
                     KV_MOVE_FIELDS(KV_TO_RECORD)
                     assignIfOther(r.vptr, particle(e.refs[0]));
                 });
    restoreSmall(w.flconstraints, &w.flconstraintcount, *s.links, made<flconstraint>,
                 [&](flconstraint& r, const LinkTable::Entry& e) {
                     const LinkFields& g = e.fields;
                     KV_LINK_FIELDS(KV_TO_RECORD)
                     assignIfOther(r.v1, particle(e.refs[0]));
                     assignIfOther(r.v2, particle(e.refs[1]));
                 });
    restoreSmall(w.idexclusions, nullptr, *s.exclusions, made<IDexc>, [&](IDexc& r, const ExclusionTable::Entry& e) {
        const ExclusionFields& g = e.fields;
        KV_EXCLUSION_FIELDS(KV_TO_RECORD)
    });
    restoreSmall(w.idalls, nullptr, *s.idalls, made<IDALL>, [&](IDALL& r, const IdallTable::Entry& e) {
        const IdallFields& g = e.fields;
        KV_IDALL_FIELDS(KV_TO_RECORD)
    });
    restoreSmall(w.flproperties, nullptr, *s.properties, made<FLProperty>,
                 [&](FLProperty& r, const PropertyTable::Entry& e) {
                     const PropertyFields& g = e.fields;
                     KV_PROPERTY_FIELDS(KV_TO_RECORD)
                 });
    restoreSmall(w.flreactions, nullptr, *s.reactions, made<FLReaction>,
                 [&](FLReaction& r, const ReactionTable::Entry& e) {
                     const ReactionFields& g = e.fields;
                     KV_REACTION_FIELDS(KV_TO_RECORD)
                     assignIfOther(r.v1cpy, particle(e.refs[0]));
                     assignIfOther(r.v2cpy, particle(e.refs[1]));
                 });
}

}  // namespace

// The steps depend on each other: find records, note newer particles, lay the registries, then
// cells, then fields that refer to them. The snapshot is only read, so it can be restored again.
void restoreSnapshot(World& w, const SnapshotData& s)
{
    const ParticleTable& pt = s.particles;
    const ConstraintTable& ct = s.constraints;
    // Every record first found again or made, so that nothing the snapshot holds is let go
    // while the registries are laid out anew.
    const Found<Verlet> particles =
        findRecords(pt.identity.get(), pt.entries, pt.registered, w.verlets, w.verletcount, newParticle);
    const Found<Constraint> constraints =
        findRecords(ct.identity.get(), ct.entries, ct.registered, w.constraints, w.constraintcount, newConstraint);
    const std::vector<Ref<Verlet>> madeSince = particlesMadeSince(w, particles, pt.registered);

    layRegistry(w.verlets, w.verletcount, particles, pt.registered, s.verletSlots);
    layRegistry(w.constraints, w.constraintcount, constraints, ct.registered, s.constraintSlots);
    w.solidconstraints.resize(s.solidSlots->size());
    for (std::size_t i = 0; i < s.solidSlots->size(); ++i) {
        // Resolved after the constraint registry is laid, since an unheld constraint is read from
        // its slot there.
        assignIfOther(w.solidconstraints[i], constraints.refOf((*s.solidSlots)[i], w.constraints));
    }
    w.solidcount = s.solidcount;

    const FoundCells cells = restoreCells(w, *s.cells, particles, pt.cell->values);
    restoreParticles(pt, particles, cells, s.cells->blockCells, s.pictures);
    restoreConstraints(w, ct, constraints, particles);
    restoreSmallTables(w, s, particles, constraints);

    {
        // The world takes the name r and its settings g, so the same KV_TO_RECORD used for records
        // serves here too.
        World& r = w;
        const WorldFields& g = s.settings;
        KV_WORLD_FIELDS(KV_TO_RECORD)
    }
    putKeptState(w, s.kept);
    std::vector<Ref<Verlet>>& released = releasedOf(w);
    // The list is replaced, not added to: what was released after the snapshot is dropped from it,
    // and the particles released at that time return.
    released.clear();
    for (const std::int32_t e : s.released) {
        released.push_back(particles.refOf(e, w.verlets));
    }
    // These particles have left the registry, but a host may still hold them, so they are marked
    // as removed and lose their cell pointer. Those nothing else holds end with `madeSince`.
    for (const Ref<Verlet>& v : madeSince) {
        v->deleted = 1;  // as remove() leaves a particle
        v->GD = nullptr;
    }
}

}  // namespace kelvara::detail::state
