// grid_update.cpp: the grid's per-step pass (Grid::Update): empty the cells, place every
// particle, collide neighbouring cells.
//
// Update sorts and collides in one go, so between the two nothing can move a particle or put
// it in a second cell. Beside the cells it therefore lays the particles out in one array in
// cell order (each cell's run in the order of its VIG), with a compact copy of what the pair
// rejections read: position, radius and ID. Most offered pairs are rejected from that copy,
// four at a time, without touching the particle records; the rest take exactly the tests of
// the plain pass (Grid::Collisions) on the records, in the same order, so every result is
// the same.
//
// The turn marks (`done`) are kept in the copy during the walk: every placed particle has its
// turn in its own cell, so its record is marked when it is placed, and nothing reads the
// records' marks during the walk. So the walk reads a particle's record only for the pairs
// that reach the records.
//
// What a pair can change in the copy: the coincidence nudge moves the first particle, and a
// fluid reaction can give either particle a new radius, ID or flags, or remove it. Both
// entries are refreshed after every pair that reaches the records.
#include <kelvara/grid.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <kelvara/detail/gridcells.hpp>
#include <kelvara/detail/gridpairs.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara {

namespace {

constexpr int kLanes = 4;  // entries tested at once; the arrays keep this many spare at the end

// a particle's flags as the walk reads them
enum : std::uint8_t { kGhost = 1, kDeleted = 2, kActive = 4 /* active == 1 */, kDone = 8 };

// What the walk reads of one particle.
struct Entry {
    float x;
    float y;
    float siz;  // NaN for a fluid particle: it may bond at any distance
    std::int32_t id;
    std::uint8_t state;
};

Entry entryOf(const Verlet& v)
{
    const auto state = static_cast<std::uint8_t>((v.ghost != 0 ? kGhost : 0) | (v.deleted != 0 ? kDeleted : 0) |
                                                 (v.active == 1 ? kActive : 0) | (v.done != 0 ? kDone : 0));
    return Entry{v.X, v.Y, v.fluid != 0 ? std::numeric_limits<float>::quiet_NaN() : v.Siz, v.ID, state};
}

// The particles in cell order and their copies, structure of arrays, reused from step to step.
struct FlatGrid {
    std::vector<int> start;  // per cell: first index in cell order; start[cells] = total
    std::vector<Verlet*> order;
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> siz;
    std::vector<std::int32_t> id;
    std::vector<std::uint8_t> state;
    std::vector<int> cellOf;    // per registry slot: its cell, or -1
    std::vector<Entry> staged;  // per registry slot, read while the cells are counted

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

// Clear and Sort, plus the flat layout: a counting sort, stable in registry order, whose
// result also refills each cell's VIG in one walk over the cells in memory order.
void sortFlat(World& w, FlatGrid& fg)
{
    const std::size_t cells = detail::cellCount(w);
    Grid* const cellArray = w.gridcells;
    const int count = w.verletcount;
    const Ref<Verlet>* slots = w.verlets.data();
    fg.start.assign(cells + 1, 0);
    fg.cellOf.resize(static_cast<std::size_t>(count));
    fg.staged.resize(static_cast<std::size_t>(count));
    int placed = 0;
    if (cells != 0) {
        const detail::CellMapping map(w);
        for (int i = 0; i < count; ++i) {
            Verlet& v = *slots[i];
            const int cell = map.cellOf(v);
            fg.cellOf[static_cast<std::size_t>(i)] = cell;
            if (cell >= 0) {
                v.GD = &cellArray[cell];
                fg.staged[static_cast<std::size_t>(i)] = entryOf(v);
                v.done = 1;  // its turn will come
                ++fg.start[static_cast<std::size_t>(cell) + 1];
                ++placed;
            }
        }
    }
    for (std::size_t c = 1; c <= cells; ++c) {
        fg.start[c] += fg.start[c - 1];
    }
    const std::size_t total = static_cast<std::size_t>(placed) + kLanes;
    fg.order.resize(total);
    fg.x.resize(total);
    fg.y.resize(total);
    fg.siz.resize(total);
    fg.id.resize(total);
    fg.state.resize(total);
    // start[c] runs ahead while cell c fills, ending where cell c + 1 begins ...
    for (int i = 0; i < count && placed != 0; ++i) {
        const int cell = fg.cellOf[static_cast<std::size_t>(i)];
        if (cell >= 0) {
            const int at = fg.start[static_cast<std::size_t>(cell)]++;
            fg.order[static_cast<std::size_t>(at)] = slots[i].get();
            fg.store(static_cast<std::size_t>(at), fg.staged[static_cast<std::size_t>(i)]);
        }
    }
    // ... so shifting by one restores the starts
    for (std::size_t c = cells; c > 0; --c) {
        fg.start[c] = fg.start[c - 1];
    }
    fg.start[0] = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        Grid& cell = cellArray[c];
        cell.VIGcount = 0;
        for (int k = fg.start[c]; k < fg.start[c + 1]; ++k) {
            detail::appendToCell(cell, fg.order[static_cast<std::size_t>(k)]);
        }
    }
}

// collideCells on the flat arrays: the same pairs reach the records in the same order.
class FlatPairs {
public:
    FlatPairs(World& w, FlatGrid& fg)
        : w_(w), fg_(fg), start_(fg.start.data()), x_(fg.x.data()), y_(fg.y.data()), siz_(fg.siz.data()),
          id_(fg.id.data()), reach_(static_cast<float>(w.maxsize)),
          sameIdRejects_(w.idalls.empty()), distanceRejects_(w.flreactions.empty())
    {
    }

