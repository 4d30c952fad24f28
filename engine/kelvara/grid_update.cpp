// grid_update.cpp: the grid's per-step pass (Grid::Update): empty the cells, place every
// particle, collide neighbouring cells.
//
// Update sorts and collides in one go, so between the two nothing can move a particle or put
// it in a second cell. Beside the cells it therefore lays the particles out in one array in
// cell order (each cell's run in the order of its VIG), with a compact copy of what the pair
// rejections read: position, radius, ID and flags. Most offered pairs are rejected from that
// copy, four or eight at a time, without touching the particle records; the rest take exactly
// the tests of the plain pass (Grid::Collisions) on the records, in the same order, so every
// result is the same. The particle pass also folds its integration into the placing.
//
// The turn marks (`done`) are kept in the copy during the walk: every placed particle has its
// turn in its own cell, so its record is marked when it is placed, and nothing reads the
// records' marks during the walk. So the walk reads a particle's record only for the pairs
// that reach the records.
//
// What a pair can change in the copy: the coincidence nudge moves the first particle, and a
// fluid reaction can give either particle a new radius, ID or flags, or remove it. Both
// entries are refreshed after every pair that reaches the records.
//
// Contacts on the copy: in the particle pass of a world without reactions, the copy also holds
// what a solid contact reads and writes (old position, displacement, mass, friction), and the
// walk answers the contacts of two solid particles there, with the same operations in the same
// order. The contact values are taken while placing, which has the records at hand, and kept
// in registry order; the records take the results in the pass that applies the displacements,
// which walks them in that order anyway. A pair that needs the records (a fluid particle,
// coinciding centres) first hands them the copy's results and reads them back after. A contact
// therefore no longer fetches two records from far apart in memory, only two small entries.
#include <kelvara/grid.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KELVARA_AVX2_SCAN 1  // an eight-wide scan, taken when the processor has AVX2
#endif

#include <kelvara/detail/contact.hpp>
#include <kelvara/detail/gridcells.hpp>
#include <kelvara/detail/gridpairs.hpp>
#include <kelvara/detail/integrate.hpp>
#include <kelvara/detail/registry.hpp>
#include <kelvara/detail/scratch.hpp>
#include <kelvara/id.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara {

namespace {

constexpr int kLanes = 4;  // entries tested at once by the SSE2 scan
constexpr int kWideLanes = 8;  // by the AVX2 scan; the arrays keep this many spare at the end

// The distance rejection in float, ahead of the exact one in double: d2 > sum^2 * kFarFactor +
// kFarMargin, all in float, proves d2 >= sum^2 exactly. Each of the float roundings is off by
// at most 2^-24 of its value (the margin covers the absolute error of tiny values), far below
// the 2^-16 allowance; a NaN or an overflow to infinity on the limit's side never rejects. So
// only lanes near contact take the double test.
constexpr float kFarFactor = 1.0f + 0x1p-16f;
constexpr float kFarMargin = 0x1p-100f;

// a particle's flags as the walk reads them
enum : std::uint8_t { kGhost = 1, kDeleted = 2, kActive = 4 /* active == 1 */, kDone = 8 };

// What a solid contact reads and writes of one particle beside the entry (see solidResponse).
struct ContactBody {
    float OX;
    float OY;
    float NX;
    float NY;
    float fricap;
    float mass;
    float friccr;
};

ContactBody contactBodyOf(const Verlet& v) { return {v.OX, v.OY, v.NX, v.NY, v.fricap, v.mass, v.friccr}; }

// The copy's results back into the record (the contact writes nothing else).
void storeContactBody(const ContactBody& b, Verlet& v)
{
    v.OX = b.OX;
    v.OY = b.OY;
    v.NX = b.NX;
    v.NY = b.NY;
    v.fricap = b.fricap;
}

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

// What the walk reads of one particle.
struct Entry {
    float x;
    float y;
    float siz;  // NaN for a fluid particle: it may bond at any distance
    std::int32_t id;
    std::uint8_t state;
};

std::uint8_t stateOf(const Verlet& v)
{
    return static_cast<std::uint8_t>((v.ghost != 0 ? kGhost : 0) | (v.deleted != 0 ? kDeleted : 0) |
                                     (v.active == 1 ? kActive : 0) | (v.done != 0 ? kDone : 0));
}

float sizOf(const Verlet& v) { return v.fluid != 0 ? std::numeric_limits<float>::quiet_NaN() : v.Siz; }

Entry entryOf(const Verlet& v) { return Entry{v.X, v.Y, sizOf(v), v.ID, stateOf(v)}; }

struct FlatWalkHit {
    int pair;  // the cell pair's place in the turn, as in detail::CellTurn
    int i;     // first and second particle, in cell order
    int j;
};

// The particles in cell order and their copies, structure of arrays, reused from step to step.
struct FlatGrid {
    std::vector<int> start;  // per cell: first index in cell order; start[cells] = total
    std::vector<detail::CellBits> occupied;  // bit c % 64 of word c / 64: cell c holds particles
    std::vector<FlatWalkHit> hits;  // the walk's scratch
    // In the stages' shared scratch block, laid out afresh by every pass (sortFlat):
    std::span<Verlet*> order;
    std::span<float> x;
    std::span<float> y;
    std::span<float> siz;
    std::span<std::int32_t> id;
    std::span<std::uint8_t> state;
    std::span<int> cellOf;    // per registry slot: its cell, or -1
    std::span<Entry> staged;  // per registry slot, read while the cells are counted
    bool allSized = true;     // with edges: no placed particle has a NaN radius in the copy (none is fluid)
    // Each cell's edges, for the solid lane test's skipping (see FlatWalk::beyondReach). They
    // cost every particle a little while the cells are refilled, and in a sparse scene the
    // solid test gains nothing over the general one, whose box test settles most groups early.
    // So both are taken only once the last walk passed pairs on for one particle in 32 (a
    // lower bar than contacts on the copy have).
    bool edges = false;
    float widest = 0.0f;      // with edges: the largest magnitude of a radius in the copy
    std::span<float> left;    // with edges, per cell holding particles: the smallest x of its particles ...
    std::span<float> top;     // ... and the smallest y (+inf if all are NaN; other cells' entries are stale)
    // Contacts on the copy (see the top of the file):
    int pairsTaken = 0;  // pairs of the last walk that passed the copy's tests
    bool onCopy = false;
    std::span<int> slotOf;            // in cell order: the registry slot
    std::span<ContactBody> body;      // per registry slot
    std::span<std::uint8_t> touched;  // per registry slot, 1: the body holds results the record has not

