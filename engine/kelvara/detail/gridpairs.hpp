// gridpairs.hpp: the grid's pair enumeration, shared by the collision pass (which hands each
// pair to CollideVerlets) and by tests (which record the pairs). A template, so the per-step
// pass makes direct calls only.
#pragma once

#include <algorithm>
#include <bit>

#include <kelvara/grid.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara::detail {

// Particles of cell a against those of cell b; `pair(p, q)` for each pair offered, p from a.
//
// Within one cell every particle is marked done when its turn as p comes and is then paired
// only with particles not yet marked, so each pair inside the cell is offered once, the one
// placed first as p. Across cells the visiting order of forEachGridPair guarantees that b's
// particles are unmarked; CollideVerlets itself skips a marked (or ghost) second particle.
//
// Our own mend, so that the grid is purely a broad phase offering the same pairs as the
// all-pairs loop of the particle pass (which makes only active, non-ghost particles first):
//   - a ghost p is skipped (ghosts are left out of collisions; its mark is still set);
//   - a pair of which neither particle is active (active == 1) is skipped, so two fixed
//     particles (say the end particles of two segments) never react with each other;
//   - a removed particle (a reaction may remove one during the pass) is skipped.
// Pairs of an active and a fixed particle are offered as the cells order them.
template <class PairFn>
inline void collideCells(Grid& a, Grid& b, PairFn&& pair)
{
    const int countA = a.VIGcount;
    const int countB = b.VIGcount;
    if (countA == 0 || countB == 0) {
        return;
    }
    const bool sameCell = &a == &b;
    for (int i = 0; i < countA; ++i) {
        Verlet& p = *a.VIG[static_cast<std::size_t>(i)];
        if (sameCell) {
            p.done = 1;
        }
        if (p.ghost != 0 || p.deleted != 0) {
            continue;
        }
        const bool pActive = p.active == 1;
        for (int j = 0; j < countB; ++j) {
            Verlet& q = *b.VIG[static_cast<std::size_t>(j)];
            if (&p == &q || (sameCell && q.done != 0)) {
                continue;
            }
            if ((!pActive && q.active != 1) || q.deleted != 0) {
                continue;
            }
            pair(p, q);
        }
    }
}

// Every cell with its right (R), lower (D) and lower-right (DR) neighbours, rows from the top,
// columns from the left, plus the other diagonal (D, R), which is offered during the turn of
// the cell even when it is empty. Every pair of touching cells is thereby offered once, and
// always before the second cell has had its own turn. Cells are numbered x + y * columns.

/// The cell pairs of a cell's turn, in their order: (g, g), (g, R), (g, D), (D, R), (g, DR);
/// present[k] is false where a neighbour does not exist.
struct CellTurn {
    static constexpr int kPairs = 5;
    int first[kPairs];
    int second[kPairs];
    bool present[kPairs];
};

inline CellTurn cellTurn(int g, int columns, bool hasRight, bool hasDown)
{
    const int r = g + 1;
    const int d = g + columns;
    return CellTurn{{g, g, g, d, g},
                    {g, r, d, r, d + 1},
                    {true, hasRight, hasDown, hasRight && hasDown, hasRight && hasDown}};
}

/// Bits of occupied cells: bit b of occupied(c, n) is set when cell c + b holds particles,
/// for b < n (n <= 64); higher bits are clear.
using CellBits = unsigned long long;

/// occupied(c, n) from a per-cell test: `isEmpty(c)` tells whether cell c holds no particle.
template <class IsEmpty>
auto occupancyOf(IsEmpty isEmpty)
{
    return [isEmpty](int c, int n) {
        CellBits bits = 0;
        for (int b = 0; b < n; ++b) {
            bits |= static_cast<CellBits>(!isEmpty(c + b)) << b;
        }
        return bits;
    };
}

/// The visiting order: `turn(g, hasRight, hasDown)` for each cell g holding particles, and
/// `cellPair(D, R)` alone in place of an empty cell's turn. `occupied(c, n)` tells which of the
/// cells c .. c + n - 1 hold particles (see CellBits); it must not change during the walk
/// (nothing in a pass moves particles between cells).
///
/// An empty cell's (D, R) pair offers nothing unless both D and R hold particles, so it is
/// called only then. Cells are taken 64 at a time: a word of bits marks the cells of the row
/// that hold particles, another those of the row below, and only the cells with work are
/// visited, in order, which keeps mostly empty grids cheap.
template <class Occupied, class TurnFn, class CellPairFn>
inline void forEachCellTurn(int columns, int rows, Occupied&& occupied, TurnFn&& turn, CellPairFn&& cellPair)
{
    if (columns <= 0 || rows <= 0) {
        return;  // no cells laid (never activated, or reversed bounds)
    }
    using Bits = CellBits;
    constexpr int kWord = 64;
    for (int y = 0; y < rows; ++y) {
        const bool hasDown = y < rows - 1;
        const int rowStart = y * columns;
        for (int x0 = 0; x0 < columns; x0 += kWord) {
            const int n = std::min(kWord, columns - x0);
            const int g0 = rowStart + x0;
            const Bits here = occupied(g0, n);
            const Bits below = hasDown ? occupied(g0 + columns, n) : 0;
            // bit b: the cell right of x0 + b holds particles (and exists)
            const bool nextWordHere = x0 + kWord < columns && occupied(g0 + kWord, 1) != 0;
            const Bits right = (here >> 1) | (static_cast<Bits>(nextWordHere) << (kWord - 1));
            const Bits diagonals = hasDown ? ~here & right & below : 0;
            Bits visit = here | diagonals;
            while (visit != 0) {
                const int b = std::countr_zero(visit);
                visit &= visit - 1;
                const int g = g0 + b;
                const bool hasRight = x0 + b < columns - 1;
                if (((here >> b) & 1) != 0) {
                    turn(g, hasRight, hasDown);
                } else {
                    cellPair(g + columns, g + 1);  // (D, R); both exist, since R and D hold particles
                }
            }
        }
    }
}

/// `cellPair(a, b)` for each pair of cell numbers, in the visiting order.
template <class IsEmpty, class CellPairFn>
inline void forEachCellPair(int columns, int rows, IsEmpty&& isEmpty, CellPairFn&& cellPair)
{
    forEachCellTurn(
        columns, rows, occupancyOf(isEmpty),
        [columns, &cellPair](int g, bool hasRight, bool hasDown) {
            const CellTurn t = cellTurn(g, columns, hasRight, hasDown);
            for (int k = 0; k < CellTurn::kPairs; ++k) {
                if (t.present[k]) {
                    cellPair(t.first[k], t.second[k]);
                }
            }
        },
        cellPair);
}

// The pairs of the whole grid, as its cells' VIG arrays hold them.
template <class PairFn>
inline void forEachGridPair(World& w, PairFn&& pair)
{
    Grid* const cells = w.gridcells;
    forEachCellPair(
        w.gridcolumns, w.gridrows, [cells](int c) { return cells[c].VIGcount == 0; },
        [cells, &pair](int a, int b) { collideCells(cells[a], cells[b], pair); });
}

}  // namespace kelvara::detail
