// grid_copy.hpp: the grid pass's compact copy of the particles, laid out in cell order by the
// placing (grid_copy.cpp) and read by the walk (grid_walk.cpp). Internal to the engine.
//
// Grid::Update sorts and collides in one go, so between the two nothing can move a particle or
// put it in a second cell. Beside the cells it therefore lays the particles out in one array in
// cell order (each cell's run in the order of its VIG), with a compact copy of what the pair
// rejections read: position, radius, ID and flags. Most offered pairs are rejected from that
// copy, four or eight at a time, without touching the particle records; the rest take exactly
// the tests of the plain pass (Grid::Collisions) on the records, in the same order, so every
// result is the same.
//
// The turn marks (`done`) are kept in the copy during the walk: every placed particle has its
// turn in its own cell, so its record is marked when it is placed, and nothing reads the
// records' marks during the walk.
//
// Contacts on the copy: in the particle pass of a world without reactions, the copy also holds
// what a solid contact reads and writes (old position, displacement, mass, friction), and the
// walk answers the contacts of two solid particles there, with the same operations in the same
// order. The contact values are read from the records as placing left them while the copy is
// laid out in cell order, beside the entries; the records take the results in the pass that applies
// the displacements, each slot finding its place. A contact therefore fetches two small entries
// near the turn's own instead of two records from far apart in memory, and walks at once write
// the bodies of their own rows, which share no cache line but at a band's edge.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include <kelvara/verlets.hpp>
#include "grid/cells.hpp"
#include "rules/pair_contact.hpp"
#include "rules/pair_rule.hpp"

namespace kelvara::detail {

class ScratchBlock;
class Integrator;
class Workers;

/// Entries the scans may read past the last particle (the widest lane type's width).
constexpr int kCopySpare = 8;

/// What the walk reads of one particle.
struct CopyEntry {
    float x;
    float y;
    float siz;  ///< NaN for a fluid particle: it may bond at any distance
    std::int32_t id;
    std::uint8_t state;  ///< the pair rule's flags (rules/pair_rule.hpp)
};

inline CopyEntry entryOf(const Verlet& v)
{
    const float siz = v.fluid != 0 ? std::numeric_limits<float>::quiet_NaN() : v.Siz;
    return CopyEntry{v.X, v.Y, siz, v.ID, pairFlagsOf(v)};
}

#define KELVARA_BODY_MEMBER(type, name, written) type name;
#define KELVARA_BODY_FROM_RECORD(type, name, written) .name = v.name,
#define KELVARA_BODY_TO_RECORD(type, name, written)                                                                    \
    if constexpr (written) {                                                                                           \
        v.name = b.name;                                                                                               \
    }

/// What a solid contact reads and writes of one particle beside its entry: the fields of
/// KELVARA_CONTACT_BODY_FIELDS (rules/pair_contact.hpp), in their order.
struct ContactBody {
    KELVARA_CONTACT_BODY_FIELDS(KELVARA_BODY_MEMBER)
};

inline ContactBody contactBodyOf(const Verlet& v) { return {KELVARA_CONTACT_BODY_FIELDS(KELVARA_BODY_FROM_RECORD)}; }

/// The body's results back into the record: the fields a contact writes, and nothing else.
inline void storeContactBody(const ContactBody& b, Verlet& v) { KELVARA_CONTACT_BODY_FIELDS(KELVARA_BODY_TO_RECORD) }

#undef KELVARA_BODY_MEMBER
#undef KELVARA_BODY_FROM_RECORD
#undef KELVARA_BODY_TO_RECORD

/// A pair a turn's scans found: the cell pair's place in the turn (as in CellTurn), then the
/// first and second particle in cell order.
struct WalkHit {
    int pair;
    int i;
    int j;
};

/// A walk's list of a turn's pairs, on cache lines of its own: the walks at once push their
/// hits without touching each other's lines.
struct alignas(64) WalkHits {
    std::vector<WalkHit> hits;
};

/// How far a band of rows walked at once has come: the columns of its last row whose turns
/// are done. On a cache line of its own, so that the band below reads it without disturbing
/// the lines the band's walk writes.
struct alignas(64) BandProgress {
    std::atomic<int> columns{0};
};

/// The particles in cell order and their copies, structure of arrays. The vectors are reused
/// from step to step; the spans lie in the world's scratch block, laid out afresh by every pass.
struct GridCopy {
    /// The cells of `grids`, side by side in one block that the slots of `grids` share, so the
    /// per-step pass walks them in memory order; nullptr before Grid::Activate.
    Grid* cells = nullptr;
    /// per cell: first index in cell order, start[c + 1] the end of cell c's run. Laid for every
    /// cell by a dense placing; a sparse one lays start[c] and start[c + 1] of the cells holding
    /// particles only, and nothing reads the others.
    std::vector<int> start;
    std::vector<int> chunkCounts;  ///< with several chunks, per chunk and cell: its particles, then its write position
    std::vector<int> tally;        ///< sparse placing, per cell: its particles while counting; 0 between steps
    std::vector<CellBits> occupied;     ///< bit c % 64 of word c / 64: cell c holds particles
    std::vector<CellBits> wasOccupied;  ///< the bits of the placing before, whose cells the refill empties
    bool cellsUnknown = true;           ///< a host's call may have filled cells: the next refill empties them all
    int placed = 0;                     ///< particles in the copy
    bool sparse = false;                ///< the last placing was sparse: the starts of empty cells are stale
    std::vector<WalkHits> walkHits;     ///< per walk at once: its list of a turn's pairs
    std::unique_ptr<BandProgress[]> bandProgress;  ///< bands walked at once: per band, its last row's progress
    int bandProgressLength = 0;
    long long walkWaits = 0;  ///< times a walk at once found the band above not yet far enough (summed over steps)
    std::span<Verlet*> order;
    std::span<float> x;
    std::span<float> y;
    std::span<float> siz;
    std::span<std::int32_t> id;
    std::span<std::uint8_t> state;
    std::span<int> cellOf;        ///< per registry slot: its cell, or -1
    std::span<CopyEntry> staged;  ///< per registry slot, read while the cells are counted
    bool allSized = true;         ///< with edges: no placed particle has a NaN radius (none is fluid)
    int fluidPlaced = 0;          ///< fluid particles among the placed
    // Each cell's edges, for the solid lane test's skipping of neighbours out of reach (taken in
    // a crowded scene: see the grid's per-step pass).
    bool edges = false;
    float widest = 0.0f;    ///< with edges: the largest magnitude of a radius in the copy
    std::span<float> left;  ///< with edges, per cell holding particles: the smallest x of its particles ...
    std::span<float> top;   ///< ... and the smallest y (+inf if all are NaN; other cells' entries are stale)
    // Contacts on the copy:
    int pairsTaken = 0;      ///< pairs of the last walk that passed the copy's tests
    long long contacts = 0;  ///< solid contacts of the last walk
    bool onCopy = false;
    std::span<int> rank;              ///< per registry slot: its place in its chunk's part of its cell
    std::span<ContactBody> body;      ///< in cell order
    std::span<std::uint8_t> touched;  ///< in cell order, 1: the body holds results the record has not