    void store(std::size_t at, const Entry& e)
    {
        x[at] = e.x;
        y[at] = e.y;
        siz[at] = e.siz;
        id[at] = e.id;
        state[at] = e.state;
    }
};

thread_local FlatGrid tFlat;

// Whether the last walk passed pairs on to the records for at least one particle in `oneIn`
// of `particles`: a crowded scene, in which what the walk's fast paths cost every particle
// pays for itself.
bool crowded(const FlatGrid& fg, int particles, int oneIn) { return fg.pairsTaken > particles / oneIn; }

// Clear and Sort, plus the flat layout: a counting sort, stable in registry order, whose
// result also refills each cell's VIG in one walk over the cells in memory order.
// `beforePlacing(v)` sees every registered particle, in registry order, just before it is placed.
// `onCopy` asks for contacts on the copy; fg.onCopy tells whether the copy can take them.
template <class BeforePlacing>
void sortFlat(World& w, FlatGrid& fg, bool onCopy, BeforePlacing&& beforePlacing)
{
    const std::size_t cells = detail::cellCount(w);
    Grid* const cellArray = w.gridcells;
    const int count = w.verletcount;
    const Ref<Verlet>* slots = w.verlets.data();
    fg.start.assign(cells + 1, 0);
    fg.onCopy = onCopy && cells != 0;
    fg.edges = crowded(fg, count, 32);
    // the copy holds at most every particle, and spare entries past the last for the scans
    const auto slotCount = static_cast<std::size_t>(count);
    const std::size_t rows = slotCount + kWideLanes;
    const std::size_t bodies = fg.onCopy ? slotCount : 0;
    detail::stageScratch().lay([&](auto&& array) {
        array(fg.cellOf, slotCount);
        array(fg.staged, slotCount);
        array(fg.order, rows);
        array(fg.x, rows);
        array(fg.y, rows);
        array(fg.siz, rows);
        array(fg.id, rows);
        array(fg.state, rows);
        array(fg.slotOf, fg.onCopy ? rows : 0);
        array(fg.body, bodies);
        array(fg.touched, bodies);
        array(fg.left, fg.edges ? cells : 0);
        array(fg.top, fg.edges ? cells : 0);
    });
    int placed = 0;
    if (cells == 0) {
        for (int i = 0; i < count; ++i) {
            beforePlacing(*slots[i]);
        }
    } else {
        const detail::CellMapping map(w);
        for (int i = 0; i < count; ++i) {
            detail::prefetchAhead(slots, i, count, 2);  // the step writes both lines
            Verlet& v = *slots[i];
            beforePlacing(v);
            const int cell = map.cellOf(v);
            fg.cellOf[static_cast<std::size_t>(i)] = cell;
            if (!fg.touched.empty()) {
                fg.touched[static_cast<std::size_t>(i)] = 0;
            }
            if (cell >= 0) {
                v.GD = &cellArray[cell];
                // A mark already set is a host's, or this particle holds two slots; the copy's
                // contacts would then not all reach the record: leave them to the records.
                fg.onCopy = fg.onCopy && v.done == 0;
                fg.staged[static_cast<std::size_t>(i)] = entryOf(v);
                if (!fg.body.empty()) {
                    fg.body[static_cast<std::size_t>(i)] = contactBodyOf(v);
                }
                v.done = 1;  // its turn will come
                ++fg.start[static_cast<std::size_t>(cell) + 1];
                ++placed;
            }
        }
    }
    for (std::size_t c = 1; c <= cells; ++c) {
        fg.start[c] += fg.start[c - 1];
    }
    // the spare entries past the last hold nothing: a scan reads them but never takes them
    for (std::size_t at = static_cast<std::size_t>(placed); at < static_cast<std::size_t>(placed) + kWideLanes; ++at) {
        fg.order[at] = nullptr;
        fg.store(at, Entry{});
    }
    // start[c] runs ahead while cell c fills, ending where cell c + 1 begins ...
    for (int i = 0; i < count && placed != 0; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const int cell = fg.cellOf[slot];
        if (cell < 0) {
            continue;
        }
        const auto at = static_cast<std::size_t>(fg.start[static_cast<std::size_t>(cell)]++);
        fg.order[at] = slots[i].get();
        fg.store(at, fg.staged[slot]);
        if (fg.onCopy) {
            fg.slotOf[at] = i;
        }
    }
    // ... so shifting by one restores the starts
    for (std::size_t c = cells; c > 0; --c) {
        fg.start[c] = fg.start[c - 1];
    }
    fg.start[0] = 0;
    float widest = 0.0f;
    int unsized = 0;
    fg.occupied.assign(cells / 64 + 2, 0);  // a spare word: a read of bits up to 64 cells on stays inside
    for (std::size_t c = 0; c < cells; ++c) {
        Grid& cell = cellArray[c];
        const int begin = fg.start[c];
        const int end = fg.start[c + 1];
        fg.occupied[c / 64] |= static_cast<detail::CellBits>(begin != end) << (c % 64);
        if (begin == end) {
            if (cell.VIGcount != 0) {
                cell.VIGcount = 0;  // an empty cell that stayed empty is only read
            }
            continue;
        }
        cell.VIGcount = 0;
        for (int k = begin; k < end; ++k) {
            detail::appendToCell(cell, fg.order[static_cast<std::size_t>(k)]);
        }
        if (fg.edges) {
            float left = std::numeric_limits<float>::infinity();
            float top = left;
            for (int k = begin; k < end; ++k) {
                const auto at = static_cast<std::size_t>(k);
                left = std::min(left, fg.x[at]);  // a NaN is passed over
                top = std::min(top, fg.y[at]);
                widest = std::max(widest, std::fabs(fg.siz[at]));
                unsized += std::isnan(fg.siz[at]) ? 1 : 0;
            }
            fg.left[c] = left;
            fg.top[c] = top;
        }
    }
    fg.widest = widest;
    fg.allSized = unsized == 0;
}

// The pair walk on the flat arrays: the same pairs reach the records in the same order as
// the plain pass (forEachGridPair with collideCells).
//
// A cell's turn in the plain pass is up to five cell pairs, in this order: (g, g), (g, R),
// (g, D), (D, R), (g, DR). Since a rejection has no effect, the turn first scans for the
// pairs that are not rejected (hits), merging ranges that lie side by side in cell order:
// g and R are neighbours, and so are D and DR, so each particle of g is scanned against two
// ranges instead of four cell pairs. The hits are then taken in the plain order: by cell
// pair, then by first and second particle. Should a hit change the copy (a nudge, a
// reaction), the hits found ahead of it may be stale: the rest of the turn is then walked
// exactly as the plain pass does, cell pair by cell pair.
class FlatWalk {
public:
    FlatWalk(World& w, FlatGrid& fg)
        : w_(w), fg_(fg), start_(fg.start.data()), x_(fg.x.data()), y_(fg.y.data()), siz_(fg.siz.data()),
          id_(fg.id.data()), state_(fg.state.data()), columns_(w.gridcolumns), reach_(static_cast<float>(w.maxsize)),
          sameIdRejects_(w.idalls.empty()), distanceRejects_(w.flreactions.empty()),
          solidOnly_(distanceRejects_ && fg.allSized && fg.edges), width_(detail::gridScanWidth()), onCopy_(fg.onCopy), slotOf_(fg.slotOf.data()), body_(fg.body.data()),
          touched_(fg.touched.data()), stiffness_(w.collisionstiffness)
    {
        fg.hits.clear();
        fg.pairsTaken = 0;
    }

