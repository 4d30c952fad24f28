// snapshot_data.hpp: what a snapshot holds: the world's settings, a table of every record it
// reaches, kind by kind, with every field of each; every registry and list as entries of those
// tables in slot order; the grid's cells; and the engine's kept state that picks a step's paths.
// Internal to the engine.
//
// A table lists first the records in their registry's used slots, in slot order, then every
// other record the world reaches (removed ones a vacated slot or a contact record still holds,
// reaction templates, the particles released this step). Its parts are shared, never changed
// once made, so a snapshot whose records did not change since the one before shares them.
//
// Identity: each table keeps a weak reference to its records. A restore writes the fields of a
// record that still exists into it, so the host's references stay valid; a record that no
// longer exists is made anew. The snapshot itself keeps no record alive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <kelvara/world.hpp>

#include "solver/plan.hpp"
#include "state/fields.hpp"
#include "state/runs.hpp"

namespace kelvara::detail::state {

/// Weak references to a table's records, in table order, and where each record lay: while the
/// weak reference holds its record's memory, no other record can lie there, so a reference to
/// that place is a reference to the record (the next snapshot finds a constraint's ends by it,
/// without reading them).
template <class T>
struct Identity {
    std::vector<std::weak_ptr<T>> refs;
    std::vector<const T*> at;

    /// The same records (the same owners), whether they still exist or not.
    bool operator==(const Identity& other) const;
    std::size_t bytes() const { return refs.size() * sizeof(std::weak_ptr<T>) + at.size() * sizeof(const T*); }
};

/// Whether `weak` and `strong` name the same record: compares owners, which costs no count.
template <class T>
bool sameOwner(const std::weak_ptr<T>& weak, const std::shared_ptr<T>& strong)
{
    return !weak.owner_before(strong) && !strong.owner_before(weak);
}

template <class T>
bool Identity<T>::operator==(const Identity& other) const
{
    if (refs.size() != other.refs.size()) {
        return false;
    }
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (refs[i].owner_before(other.refs[i]) || other.refs[i].owner_before(refs[i])) {
            return false;
        }
    }
    return true;
}

/// A registry's used count and the slots past it (entries of its table, -1 empty).
struct PastSlots {
    int count = 0;
    std::vector<std::int32_t> past;
    bool operator==(const PastSlots& other) const { return count == other.count && past == other.past; }
};

struct ParticleTable {
    int registered = 0;  ///< entries [0, registered) are `verlets`' used slots
    int entries = 0;
    Part<Identity<Verlet>> identity;
    Part<Each<Motion>> motion;
    Part<Each<std::int32_t>> cell;  ///< GD: an entry of the cell table, -1 none
    Part<Runs<Pending>> pending;
    Part<Runs<std::int32_t>> tag;  ///< ID, which the demonstration's boxes share four by four
    Part<Runs<Flags>> flags;
    Part<Runs<Body>> body;
    Part<Runs<Fluid>> fluid;
    Part<Runs<Look>> look;
    Part<Runs<std::int32_t>> image;  ///< an entry of the snapshot's pictures, -1 none
    Part<Runs<std::string>> name;
};

/// A constraint's ends as particle entries, and its rest length.
struct EndsEntry {
    std::int32_t v1;
    std::int32_t v2;
    Ends ends;
};

struct ConstraintTable {
    int registered = 0;  ///< entries [0, registered) are `constraints`' used slots
    int entries = 0;
    Part<Identity<Constraint>> identity;
    Part<Each<EndsEntry>> ends;
    Part<Runs<Rule>> rule;
};

/// A small record kind whole: its fields and references per entry, with its registry's slots
/// (or its list's order) as entries.
template <class T, class Fields, int kRefs>
struct SmallTable {
    struct Entry {
        Fields fields;
        std::array<std::int32_t, kRefs> refs;
    };
    Identity<T> identity;
    std::vector<Entry> entries;
    int count = 0;                    ///< the registry's used count (a list: its length)
    std::vector<std::int32_t> slots;  ///< every slot (a list: every place) as an entry, -1 none

    bool operator==(const SmallTable& other) const
    {
        return identity == other.identity && sameBits(entries, other.entries) && count == other.count &&
               slots == other.slots;
    }
    std::size_t bytes() const { return identity.bytes() + bytesOf(entries) + slots.size() * sizeof(std::int32_t); }
};

using PolysegTable = SmallTable<Polyseg, PolysegFields, 2>;  // v1, v2
using AreaTable = SmallTable<CollisionArea, AreaFields, 0>;
using WallContactTable = SmallTable<ccollide, WallContactFields, 2>;  // c, v
using MoveTable = SmallTable<vcollision, MoveFields, 1>;              // vptr
using LinkTable = SmallTable<flconstraint, LinkFields, 2>;            // v1, v2
using ExclusionTable = SmallTable<IDexc, ExclusionFields, 0>;
using IdallTable = SmallTable<IDALL, IdallFields, 0>;
using PropertyTable = SmallTable<FLProperty, PropertyFields, 0>;
using ReactionTable = SmallTable<FLReaction, ReactionFields, 2>;  // v1cpy, v2cpy
using ImageTable = SmallTable<PhysicsImage, Style, 2>;            // c, the picture

