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

#include "core/registry.hpp"
#include "core/workers.hpp"
#include "grid/pairs.hpp"
#include "grid/scan.hpp"
#include "rules/id_rules.hpp"
#include "rules/pair_contact.hpp"
#include "rules/pair_test.hpp"

namespace kelvara::detail {

namespace {

// One particle of a contact on the copy, in the form solidResponse takes.
struct CopyParticle {
    float X;
    float Y;
    int active;
    float& OX;
    float& OY;
    float& NX;
    float& NY;
    float& fricap;
    float mass;
    float friccr;
};

bool sameBits(float a, float b) { return floatBits(a) == floatBits(b); }

class FlatWalk {
public:
    /// A walk over some of the copy's cells, listing its turns' pairs in `hits`.
    FlatWalk(World& w, GridCopy& copy, lanes::LaneSet scanLanes, std::vector<WalkHit>& hits)
        : w_(w), copy_(copy), start_(copy.start.data()), state_(copy.state.data()), columns_(w.gridcolumns),
          onCopy_(copy.onCopy), stiffness_(w.collisionstiffness),
          hits_(hits), in_{copy.x.data(),    copy.y.data(),         copy.siz.data(),
                           copy.id.data(),   copy.state.data(),     static_cast<float>(w.maxsize),
                           w.idalls.empty(), w.flreactions.empty(), copy.left.data(),
                           copy.top.data(),  copy.widest,           true},
          sink_{&hits, copy.order.data(), copy.slotOf.data(), copy.body.data(), copy.onCopy},
          kernel_(scanKernel(scanLanes, in_.distanceRejects && copy.allSized && copy.edges))
    {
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
    int begin(int c) const { return start_[c]; }
    int end(int c) const { return start_[c + 1]; }
    void mark(int, int i) { state_[i] |= kDone; }
    bool skipsTurn(int, int i) const { return (state_[i] & (kGhost | kDeleted)) != 0; }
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
    CopyParticle copyParticle(int k, std::uint8_t state);
    void handOver(int k, Verlet& v);
    bool refresh(int k, const Verlet& v);

    World& w_;
    GridCopy& copy_;
    const int* start_;
    std::uint8_t* state_;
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

KV_ALWAYS_INLINE void FlatWalk::turn(int g, bool hasRight, bool hasDown)
{
    const int r = g + 1;
    const int d = g + columns_;
    const int endG = start_[g + 1];
    const int endRight = hasRight ? start_[r + 1] : endG;
    const int beginDown = hasDown ? start_[d] : 0;
    const int splitDown = hasDown ? start_[d + 1] : 0;
    const int endDown = hasDown ? (hasRight ? start_[d + 2] : splitDown) : 0;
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
    const std::uint8_t qState = state_[j];
    // q has had its turn (its own cell's walk has passed it)
    const bool qDone = (qState & kDone) != 0;
    if (&p == &q || qDone || !(pActive || (qState & kActive) != 0) || (qState & kDeleted) != 0) {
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
        copy_.body[static_cast<std::size_t>(copy_.slotOf[i])] = contactBodyOf(p);
        copy_.body[static_cast<std::size_t>(copy_.slotOf[j])] = contactBodyOf(q);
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
    if (dx == 0.0f && dy == 0.0f) {
        return false;
    }
    const std::uint8_t stateI = state_[i];
    const std::uint8_t stateJ = state_[j];
    // the pair test's rejections, all pure reads here
    if ((stateJ & kGhost) != 0 || !pairInReach(dx, dy, in_.reach) || ((stateI | stateJ) & kDeleted) != 0 ||
        !idVerletsCollide(w_, in_.id[i], in_.id[j])) {
        return true;
    }
    CopyParticle a = copyParticle(i, stateI);
    CopyParticle b = copyParticle(j, stateJ);
    if (solidContact(stiffness_, a, b, dx, dy, pairDistance(dx, dy), sizI + sizJ)) {
        copy_.touched[static_cast<std::size_t>(copy_.slotOf[i])] = 1;
        copy_.touched[static_cast<std::size_t>(copy_.slotOf[j])] = 1;
        ++contacts_;
    }
    return true;
}

CopyParticle FlatWalk::copyParticle(int k, std::uint8_t state)
{
    ContactBody& b = copy_.body[static_cast<std::size_t>(copy_.slotOf[k])];
    return CopyParticle{in_.x[k], in_.y[k], (state & kActive) != 0 ? 1 : 0, b.OX, b.OY, b.NX, b.NY, b.fricap,
                        b.mass,   b.friccr};
}

// Before a pair on the records: the copy's contacts so far reach the record.
void FlatWalk::handOver(int k, Verlet& v)
{
    const auto slot = static_cast<std::size_t>(copy_.slotOf[k]);
    if (copy_.touched[slot] != 0) {
        storeContactBody(copy_.body[slot], v);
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

// Rows at once: each walk takes the next row not yet taken and walks it as the plain pass
// does. A cell's turn shares particles only with the turns of the eight cells around it, so a
// turn waits only until the row above has finished the turns up to one column right of it (the
// turns before it in its own row are its walk's own). Every particle therefore meets its pairs
// in the plain pass's order, and every contact has the plain pass's bits. A walk waits only for
// a row taken before its own, by a walk that is running, so the walks never wait in a circle.
template <class Occupied>
void walkRowsAtOnce(World& w, GridCopy& copy, lanes::LaneSet scanLanes, Workers& workers, int walks,
                    const Occupied& occupied)
{
    const int rows = w.gridrows;
    const int columns = w.gridcolumns;
    copy.layRowProgress(rows);
    std::atomic<int>* const progress = copy.rowProgress.get();  // per row: its columns below this are done
    std::atomic<int> nextRow{0};
    std::array<int, kMaxThreads> taken{};
    std::array<long long, kMaxThreads> contacts{};
    auto walkRows = [&](int k) {
        FlatWalk walk(w, copy, scanLanes, copy.walkHits[static_cast<std::size_t>(k)]);
        for (int y = nextRow.fetch_add(1); y < rows; y = nextRow.fetch_add(1)) {
            std::atomic<int>& done = progress[y];
            const std::atomic<int>* above = y > 0 ? &progress[y - 1] : nullptr;
            const int rowStart = y * columns;
            // before the turn of column x: the columns left of it are done; the row above must
            // have done those up to x + 1
            auto ready = [&](int x) {
                done.store(x, std::memory_order_release);
                const int needed = std::min(x + 2, columns);
                for (int spins = 0; above != nullptr && above->load(std::memory_order_acquire) < needed; ++spins) {
                    if (spins > 64) {
                        std::this_thread::yield();
                    }
                }
            };
            forEachCellTurnInRow(
                y, columns, rows, occupied,
                [&](int g, bool hasRight, bool hasDown) {
                    ready(g - rowStart);
                    walk.turn(g, hasRight, hasDown);
                },
                [&](int d, int r) {
                    ready(r - 1 - rowStart);  // in place of the empty cell's turn, left of R
                    walk.cellPair(d, r);
                });
            done.store(columns, std::memory_order_release);
        }
        taken[static_cast<std::size_t>(k)] = walk.pairsTaken();
        contacts[static_cast<std::size_t>(k)] = walk.contacts();
    };
    workers.run(walks, walks, walkRows);
    copy.pairsTaken = 0;
    copy.contacts = 0;
    for (int k = 0; k < walks; ++k) {
        copy.pairsTaken += taken[static_cast<std::size_t>(k)];
        copy.contacts += contacts[static_cast<std::size_t>(k)];
    }
}

}  // namespace

void walkPairs(World& w, GridCopy& copy, lanes::LaneSet scanLanes, Workers& workers, int threads)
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
    // Rows at once only where a pair touches nothing but its two particles: no reaction (which
    // removes particles or changes them), no fluid particle (whose links join the registry in
    // the walk's order). Reversed bounds lay no row or no column: one walk, over no cell.
    const bool rowsAtOnce = w.flreactions.empty() && copy.fluidPlaced == 0 && columns > 0 && rows > 0;
    const int walks = rowsAtOnce ? std::clamp(threads, 1, rows) : 1;
    copy.walkHits.resize(static_cast<std::size_t>(walks));
    if (walks == 1) {
        FlatWalk walk(w, copy, scanLanes, copy.walkHits[0]);
        forEachCellTurn(
            columns, rows, cellsOccupied,
            [&walk](int g, bool hasRight, bool hasDown) { walk.turn(g, hasRight, hasDown); },
            [&walk](int a, int b) { walk.cellPair(a, b); });
        copy.pairsTaken = walk.pairsTaken();
        copy.contacts = walk.contacts();
        return;
    }
    walkRowsAtOnce(w, copy, scanLanes, workers, walks, cellsOccupied);
}

}  // namespace kelvara::detail
