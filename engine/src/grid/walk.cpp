// grid_walk.cpp: the pair walk on the grid's copy.
//
// A cell's turn in the plain pass is up to five cell pairs, in this order: (g, g), (g, R),
// (g, D), (D, R), (g, DR). Since a rejection has no effect, the turn first scans for the pairs
// that are not rejected (hits), merging ranges that lie side by side in cell order: g and R are
// neighbours, and so are D and DR, so each particle of g is scanned against two ranges instead
// of four cell pairs. The hits are then taken in the plain order: by cell pair, then by first
// and second particle. Should a hit change the copy (a nudge, a reaction), the hits found ahead
// of it may be stale: the rest of the turn is then walked exactly as the plain pass does, cell
// pair by cell pair (walkCellPair, the plain pass's own walk, on the copy).
//
// What a pair can change in the copy: the coincidence nudge moves the first particle, and a
// fluid reaction can give either particle a new radius, ID or flags, or remove it. Both entries
// are refreshed after every pair that reaches the records.
#include "grid/walk.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <type_traits>

#include "core/portable.hpp"
#include "core/registry.hpp"
#include "core/workers.hpp"
#include "grid/pairs.hpp"
#include "grid/scan.hpp"
#include "rules/id_rules.hpp"
#include "rules/pair_contact.hpp"
#include "rules/pair_rule.hpp"
#include "rules/pair_test.hpp"

namespace kelvara::detail {

namespace {

// A field of the copy's particle: a reference for the written ones (the macro's type cannot be
// parenthesised).
template <bool kWritten, class T>
using CopyField = std::conditional_t<kWritten, T&, T>;
#define KELVARA_COPY_MEMBER(type, name, written) CopyField<(written), type> name;  // NOLINT(bugprone-macro-parentheses)
#define KELVARA_COPY_FROM_BODY(type, name, written) .name = b.name,

// One particle of a contact on the copy, in the form solidContact takes: the listed fields of
// rules/pair_contact.hpp, the entry's by value, the body's written ones by reference.
struct CopyParticle {
    KELVARA_CONTACT_ENTRY_FIELDS(KELVARA_COPY_MEMBER)
    KELVARA_CONTACT_BODY_FIELDS(KELVARA_COPY_MEMBER)
};

static_assert(
    requires(CopyParticle & a, CopyParticle& b) { solidContact(1.0, a, b, 1.0f, 0.0f, 1.0f, 2.0f); },
    "the contact rule reads or writes a field the copy does not lay out");

CopyParticle copyParticleOf(float x, float y, std::uint8_t state, ContactBody& b)
{
    return CopyParticle{
        .X = x, .Y = y, .active = (state & kActive) != 0 ? 1 : 0, KELVARA_CONTACT_BODY_FIELDS(KELVARA_COPY_FROM_BODY)};
}

#undef KELVARA_COPY_MEMBER
#undef KELVARA_COPY_FROM_BODY

// Two entries of the copy as cheapReject reads them.
struct CopyPair {
    std::uint8_t stateA;
    std::uint8_t stateB;
    std::int32_t a;
    std::int32_t b;

    bool secondGhost() const { return (stateB & kGhost) != 0; }
    bool eitherDeleted() const { return ((stateA | stateB) & kDeleted) != 0; }
    int idA() const { return a; }
    int idB() const { return b; }
};

bool sameBits(float a, float b) { return floatBits(a) == floatBits(b); }

class FlatWalk {
public:
    /// A walk over some of the copy's cells, listing its turns' pairs in `hits`.
    FlatWalk(World& w, GridCopy& copy, lanes::LaneSet scanLanes, bool fenced, std::vector<WalkHit>& hits)
        : w_(w), copy_(copy), start_(copy.start.data()), state_(copy.state.data()), occupied_(copy.occupied.data()),
          dense_(!copy.sparse), columns_(w.gridcolumns), onCopy_(copy.onCopy), stiffness_(w.collisionstiffness),
          hits_(hits), in_{copy.x.data(),    copy.y.data(),         copy.siz.data(),
                           copy.id.data(),   copy.state.data(),     static_cast<float>(w.maxsize),
                           w.idalls.empty(), w.flreactions.empty(), copy.left.data(),
                           copy.top.data(),  copy.widest,           true},
          sink_{&hits, copy.order.data(), copy.onCopy},
          kernel_(scanKernel(scanLanes, in_.distanceRejects && copy.allSized && copy.edges, fenced))
    {
        hits.reserve(256);  // room for a crowded turn, in a block of its own
    }

