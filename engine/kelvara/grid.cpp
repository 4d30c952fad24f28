// grid.cpp: the uniform grid: particle pairs are tested only within a cell and between cells
// that touch at an edge or a corner.
#include <kelvara/grid.hpp>

#include <kelvara/detail/gridpairs.hpp>
#include <kelvara/verlets.hpp>

#include <cmath>
#include <limits>
#include <memory>

namespace kelvara {

namespace {
constexpr int kCellGrowBy = 20;  // a cell's particle array grows by a fixed block

// Cells laid out by the last Activate. Reversed bounds give no column or no row (the counts
// are then 0 or negative), which lays no cell at all.
std::size_t cellCount(const World& w)
{
    if (w.gridcolumns <= 0 || w.gridrows <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(w.gridcolumns) * static_cast<std::size_t>(w.gridrows);
}

// column = trunc((X - boundleft) / gridsize), row likewise, in float arithmetic; only the
// quotient is truncated (toward zero), so a particle less than one cell left of boundleft
// still lands in column 0. Particles outside the grid take part in no grid test this step.
class CellMapping {
public:
    explicit CellMapping(const World& w)
        : left_(static_cast<float>(w.boundleft)), top_(static_cast<float>(w.boundtop)),
          size_(static_cast<float>(w.gridsize)), columns_(w.gridcolumns),
          columnLimit_(static_cast<float>(w.gridcolumns)), rowLimit_(static_cast<float>(w.gridrows))
    {
    }

    /// The cell number of v's position, or -1 outside the grid.
    int cellOf(const Verlet& v) const
    {
        const float cx = (v.X - left_) / size_;
        const float cy = (v.Y - top_) / size_;
        // trunc(q) > -1 exactly when q > -1, and trunc(q) < n exactly when q < n; testing the
        // quotient first also keeps far-off or NaN positions away from the int conversion
        if (cx > -1.0f && cy > -1.0f && cx < columnLimit_ && cy < rowLimit_) {
            return static_cast<int>(cx) + static_cast<int>(cy) * columns_;
        }
        return -1;
    }

private:
    float left_;
    float top_;
    float size_;
    int columns_;
    float columnLimit_;
    float rowLimit_;
};

// the per-step pair response: CollideVerlets with its cheap rejections inlined, no indirection
struct CollidePair {
    World& w;
    void operator()(Verlet& p, Verlet& q) const { detail::collideVerlets(w, p, q); }
};
}  // namespace

// ==== The per-step pass through Grid::Update: flat arrays ====
//
// Grid::Update sorts and collides in one go, so between the two nothing can move a particle or
// put it in a second cell. It therefore also lays the cells' particles out in one array in
// cell order (the same order as each cell's VIG), with a compact copy of what the pair
// rejections read: position, radius and ID. Most offered pairs are rejected from that copy
// without touching the particle records; the rest take exactly the tests of the plain pass
// on the records, in the same order, so every result is the same.
//
// What a pair can change in the copy: the coincidence nudge moves the first particle, and a
// fluid reaction can give either particle a new radius or ID. Both entries are refreshed after
// every pair that reaches the records.

namespace {

struct CellEntry {
    float x;
    float y;
    float siz;  // NaN for a fluid particle: it may bond at any distance, so it is never rejected on it
    int id;
};

struct FlatGrid {
    std::vector<int> cellOf;        // per registry slot: its cell, or -1 when outside the grid
    std::vector<CellEntry> staged;  // per registry slot, filled while sorting
    std::vector<int> start;         // per cell: first index in cell order; start[cells] = total
    std::vector<Verlet*> order;     // the particles in cell order
    std::vector<CellEntry> entries; // their copies, same index
};

thread_local FlatGrid tFlat;

CellEntry entryOf(const Verlet& v)
{
    const float siz = v.fluid != 0 ? std::numeric_limits<float>::quiet_NaN() : v.Siz;
    return CellEntry{v.X, v.Y, siz, v.ID};
}

// Sort, and the flat layout beside it: a counting sort, stable in registry order.
void sortFlat(World& w, FlatGrid& fg)
{
    const std::size_t cells = cellCount(w);
    fg.start.assign(cells + 1, 0);
    const int count = w.verletcount;
    fg.cellOf.resize(static_cast<std::size_t>(count));
    fg.staged.resize(static_cast<std::size_t>(count));
    if (cells == 0) {
        fg.order.clear();
        fg.entries.clear();
        return;
    }
    const CellMapping map(w);
    Grid* const cellArray = w.gridcells;
    const Ref<Verlet>* slots = w.verlets.data();
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        Verlet& v = *slots[i];
        const int cell = map.cellOf(v);
        fg.cellOf[static_cast<std::size_t>(i)] = cell;
        if (cell >= 0) {
            cellArray[cell].add(v);
            fg.staged[static_cast<std::size_t>(i)] = entryOf(v);
            ++fg.start[static_cast<std::size_t>(cell) + 1];
            ++placed;
        }
    }
    for (std::size_t c = 1; c <= cells; ++c) {
        fg.start[c] += fg.start[c - 1];
    }
    fg.order.resize(static_cast<std::size_t>(placed));
    fg.entries.resize(static_cast<std::size_t>(placed));
    // fill: start[c] runs ahead as cell c fills, ending where cell c + 1 begins ...
    for (int i = 0; i < count; ++i) {
        const int cell = fg.cellOf[static_cast<std::size_t>(i)];
        if (cell >= 0) {
            const int at = fg.start[static_cast<std::size_t>(cell)]++;
            fg.order[static_cast<std::size_t>(at)] = slots[i].get();
            fg.entries[static_cast<std::size_t>(at)] = fg.staged[static_cast<std::size_t>(i)];
        }
    }
    // ... so shifting by one restores the starts
    for (std::size_t c = cells; c > 0; --c) {
        fg.start[c] = fg.start[c - 1];
    }
    fg.start[0] = 0;
}

// collideCells on the flat arrays, with the same pairs in the same order.
class FlatPairs {
public:
    FlatPairs(World& w, FlatGrid& fg)
        : w_(w), start_(fg.start.data()), order_(fg.order.data()), entries_(fg.entries.data()),
          reach_(static_cast<float>(w.maxsize)), sameIdRejects_(w.idalls.empty()),
          distanceRejects_(w.flreactions.empty())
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
            Verlet& p = *order_[i];
            if (sameCell) {
                p.done = 1;
            }
            if (p.ghost != 0 || p.deleted != 0) {
                continue;
            }
            const bool pActive = p.active == 1;
            // the earlier particles of its own cell have had their turn (done): start after p
            for (int j = sameCell ? i + 1 : beginB; j < endB; ++j) {
                if (rejected(entries_[i], entries_[j])) {
                    continue;
                }
                Verlet& q = *order_[j];
                if (&p == &q || (sameCell && q.done != 0)) {
                    continue;
                }
                if ((!pActive && q.active != 1) || q.deleted != 0) {
                    continue;
                }
                detail::collideVerlets(w_, p, q);
                entries_[i] = entryOf(p);
                entries_[j] = entryOf(q);
                reach_ = static_cast<float>(w_.maxsize);
            }
        }
    }

private:
    // True for a pair that the plain pass would certainly leave untouched. Every test of the
    // plain pass is a pure read except the coincidence nudge, so their order does not matter
    // as long as coinciding centres always go on to the records.
    bool rejected(const CellEntry& e, const CellEntry& f) const
    {
        const float dx = e.x - f.x;
        const float dy = e.y - f.y;
        if (dx == 0.0f && dy == 0.0f) {
            return false;
        }
        if (!(std::fabs(dx) < reach_ && std::fabs(dy) < reach_)) {
            return true;
        }
        if (sameIdRejects_ && e.id == f.id) {
            return true;
        }
        // Without reactions, two non-fluid particles only meet through the solid response,
        // when float(sqrt(d2)) < Siz + Siz. Rounding is monotonic and the radius sum is a
        // float, so d2 >= sum^2 (exact in double) means no response.
        if (distanceRejects_) {
            const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
            const double sum = e.siz + f.siz;  // a float sum, as the response adds them
            if (d2 >= sum * sum) {
                return true;
            }
        }
        return false;
    }