    /// The turn of cell g, which holds particles.
    void turn(int g, bool hasRight, bool hasDown)
    {
        const int r = g + 1;
        const int d = g + columns_;
        const int endG = start_[g + 1];
        std::vector<Hit>& hits = fg_.hits;
        hits.clear();
        // scan: (g, g) and (g, R) as one range, (g, D) and (g, DR) as another
        const int endA = hasRight ? start_[r + 1] : endG;
        const int beginB = hasDown ? start_[d] : 0;
        const int splitB = hasDown ? start_[d + 1] : 0;
        const int endB = hasDown ? (hasRight ? start_[d + 2] : splitB) : 0;
        const TurnRanges ranges{start_[g], endG, endA, beginB, splitB, endB, r, d};
#if defined(KELVARA_AVX2_SCAN)
        if (width_ == kWideLanes) {
            if (solidOnly_) {
                scanTurnWide<SolidLanes8>(ranges);
            } else {
                scanTurnWide<Lanes8>(ranges);
            }
        } else
#endif
#if defined(__SSE2__)
        if (width_ == kLanes) {
            if (solidOnly_) {
                scanTurn<SolidLanes4>(ranges);
            } else {
                scanTurn<Lanes4>(ranges);
            }
        } else
#endif
        {
            scanTurn<Lanes1>(ranges);
        }
        // take the hits in the plain order; g's particles are marked one by one in (g, g)
        int marked = start_[g];
        for (int k = 0; k < kCellPairs; ++k) {
            for (const Hit& h : hits) {  // in scan order, which within one cell pair is the plain order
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
                    finishExactly(g, hasRight, hasDown, k, h.i, h.j + 1, pActive);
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

    /// The cell pair (a, b) of the plain pass, as collideCells walks it.
    void cellPair(int a, int b) { cellPairFrom(a, b, start_[a], -1, false); }

private:
    static constexpr int kCellPairs = detail::CellTurn::kPairs;

    using Hit = FlatWalkHit;

    // A pair to take later in the turn. What it will read (the contact values of the copy, or
    // else the records) lies far apart in memory and is most likely out of the cache, so it is
    // fetched now, while the scans go on.
    void found(const Hit& h)
    {
        fg_.hits.push_back(h);
        if (onCopy_) {
            __builtin_prefetch(&body_[slotOf_[h.i]]);
            __builtin_prefetch(&body_[slotOf_[h.j]]);
            return;
        }
        for (const Verlet* v : {fg_.order[static_cast<std::size_t>(h.i)], fg_.order[static_cast<std::size_t>(h.j)]}) {
            __builtin_prefetch(v);
            __builtin_prefetch(reinterpret_cast<const char*>(v) + 64);  // fluid, friccr
        }
    }

    // The rest of g's turn from cell pair k, particle i (whose turn began with pActive),
    // partner j, exactly as the plain pass.
    void finishExactly(int g, bool hasRight, bool hasDown, int k, int i, int j, bool pActive)
    {
        const detail::CellTurn t = detail::cellTurn(g, columns_, hasRight, hasDown);
        cellPairFrom(t.first[k], t.second[k], i, j, pActive);
        for (int next = k + 1; next < kCellPairs; ++next) {
            if (t.present[next]) {
                cellPair(t.first[next], t.second[next]);
            }
        }
    }

    // collideCells on the flat arrays, starting at first particle iFrom; jFrom >= 0 resumes
    // iFrom's turn, begun with iFromActive, at that partner.
    void cellPairFrom(int a, int b, int iFrom, int jFrom, bool iFromActive)
    {
        const int endA = start_[a + 1];
        const int beginB = start_[b];
        const int endB = start_[b + 1];
        if (start_[a] == endA || beginB == endB) {
            return;
        }
        const bool sameCell = a == b;
        for (int i = iFrom; i < endA; ++i) {
            int j = sameCell ? i + 1 : beginB;  // the earlier particles of its own cell have had their turn
            bool pActive = iFromActive;
            if (i == iFrom && jFrom >= 0) {
                j = jFrom;
            } else {
                if (sameCell) {
                    state_[i] |= kDone;
                }
                if ((state_[i] & (kGhost | kDeleted)) != 0) {
                    continue;
                }
                // read once at the start of the turn, as the plain pass does, even if a reaction changes it
                pActive = (state_[i] & kActive) != 0;
            }
            scan(i, j, endB, [&](int partner) { take(i, partner, pActive); });  // the scan rereads the copy anyway
        }
    }

    // The ranges of a turn's scans, in cell order: g's particles [begin, end), scanned against
    // the rest of g and R up to endRight (R is [end, endRight), empty without R), and against
    // D and DR, [beginDown, endDown) split at splitDown (empty without D); then D's particles
    // against R.
    // `right` and `down` are the cells R and D.
    struct TurnRanges {
        int begin;
        int end;
        int endRight;
        int beginDown;
        int splitDown;
        int endDown;
        int right;
        int down;
    };

    // The edges of the neighbours' particles in a turn: the smallest x in R, the smallest y in
    // D and DR, the smallest x in DR; an empty or missing neighbour has none (+inf).
    struct Edges {
        float right;
        float down;
        float downRight;
    };

    Edges edgesOf(const TurnRanges& t) const
    {
        const float inf = std::numeric_limits<float>::infinity();
        const auto edge = [inf](std::span<const float> edges, int cell, bool holds) {
            return holds ? edges[static_cast<std::size_t>(cell)] : inf;
        };
        const bool holdsDownRight = t.endDown != t.splitDown;
        return Edges{edge(fg_.left, t.right, t.endRight != t.end),
                     std::min(edge(fg_.top, t.down, t.splitDown != t.beginDown), edge(fg_.top, t.down + 1, holdsDownRight)),
                     edge(fg_.left, t.down + 1, holdsDownRight)};
    }

    // With the solid lane test, a particle farther than any radius sum from the nearest edge of
    // a neighbour's particles (their smallest x, or y) skips that neighbour: every pair there
    // has |dx| (or |dy|), and so the distance, at least that sum, which the plain pass rejects.
    // Float subtraction is monotonic, so the gap computed here is at most each pair's |dx| in
    // the lanes; the gap must be positive, so coinciding centres are never skipped.
    bool beyondReach(int i, float gap) const
    {
        const float reach = std::fabs(siz_[i]) + fg_.widest;  // at least |Siz + Siz| of every pair of i
        return gap > 0.0f && gap >= reach;
    }

    // A turn's scans with one lane width. A hit here is only listed, which changes no copy,
    // so each particle's lanes are set up once for both of its ranges.
    template <class Lanes>
    [[gnu::always_inline]] inline void scanTurn(const TurnRanges& t)
    {
        const float none = -std::numeric_limits<float>::infinity();
        Edges edges{none, none, none};  // no gap: skips nothing
        if constexpr (Lanes::kSolid) {
            if (edgesHold_) {
                edges = edgesOf(t);
            }
        }
        for (int i = t.begin; i < t.end; ++i) {
            if ((state_[i] & (kGhost | kDeleted)) != 0) {
                continue;
            }
            const Lanes first(*this, i);
            int endRight = t.endRight;
            int endDown = t.endDown;
            if constexpr (Lanes::kSolid) {
                endRight = beyondReach(i, edges.right - x_[i]) ? t.end : endRight;
                if (beyondReach(i, edges.down - y_[i])) {
                    endDown = t.beginDown;
                } else if (beyondReach(i, edges.downRight - x_[i])) {
                    endDown = t.splitDown;
                }
            }
            scanListing(first, i + 1, endRight, [&](int j) { found(Hit{j < t.end ? 0 : 1, i, j}); });
            scanListing(first, t.beginDown, endDown, [&](int j) { found(Hit{j < t.splitDown ? 2 : 4, i, j}); });
        }
        if (t.endRight == t.end) {
            return;  // no R, or an empty one
        }
        for (int i = t.beginDown; i < t.splitDown; ++i) {
            if constexpr (Lanes::kSolid) {
                if (beyondReach(i, edges.right - x_[i])) {
                    continue;
                }
            }
            if ((state_[i] & (kGhost | kDeleted)) == 0) {
                scanListing(Lanes(*this, i), t.end, t.endRight, [&](int j) { found(Hit{3, i, j}); });
            }
        }
    }

#if defined(KELVARA_AVX2_SCAN)
    // flattened, so that the lane tests inline into code built for AVX2
    template <class Lanes>
    __attribute__((target("avx2"), flatten)) void scanTurnWide(const TurnRanges& t)
    {
        scanTurn<Lanes>(t);
    }
#endif

    // Calls hit(j) for each j in [from, to) whose pair with the probe's particle is not
    // rejected, in order; hit must not change the copy.
    template <class Lanes, class HitFn>
    [[gnu::always_inline]] inline void scanListing(const Lanes& first, int from, int to, HitFn&& hit)
    {
        constexpr int kWidth = Lanes::kWidth;
        for (int j = from; j < to; j += kWidth) {
            const unsigned lanes = to - j >= kWidth ? (1u << kWidth) - 1u : (1u << (to - j)) - 1u;
            for (unsigned open = first.notRejected(j) & lanes; open != 0; open &= open - 1) {
                hit(j + __builtin_ctz(open));
            }
        }
    }

    // Calls hit(j) for each j in [from, to) whose pair with i is not rejected, in order. The
    // copy of i and the reach are read afresh after each hit, which may change them.
    template <class HitFn>
    void scan(int i, int from, int to, HitFn&& hit)
    {
#if defined(KELVARA_AVX2_SCAN)
        if (width_ == kWideLanes) {
            if (solidOnly_) {
                scanWide<SolidLanes8>(i, from, to, hit);
            } else {
                scanWide<Lanes8>(i, from, to, hit);
            }
            return;
        }
#endif
#if defined(__SSE2__)
        if (width_ == kLanes) {
            if (solidOnly_) {
                scanWith<SolidLanes4>(i, from, to, hit);
            } else {
                scanWith<Lanes4>(i, from, to, hit);
            }
            return;
        }
#endif
        scanWith<Lanes1>(i, from, to, hit);
    }

    // The scan's loop for a lane width: groups of partners are tested until one holds a pair
    // that is not rejected; the first such partner is handed on and the scan restarts after it.
    template <class Lanes, class HitFn>
    inline void scanWith(int i, int from, int to, HitFn& hit)
    {
        constexpr int kWidth = Lanes::kWidth;
        int j = from;
        while (j < to) {
            const Lanes first(*this, i);  // i's copy in every lane
            unsigned open = 0;
            for (; j < to; j += kWidth) {
                const unsigned lanes = to - j >= kWidth ? (1u << kWidth) - 1u : (1u << (to - j)) - 1u;
                open = first.notRejected(j) & lanes;
                if (open != 0) {
                    break;
                }
            }
            if (open == 0) {
                return;
            }
            j += __builtin_ctz(open);
            hit(j);
            ++j;
        }
    }

#if defined(KELVARA_AVX2_SCAN)
    // the eight-wide scan; flattened, so that the lane tests inline into code built for AVX2
    template <class Lanes, class HitFn>
    __attribute__((target("avx2"), flatten)) void scanWide(int i, int from, int to, HitFn& hit)
    {
        scanWith<Lanes>(i, from, to, hit);
    }
#endif

    // Bit l of notRejected(j) is set unless entry j + l certainly leaves the pair (i, j + l)
    // untouched. Every test of the plain pass is a pure read except the coincidence nudge, so
    // their order does not matter as long as coinciding centres always go on to the records:
    //   - outside the maxsize box: no contact;
    //   - the same ID with no `idalls` record: never collide;
    //   - without reactions, two non-fluid particles only meet through the solid response,
    //     when float(sqrt(d2)) < Siz + Siz. Rounding is monotonic and the radius sum is a
    //     float, so d2 >= sum^2 (exact in double) means no response. A NaN sum never rejects.
    //     A test in float (see kFarFactor) settles all but the lanes near contact.
    // Each lane makes the same operations; the probe holds i's copy spread over the lanes.

    // What every lane width reads: the copy's arrays and the walk's rules.
    struct LaneInputs {
        explicit LaneInputs(const FlatWalk& walk)
            : x(walk.x_), y(walk.y_), siz(walk.siz_), id(walk.id_), reachOne(walk.reach_),
              sameIdRejects(walk.sameIdRejects_), distanceRejects(walk.distanceRejects_)
        {
        }

        const float* x;
        const float* y;
        const float* siz;
        const std::int32_t* id;
        float reachOne;
        bool sameIdRejects;
        bool distanceRejects;
    };

    // One partner at a time, without vector instructions: the lane tests' plain form.
    struct Lanes1 : LaneInputs {
        static constexpr int kWidth = 1;
        static constexpr bool kSolid = false;

        Lanes1(const FlatWalk& walk, int i) : LaneInputs(walk), px(x[i]), py(y[i]), psiz(siz[i]), pid(id[i]) {}

        unsigned notRejected(int j) const
        {
            const float dx = px - x[j];
            const float dy = py - y[j];
            if (dx == 0.0f && dy == 0.0f) {
                return 1;
            }
            if (!(std::fabs(dx) < reachOne && std::fabs(dy) < reachOne)) {
                return 0;
            }
            if (sameIdRejects && pid == id[j]) {
                return 0;
            }
            if (distanceRejects) {
                const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
                const double sum = psiz + siz[j];
                return d2 >= sum * sum ? 0 : 1;
            }
            return 1;
        }

        float px;
        float py;
        float psiz;
        std::int32_t pid;
    };

#if defined(__SSE2__)
    struct Lanes4 : LaneInputs {
        static constexpr int kWidth = kLanes;
        static constexpr bool kSolid = false;

        Lanes4(const FlatWalk& walk, int i)
            : LaneInputs(walk), px(_mm_set1_ps(x[i])), py(_mm_set1_ps(y[i])), psiz(_mm_set1_ps(siz[i])),
              reach(_mm_set1_ps(reachOne)), pid(_mm_set1_epi32(id[i]))
        {
        }

        [[gnu::always_inline]] unsigned notRejected(int j) const
        {
            const __m128 dx = _mm_sub_ps(px, _mm_loadu_ps(x + j));
            const __m128 dy = _mm_sub_ps(py, _mm_loadu_ps(y + j));
            const __m128 zero = _mm_setzero_ps();
            const auto coincide =
                static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(dx, zero), _mm_cmpeq_ps(dy, zero))));
            const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
            __m128 open = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(dx, magnitude), reach),
                                     _mm_cmplt_ps(_mm_and_ps(dy, magnitude), reach));
            if (sameIdRejects) {
                const __m128i ids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(id + j));
                open = _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(ids, pid)), open);
            }
            auto bits = static_cast<unsigned>(_mm_movemask_ps(open));
            if (!distanceRejects || bits == 0) {
                return coincide | bits;
            }
            const __m128 sum = _mm_add_ps(psiz, _mm_loadu_ps(siz + j));
            const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128 limit =
                _mm_add_ps(_mm_mul_ps(_mm_mul_ps(sum, sum), _mm_set1_ps(kFarFactor)), _mm_set1_ps(kFarMargin));
            bits &= ~static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(d2, limit)));
            if (bits != 0) {
                const __m128d dxLow = _mm_cvtps_pd(dx);
                const __m128d dyLow = _mm_cvtps_pd(dy);
                const __m128d dxHigh = _mm_cvtps_pd(_mm_movehl_ps(dx, dx));
                const __m128d dyHigh = _mm_cvtps_pd(_mm_movehl_ps(dy, dy));
                const __m128d sumLow = _mm_cvtps_pd(sum);
                const __m128d sumHigh = _mm_cvtps_pd(_mm_movehl_ps(sum, sum));
                const __m128d d2Low = _mm_add_pd(_mm_mul_pd(dxLow, dxLow), _mm_mul_pd(dyLow, dyLow));
                const __m128d d2High = _mm_add_pd(_mm_mul_pd(dxHigh, dxHigh), _mm_mul_pd(dyHigh, dyHigh));
                const auto near =
                    static_cast<unsigned>(_mm_movemask_pd(_mm_cmpnge_pd(d2Low, _mm_mul_pd(sumLow, sumLow))) |
                                          (_mm_movemask_pd(_mm_cmpnge_pd(d2High, _mm_mul_pd(sumHigh, sumHigh))) << 2));
                bits &= near;
            }
            return coincide | bits;
        }

        __m128 px;
        __m128 py;
        __m128 psiz;
        __m128 reach;
        __m128i pid;
    };

    // The lane test of a walk in a crowded scene (see FlatGrid::edges) in which the distance
    // test alone settles every pair: no reactions, and no particle whose radius is NaN in the
    // copy (a fluid one). A lane is open when the float test of Lanes4 cannot prove
    // d2 >= sum^2, unless the IDs reject it; d2 == 0 in float (coinciding centres, and a few
    // more) is open whatever the IDs. That opens every lane Lanes4 opens and hardly any more:
    // the maxsize box and the exact test in double are left to take(), which makes every test
    // of the plain pass on what it is handed, so a lane opened in excess is merely rejected
    // there.
    struct SolidLanes4 : LaneInputs {
        static constexpr int kWidth = kLanes;
        static constexpr bool kSolid = true;

        SolidLanes4(const FlatWalk& walk, int i)
            : LaneInputs(walk), px(_mm_set1_ps(x[i])), py(_mm_set1_ps(y[i])), psiz(_mm_set1_ps(siz[i])),
              pid(_mm_set1_epi32(id[i]))
        {
        }

        [[gnu::always_inline]] unsigned notRejected(int j) const
        {
            const __m128 dx = _mm_sub_ps(px, _mm_loadu_ps(x + j));
            const __m128 dy = _mm_sub_ps(py, _mm_loadu_ps(y + j));
            const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128 sum = _mm_add_ps(psiz, _mm_loadu_ps(siz + j));
            const __m128 limit =
                _mm_add_ps(_mm_mul_ps(_mm_mul_ps(sum, sum), _mm_set1_ps(kFarFactor)), _mm_set1_ps(kFarMargin));
            const __m128 far = _mm_cmpgt_ps(d2, limit);
            if (!sameIdRejects) {
                return static_cast<unsigned>(_mm_movemask_ps(far)) ^ 0xFu;
            }
            const __m128i ids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(id + j));
            const __m128 sameId = _mm_castsi128_ps(_mm_cmpeq_epi32(ids, pid));
            const __m128 kept = _mm_andnot_ps(_mm_cmpeq_ps(d2, _mm_setzero_ps()), sameId);  // same ID, apart
            return static_cast<unsigned>(_mm_movemask_ps(_mm_or_ps(far, kept))) ^ 0xFu;
        }

        __m128 px;
        __m128 py;
        __m128 psiz;
        __m128i pid;
    };