    void operator()(int a, int b)
    {
        const int beginA = start_[a];
        const int endA = start_[a + 1];
        const int beginB = start_[b];
        const int endB = start_[b + 1];
        if (beginA == endA || beginB == endB) {
            return;
        }
        const bool sameCell = a == b;
        for (int i = beginA; i < endA; ++i) {
            std::uint8_t& pState = fg_.state[static_cast<std::size_t>(i)];
            if (sameCell) {
                pState |= kDone;
            }
            if ((pState & (kGhost | kDeleted)) != 0) {
                continue;
            }
            const bool pActive = (pState & kActive) != 0;
            // the earlier particles of its own cell have had their turn (done): start after p
#if defined(__SSE2__)
            int j = sameCell ? i + 1 : beginB;
            while (j < endB) {
                const unsigned lanes = endB - j >= kLanes ? 0xFu : (1u << (endB - j)) - 1u;
                const unsigned open = notRejected(i, j) & lanes;
                if (open == 0) {
                    j += kLanes;
                    continue;
                }
                j += __builtin_ctz(open);
                onRecords(i, j, pActive);
                ++j;
            }
#else
            Probe pr = probe(i);
            for (int j = sameCell ? i + 1 : beginB; j < endB; ++j) {
                if (!rejected(pr, j)) {
                    onRecords(i, j, pActive);
                    pr = probe(i);
                }
            }
#endif
        }
    }

private:
    // The tests of the plain pass that need the records, then the pair itself.
    void onRecords(int i, int j, bool pActive)
    {
        Verlet& p = *fg_.order[static_cast<std::size_t>(i)];
        Verlet& q = *fg_.order[static_cast<std::size_t>(j)];
        const std::uint8_t qState = fg_.state[static_cast<std::size_t>(j)];
        // q has had its turn (its own cell's walk has passed it)
        const bool qDone = (qState & kDone) != 0;
        if (&p != &q && !qDone && (pActive || (qState & kActive) != 0) && (qState & kDeleted) == 0) {
            detail::collideVerletsUnmarked(w_, p, q);
            refresh(i, p);
            refresh(j, q);
            reach_ = static_cast<float>(w_.maxsize);
        }
    }

    // the record's values again; the turn mark lives here during the walk
    void refresh(int k, const Verlet& v)
    {
        const auto at = static_cast<std::size_t>(k);
        Entry e = entryOf(v);
        e.state = static_cast<std::uint8_t>((e.state & ~kDone) | (fg_.state[at] & kDone));
        fg_.store(at, e);
    }

