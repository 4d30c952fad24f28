// grid.cpp: the uniform grid: particle pairs are tested only within a cell and between cells
// that touch at an edge or a corner.
#include <kelvara/grid.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include <kelvara/verlets.hpp>
#include "grid/cells.hpp"
#include "grid/copy.hpp"
#include "grid/pairs.hpp"
#include "rules/pair_test.hpp"
#include "step/stages.hpp"

namespace kelvara {

namespace {

// the per-step pair test: CollideVerlets with its cheap rejections inlined, no indirection
struct CollidePair {
    World& w;
    void operator()(Verlet& p, Verlet& q) const { (void)detail::collideVerlets(w, p, q); }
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
    World& w = world();
    // Our choices: a cell size of 0 or less has no layout (it would divide by it), and a layout
    // whose cells would take more than kMaxCellMemory (or that memory cannot hold) is refused;
    // either way nothing changes.
    if (cellsize <= 0) {
        return 0;
    }
    const long long columns = (static_cast<long long>(w.boundright) - w.boundleft) / cellsize + 1;
    const long long rows = (static_cast<long long>(w.boundbottom) - w.boundtop) / cellsize + 1;
    if (columns > 0 && rows > 0 && columns * rows > detail::kMaxCells) {
        return 0;
    }
    std::shared_ptr<std::vector<Grid>> block;
    const std::size_t cells = columns > 0 && rows > 0 ? static_cast<std::size_t>(columns * rows) : 0;
    try {
        block = std::make_shared<std::vector<Grid>>(cells);
        if (w.grids.size() < cells) {
            w.grids.resize(cells);
        }
    } catch (const std::bad_alloc&) {
        return 0;  // more than memory holds
    } catch (const std::length_error&) {
        return 0;  // more than the address space holds
    }
    detail::EngineState& engine = detail::engine(w);
    w.maxsize = cellsize;
    w.gridsize = cellsize;
    // reversed bounds give no column or no row, and lay no cell
    constexpr long long kFewest = std::numeric_limits<int>::min();
    w.gridcolumns = static_cast<int>(std::max(columns, kFewest));
    w.gridrows = static_cast<int>(std::max(rows, kFewest));
    w.gridactive = 1;

    // A particle's GD is a plain pointer to its cell: forget it before the old cells go.
    for (int i = 0; i < w.verletcount; ++i) {
        w.verlets[static_cast<std::size_t>(i)]->GD = nullptr;
    }
    for (const Ref<Verlet>& released : engine.core.released) {
        released->GD = nullptr;
    }
    // New cells throughout, side by side in one block that every slot of `grids` shares, so the
    // per-step pass walks them in memory order (10,201 cells of the demo in 400 KB instead of
    // one allocation each, next to its particle array). Cells of an earlier, larger layout are
    // dropped too.
    for (std::size_t i = 0; i < w.grids.size(); ++i) {
        w.grids[i] = i < cells ? Ref<Grid>(block, &(*block)[i]) : nullptr;
    }
    engine.grid.cells = block->data();
    engine.grid.cellsUnknown = true;
    for (int x = 0; x < w.gridcolumns; ++x) {
        for (int y = 0; y < w.gridrows; ++y) {
            Grid& cell = engine.grid.cells[x + y * w.gridcolumns];
            cell.x = x;
            cell.y = y;
        }
    }
    return 1;
}

// ==== The plain pass ====

int Grid::Clear()
{
    World& w = world();
    const std::size_t cells = detail::cellCount(w);
    Grid* const cellArray = detail::cellArray(w);
    for (std::size_t i = 0; i < cells; ++i) {
        cellArray[i].VIGcount = 0;  // the arrays stay: they are reused from step to step
    }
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
    Grid* const cellArray = detail::cellArray(w);
    detail::engine(w).grid.cellsUnknown = true;  // the next per-step pass empties every cell again
    for (int i = 0; i < w.verletcount; ++i) {
        const Ref<Verlet>& v = w.verlets[static_cast<std::size_t>(i)];
        const int cell = map.cellOf(*v);
        if (cell >= 0) {
            cellArray[cell].add(v);
        }
    }
    return 0;
}

int Grid::Collisions()
{
    World& w = world();
    detail::forEachGridPair(w, detail::cellArray(w), CollidePair{w});
    return 0;
}

int Grid::CollideGrid(const Ref<Grid>& a, const Ref<Grid>& b)
{
    detail::collideCells(*a, *b, CollidePair{world()});
    return 0;
}

int Grid::add(const Ref<Verlet>& v)
{
    detail::engine(world()).grid.cellsUnknown = true;
    detail::appendToCell(*this, v.get());
    v->GD = this;
    return 0;
}

// ==== The per-step pass ====

// Clear, Sort and Collisions in one go, on the copy (grid/copy.hpp), with the same results.
int Grid::Update()
{
    detail::StepContext ctx = detail::stepContext(world());
    detail::gridPass(ctx, nullptr, ctx.threadsFor(ctx.world.verletcount, detail::kParallelParticles));
    return 0;
}

}  // namespace kelvara