    World& w_;
    const int* start_;
    Verlet* const* order_;
    CellEntry* entries_;
    float reach_;  // the maxsize box: a contact is possible only inside it
    bool sameIdRejects_;
    bool distanceRejects_;
};

}  // namespace

// ==== Queries ====

int Grid::Active() { return world().gridactive; }

int Grid::GridSize() { return world().gridsize; }

int Grid::IsActive() { return world().gridactive; }

// ==== Layout ====

// columns = (boundright - boundleft) / cellsize + 1 and rows likewise, integer division: with
// bounds 0..800 and cells of 8 there are 101 x 101 cells, covering x from 0 to below 808.
int Grid::Activate(int cellsize)
{
    // Our choice: a cell size of 0 or less has no layout (it would divide by it); it is refused
    // and nothing changes.
    if (cellsize <= 0) {
        return 0;
    }
    World& w = world();
    w.maxsize = cellsize;
    w.gridsize = cellsize;
    w.gridcolumns = (w.boundright - w.boundleft) / cellsize + 1;
    w.gridrows = (w.boundbottom - w.boundtop) / cellsize + 1;
    const std::size_t cells = cellCount(w);
    if (w.grids.size() < cells) {
        w.grids.resize(cells);
    }
    w.gridactive = 1;

    // A particle's GD is a plain pointer to its cell: forget it before the old cells go.
    const int count = w.verletcount;
    for (int i = 0; i < count; ++i) {
        w.verlets[static_cast<std::size_t>(i)]->GD = nullptr;
    }
    for (const Ref<Verlet>& released : w.releasedverlets) {
        released->GD = nullptr;
    }
    // New cells throughout, side by side in one block that every slot of `grids` shares, so the
    // per-step pass walks them in memory order (10,201 cells of the demo in 400 KB instead of
    // one allocation each, next to its particle array). Cells of an earlier, larger layout
    // are dropped too.
    auto block = std::make_shared<std::vector<Grid>>(cells);
    for (std::size_t i = 0; i < w.grids.size(); ++i) {
        w.grids[i] = i < cells ? Ref<Grid>(block, &(*block)[i]) : nullptr;
    }
    w.gridcells = block->data();
    for (int x = 0; x < w.gridcolumns; ++x) {
        for (int y = 0; y < w.gridrows; ++y) {
            Grid& cell = w.gridcells[x + y * w.gridcolumns];
            cell.x = x;
            cell.y = y;
        }
    }
    return 1;
}