    // Bit l is set unless entry j + l certainly leaves the pair (i, j + l) untouched. Every
    // test of the plain pass is a pure read except the coincidence nudge, so their order does
    // not matter as long as coinciding centres always go on to the records:
    //   - outside the maxsize box: no contact;
    //   - the same ID with no `idalls` record: never collide;
    //   - without reactions, two non-fluid particles only meet through the solid response,
    //     when float(sqrt(d2)) < Siz + Siz. Rounding is monotonic and the radius sum is a
    //     float, so d2 >= sum^2 (exact in double) means no response. A NaN sum never rejects.
    unsigned notRejected(int i, int j) const
    {
#if defined(__SSE2__)
        const auto pi = static_cast<std::size_t>(i);
        const auto pj = static_cast<std::size_t>(j);
        const __m128 px = _mm_set1_ps(fg_.x[pi]);
        const __m128 py = _mm_set1_ps(fg_.y[pi]);
        const __m128 dx = _mm_sub_ps(px, _mm_loadu_ps(&fg_.x[pj]));
        const __m128 dy = _mm_sub_ps(py, _mm_loadu_ps(&fg_.y[pj]));
        const __m128 zero = _mm_setzero_ps();
        const auto coincide =
            static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(dx, zero), _mm_cmpeq_ps(dy, zero))));
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 reach = _mm_set1_ps(reach_);
        __m128 open = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(dx, magnitude), reach),
                                 _mm_cmplt_ps(_mm_and_ps(dy, magnitude), reach));
        if (sameIdRejects_) {
            const __m128i ids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&fg_.id[pj]));
            open = _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(ids, _mm_set1_epi32(fg_.id[pi]))), open);
        }
        auto bits = static_cast<unsigned>(_mm_movemask_ps(open));
        if (distanceRejects_ && bits != 0) {
            const __m128 sum = _mm_add_ps(_mm_set1_ps(fg_.siz[pi]), _mm_loadu_ps(&fg_.siz[pj]));
            const __m128d dxLow = _mm_cvtps_pd(dx);
            const __m128d dyLow = _mm_cvtps_pd(dy);
            const __m128d dxHigh = _mm_cvtps_pd(_mm_movehl_ps(dx, dx));
            const __m128d dyHigh = _mm_cvtps_pd(_mm_movehl_ps(dy, dy));
            const __m128d sumLow = _mm_cvtps_pd(sum);
            const __m128d sumHigh = _mm_cvtps_pd(_mm_movehl_ps(sum, sum));
            const __m128d d2Low = _mm_add_pd(_mm_mul_pd(dxLow, dxLow), _mm_mul_pd(dyLow, dyLow));
            const __m128d d2High = _mm_add_pd(_mm_mul_pd(dxHigh, dxHigh), _mm_mul_pd(dyHigh, dyHigh));
            const auto near = static_cast<unsigned>(_mm_movemask_pd(_mm_cmpnge_pd(d2Low, _mm_mul_pd(sumLow, sumLow))) |
                                                    (_mm_movemask_pd(_mm_cmpnge_pd(d2High, _mm_mul_pd(sumHigh, sumHigh))) << 2));
            bits &= near;
        }
        return coincide | bits;
#else
        unsigned bits = 0;
        const Probe pr = probe(i);
        for (int l = 0; l < kLanes; ++l) {
            if (!rejected(pr, j + l)) {
                bits |= 1u << l;
            }
        }
        return bits;
#endif
    }

    // the first particle's copy, held while its partners are scanned
    struct Probe {
        float x;
        float y;
        float siz;
        std::int32_t id;
    };

    Probe probe(int i) const { return Probe{x_[i], y_[i], siz_[i], id_[i]}; }

    bool rejected(const Probe& p, int j) const
    {
        const float dx = p.x - x_[j];
        const float dy = p.y - y_[j];
        if (dx == 0.0f && dy == 0.0f) {
            return false;
        }
        if (!(std::fabs(dx) < reach_ && std::fabs(dy) < reach_)) {
            return true;
        }
        if (sameIdRejects_ && p.id == id_[j]) {
            return true;
        }
        if (distanceRejects_) {
            const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
            const double sum = p.siz + siz_[j];
            return d2 >= sum * sum;
        }
        return false;
    }

    World& w_;
    FlatGrid& fg_;
    const int* start_;
    // the arrays' storage does not move during the walk
    const float* x_;
    const float* y_;
    const float* siz_;
    const std::int32_t* id_;
    float reach_;  // the maxsize box: a contact is possible only inside it
    bool sameIdRejects_;
    bool distanceRejects_;
};

}  // namespace

int Grid::Update()
{
    World& w = world();
    FlatGrid& fg = tFlat;
    sortFlat(w, fg);
    const int* const start = fg.start.data();
    detail::forEachCellPair(
        w.gridcolumns, w.gridrows, [start](int c) { return start[c] == start[c + 1]; }, FlatPairs(w, fg));
    return 0;
}

}  // namespace kelvara
