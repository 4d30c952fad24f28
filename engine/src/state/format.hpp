// format.hpp: the byte format of a world: a header, then a snapshot's values in one fixed
// order, walked by one function for writing and for reading (so the two cannot differ).
// Internal to the engine.
//
//   header, 32 bytes:  "KVWORLD" and a zero byte; the format version; the engine's major,
//                      minor and patch version; the payload's length in bytes; the payload's
//                      CRC-32 (state/crc32.hpp). Every number a little-endian 32-bit word.
//   payload:           the world's settings; the engine's kept state; the pictures' names;
//                      the particles' table; `verlets` past its used slots; the released
//                      particles; the constraints' table; `constraints` past its used slots;
//                      `solidconstraints` and its count; the physics images, segments,
//                      collision areas, wall contacts, moves, fluid links, exclusions, IDALL
//                      records, fluid properties and reactions; the cells.
// A count is followed by that many elements; a group of fields is its fields' words in the
// order of its list (state/fields.hpp); runs are their count, then each run's end and value;
// a name is its length and its bytes. No record identity is written: a loaded world's records
// are all new.
#pragma once

#include <string>
#include <vector>

#include "state/archive.hpp"
#include "state/snapshot_data.hpp"

namespace kelvara::detail::state {

constexpr std::uint8_t kMagic[8] = {'K', 'V', 'W', 'O', 'R', 'L', 'D', 0};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kHeaderBytes = 32;

// the kept layout as written (layout() below): its two numbers, then each set of cuts kept
static_assert(sizeof(SolverLayout) == sizeof(std::vector<KeptCuts>) + 2 * sizeof(int) &&
                  sizeof(KeptCuts) == sizeof(std::vector<int>) + 2 * sizeof(int),
              "the solver's kept layout changed: the byte format writes every field of it");

template <class Ar, class T, class Fn>
void part(Ar& /*ar*/, Part<T>& p, Fn&& fn)
{
    if constexpr (Ar::kReading) {
        auto made = std::make_shared<T>();
        fn(*made);
        p = std::move(made);
    } else {
        fn(const_cast<T&>(*p));  // the writer only reads
    }
}

template <class Ar, class G>
void groups(Ar& ar, std::vector<G>& v)
{
    std::size_t n = v.size();
    if (!ar.count(n, sizeof(G))) {
        return;
    }
    if constexpr (Ar::kReading) {
        v.resize(n);
    }
    for (G& g : v) {
        ar.group(g);
    }
}

template <class Ar, class T>
void runs(Ar& ar, Runs<T>& r)
{
    constexpr std::size_t kValueBytes = std::is_same_v<T, std::string> ? 4 : sizeof(T);
    std::size_t n = r.values.size();
    if (!ar.count(n, 4 + kValueBytes)) {
        return;
    }
    if constexpr (Ar::kReading) {
        r.values.resize(n);
        r.ends.resize(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        ar.word(r.ends[i]);
        if constexpr (std::is_same_v<T, std::string>) {
            ar.text(r.values[i]);
        } else {
            ar.group(r.values[i]);
        }
    }
}

template <class Ar>
void pastSlots(Ar& ar, PastSlots& p)
{
    ar.word(p.count);
    groups(ar, p.past);
}

template <class Ar, class T, class Fields, int kRefs>
void smallTable(Ar& ar, Part<SmallTable<T, Fields, kRefs>>& p)
{
    using Table = SmallTable<T, Fields, kRefs>;
    part(ar, p, [&ar](Table& t) {
        std::size_t n = t.entries.size();
        if (!ar.count(n, sizeof(Fields) + 4 * kRefs)) {
            return;
        }
        if constexpr (Ar::kReading) {
            t.entries.resize(n);
            t.identity.refs.resize(n);  // none: every record is made anew
        }
        for (typename Table::Entry& e : t.entries) {
            ar.group(e.fields);
            for (std::int32_t& r : e.refs) {
                ar.word(r);
            }
        }
        ar.word(t.count);
        groups(ar, t.slots);
    });
}

/// The solver's kept layout: the runs left to pause and whether the last run was plain, then
/// how many sets of cuts it keeps, and each: the groups asked for, the rests at the cut, the cuts.
template <class Ar>
void layout(Ar& ar, SolverLayout& l)
{
    ar.word(l.pause);
    std::int32_t plain = l.plain ? 1 : 0;
    ar.word(plain);
    l.plain = plain != 0;
    std::size_t sets = l.kept.size();
    if (!ar.count(sets, 3 * sizeof(std::int32_t))) {
        return;
    }
    if constexpr (Ar::kReading) {
        l.kept.resize(sets);
    }
    for (KeptCuts& k : l.kept) {
        ar.word(k.groups);
        ar.word(k.restsAtCut);
        std::size_t cuts = k.cuts.size();
        if (!ar.count(cuts, sizeof(std::int32_t))) {
            return;
        }
        if constexpr (Ar::kReading) {
            k.cuts.resize(cuts);
        }
        for (int& cut : k.cuts) {
            ar.word(cut);
        }
    }
}

/// Walks every value of `s` that the format holds, with the pictures by `names`.
template <class Ar>
void walkSnapshot(Ar& ar, SnapshotData& s, std::vector<std::string>& names)
{
    ar.group(s.settings);
    ar.word(s.kept.pairsTaken);
    layout(ar, s.kept.solverLayout);
    std::size_t pictures = names.size();
    if (ar.count(pictures, 4)) {
        if constexpr (Ar::kReading) {
            names.resize(pictures);
        }
        for (std::string& name : names) {
            ar.text(name);
        }
    }

    ParticleTable& pt = s.particles;
    ar.word(pt.registered);
    ar.word(pt.entries);
    part(ar, pt.motion, [&ar](auto& e) { groups(ar, e.values); });
    part(ar, pt.cell, [&ar](auto& e) { groups(ar, e.values); });
    part(ar, pt.pending, [&ar](auto& r) { runs(ar, r); });
    part(ar, pt.tag, [&ar](auto& r) { runs(ar, r); });
    part(ar, pt.flags, [&ar](auto& r) { runs(ar, r); });
    part(ar, pt.body, [&ar](auto& r) { runs(ar, r); });
    part(ar, pt.fluid, [&ar](auto& r) { runs(ar, r); });
    part(ar, pt.look, [&ar](auto& r) { runs(ar, r); });
    part(ar, pt.image, [&ar](auto& r) { runs(ar, r); });
    part(ar, pt.name, [&ar](auto& r) { runs(ar, r); });
    pastSlots(ar, s.verletSlots);
    groups(ar, s.released);

    ConstraintTable& ct = s.constraints;
    ar.word(ct.registered);
    ar.word(ct.entries);
    part(ar, ct.ends, [&ar](auto& e) { groups(ar, e.values); });
    part(ar, ct.rule, [&ar](auto& r) { runs(ar, r); });
    pastSlots(ar, s.constraintSlots);
    part(ar, s.solidSlots, [&ar](auto& v) { groups(ar, v); });
    ar.word(s.solidcount);

    smallTable(ar, s.images);
    smallTable(ar, s.polysegs);
    smallTable(ar, s.areas);
    smallTable(ar, s.wallContacts);
    smallTable(ar, s.moves);
    smallTable(ar, s.links);
    smallTable(ar, s.exclusions);
    smallTable(ar, s.idalls);
    smallTable(ar, s.properties);
    smallTable(ar, s.reactions);

    part(ar, s.cells, [&ar](CellTable& t) {
        ar.word(t.blockCells);
        std::size_t others = t.others.size();
        if (ar.count(others, sizeof(CellFields))) {
            if constexpr (Ar::kReading) {
                t.others.resize(others);  // none: every cell is made anew
            }
        }
        groups(ar, t.cells);
        groups(ar, t.listed);
        groups(ar, t.members);
        groups(ar, t.slots);
    });
}

}  // namespace kelvara::detail::state
