// cells.hpp: what the grid's own passes share: the cell a position falls in and the
// growth rule of a cell's particle array.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>

#include <kelvara/grid.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara::detail {

/// Bits of occupied cells: bit b of occupied(c, n) is set when cell c + b holds particles,
/// for b < n (n <= 64); higher bits are clear.
using CellBits = unsigned long long;

/// What a cell of the grid takes: the cell, its first particle array of 20 slots (with the
/// allocation's own bookkeeping), its slot in `grids`, and what a step keeps per cell (its
/// start, its count while placing, its edges, its bits); about 260 bytes.
constexpr std::size_t kCellBytes =
    sizeof(Grid) + 20 * sizeof(Verlet*) + 16 + sizeof(Ref<Grid>) + 2 * sizeof(int) + 2 * sizeof(float) + 1;

/// The most memory a grid's cells may take, and so the most cells Grid::Activate lays out
/// (about 33 million): a larger layout is refused. Where addresses are 32 bits wide (the
/// WebAssembly build) the cells may take half of what they address, about 15 million cells.
constexpr unsigned long long kMaxCellMemory =
    std::min<unsigned long long>(8ULL << 30, std::numeric_limits<std::size_t>::max() / 2);
constexpr long long kMaxCells = static_cast<long long>(kMaxCellMemory / kCellBytes);
static_assert(kMaxCells >= 1LL << 22, "every build lays out a grid of 2048 x 2048 cells");

/// Cells laid out by the last Activate. Reversed bounds give no column or no row (the counts
/// are then 0 or negative), which lays no cell at all.
inline std::size_t cellCount(const World& w)
{
    if (w.gridcolumns <= 0 || w.gridrows <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(w.gridcolumns) * static_cast<std::size_t>(w.gridrows);
}

/// column = trunc((X - boundleft) / gridsize), row likewise, in float arithmetic; only the
/// quotient is truncated (toward zero), so a particle less than one cell left of boundleft
/// still lands in column 0. Particles outside the grid take part in no grid test this step.
class CellMapping {
public:
    explicit CellMapping(const World& w)
        : left_(static_cast<float>(w.boundleft)), top_(static_cast<float>(w.boundtop)),
          size_(static_cast<float>(w.gridsize)), inverse_(1.0f / size_),
          // dividing by a power of two and multiplying by its inverse (itself a power of two, so
          // exact) give the same correctly rounded quotient
          byInverse_(w.gridsize > 0 && std::has_single_bit(static_cast<unsigned>(w.gridsize))), columns_(w.gridcolumns),
          columnLimit_(static_cast<float>(w.gridcolumns)), rowLimit_(static_cast<float>(w.gridrows))
    {
    }

    /// The cell number (x + y * columns) of v's position, or -1 outside the grid.
    int cellOf(const Verlet& v) const
    {
        const float cx = byInverse_ ? (v.X - left_) * inverse_ : (v.X - left_) / size_;
        const float cy = byInverse_ ? (v.Y - top_) * inverse_ : (v.Y - top_) / size_;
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
    float inverse_;
    bool byInverse_;
    int columns_;
    float columnLimit_;
    float rowLimit_;
};

/// Appends v to the cell's VIG. The array keeps at least two free slots: 20 grows to 40 when
/// the 19th particle arrives.
inline void appendToCell(Grid& cell, Verlet* v)
{
    constexpr std::size_t kCellGrowBy = 20;
    cell.VIG[static_cast<std::size_t>(cell.VIGcount)] = v;
    cell.VIGcount += 1;
    if (cell.VIGcount > static_cast<int>(cell.VIG.size()) - 2) {
        cell.VIG.resize(cell.VIG.size() + kCellGrowBy);
    }
}

}  // namespace kelvara::detail
