// check.cpp: a loaded snapshot checked whole before anything is changed (check.hpp).
#include "state/check.hpp"

#include <algorithm>

#include "grid/cells.hpp"

namespace kelvara::detail::state {

namespace {

bool within(std::int32_t e, std::int32_t entries, bool noneAllowed)
{
    return (noneAllowed && e == -1) || (e >= 0 && e < entries);
}

bool allWithin(const std::vector<std::int32_t>& refs, std::int32_t entries, bool noneAllowed)
{
    return std::all_of(refs.begin(), refs.end(), [&](std::int32_t e) { return within(e, entries, noneAllowed); });
}

// Runs that cover exactly `records` records, each run at least one.
template <class T>
bool covers(const Part<Runs<T>>& runs, int records)
{
    if (runs == nullptr || runs->values.size() != runs->ends.size()) {
        return false;
    }
    std::int32_t last = 0;
    for (const std::int32_t end : runs->ends) {
        if (end <= last) {
            return false;
        }
        last = end;
    }
    return last == records;
}

template <class Check>
bool runValues(const Part<Runs<std::int32_t>>& runs, Check&& check)
{
    return std::all_of(runs->values.begin(), runs->values.end(), check);
}

// A registry's used count and slots: the count within its length and a free slot left (the
// next registration writes there), the used slots all records.
bool registryShape(int count, const std::vector<std::int32_t>& slots, std::int32_t entries, bool list)
{
    if (count < 0 || static_cast<std::size_t>(count) > slots.size() ||
        (!list && static_cast<std::size_t>(count) == slots.size())) {
        return false;
    }
    if (list && static_cast<std::size_t>(count) != slots.size()) {
        return false;
    }
    if (!allWithin(slots, entries, true)) {
        return false;
    }
    return std::all_of(slots.begin(), slots.begin() + count, [](std::int32_t e) { return e >= 0; });
}

template <class Table>
bool smallShape(const Part<Table>& t, bool list)
{
    return t != nullptr && t->identity.refs.size() == t->entries.size() &&
           t->entries.size() <= static_cast<std::size_t>(kMaxRecords) &&
           registryShape(t->count, t->slots, static_cast<std::int32_t>(t->entries.size()), list);
}

// Every entry's references within the tables they name.
template <class Table, class Check>
bool entryRefs(const Part<Table>& t, Check&& check)
{
    return std::all_of(t->entries.begin(), t->entries.end(), [&](const auto& e) { return check(e.refs); });
}

bool particlesWhole(const SnapshotData& s, std::size_t pictures, std::int32_t cells)
{
    const ParticleTable& t = s.particles;
    const int n = t.entries;
    if (n < 0 || n > kMaxRecords || t.registered < 0 || t.registered > n || t.motion == nullptr || t.cell == nullptr ||
        t.motion->values.size() != static_cast<std::size_t>(n) ||
        t.cell->values.size() != static_cast<std::size_t>(n)) {
        return false;
    }
    if (!covers(t.pending, n) || !covers(t.tag, n) || !covers(t.flags, n) || !covers(t.body, n) ||
        !covers(t.fluid, n) || !covers(t.look, n) || !covers(t.image, n) || !covers(t.name, n)) {
        return false;
    }
    const auto picture = [pictures](std::int32_t e) { return within(e, static_cast<std::int32_t>(pictures), true); };
    return runValues(t.image, picture) && allWithin(t.cell->values, cells, true) &&
           s.verletSlots.count == t.registered && !s.verletSlots.past.empty() &&
           allWithin(s.verletSlots.past, n, true) && allWithin(s.released, n, false);
}

bool constraintsWhole(const SnapshotData& s)
{
    const ConstraintTable& t = s.constraints;
    const int n = t.entries;
    const int particles = s.particles.entries;
    if (n < 0 || n > kMaxRecords || t.registered < 0 || t.registered > n || t.ends == nullptr ||
        t.ends->values.size() != static_cast<std::size_t>(n) || !covers(t.rule, n)) {
        return false;
    }
    // a constraint always has both ends: the solver and the drawing reach them
    const bool ends = std::all_of(t.ends->values.begin(), t.ends->values.end(), [particles](const EndsEntry& e) {
        return within(e.v1, particles, false) && within(e.v2, particles, false);
    });
    return ends && s.constraintSlots.count == t.registered && !s.constraintSlots.past.empty() &&
           allWithin(s.constraintSlots.past, n, true) && s.solidSlots != nullptr &&
           registryShape(s.solidcount, *s.solidSlots, n, false);
}

bool smallTablesWhole(const SnapshotData& s, std::size_t pictures)
{
    const std::int32_t particles = s.particles.entries;
    const std::int32_t constraints = s.constraints.entries;
    const auto particle = [particles](std::int32_t e, bool none) { return within(e, particles, none); };
    if (!smallShape(s.images, true) || !smallShape(s.polysegs, false) || !smallShape(s.areas, false) ||
        !smallShape(s.wallContacts, false) || !smallShape(s.moves, false) || !smallShape(s.links, false) ||
        !smallShape(s.exclusions, true) || !smallShape(s.idalls, true) || !smallShape(s.properties, true) ||
        !smallShape(s.reactions, true)) {
        return false;
    }
    return entryRefs(s.images,
                     [&](const auto& r) {
                         return within(r[0], constraints, true) &&
                                within(r[1], static_cast<std::int32_t>(pictures), true);
                     }) &&
           entryRefs(s.polysegs, [&](const auto& r) { return particle(r[0], false) && particle(r[1], false); }) &&
           entryRefs(s.wallContacts,
                     [&](const auto& r) { return within(r[0], constraints, false) && particle(r[1], false); }) &&
           entryRefs(s.moves, [&](const auto& r) { return particle(r[0], true); }) &&
           entryRefs(s.links, [&](const auto& r) { return particle(r[0], false) && particle(r[1], false); }) &&
           entryRefs(s.reactions, [&](const auto& r) { return particle(r[0], true) && particle(r[1], true); });
}

// The cells: as many in the block as the grid's layout has, each one's particles either listed
// or as a placing leaves them, and room for their arrays within bounds.
bool cellsWhole(const SnapshotData& s, std::size_t payload)
{
    const CellTable& t = *s.cells;
    const WorldFields& grid = s.settings;
    // as cellCount: reversed bounds lay no cell
    const std::size_t laid = grid.gridcolumns > 0 && grid.gridrows > 0
                                 ? static_cast<std::size_t>(grid.gridcolumns) * static_cast<std::size_t>(grid.gridrows)
                                 : 0;
    if (t.blockCells < 0 || static_cast<std::size_t>(t.blockCells) != laid ||
        laid > static_cast<std::size_t>(kMaxCells) || (laid > 0 && s.settings.gridsize <= 0) ||
        t.cells.size() != laid + t.others.size()) {
        return false;
    }
    const auto entries = static_cast<std::int32_t>(t.cells.size());
    long long slots = 0;
    for (const CellFields& c : t.cells) {
        if (c.slots < 0) {
            return false;
        }
        slots += c.slots;
    }
    // A cell's array is only as long as it once needed (20 at first), which the buffer does not
    // spell out: the slots past the first 20 of each are held to a few for each byte read.
    const long long beyondFirst = std::min<long long>(kMaxRecords, 8LL * static_cast<long long>(payload));
    if (slots > 20LL * entries + beyondFirst || !allWithin(t.slots, entries, true) ||
        !allWithin(t.listed, entries, false) || !std::is_sorted(t.listed.begin(), t.listed.end()) ||
        std::adjacent_find(t.listed.begin(), t.listed.end()) != t.listed.end() ||
        !allWithin(t.members, s.particles.entries, true)) {
        return false;
    }
    const CellOrder placed = cellOrder(s.particles.cell->values, t.cells.size());
    std::size_t listed = 0;
    std::size_t members = 0;
    for (std::size_t k = 0; k < t.cells.size(); ++k) {
        const auto used = static_cast<std::size_t>(std::clamp(t.cells[k].VIGcount, 0, t.cells[k].slots));
        if (listed < t.listed.size() && static_cast<std::size_t>(t.listed[listed]) == k) {
            ++listed;
            members += used;
        } else if (used != static_cast<std::size_t>(placed.start[k + 1] - placed.start[k])) {
            return false;
        }
    }
    return members == t.members.size();
}

// The registries as the engine keeps them (core/validate.hpp): each used slot a record of its
// own whose index names the slot, and no removed particle among them.
bool registeredInTheirSlots(const SnapshotData& s)
{
    RunReader flags(*s.particles.flags);
    for (int k = 0; k < s.particles.registered; ++k) {
        const Flags& f = flags.at(static_cast<std::size_t>(k));
        if (f.index != 0 || f.deleted != 0) {  // the index is kept as its distance from the slot
            return false;
        }
    }
    RunReader rules(*s.constraints.rule);
    std::vector<int> caindex(static_cast<std::size_t>(s.constraints.entries));
    for (int k = 0; k < s.constraints.entries; ++k) {
        const Rule& r = rules.at(static_cast<std::size_t>(k));
        if (k < s.constraints.registered && r.index != 0) {
            return false;
        }
        caindex[static_cast<std::size_t>(k)] = r.caindex;
    }
    const auto distinctInSlots = [](const std::vector<std::int32_t>& slots, int count, auto&& indexOf) {
        std::vector<bool> seen;
        for (int i = 0; i < count; ++i) {
            const auto e = static_cast<std::size_t>(slots[static_cast<std::size_t>(i)]);
            if (seen.size() <= e) {
                seen.resize(e + 1);
            }
            if (seen[e] || indexOf(e) != i) {
                return false;
            }
            seen[e] = true;
        }
        return true;
    };
    return distinctInSlots(*s.solidSlots, s.solidcount, [&](std::size_t e) { return caindex[e]; }) &&
           distinctInSlots(s.polysegs->slots, s.polysegs->count,
                           [&](std::size_t e) { return s.polysegs->entries[e].fields.index; }) &&
           distinctInSlots(s.areas->slots, s.areas->count,
                           [&](std::size_t e) { return s.areas->entries[e].fields.index; }) &&
           distinctInSlots(s.links->slots, s.links->count,
                           [&](std::size_t e) { return s.links->entries[e].fields.index; });
}

// The solver's kept cuts: each set for a number of groups a run may ask for, and where it keeps
// cuts, eight streams to a group, at most as many groups as asked for, in order from the first
// constraint.
bool layoutWhole(const SolverLayout& layout)
{
    const auto setWhole = [](const KeptCuts& k) {
        if (k.groups < 1 || k.groups > kMaxThreads) {
            return false;
        }
        if (k.cuts.empty()) {
            return true;
        }
        const std::size_t streams = k.cuts.size() - 1;
        return k.restsAtCut >= 0 && streams >= kStreams && streams % kStreams == 0 &&
               streams / kStreams <= static_cast<std::size_t>(k.groups) && k.cuts[0] == 0 &&
               std::is_sorted(k.cuts.begin(), k.cuts.end() - 1);
    };
    return layout.pause >= 0 && std::all_of(layout.kept.begin(), layout.kept.end(), setWhole);
}

}  // namespace

bool wellFormed(const SnapshotData& s, std::size_t pictures, std::size_t payload)
{
    if (s.cells == nullptr || s.particles.cell == nullptr) {
        return false;
    }
    const auto cells = static_cast<std::int32_t>(s.cells->cells.size());
    return particlesWhole(s, pictures, cells) && constraintsWhole(s) && smallTablesWhole(s, pictures) &&
           cellsWhole(s, payload) && layoutWhole(s.kept.solverLayout) && registeredInTheirSlots(s);
}

}  // namespace kelvara::detail::state
