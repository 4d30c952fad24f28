// take_small.cpp: the small record kinds of a snapshot, each whole in one table: the physics
// images, segments, collision areas, wall contacts, moves, fluid links and the rule lists.
#include "state/take_small.hpp"

#include <unordered_map>

#include <kelvara/ccollisions.hpp>
#include <kelvara/collisionareas.hpp>
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/id.hpp>
#include <kelvara/images.hpp>
#include <kelvara/polysegs.hpp>
#include <kelvara/vcollisions.hpp>

namespace kelvara::detail::state {

namespace {

// A small record kind: entries in slot order (or list order) with their fields and references.
template <class Table, class T, class Fill>
Part<Table> smallTable(const std::vector<Ref<T>>& slots, int count, bool isList, const Part<Table>& previous,
                       Fill&& fill)
{
    // Built in full before being compared with the previous snapshot's table, so an unchanged kind
    // still costs one pass over its slots.
    Table table;
    std::unordered_map<const T*, std::int32_t> at;
    // These point at the references inside `slots` itself, so that vector must not grow or be
    // reordered until the fields have been filled in below.
    std::vector<const Ref<T>*> records;
    const auto entryOf = [&](const Ref<T>& record) -> std::int32_t {
        if (record == nullptr) {
            return -1;
        }
        // The size before the push is the entry a new record will get; a record met before keeps
        // its first one. Slots {A, null, B, A} become 0, -1, 1, 0, with two entries.
        const auto [it, fresh] = at.try_emplace(record.get(), static_cast<std::int32_t>(records.size()));
        if (fresh) {
            records.push_back(&record);
        }
        return it->second;
    };
    // For a registry this may be less than the number of slots: the slots past it are walked too,
    // and `count` marks where the registered ones end.
    table.count = count;
    if (isList) {
        // a list's records are its entries in order, looked up by nobody (a record listed twice
        // is taken twice, and found again twice)
        for (const Ref<T>& record : slots) {
            // The entry number is read before the push below, so it is the place the record is
            // about to take. Here {A, null, A} becomes 0, -1, 1, with two entries for A.
            table.slots.push_back(record != nullptr ? static_cast<std::int32_t>(records.size()) : -1);
            if (record != nullptr) {
                records.push_back(&record);
            }
        }
    } else {
        for (const Ref<T>& record : slots) {
            table.slots.push_back(entryOf(record));
        }
    }
    table.identity.refs.reserve(records.size());
    // Sized once before filling, so a kind whose `fill` sets no references keeps them as
    // value-initialised here.
    table.entries.resize(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        // Identity and fields are pushed and filled under the same k, so a slot's number finds
        // both the record and what was taken of it.
        table.identity.refs.emplace_back(*records[k]);
        // `fill` may look up particles, constraints or pictures, and a record first met there
        // joins its finder. Running in entry order keeps the numbers handed out repeatable from
        // one snapshot to the next.
        fill(**records[k], table.entries[k]);
    }
    return shareIfSame(std::move(table), previous);
}

}  // namespace

// Must run before the constraints' and particles' own tables are made and before the pictures are
// taken: the look-ups here can still add entries to all three. The order of the calls below also
// decides which numbers newly met records get.
void takeSmallTables(const World& w, SnapshotData& s, EntryFinder<Verlet>& particles,
                     EntryFinder<Constraint>& constraints, Pictures& pictures, const SnapshotData* p)
{
    // Without a previous snapshot this yields an empty part of the member's type, so the same
    // calls serve the first snapshot and later ones.
    const auto prev = [p](auto member) { return p != nullptr ? p->*member : nullptr; };
    // These lists have no separate count in the world, so their whole length counts and no slot
    // lies past it.
    const auto listLength = [](const auto& list) { return static_cast<int>(list.size()); };
    s.images = smallTable<ImageTable>(w.physicsimages, listLength(w.physicsimages), true, prev(&SnapshotData::images),
                                      [&](const PhysicsImage& r, ImageTable::Entry& e) {
                                          // The field macros work on the names `r` and `g`, which
                                          // is why each filler names its record and its group so;
                                          // renaming either breaks the expansion.
                                          Style& g = e.fields;
                                          KV_STYLE_FIELDS(KV_TO_GROUP)
                                          e.refs = {constraints.of(r.c), pictures.of(r.image)};
                                      });
    // Contacts in slots past `ccollisioncount` are filled too, so the constraints and particles
    // they refer to join the tables as well.
    s.wallContacts =
        smallTable<WallContactTable>(w.ccollisions, w.ccollisioncount, false, prev(&SnapshotData::wallContacts),
                                     [&](const ccollide& r, WallContactTable::Entry& e) {
                                         WallContactFields& g = e.fields;
                                         KV_WALL_CONTACT_FIELDS(KV_TO_GROUP)
                                         e.refs = {constraints.of(r.c), particles.of(r.v)};
                                     });
    s.polysegs = smallTable<PolysegTable>(w.polysegs, w.polysegcount, false, prev(&SnapshotData::polysegs),
                                          [&](const Polyseg& r, PolysegTable::Entry& e) {
                                              PolysegFields& g = e.fields;
                                              KV_POLYSEG_FIELDS(KV_TO_GROUP)
                                              e.refs = {particles.of(r.v1), particles.of(r.v2)};
                                          });
    // An area refers to no other record, so its fields are all that is taken and no finder
    // changes.
    s.areas = smallTable<AreaTable>(w.collisionareas, w.collisionareacount, false, prev(&SnapshotData::areas),
                                    [&](const CollisionArea& r, AreaTable::Entry& e) {
                                        AreaFields& g = e.fields;
                                        KV_AREA_FIELDS(KV_TO_GROUP)
                                    });
    s.moves = smallTable<MoveTable>(w.vcollisions, w.vcollisioncount, false, prev(&SnapshotData::moves),
                                    [&](const vcollision& r, MoveTable::Entry& e) {
                                        MoveFields& g = e.fields;
                                        KV_MOVE_FIELDS(KV_TO_GROUP)
                                        e.refs = {particles.of(r.vptr)};
                                    });
    s.links = smallTable<LinkTable>(w.flconstraints, w.flconstraintcount, false, prev(&SnapshotData::links),
                                    [&](const flconstraint& r, LinkTable::Entry& e) {
                                        LinkFields& g = e.fields;
                                        KV_LINK_FIELDS(KV_TO_GROUP)
                                        e.refs = {particles.of(r.v1), particles.of(r.v2)};
                                    });
    s.exclusions =
        smallTable<ExclusionTable>(w.idexclusions, listLength(w.idexclusions), true, prev(&SnapshotData::exclusions),
                                   [&](const IDexc& r, ExclusionTable::Entry& e) {
                                       ExclusionFields& g = e.fields;
                                       KV_EXCLUSION_FIELDS(KV_TO_GROUP)
                                   });
    s.idalls = smallTable<IdallTable>(w.idalls, listLength(w.idalls), true, prev(&SnapshotData::idalls),
                                      [&](const IDALL& r, IdallTable::Entry& e) {
                                          IdallFields& g = e.fields;
                                          KV_IDALL_FIELDS(KV_TO_GROUP)
                                      });
    s.properties =
        smallTable<PropertyTable>(w.flproperties, listLength(w.flproperties), true, prev(&SnapshotData::properties),
                                  [&](const FLProperty& r, PropertyTable::Entry& e) {
                                      PropertyFields& g = e.fields;
                                      KV_PROPERTY_FIELDS(KV_TO_GROUP)
                                  });
    // The particles a reaction refers to are looked up like any others, so one that is in no
    // registry slot still gets an entry, and its fields are taken later with the rest.
    s.reactions =
        smallTable<ReactionTable>(w.flreactions, listLength(w.flreactions), true, prev(&SnapshotData::reactions),
                                  [&](const FLReaction& r, ReactionTable::Entry& e) {
                                      ReactionFields& g = e.fields;
                                      KV_REACTION_FIELDS(KV_TO_GROUP)
                                      e.refs = {particles.of(r.v1cpy), particles.of(r.v2cpy)};
                                  });
}

}  // namespace kelvara::detail::state