#endif

#if defined(KELVARA_AVX2_SCAN)
    struct Lanes8 : LaneInputs {
        static constexpr int kWidth = kWideLanes;
        static constexpr bool kSolid = false;

        __attribute__((target("avx2"))) Lanes8(const FlatWalk& walk, int i)
            : LaneInputs(walk), px(_mm256_set1_ps(x[i])), py(_mm256_set1_ps(y[i])), psiz(_mm256_set1_ps(siz[i])),
              reach(_mm256_set1_ps(reachOne)), pid(_mm256_set1_epi32(id[i]))
        {
        }

        __attribute__((target("avx2"))) unsigned notRejected(int j) const
        {
            const __m256 dx = _mm256_sub_ps(px, _mm256_loadu_ps(x + j));
            const __m256 dy = _mm256_sub_ps(py, _mm256_loadu_ps(y + j));
            const __m256 zero = _mm256_setzero_ps();
            const auto coincide = static_cast<unsigned>(_mm256_movemask_ps(
                _mm256_and_ps(_mm256_cmp_ps(dx, zero, _CMP_EQ_OQ), _mm256_cmp_ps(dy, zero, _CMP_EQ_OQ))));
            const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
            __m256 open = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(dx, magnitude), reach, _CMP_LT_OQ),
                                        _mm256_cmp_ps(_mm256_and_ps(dy, magnitude), reach, _CMP_LT_OQ));
            if (sameIdRejects) {
                const __m256i ids = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(id + j));
                open = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(ids, pid)), open);
            }
            auto bits = static_cast<unsigned>(_mm256_movemask_ps(open));
            if (!distanceRejects || bits == 0) {
                return coincide | bits;
            }
            const __m256 sum = _mm256_add_ps(psiz, _mm256_loadu_ps(siz + j));
            const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
            const __m256 limit = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(sum, sum), _mm256_set1_ps(kFarFactor)),
                                               _mm256_set1_ps(kFarMargin));
            bits &= ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(d2, limit, _CMP_GT_OQ)));
            if (bits != 0) {
                unsigned near = 0;
                for (int half = 0; half < 2; ++half) {
                    const __m128 dxHalf = half == 0 ? _mm256_castps256_ps128(dx) : _mm256_extractf128_ps(dx, 1);
                    const __m128 dyHalf = half == 0 ? _mm256_castps256_ps128(dy) : _mm256_extractf128_ps(dy, 1);
                    const __m128 sumHalf = half == 0 ? _mm256_castps256_ps128(sum) : _mm256_extractf128_ps(sum, 1);
                    const __m256d dxd = _mm256_cvtps_pd(dxHalf);
                    const __m256d dyd = _mm256_cvtps_pd(dyHalf);
                    const __m256d sumd = _mm256_cvtps_pd(sumHalf);
                    const __m256d d2d = _mm256_add_pd(_mm256_mul_pd(dxd, dxd), _mm256_mul_pd(dyd, dyd));
                    near |= static_cast<unsigned>(
                                _mm256_movemask_pd(_mm256_cmp_pd(d2d, _mm256_mul_pd(sumd, sumd), _CMP_NGE_UQ)))
                            << (4 * half);
                }
                bits &= near;
            }
            return coincide | bits;
        }

        __m256 px;
        __m256 py;
        __m256 psiz;
        __m256 reach;
        __m256i pid;
    };

    // SolidLanes4's test, eight lanes at a time.
    struct SolidLanes8 : LaneInputs {
        static constexpr int kWidth = kWideLanes;
        static constexpr bool kSolid = true;

        __attribute__((target("avx2"))) SolidLanes8(const FlatWalk& walk, int i)
            : LaneInputs(walk), px(_mm256_set1_ps(x[i])), py(_mm256_set1_ps(y[i])), psiz(_mm256_set1_ps(siz[i])),
              pid(_mm256_set1_epi32(id[i]))
        {
        }

        __attribute__((target("avx2"))) unsigned notRejected(int j) const
        {
            const __m256 dx = _mm256_sub_ps(px, _mm256_loadu_ps(x + j));
            const __m256 dy = _mm256_sub_ps(py, _mm256_loadu_ps(y + j));
            const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
            const __m256 sum = _mm256_add_ps(psiz, _mm256_loadu_ps(siz + j));
            const __m256 limit = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(sum, sum), _mm256_set1_ps(kFarFactor)),
                                               _mm256_set1_ps(kFarMargin));
            const __m256 far = _mm256_cmp_ps(d2, limit, _CMP_GT_OQ);
            if (!sameIdRejects) {
                return static_cast<unsigned>(_mm256_movemask_ps(far)) ^ 0xFFu;
            }
            const __m256i ids = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(id + j));
            const __m256 sameId = _mm256_castsi256_ps(_mm256_cmpeq_epi32(ids, pid));
            const __m256 apart = _mm256_cmp_ps(d2, _mm256_setzero_ps(), _CMP_NEQ_UQ);
            return static_cast<unsigned>(_mm256_movemask_ps(_mm256_or_ps(far, _mm256_and_ps(apart, sameId)))) ^ 0xFFu;
        }

        __m256 px;
        __m256 py;
        __m256 psiz;
        __m256i pid;
    };