// ==== The per-step pass ====

int Grid::Clear()
{
    World& w = world();
    const std::size_t cells = cellCount(w);
    Grid* const cellArray = w.gridcells;
    for (std::size_t i = 0; i < cells; ++i) {
        cellArray[i].VIGcount = 0;  // the arrays stay: they are reused from step to step
    }
    return 0;
}

// Clear, Sort and Collisions in one go, on flat arrays beside the cells (below).
int Grid::Update()
{
    Clear();
    World& w = world();
    FlatGrid& fg = tFlat;
    sortFlat(w, fg);
    const int* const start = fg.start.data();
    detail::forEachCellPair(
        w.gridcolumns, w.gridrows, [start](int c) { return start[c] == start[c + 1]; }, FlatPairs(w, fg));
    return 0;
}

int Grid::Collisions()
{
    World& w = world();
    detail::forEachGridPair(w, CollidePair{w});
    return 0;
}

int Grid::CollideGrid(const Ref<Grid>& a, const Ref<Grid>& b) { return CollideGrid(*a, *b); }

int Grid::CollideGrid(Grid& a, Grid& b)
{
    detail::collideCells(a, b, CollidePair{world()});
    return 0;
}

// Each particle, in registry order, goes to the cell its position falls in (CellMapping).
int Grid::Sort()
{
    World& w = world();
    if (cellCount(w) == 0) {
        return 0;  // no cells laid (never activated, or reversed bounds)
    }
    const CellMapping map(w);
    Grid* const cellArray = w.gridcells;
    const int count = w.verletcount;
    for (int i = 0; i < count; ++i) {
        Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        const int cell = map.cellOf(v);
        if (cell >= 0) {
            cellArray[cell].add(v);
        }
    }
    return 0;
}

int Grid::add(const Ref<Verlet>& v) { return add(*v); }

int Grid::add(Verlet& v)
{
    VIG[static_cast<std::size_t>(VIGcount)] = &v;
    VIGcount += 1;
    // always at least two free slots: 20 grows to 40 when the 19th particle arrives
    if (VIGcount > static_cast<int>(VIG.size()) - 2) {
        VIG.resize(VIG.size() + kCellGrowBy);
    }
    v.GD = this;
    return 0;
}

}  // namespace kelvara
