// grid_pairs.hpp: the grid's pair enumeration: the order in which cells meet, and the walk of
// one cell pair, shared by the plain pass on the cells' arrays (which hands each pair to the
// pair test, or to a test that records it) and by the grid's walk on its copy. Templates, so
// the per-step pass makes direct calls only.
#pragma once

#include <algorithm>
#include <bit>
#include <type_traits>

#include <kelvara/grid.hpp>
#include <kelvara/verlets.hpp>
#include "grid/cells.hpp"
#include "rules/pair_rule.hpp"

namespace kelvara::detail {

/// Where a cell pair's walk resumes: first particle i, begun with `pActive`, at partner j. The
/// default starts at the cell pair's first particle.
struct WalkFrom {
    int i = -1;
    int j = -1;
    bool pActive = false;
};

/// The pairs of cell a's particles (first) with cell b's (second), in the grid's order.
/// `cells` is a view of the cells' particles, numbered from cells.begin(c) to cells.end(c):
/// the cells' own VIG arrays (RecordCells) or the walk's copy in cell order. It marks a
/// particle's turn (mark), tells whether a particle sits its turn out (skipsTurn: ghost or
/// removed) and whether it is active (== 1), and offers the partners from j on (offer).
///
/// Within one cell every particle is marked when its turn comes and is then paired only with
/// the particles after it, which have not had theirs, so each pair inside the cell is offered
/// once, the one placed first as the first particle. Across cells the visiting order of
/// forEachCellTurn guarantees that b's particles have not had their turn.
///
/// Our own mend, so that the grid is purely a broad phase offering the same pairs as the
/// all-pairs loop of the particle pass (which makes only active, non-ghost particles first): a
/// ghost or removed first particle sits its turn out (sitsTurnOut; its mark is set), and the
/// partners pass the skip rule of every walk (offerable: not itself, not done, not removed,
/// one of the two active). Pairs of an active and a fixed particle are offered as the cells
/// order them.
template <class Cells>
void walkCellPair(Cells& cells, int a, int b, WalkFrom from = {})
{
    const int endA = cells.end(a);
    const int beginB = cells.begin(b);
    const int endB = cells.end(b);
    if (cells.begin(a) == endA || beginB == endB) {
        return;
    }
    const bool sameCell = a == b;
    const bool resumes = from.i >= 0;
    for (int i = resumes ? from.i : cells.begin(a); i < endA; ++i) {
        int j = sameCell ? i + 1 : beginB;
        bool pActive = from.pActive;
        if (resumes && i == from.i) {
            j = from.j;
        } else {
            if (sameCell) {
                cells.mark(a, i);
            }
            if (cells.skipsTurn(a, i)) {
                continue;
            }
            pActive = cells.active(a, i);  // read once at the start of the turn, even if a reaction changes it
        }
        cells.offer(a, i, b, j, endB, pActive);
    }
}

/// Two cells' own VIG arrays as walkCellPair walks them: cell 0 is `first`, cell 1 `second`
/// (the same cell for a cell with itself). Each pair that passes the skip rule goes to
/// `pair(p, q)`.
template <class PairFn>
class RecordCells {
public:
    RecordCells(Grid& first, Grid& second, PairFn& pair) : cells_{&first, &second}, pair_(pair) {}

    static int begin(int) { return 0; }
    int end(int c) const { return cells_[c]->VIGcount; }
    void mark(int c, int i) { at(c, i).done = 1; }
    bool skipsTurn(int c, int i) const { return sitsTurnOut(pairFlagsOf(at(c, i))); }
    bool active(int c, int i) const { return at(c, i).active == 1; }

    void offer(int a, int i, int b, int j, int end, bool pActive)
    {
        Verlet& p = at(a, i);
        for (; j < end; ++j) {
            Verlet& q = at(b, j);
            if (offerable(&p == &q, pActive, pairFlagsOf(q))) {
                pair_(p, q);
            }
        }
    }

private:
    Verlet& at(int c, int i) const { return *cells_[c]->VIG[static_cast<std::size_t>(i)]; }