    void store(std::size_t at, const CopyEntry& e)
    {
        x[at] = e.x;
        y[at] = e.y;
        siz[at] = e.siz;
        id[at] = e.id;
        state[at] = e.state;
    }

    /// Every band's progress at 0, for `bands` bands.
    void layBandProgress(int bands)
    {
        if (bandProgressLength < bands) {
            bandProgress = std::make_unique<BandProgress[]>(static_cast<std::size_t>(bands));
            bandProgressLength = bands;
        }
        for (int band = 0; band < bands; ++band) {
            bandProgress[band].columns.store(0, std::memory_order_relaxed);
        }
    }

    int chunks = 1;                      ///< the chunks of the registry the last placing counted apart
    std::vector<std::size_t> partWords;  ///< the words of cells where each part of the ordering begins (and the end)

    /// The place in cell order of the particle in registry slot `slot`, placed by chunk k (its
    /// slot lies in part k of `chunks`): its chunk's write position in its cell, and its rank.
    int placeOf(int k, std::size_t slot) const
    {
        const auto cell = static_cast<std::size_t>(cellOf[slot]);
        const int base =
            chunks > 1 ? chunkCounts[static_cast<std::size_t>(k) * (start.size() - 1) + cell] : start[cell];
        return base + rank[slot];
    }

    /// Whether cell c holds particles.
    bool holds(std::size_t c) const { return ((occupied[c / 64] >> (c % 64)) & 1) != 0; }

    /// Whether the last walk passed pairs on to the records for more than one particle in
    /// `oneIn` of `particles`: a crowded scene, in which what the walk's fast paths cost every
    /// particle pays for itself.
    bool crowded(int particles, int oneIn) const { return pairsTaken > particles / oneIn; }
};

/// Whether a placing of `particles` over `cells` cells takes the sparse form: a grid of many
/// more cells than particles, where a step's work must not grow with the cells.
inline bool sparseGrid(std::size_t cells, int particles)
{
    constexpr std::size_t kSparseFrom = std::size_t{1} << 16;
    return cells > kSparseFrom && cells > 4 * static_cast<std::size_t>(std::max(particles, 0));
}

/// fn(c) for each cell c holding particles, in cell order, from the occupancy bits.
template <class Fn>
void forEachOccupied(const GridCopy& copy, Fn&& fn)
{
    for (std::size_t word = 0; word < copy.occupied.size(); ++word) {
        for (CellBits bits = copy.occupied[word]; bits != 0; bits &= bits - 1) {
            fn(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        }
    }
}

/// What a placing takes besides the particles: the crowded scene's extras (contacts on the
/// copy, the cells' edges) and the integration folded into it.
struct PlaceOptions {
    bool onCopy = false;              ///< asks for contacts on the copy (copy.onCopy tells whether it can take them)
    bool edges = false;               ///< takes the cells' edges for the solid test
    bool sparse = false;              ///< places sparsely, on one thread (see sparseGrid)
    Integrator* integrate = nullptr;  ///< when given, steps each particle just before it is placed
    Workers* workers = nullptr;       ///< the world's threads ...
    int chunks = 1;                   ///< ... and the parts of the registry and of the cells they take at once
};

/// Clear and Sort of the grid's plain pass, plus the copy: each particle, in registry order,
/// goes to the cell its position falls in, and the copy lays them out in cell order, a counting
/// sort stable in registry order whose result also refills each cell's VIG.
void placeParticles(World& w, GridCopy& copy, ScratchBlock& scratch, const PlaceOptions& options);

}  // namespace kelvara::detail