    /// Pairs this walk passed on from the copy's tests (the crowded scene's measure).
    int pairsTaken() const { return pairsTaken_; }
    /// Solid contacts this walk made (pairs that touched and were pushed apart).
    long long contacts() const { return contacts_; }

    /// The turn of cell g, which holds particles.
    void turn(int g, bool hasRight, bool hasDown);
    /// The cell pair (a, b) as the plain pass walks it.
    void cellPair(int a, int b) { walkCellPair(*this, a, b); }

    // ==== The copy as walkCellPair's view of the cells ====
    // the starts of a cell holding no particle may be stale (a sparse placing lays none)
    int begin(int c) const { return holds(c) ? start_[c] : 0; }
    int end(int c) const { return holds(c) ? start_[c + 1] : 0; }
    void mark(int, int i) { state_[i] |= kDone; }
    bool skipsTurn(int, int i) const { return sitsTurnOut(state_[i]); }
    bool active(int, int i) const { return (state_[i] & kActive) != 0; }
    void offer(int, int i, int, int j, int end, bool pActive)
    {
        for (j = kernel_.next(in_, i, j, end); j < end; j = kernel_.next(in_, i, j + 1, end)) {
            take(i, j, pActive);  // the scan reads the copy afresh after each pair
        }
    }

private:
    void finishExactly(int g, bool hasRight, bool hasDown, int k, WalkFrom from);
    bool take(int i, int j, bool pActive);
    bool answerOnCopy(int i, int j);
    void handOver(int k, Verlet& v);
    bool refresh(int k, const Verlet& v);

    World& w_;
    GridCopy& copy_;
    const int* start_;
    bool holds(int c) const
    {
        return dense_ || ((occupied_[static_cast<unsigned>(c) / 64] >> (static_cast<unsigned>(c) % 64)) & 1) != 0;
    }