#endif

    // The tests of the plain pass that need the records, then the pair itself. False when the
    // pair changed the copy (or the reach).
    bool take(int i, int j, bool pActive)
    {
        Verlet& p = *fg_.order[static_cast<std::size_t>(i)];
        Verlet& q = *fg_.order[static_cast<std::size_t>(j)];
        const std::uint8_t qState = state_[j];
        // q has had its turn (its own cell's walk has passed it)
        const bool qDone = (qState & kDone) != 0;
        if (&p == &q || qDone || !(pActive || (qState & kActive) != 0) || (qState & kDeleted) != 0) {
            return true;
        }
        ++fg_.pairsTaken;
        if (onCopy_) {
            if (answerOnCopy(i, j)) {
                return true;
            }
            handOver(i, p);
            handOver(j, q);
        }
        detail::collideVerletsUnmarked(w_, p, q);
        if (onCopy_) {
            body_[slotOf_[i]] = contactBodyOf(p);
            body_[slotOf_[j]] = contactBodyOf(q);
        }
        const bool same = refresh(i, p) & refresh(j, q);
        // The cells' edges were taken from the copy as placed. A nudge moves a particle of the
        // turn's own cell, whose edges no later turn reads, but the walk does not rely on it:
        // once the copy changes, no neighbour is skipped for the rest of the walk.
        edgesHold_ = edgesHold_ && same;
        const float reach = static_cast<float>(w_.maxsize);
        const bool sameReach = reach == reach_;
        reach_ = reach;
        return same && sameReach;
    }

    // The pair (i, j) on the copy, exactly as collideVerletsUnmarked answers it on the records
    // for two solid particles in a world without reactions; false, untouched, when the pair
    // needs the records: a fluid particle (or a NaN radius), or coinciding centres (the nudge).
    bool answerOnCopy(int i, int j)
    {
        const float sizI = siz_[i];
        const float sizJ = siz_[j];
        if (std::isnan(sizI) || std::isnan(sizJ)) {
            return false;
        }
        const float dx = x_[i] - x_[j];
        const float dy = y_[i] - y_[j];
        if (dx == 0.0f && dy == 0.0f) {
            return false;
        }
        const std::uint8_t stateI = state_[i];
        const std::uint8_t stateJ = state_[j];
        if ((stateJ & kGhost) != 0 || !(std::fabs(dx) < reach_ && std::fabs(dy) < reach_) ||
            (id_[i] == id_[j] && w_.idalls.empty()) || ((stateI | stateJ) & kDeleted) != 0 ||
            !detail::idVerletsCollide(w_, id_[i], id_[j])) {
            return true;
        }
        const float dist = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
        const float radiusSum = sizI + sizJ;
        if (dist > 0.0f && dist < radiusSum) {
            CopyParticle a = copyParticle(i, stateI);
            CopyParticle b = copyParticle(j, stateJ);
            detail::solidResponse(stiffness_, a, b, dx, dy, dist, radiusSum);
            touched_[slotOf_[i]] = 1;
            touched_[slotOf_[j]] = 1;
        }
        return true;
    }

    CopyParticle copyParticle(int k, std::uint8_t state)
    {
        ContactBody& b = body_[slotOf_[k]];
        return CopyParticle{x_[k], y_[k], (state & kActive) != 0 ? 1 : 0, b.OX, b.OY, b.NX, b.NY, b.fricap, b.mass,
                            b.friccr};
    }

    // Before a pair on the records: the copy's contacts so far reach the record.
    void handOver(int k, Verlet& v)
    {
        const int slot = slotOf_[k];
        if (touched_[slot] != 0) {
            storeContactBody(body_[slot], v);
        }
    }

    // The record's values again; the turn mark lives here during the walk. False when they
    // differ from the copy.
    bool refresh(int k, const Verlet& v)
    {
        const auto at = static_cast<std::size_t>(k);
        Entry e = entryOf(v);
        e.state = static_cast<std::uint8_t>((e.state & ~kDone) | (state_[at] & kDone));
        const bool same = std::bit_cast<std::uint32_t>(e.x) == std::bit_cast<std::uint32_t>(x_[at]) &&
                          std::bit_cast<std::uint32_t>(e.y) == std::bit_cast<std::uint32_t>(y_[at]) &&
                          std::bit_cast<std::uint32_t>(e.siz) == std::bit_cast<std::uint32_t>(siz_[at]) &&
                          e.id == id_[at] && e.state == state_[at];
        if (!same) {
            fg_.store(at, e);
        }
        return same;
    }


    World& w_;
    FlatGrid& fg_;
    const int* start_;
    // the arrays' storage does not move during the walk
    const float* x_;
    const float* y_;
    const float* siz_;
    const std::int32_t* id_;
    std::uint8_t* state_;
    int columns_;
    float reach_;  // the maxsize box: a contact is possible only inside it
    bool sameIdRejects_;
    bool distanceRejects_;
    bool solidOnly_;  // the solid lane test and the skipping of neighbours out of reach (see SolidLanes4)
    bool edgesHold_ = true;  // no pair has changed the copy since the cells' edges were taken
    int width_;  // partners tested at once: 1, 4 (SSE2) or 8 (AVX2)
    bool onCopy_;  // contacts on the copy (fg.onCopy)
    const int* slotOf_;
    ContactBody* body_;
    std::uint8_t* touched_;
    double stiffness_;
};

}  // namespace

