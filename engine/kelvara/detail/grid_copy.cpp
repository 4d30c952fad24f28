// grid_copy.cpp: placing: every particle into its cell, and the walk's copy in cell order.
#include <kelvara/detail/grid_copy.hpp>

#include <algorithm>
#include <cmath>

#include <kelvara/detail/engine_state.hpp>
#include <kelvara/detail/integrate.hpp>
#include <kelvara/detail/portable.hpp>
#include <kelvara/detail/registry.hpp>
#include <kelvara/detail/scratch.hpp>

namespace kelvara::detail {

namespace {

// The copy's arrays in the scratch block: per registry slot, and in cell order with spare
// entries past the last for the scans.
void layCopy(GridCopy& copy, ScratchBlock& scratch, std::size_t slots, std::size_t cells)
{
    const std::size_t rows = slots + kCopySpare;
    const std::size_t bodies = copy.onCopy ? slots : 0;
    scratch.lay([&](auto&& array) {
        array(copy.cellOf, slots);
        array(copy.staged, slots);
        array(copy.order, rows);
        array(copy.x, rows);
        array(copy.y, rows);
        array(copy.siz, rows);
        array(copy.id, rows);
        array(copy.state, rows);
        array(copy.slotOf, copy.onCopy ? rows : 0);
        array(copy.body, bodies);
        array(copy.touched, bodies);
        array(copy.left, copy.edges ? cells : 0);
        array(copy.top, copy.edges ? cells : 0);
    });
}

// First walk over the registry: `beforePlacing(v)` sees each particle, which then goes to its
// cell (its GD and turn mark are set, its entry staged) and is counted there. Returns how many
// were placed.
template <class BeforePlacing>
int countIntoCells(World& w, GridCopy& copy, BeforePlacing&& beforePlacing)
{
    const int count = w.verletcount;
    const Ref<Verlet>* slots = w.verlets.data();
    if (cellCount(w) == 0) {
        for (int i = 0; i < count; ++i) {
            beforePlacing(*slots[i]);
        }
        return 0;
    }
    Grid* const cells = cellArray(w);
    const CellMapping map(w);
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        prefetchAhead(slots, i, count, 2);  // the step writes both lines
        Verlet& v = *slots[i];
        beforePlacing(v);
        const auto slot = static_cast<std::size_t>(i);
        const int cell = map.cellOf(v);
        copy.cellOf[slot] = cell;
        if (!copy.touched.empty()) {
            copy.touched[slot] = 0;
        }
        if (cell < 0) {
            continue;
        }
        v.GD = &cells[cell];
        // A mark already set is a host's, or this particle holds two slots; the copy's contacts
        // would then not all reach the record: leave them to the records.
        copy.onCopy = copy.onCopy && v.done == 0;
        copy.staged[slot] = entryOf(v);
        if (!copy.body.empty()) {
            copy.body[slot] = contactBodyOf(v);
        }
        v.done = 1;  // its turn will come
        ++copy.start[static_cast<std::size_t>(cell) + 1];
        ++placed;
    }
    return placed;
}

// Second walk: the staged entries in cell order, each cell's run in registry order.
void orderByCell(const World& w, GridCopy& copy, int placed)
{
    const std::size_t cells = copy.start.size() - 1;
    for (std::size_t c = 1; c <= cells; ++c) {
        copy.start[c] += copy.start[c - 1];
    }
    // the spare entries past the last hold nothing: a scan reads them but never takes them
    for (auto at = static_cast<std::size_t>(placed); at < static_cast<std::size_t>(placed + kCopySpare); ++at) {
        copy.order[at] = nullptr;
        copy.store(at, CopyEntry{});
    }
    // start[c] runs ahead while cell c fills, ending where cell c + 1 begins ...
    const Ref<Verlet>* slots = w.verlets.data();
    for (int i = 0; i < w.verletcount && placed != 0; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const int cell = copy.cellOf[slot];
        if (cell < 0) {
            continue;
        }
        const auto at = static_cast<std::size_t>(copy.start[static_cast<std::size_t>(cell)]++);
        copy.order[at] = slots[i].get();
        copy.store(at, copy.staged[slot]);
        if (copy.onCopy) {
            copy.slotOf[at] = i;
        }
    }
    // ... so shifting by one restores the starts
    for (std::size_t c = cells; c > 0; --c) {
        copy.start[c] = copy.start[c - 1];
    }
    copy.start[0] = 0;
}

// Each cell's VIG from the copy, the occupancy bits, and (when asked) each cell's edges.
void refillCells(World& w, GridCopy& copy)
{
    const std::size_t cells = copy.start.size() - 1;
    Grid* const cellArrayOfWorld = cellArray(w);
    float widest = 0.0f;
    int unsized = 0;
    copy.occupied.assign(cells / 64 + 2, 0);  // a spare word: a read of bits up to 64 cells on stays inside
    for (std::size_t c = 0; c < cells; ++c) {
        Grid& cell = cellArrayOfWorld[c];
        const int begin = copy.start[c];
        const int end = copy.start[c + 1];
        copy.occupied[c / 64] |= static_cast<CellBits>(begin != end) << (c % 64);
        if (begin == end) {
            if (cell.VIGcount != 0) {
                cell.VIGcount = 0;  // an empty cell that stayed empty is only read
            }
            continue;
        }
        cell.VIGcount = 0;
        for (int k = begin; k < end; ++k) {
            appendToCell(cell, copy.order[static_cast<std::size_t>(k)]);
        }
        if (copy.edges) {
            float left = std::numeric_limits<float>::infinity();
            float top = left;
            for (int k = begin; k < end; ++k) {
                const auto at = static_cast<std::size_t>(k);
                left = std::min(left, copy.x[at]);  // a NaN is passed over
                top = std::min(top, copy.y[at]);
                widest = std::max(widest, std::fabs(copy.siz[at]));
                unsized += std::isnan(copy.siz[at]) ? 1 : 0;
            }
            copy.left[c] = left;
            copy.top[c] = top;
        }
    }
    copy.widest = widest;
    copy.allSized = unsized == 0;
}

}  // namespace

void placeParticles(World& w, GridCopy& copy, ScratchBlock& scratch, const PlaceOptions& options)
{
    const std::size_t cells = cellCount(w);
    copy.start.assign(cells + 1, 0);
    copy.onCopy = options.onCopy && cells != 0;
    copy.edges = options.edges;
    layCopy(copy, scratch, static_cast<std::size_t>(w.verletcount), cells);
    const int placed = options.integrate != nullptr ? countIntoCells(w, copy, *options.integrate)
                                                    : countIntoCells(w, copy, [](Verlet&) {});
    orderByCell(w, copy, placed);
    refillCells(w, copy);
}

}  // namespace kelvara::detail