    Grid* cells_[2];
    PairFn& pair_;
};

/// The pairs of cell a (first) with cell b (second) as the grid's plain pass offers them.
template <class PairFn>
inline void collideCells(Grid& a, Grid& b, PairFn&& pair)
{
    RecordCells<std::remove_reference_t<PairFn>> cells(a, b, pair);
    walkCellPair(cells, 0, &a == &b ? 0 : 1);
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
    return CellTurn{
        {g, g, g, d, g}, {g, r, d, r, d + 1}, {true, hasRight, hasDown, hasRight && hasDown, hasRight && hasDown}};
}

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

/// The visiting order within columns [from, to) of row y: `turn(g, hasRight, hasDown)` for each
/// cell g holding particles, and `cellPair(D, R)` alone in place of an empty cell's turn.
/// `occupied(c, n)` tells which of the cells c .. c + n - 1 hold particles (see CellBits); it
/// must not change during the walk (nothing in a pass moves particles between cells).
///
/// An empty cell's (D, R) pair offers nothing unless both D and R hold particles, so it is
/// called only then. Cells are taken 64 at a time: a word of bits marks the cells of the row
/// that hold particles, another those of the row below, and only the cells with work are
/// visited, in order, which keeps mostly empty grids cheap.
template <class Occupied, class TurnFn, class CellPairFn>
inline void forEachCellTurnInColumns(int y, int from, int to, int columns, int rows, Occupied&& occupied, TurnFn&& turn,
                                     CellPairFn&& cellPair)
{
    using Bits = CellBits;
    constexpr int kWord = 64;
    const bool hasDown = y < rows - 1;
    const int rowStart = y * columns;
    for (int x0 = from; x0 < to; x0 += kWord) {
        const int n = std::min(kWord, to - x0);
        const int g0 = rowStart + x0;
        const Bits here = occupied(g0, n);
        const Bits below = hasDown ? occupied(g0 + columns, n) : 0;
        // bit b: the cell right of x0 + b holds particles (and exists)
        const bool nextHere = x0 + n < columns && occupied(g0 + n, 1) != 0;
        const Bits right = (here >> 1) | (static_cast<Bits>(nextHere) << (n - 1));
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

/// The visiting order within row y: forEachCellTurnInColumns over all its columns.
template <class Occupied, class TurnFn, class CellPairFn>
inline void forEachCellTurnInRow(int y, int columns, int rows, Occupied&& occupied, TurnFn&& turn,
                                 CellPairFn&& cellPair)
{
    forEachCellTurnInColumns(y, 0, columns, columns, rows, occupied, turn, cellPair);
}

/// The visiting order of the whole grid: its rows from the top, each as forEachCellTurnInRow.
/// A cell's turn reaches its own cell and its R, D and DR neighbours only, so it shares
/// particles with the turns of the eight cells around it and with no other.
template <class Occupied, class TurnFn, class CellPairFn>
inline void forEachCellTurn(int columns, int rows, Occupied&& occupied, TurnFn&& turn, CellPairFn&& cellPair)
{
    if (columns <= 0 || rows <= 0) {
        return;  // no cells laid (never activated, or reversed bounds)
    }
    for (int y = 0; y < rows; ++y) {
        forEachCellTurnInRow(y, columns, rows, occupied, turn, cellPair);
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

// The pairs of the whole grid, as its cells' VIG arrays hold them (`cells` as GridCopy::cells).
template <class PairFn>
inline void forEachGridPair(const World& w, Grid* cells, PairFn&& pair)
{
    forEachCellPair(
        w.gridcolumns, w.gridrows, [cells](int c) { return cells[c].VIGcount == 0; },
        [cells, &pair](int a, int b) { collideCells(cells[a], cells[b], pair); });
}

}  // namespace kelvara::detail