int& detail::gridScanWidth()
{
#if defined(KELVARA_AVX2_SCAN)
    static int width = __builtin_cpu_supports("avx2") ? kWideLanes : kLanes;
#elif defined(__SSE2__)
    static int width = kLanes;
#else
    static int width = 1;
#endif
    return width;
}

namespace {

// The pair walk over all cells, in the visiting order of forEachGridPair.
void walkPairs(World& w, FlatGrid& fg)
{
    FlatWalk walk(w, fg);
    const detail::CellBits* const occupied = fg.occupied.data();
    // bits c .. c + n - 1 of the bitmap, from the word holding c and the next
    const auto cellsOccupied = [occupied](int c, int n) {
        const auto at = static_cast<std::size_t>(c);
        const unsigned shift = at % 64;
        detail::CellBits bits = occupied[at / 64] >> shift;
        if (shift != 0) {
            bits |= occupied[at / 64 + 1] << (64 - shift);
        }
        return n == 64 ? bits : bits & ((detail::CellBits{1} << n) - 1);
    };
    detail::forEachCellTurn(
        w.gridcolumns, w.gridrows, cellsOccupied,
        [&walk](int g, bool hasRight, bool hasDown) { walk.turn(g, hasRight, hasDown); },
        [&walk](int a, int b) { walk.cellPair(a, b); });
}

}  // namespace