    std::uint8_t* state_;
    const CellBits* occupied_;
    bool dense_;  // the last placing was dense: every cell's starts are laid
    int columns_;
    bool onCopy_;  // contacts on the copy (copy.onCopy)
    double stiffness_;
    std::vector<WalkHit>& hits_;
    int pairsTaken_ = 0;
    long long contacts_ = 0;
    ScanInputs in_;
    HitSink sink_;
    ScanKernel kernel_;  // chosen once per walk
};

// The ranges of R, D and DR come from the starts of the cells that hold particles only: in
// cell order, g and R lie side by side, and so do D and DR.
KV_ALWAYS_INLINE void FlatWalk::turn(int g, bool hasRight, bool hasDown)
{
    const int r = g + 1;
    const int d = g + columns_;
    const int endG = start_[g + 1];
    const int endRight = hasRight && holds(r) ? start_[r + 1] : endG;
    const bool holdsDown = hasDown && holds(d);
    const bool holdsDownRight = hasDown && hasRight && holds(d + 1);
    const int beginDown = holdsDown ? start_[d] : (holdsDownRight ? start_[d + 1] : 0);
    const int splitDown = holdsDown ? start_[d + 1] : beginDown;
    const int endDown = holdsDownRight ? start_[d + 2] : splitDown;
    hits_.clear();
    kernel_.turn(in_, TurnRanges{start_[g], endG, endRight, beginDown, splitDown, endDown, r, d}, sink_);
    // take the hits in the plain order; g's particles are marked one by one in (g, g)
    int marked = start_[g];
    for (int k = 0; k < CellTurn::kPairs; ++k) {
        for (const WalkHit& h : hits_) {  // in scan order, which within one cell pair is the plain order
            if (h.pair != k) {
                continue;
            }
            if (k == 0) {
                while (marked <= h.i) {
                    state_[marked++] |= kDone;
                }
            }
            const bool pActive = (state_[h.i] & kActive) != 0;  // as at the start of its turn: nothing has changed yet
            if (!take(h.i, h.j, pActive)) {
                finishExactly(g, hasRight, hasDown, k, WalkFrom{h.i, h.j + 1, pActive});
                return;
            }
        }
        if (k == 0) {
            while (marked < endG) {
                state_[marked++] |= kDone;
            }
        }
    }
}

// The rest of g's turn from cell pair k, resuming as `from` says, exactly as the plain pass.
void FlatWalk::finishExactly(int g, bool hasRight, bool hasDown, int k, WalkFrom from)
{
    const CellTurn t = cellTurn(g, columns_, hasRight, hasDown);
    walkCellPair(*this, t.first[k], t.second[k], from);
    for (int next = k + 1; next < CellTurn::kPairs; ++next) {
        if (t.present[next]) {
            cellPair(t.first[next], t.second[next]);
        }
    }
}

// The tests of the plain pass that need the records, then the pair itself. False when the pair
// changed the copy (or the reach).
bool FlatWalk::take(int i, int j, bool pActive)
{
    Verlet& p = *copy_.order[static_cast<std::size_t>(i)];
    Verlet& q = *copy_.order[static_cast<std::size_t>(j)];
    if (!offerable(&p == &q, pActive, state_[j])) {
        return true;
    }
    ++pairsTaken_;
    if (onCopy_) {
        if (answerOnCopy(i, j)) {
            return true;
        }
        handOver(i, p);
        handOver(j, q);
    }
    contacts_ += collideVerletsUnmarked(w_, p, q);
    if (onCopy_) {
        copy_.body[static_cast<std::size_t>(i)] = contactBodyOf(p);
        copy_.body[static_cast<std::size_t>(j)] = contactBodyOf(q);
    }
    const bool sameI = refresh(i, p);  // both refresh: no short circuit
    const bool same = refresh(j, q) && sameI;
    // The cells' edges were taken from the copy as placed. A nudge moves a particle of the turn's
    // own cell, whose edges no later turn reads, but the walk does not rely on it: once the copy
    // changes, no neighbour is skipped for the rest of the walk.
    in_.edgesHold = in_.edgesHold && same;
    const float reach = static_cast<float>(w_.maxsize);
    const bool sameReach = reach == in_.reach;
    in_.reach = reach;
    return same && sameReach;
}

// The pair (i, j) on the copy, exactly as the pair test answers it on the records for two solid
// particles in a world without reactions; false, untouched, when the pair needs the records: a
// fluid particle (or a NaN radius), or coinciding centres (the nudge).
bool FlatWalk::answerOnCopy(int i, int j)
{
    const float sizI = copy_.siz[static_cast<std::size_t>(i)];
    const float sizJ = copy_.siz[static_cast<std::size_t>(j)];
    if (std::isnan(sizI) || std::isnan(sizJ)) {
        return false;
    }
    const float dx = in_.x[i] - in_.x[j];
    const float dy = in_.y[i] - in_.y[j];
    const std::uint8_t stateI = state_[i];
    const std::uint8_t stateJ = state_[j];
    const Cheap cheap = cheapReject(w_, CopyPair{stateI, stateJ, in_.id[i], in_.id[j]}, dx, dy, in_.reach);
    if (cheap != Cheap::Near) {
        return cheap == Cheap::Rejected;
    }
    CopyParticle a = copyParticleOf(in_.x[i], in_.y[i], stateI, copy_.body[static_cast<std::size_t>(i)]);
    CopyParticle b = copyParticleOf(in_.x[j], in_.y[j], stateJ, copy_.body[static_cast<std::size_t>(j)]);
    if (solidContact(stiffness_, a, b, dx, dy, pairDistance(dx, dy), sizI + sizJ)) {
        copy_.touched[static_cast<std::size_t>(i)] = 1;
        copy_.touched[static_cast<std::size_t>(j)] = 1;
        ++contacts_;
    }
    return true;
}

// Before a pair on the records: the copy's contacts so far reach the record.
void FlatWalk::handOver(int k, Verlet& v)
{
    const auto at = static_cast<std::size_t>(k);
    if (copy_.touched[at] != 0) {
        storeContactBody(copy_.body[at], v);
    }
}

// The record's values again; the turn mark lives here during the walk. False when they differ
// from the copy.
bool FlatWalk::refresh(int k, const Verlet& v)
{
    const auto at = static_cast<std::size_t>(k);
    CopyEntry e = entryOf(v);
    e.state = static_cast<std::uint8_t>((e.state & ~kDone) | (state_[at] & kDone));
    const bool same = sameBits(e.x, copy_.x[at]) && sameBits(e.y, copy_.y[at]) && sameBits(e.siz, copy_.siz[at]) &&
                      e.id == copy_.id[at] && e.state == state_[at];
    if (!same) {
        copy_.store(at, e);
    }
    return same;
}

// ==== Bands at once ====
//
// A turn shares particles only with the turns of the eight cells around it, so the plain
// order need only hold between neighbours: a cell's turn comes after the turns left of it in
// its row, and after those of the row above up to one column right of it. Bands of rows are
// walked at once, each by one walk, taken in order. Within a band the rows are walked in tiles
// of kTileColumns columns, each row's stretch of a tile one column left of the row above's, so
// every row of a tile finds the row above done up to one column right of it. A band's first
// row needs the band above's last row done that far: before each tile the walk reads the band
// above's progress (published after each of its tiles, on a cache line of its own), and spins
// briefly while it is short. Every particle therefore meets its pairs in the plain order, and
// every contact has the plain pass's bits. A walk waits only for a band taken before its own,
// by a walk that is running, so the walks never wait in a circle.

constexpr int kTileColumns = 8;

// Waits until `progress` reaches `needed`: spins with pauses, then yields. Whether it waited.
bool awaitProgress(const std::atomic<int>& progress, int needed)
{
    if (progress.load(std::memory_order_acquire) >= needed) {
        return false;
    }
    for (int spins = 0; progress.load(std::memory_order_acquire) < needed; ++spins) {
        if (spins < 2048) {
            cpuRelax();
        } else {
            std::this_thread::yield();
        }
    }
    return true;
}

// Rows per band: enough bands for every walk to find one while the others go on, few enough
// that a band's tiles outnumber its lag behind the band above.
int bandRows(int rows, int walks) { return std::clamp(rows / (4 * walks), 2, 16); }

// One band of rows [top, bottom), tile by tile; `above` is the band above's progress (none for
// the first band), `mine` this band's. Returns the waits.
template <class Occupied, class TurnFn, class CellPairFn>
long long walkBand(int top, int bottom, int columns, int rows, const std::atomic<int>* above, std::atomic<int>& mine,
                   const Occupied& occupied, TurnFn&& turn, CellPairFn&& cellPair)
{
    long long waits = 0;
    const int last = bottom - 1 - top;  // the last row's offset, whose stretches lag `last` columns
    for (int tile = 0; tile * kTileColumns - last < columns; ++tile) {
        const int end = std::min((tile + 1) * kTileColumns, columns);
        if (above != nullptr && awaitProgress(*above, std::min(end + 1, columns))) {
            ++waits;
        }
        for (int r = 0; r <= last; ++r) {
            const int from = std::max(0, tile * kTileColumns - r);
            const int to = std::min(columns, (tile + 1) * kTileColumns - r);
            if (from < to) {
                forEachCellTurnInColumns(top + r, from, to, columns, rows, occupied, turn, cellPair);
            }
        }
        mine.store(std::clamp((tile + 1) * kTileColumns - last, 0, columns), std::memory_order_release);
    }
    mine.store(columns, std::memory_order_release);
    return waits;
}

template <class Occupied>
void walkBandsAtOnce(World& w, GridCopy& copy, lanes::LaneSet scanLanes, Workers& workers, int threads,
                     const Occupied& occupied)
{
    const int rows = w.gridrows;
    const int columns = w.gridcolumns;
    const int perBand = bandRows(rows, threads);
    const int bands = (rows + perBand - 1) / perBand;
    const int walks = std::min(threads, bands);
    copy.walkHits.resize(static_cast<std::size_t>(walks));
    copy.layBandProgress(bands);
    BandProgress* const progress = copy.bandProgress.get();
    std::atomic<int> nextBand{0};
    std::array<int, kMaxThreads> taken{};
    std::array<long long, kMaxThreads> contacts{};
    std::array<long long, kMaxThreads> waits{};
    auto walkBands = [&](int k) {
        FlatWalk walk(w, copy, scanLanes, true, copy.walkHits[static_cast<std::size_t>(k)].hits);
        for (int band = nextBand.fetch_add(1); band < bands; band = nextBand.fetch_add(1)) {
            const int top = band * perBand;
            waits[static_cast<std::size_t>(k)] += walkBand(
                top, std::min(rows, top + perBand), columns, rows, band > 0 ? &progress[band - 1].columns : nullptr,
                progress[band].columns, occupied,
                [&walk](int g, bool hasRight, bool hasDown) { walk.turn(g, hasRight, hasDown); },
                [&walk](int d, int r) { walk.cellPair(d, r); });
        }
        taken[static_cast<std::size_t>(k)] = walk.pairsTaken();
        contacts[static_cast<std::size_t>(k)] = walk.contacts();
    };
    workers.run(walks, walks, walkBands);
    copy.pairsTaken = 0;
    copy.contacts = 0;
    for (int k = 0; k < walks; ++k) {
        copy.pairsTaken += taken[static_cast<std::size_t>(k)];
        copy.contacts += contacts[static_cast<std::size_t>(k)];
        copy.walkWaits += waits[static_cast<std::size_t>(k)];
    }
}

}  // namespace

void walkPairs(World& w, GridCopy& copy, const WalkOptions& options)
{
    const int rows = w.gridrows;
    const int columns = w.gridcolumns;
    const CellBits* const occupied = copy.occupied.data();
    // bits c .. c + n - 1 of the bitmap, from the word holding c and the next
    const auto cellsOccupied = [occupied](int c, int n) {
        const auto at = static_cast<std::size_t>(c);
        const unsigned shift = at % 64;
        CellBits bits = occupied[at / 64] >> shift;
        if (shift != 0) {
            bits |= occupied[at / 64 + 1] << (64 - shift);
        }
        return n == 64 ? bits : bits & ((CellBits{1} << n) - 1);
    };
    // Reversed bounds lay no row or no column: one walk, over no cell.
    if (options.walks <= 1 || columns <= 0 || rows <= 1) {
        copy.walkHits.resize(1);
        FlatWalk walk(w, copy, options.scanLanes, options.fenced, copy.walkHits[0].hits);
        forEachCellTurn(
            columns, rows, cellsOccupied,
            [&walk](int g, bool hasRight, bool hasDown) { walk.turn(g, hasRight, hasDown); },
            [&walk](int a, int b) { walk.cellPair(a, b); });
        copy.pairsTaken = walk.pairsTaken();
        copy.contacts = walk.contacts();
        return;
    }
    walkBandsAtOnce(w, copy, options.scanLanes, *options.workers, options.walks, cellsOccupied);
}

}  // namespace kelvara::detail
