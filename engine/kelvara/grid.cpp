// grid.cpp: the uniform grid: particle pairs are tested only within a cell and between cells
// that touch at an edge or a corner.
#include <kelvara/grid.hpp>

#include <kelvara/detail/gridcells.hpp>
#include <kelvara/detail/gridpairs.hpp>
#include <kelvara/verlets.hpp>

#include <memory>

namespace kelvara {

namespace {

// the per-step pair response: CollideVerlets with its cheap rejections inlined, no indirection
struct CollidePair {
    World& w;
    void operator()(Verlet& p, Verlet& q) const { detail::collideVerlets(w, p, q); }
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
    const std::size_t cells = detail::cellCount(w);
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
    const std::size_t cells = detail::cellCount(w);
    Grid* const cellArray = w.gridcells;
    for (std::size_t i = 0; i < cells; ++i) {
        cellArray[i].VIGcount = 0;  // the arrays stay: they are reused from step to step
    }
    return 0;
}

// Grid::Update (Clear, Sort and Collisions in one go, on flat arrays) is in grid_update.cpp.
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
    if (detail::cellCount(w) == 0) {
        return 0;  // no cells laid (never activated, or reversed bounds)
    }
    const detail::CellMapping map(w);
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
    detail::appendToCell(*this, &v);
    v.GD = this;
    return 0;
}

}  // namespace kelvara