int Grid::Update()
{
    World& w = world();
    FlatGrid& fg = tFlat;
    sortFlat(w, fg, false, [](Verlet&) {});
    walkPairs(w, fg);
    return 0;
}

void detail::particlePassWithGrid(World& w)
{
    FlatGrid& fg = tFlat;
    detail::Integrator integrate(w);
    // Contacts on the copy cost every particle a little while placing and save a good deal on
    // every pair that gets past the copy's tests. So they are taken once the last walk had such
    // a pair for one particle in eight (a scene with piles, not a sparse one), and never in a
    // world with reactions, which remove particles and change anything of their two.
    const bool onCopy = w.flreactions.empty() && crowded(fg, w.verletcount, 8);
    sortFlat(w, fg, onCopy, integrate);
    w.maxsize = integrate.maxsize();
    walkPairs(w, fg);
    // The displacements, with the copy's contacts handed to the records on the way. Nothing
    // in a walk with contacts on the copy adds or removes a particle, so the slots are those
    // the copy was laid out from.
    if (!fg.onCopy) {
        detail::applyDisplacements(w, [](int, Verlet&) {});
        return;
    }
    KV_ASSERT(static_cast<std::size_t>(w.verletcount) == fg.body.size(), "the registry kept its particles");
    detail::applyDisplacements(w, [&fg](int slot, Verlet& p) {
        const auto at = static_cast<std::size_t>(slot);
        if (fg.touched[at] != 0) {
            storeContactBody(fg.body[at], p);
        }
    });
}

}  // namespace kelvara
