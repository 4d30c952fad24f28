// grid.hpp: the uniform grid broad phase for particle pairs.
#pragma once

#include <vector>

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// One cell of the grid; the type-level functions work on the grid as a whole. Once active,
/// the particle pass tests only pairs in the same or touching cells, each pair once.
struct KELVARA_EXPORT Grid {
    int x = 0;                                            ///< column
    int y = 0;                                            ///< row
    std::vector<Verlet*> VIG = std::vector<Verlet*>(20);  ///< particles placed this step; size() is the slot count
    int VIGcount = 0;                                     ///< used slots of VIG

    /// `gridactive`: non-zero once Activate has run.
    static int Active();
    /// `gridsize`: the edge of a cell in pixels.
    static int GridSize();
    /// Lays the grid over the current bounds and sets `maxsize` to the cell size (pixels); returns 1.
    /// A cell size of 0 or less, or cells that would take more than 8 GiB (or than memory holds),
    /// is refused: returns 0 and changes nothing.
    static int Activate(int cellsize);
    /// Empties every cell (their arrays are kept).
    static int Clear();
    /// One broad-phase pass: Clear, Sort, Collisions.
    static int Update();
    /// Offers the pairs of every cell and its neighbours to CollideVerlets.
    static int Collisions();
    /// Tests the particles of cell `a` against those of cell `b` (the same cell: each pair once).
    static int CollideGrid(const Ref<Grid>& a, const Ref<Grid>& b);
    /// Places every registered particle in its cell; one a cell or more outside the grid is in none.
    static int Sort();
    /// The same as Active().
    static int IsActive();
    /// Appends v to the cell and points v's GD at it.
    int add(const Ref<Verlet>& v);
};

}  // namespace kelvara
