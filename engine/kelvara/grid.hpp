// grid.hpp: the uniform grid broad phase for particle pairs.
#pragma once

#include <vector>

#include <kelvara/world.hpp>

namespace kelvara {

/// One cell of the grid; the type-level functions work on the grid as a whole.
struct Grid {
    int x = 0;                  ///< column
    int y = 0;                  ///< row
    std::vector<Verlet*> VIG = std::vector<Verlet*>(20);  ///< particles placed this step; size() is the slot count
    int VIGcount = 0;           ///< used slots of VIG

    static int Active();
    static int GridSize();
    /// Lays the grid over the current bounds. A cell size of 0 or less is refused and changes nothing.
    static int Activate(int cellsize);
    static int Clear();
    /// One broad-phase pass: Clear, Sort, Collisions.
    static int Update();
    static int Collisions();
    static int CollideGrid(const Ref<Grid>& a, const Ref<Grid>& b);
    static int Sort();
    static int IsActive();
    /// Appends v to the cell and points v's GD at it.
    int add(const Ref<Verlet>& v);
};

}  // namespace kelvara