/// The grid: the cells of the world's block (Grid::Activate's), then any other cell `grids`
/// holds; every cell's fields and its particles; the slots of `grids` as entries.
///
/// A cell's particles (its VIG up to VIGcount) are as a step's placing leaves them: those whose
/// GD names the cell, in registry order. Such a cell keeps none of its own; the others (after a
/// removal moved a particle, or a host's Grid::add) are listed.
struct CellTable {
    int blockCells = 0;                       ///< entries [0, blockCells) are the block's cells
    std::weak_ptr<Grid> block;                ///< the block's first cell (the block's owner)
    std::vector<std::weak_ptr<Grid>> others;  ///< entries from blockCells on
    std::vector<CellFields> cells;            ///< per entry
    std::vector<std::int32_t> listed;         ///< the entries whose particles are listed, in order ...
    std::vector<std::int32_t> members;        ///< ... and their particles, one cell after another
    std::vector<std::int32_t> slots;          ///< `grids`: an entry per slot, -1 none

    bool operator==(const CellTable& other) const
    {
        const auto same = [](const std::weak_ptr<Grid>& a, const std::weak_ptr<Grid>& b) {
            return !a.owner_before(b) && !b.owner_before(a);
        };
        if (blockCells != other.blockCells || !same(block, other.block) || others.size() != other.others.size()) {
            return false;
        }
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (!same(others[i], other.others[i])) {
                return false;
            }
        }
        return sameBits(cells, other.cells) && listed == other.listed && members == other.members &&
               slots == other.slots;
    }
    std::size_t bytes() const
    {
        return sizeof(std::weak_ptr<Grid>) * (1 + others.size()) + bytesOf(cells) +
               (listed.size() + members.size() + slots.size()) * sizeof(std::int32_t);
    }
};

/// The particles of each cell as a placing lays them: every entry of `cell` that names a cell
/// (an entry of the cell table, -1 none), in entry order, cell by cell. Cell c's are
/// order[start[c]] up to order[start[c + 1]].
struct CellOrder {
    std::vector<std::int32_t> start;
    std::vector<std::int32_t> order;
};

inline CellOrder cellOrder(const std::vector<std::int32_t>& cell, std::size_t cells)
{
    CellOrder out;
    out.start.assign(cells + 1, 0);
    for (const std::int32_t c : cell) {
        if (c >= 0) {
            ++out.start[static_cast<std::size_t>(c) + 1];
        }
    }
    for (std::size_t c = 1; c <= cells; ++c) {
        out.start[c] += out.start[c - 1];
    }
    out.order.resize(static_cast<std::size_t>(out.start[cells]));
    std::vector<std::int32_t> cursor(out.start.begin(), out.start.end() - 1);
    for (std::size_t k = 0; k < cell.size(); ++k) {
        if (cell[k] >= 0) {
            out.order[static_cast<std::size_t>(cursor[static_cast<std::size_t>(cell[k])]++)] =
                static_cast<std::int32_t>(k);
        }
    }
    return out;
}

/// The engine's kept state that picks a step's paths (state/kept.hpp).
struct KeptState {
    int pairsTaken = 0;  ///< the grid pass's measure of a crowded scene
    SolverLayout solverLayout;
};

struct SnapshotData {
    const World* world = nullptr;  ///< the world it was taken of (none: loaded from bytes)
    WorldFields settings{};
    KeptState kept;
    std::vector<ImageRef> pictures;  ///< every picture a particle or a physics image draws

    ParticleTable particles;
    PastSlots verletSlots;               ///< `verlets` past its used slots
    std::vector<std::int32_t> released;  ///< particles removed since the last step began
    ConstraintTable constraints;
    PastSlots constraintSlots;
    Part<std::vector<std::int32_t>> solidSlots;  ///< `solidconstraints`, every slot ...
    int solidcount = 0;                          ///< ... and its used count
    Part<ImageTable> images;
    Part<PolysegTable> polysegs;
    Part<AreaTable> areas;
    Part<WallContactTable> wallContacts;
    Part<MoveTable> moves;
    Part<LinkTable> links;
    Part<ExclusionTable> exclusions;
    Part<IdallTable> idalls;
    Part<PropertyTable> properties;
    Part<ReactionTable> reactions;
    Part<CellTable> cells;

    /// Bytes held, each part counted once; those `other` shares with it left out.
    std::size_t bytes(const SnapshotData* other) const;
    /// Of those, the particles' table and `verlets`' slots past the used ones ...
    std::size_t particleBytes() const;
    /// ... and the constraints' table, their slots past the used ones and `solidconstraints`.
    std::size_t constraintBytes() const;
};

}  // namespace kelvara::detail::state
