// grid_copy.cpp: placing: every particle into its cell, and the walk's copy in cell order.
#include "grid/copy.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include "core/portable.hpp"
#include "core/registry.hpp"
#include "core/scratch.hpp"
#include "core/workers.hpp"
#include "rules/integrate.hpp"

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
        array(copy.rank, slots);
        array(copy.staged, slots);
        array(copy.order, rows);
        array(copy.x, rows);
        array(copy.y, rows);
        array(copy.siz, rows);
        array(copy.id, rows);
        array(copy.state, rows);
        array(copy.body, bodies);
        array(copy.touched, bodies);
        array(copy.left, copy.edges ? cells : 0);
        array(copy.top, copy.edges ? cells : 0);
    });
}

// What one chunk of the registry found while placing.
struct ChunkPlaced {
    int placed = 0;
    int fluid = 0;
    bool contactsOnCopy = true;
};

// First walk over the registry slots [begin, end): `beforePlacing(v)` sees each particle, which
// then goes to its cell (its GD and turn mark are set, its entry staged) and is counted in
// `counts`, one per cell; its rank is the count before it, its place in the chunk's part of
// the cell. Every particle is its own; chunks of the registry run at once.
template <class BeforePlacing>
ChunkPlaced placeChunk(World& w, GridCopy& copy, int begin, int end, int* counts, BeforePlacing&& beforePlacing)
{
    const Ref<Verlet>* slots = w.verlets.data();
    ChunkPlaced out;
    if (counts == nullptr) {  // no cells laid
        for (int i = begin; i < end; ++i) {
            beforePlacing(*slots[i]);
        }
        return out;
    }
    Grid* const cells = copy.cells;
    const CellMapping map(w);
    for (int i = begin; i < end; ++i) {
        prefetchAhead(slots, i, end, 2);  // the step writes both lines
        Verlet& v = *slots[i];
        beforePlacing(v);
        const auto slot = static_cast<std::size_t>(i);
        const int cell = map.cellOf(v);
        copy.cellOf[slot] = cell;
        if (cell < 0) {
            continue;
        }
        v.GD = &cells[cell];
        // A mark already set is a host's, or this particle holds two slots; the copy's contacts
        // would then not all reach the record: leave them to the records.
        out.contactsOnCopy = out.contactsOnCopy && v.done == 0;
        copy.staged[slot] = entryOf(v);
        v.done = 1;  // its turn will come
        copy.rank[slot] = counts[cell]++;
        ++out.placed;
        out.fluid += v.fluid != 0 ? 1 : 0;
    }
    return out;
}

// One chunk's counts (cell c's at start[c + 1]) become each cell's start in cell order: the
// running sums.
void startsByCell(GridCopy& copy, std::size_t cells)
{
    for (std::size_t c = 1; c <= cells; ++c) {
        copy.start[c] += copy.start[c - 1];
    }
}

// Second walk, over every slot, for the cells [first, last): their particles' staged entries
// to their places in cell order. Each range of cells writes only its own places, so ranges run
// at once without sharing a cache line but at their edges.
void orderCells(const World& w, GridCopy& copy, std::size_t first, std::size_t last)
{
    const Ref<Verlet>* slots = w.verletcount > 0 ? w.verlets.data() : nullptr;
    const int count = w.verletcount;
    const std::size_t cells = copy.start.size() - 1;
    const bool all = first == 0 && last >= cells;
    for (int k = 0; k < copy.chunks; ++k) {
        // this chunk's write positions per cell (one chunk: the starts)
        const int* base =
            copy.chunks > 1 ? copy.chunkCounts.data() + static_cast<std::size_t>(k) * cells : copy.start.data();
        const int end = partOf(k + 1, copy.chunks, count);
        for (int i = partOf(k, copy.chunks, count); i < end; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            const int cell = copy.cellOf[slot];
            if (cell < 0 ||
                (!all && (static_cast<std::size_t>(cell) < first || static_cast<std::size_t>(cell) >= last))) {
                continue;
            }
            const auto at = static_cast<std::size_t>(base[cell] + copy.rank[slot]);
            copy.order[at] = slots[i].get();
            copy.store(at, copy.staged[slot]);
            if (copy.onCopy) {
                copy.body[at] = contactBodyOf(*slots[i]);  // the record as placing left it
                copy.touched[at] = 0;
            }
        }
    }
}

// What the cells of one range found while refilling.
struct RangeRefilled {
    float widest = 0.0f;
    int unsized = 0;
};

// Cell c's VIG from the copy, its run [first, last), and (when asked) its edges.
void refillCell(GridCopy& copy, std::size_t c, int first, int last, RangeRefilled& out)
{
    Grid& cell = copy.cells[c];
    cell.VIGcount = 0;
    for (int k = first; k < last; ++k) {
        appendToCell(cell, copy.order[static_cast<std::size_t>(k)]);
    }
    if (!copy.edges) {
        return;
    }
    float left = std::numeric_limits<float>::infinity();
    float top = left;
    for (int k = first; k < last; ++k) {
        const auto at = static_cast<std::size_t>(k);
        left = std::min(left, copy.x[at]);  // a NaN is passed over
        top = std::min(top, copy.y[at]);
        out.widest = std::max(out.widest, std::fabs(copy.siz[at]));
        out.unsized += std::isnan(copy.siz[at]) ? 1 : 0;
    }
    copy.left[c] = left;
    copy.top[c] = top;
}

// The occupancy bits of words [begin, end) from the starts (laid for every cell when dense).
void occupancyFromStarts(GridCopy& copy, std::size_t begin, std::size_t end, std::size_t cells)
{
    for (std::size_t word = begin; word < end; ++word) {
        CellBits bits = 0;
        const std::size_t first = word * 64;
        const std::size_t last = std::min(first + 64, cells);
        for (std::size_t c = first; c < last; ++c) {
            bits |= static_cast<CellBits>(copy.start[c] != copy.start[c + 1]) << (c - first);
        }
        copy.occupied[word] = bits;
    }
}

// The cells of words [begin, end) of occupancy bits: each cell holding particles gets its VIG
// from the copy (and its edges); each that held some at the last refill, or every cell when a
// host's call may have filled them (sweep), is emptied otherwise. Cells that stayed empty are
// not read, so a mostly empty grid costs little. Ranges of whole words share no word of bits.
// `rangeEnd` is where the run of the range's last cell ends (the next range may be laying the
// start after it meanwhile).
RangeRefilled refillCells(GridCopy& copy, std::size_t begin, std::size_t end, std::size_t cells, bool sweep,
                          int rangeEnd)
{
    RangeRefilled out;
    const std::size_t lastCell = std::min(end * 64, cells) - 1;
    for (std::size_t word = begin; word < end; ++word) {
        const CellBits now = copy.occupied[word];
        CellBits visit = sweep ? ~CellBits{0} : now | copy.wasOccupied[word];
        while (visit != 0) {
            const auto b = static_cast<std::size_t>(std::countr_zero(visit));
            visit &= visit - 1;
            const std::size_t c = word * 64 + b;
            if (c >= cells) {
                break;
            }
            if (((now >> b) & 1) != 0) {
                refillCell(copy, c, copy.start[c], c == lastCell ? rangeEnd : copy.start[c + 1], out);
            } else if (copy.cells[c].VIGcount != 0) {
                copy.cells[c].VIGcount = 0;
            }
        }
    }
    return out;
}

// The word of occupancy bits where part k of `parts` of the cells begins: near equal shares of
// the particles placed, at whole words, by the starts just laid.
std::size_t firstWordOf(const GridCopy& copy, int k, int parts, std::size_t words)
{
    if (k <= 0 || k >= parts) {
        return k <= 0 ? 0 : words;
    }
    const long long wanted = static_cast<long long>(copy.placed) * k / parts;
    const auto from = std::lower_bound(copy.start.begin(), copy.start.end() - 1, wanted);
    return std::min(words, static_cast<std::size_t>(from - copy.start.begin()) / 64);
}

// The particles of each range of cells, laid at once: a range's own total, published for the
// ranges after it, which wait only for those before them (tasks are handed out in order).
struct alignas(64) RangeTotal {
    std::atomic<int> particles{-1};
};

// Cells [first, last) of the counts of several chunks: their total.
int totalOf(const GridCopy& copy, std::size_t first, std::size_t last, std::size_t cells)
{
    int total = 0;
    for (int k = 0; k < copy.chunks; ++k) {
        const int* counts = copy.chunkCounts.data() + static_cast<std::size_t>(k) * cells;
        for (std::size_t c = first; c < last; ++c) {
            total += counts[c];
        }
    }
    return total;
}

// The starts of words [begin, end) of cells from `running` on, chunk after chunk within a cell
// (each chunk's count becomes its write position), and their occupancy bits. Returns where the
// range's last run ends.
int startsOfRange(GridCopy& copy, std::size_t begin, std::size_t end, std::size_t cells, int running)
{
    for (std::size_t word = begin; word < end; ++word) {
        CellBits bits = 0;
        const std::size_t last = std::min(word * 64 + 64, cells);
        for (std::size_t c = word * 64; c < last; ++c) {
            copy.start[c] = running;
            const int before = running;
            for (int k = 0; k < copy.chunks; ++k) {
                int& count = copy.chunkCounts[static_cast<std::size_t>(k) * cells + c];
                const int here = count;
                count = running;
                running += here;
            }
            bits |= static_cast<CellBits>(running != before) << (c - word * 64);
        }
        copy.occupied[word] = bits;
    }
    return running;
}

// The copy in cell order and the cells, in `parts` ranges of whole words of occupancy bits
// taken at once (split by the last step's particles), each ordering its own cells' particles and
// then refilling its own cells. Several chunks counted apart lay their starts here too, each
// range from the totals of the ranges before it; else the starts are laid (dense: the bits are
// taken from them first). The copy learns the widest particle and whether every particle had a
// size.
void orderAndRefill(const World& w, GridCopy& copy, Workers& workers, int parts, std::size_t cells, bool dense)
{
    const std::size_t words = cells / 64 + 2;  // a spare word: a read of bits up to 64 cells on stays inside
    const bool sweep = copy.cellsUnknown || copy.wasOccupied.size() != words;
    if (sweep) {
        copy.wasOccupied.assign(words, 0);
    }
    const bool apart = copy.chunks > 1;
    if (copy.partWords.size() != static_cast<std::size_t>(parts) + 1 || copy.partWords.back() != words) {
        copy.partWords.resize(static_cast<std::size_t>(parts) + 1);
        for (int k = 0; k <= parts; ++k) {  // equal shares of the cells until a step has been laid
            copy.partWords[static_cast<std::size_t>(k)] =
                static_cast<std::size_t>(partOf(k, parts, static_cast<int>(words)));
        }
    }
    std::array<RangeTotal, kMaxThreads> totals;
    std::array<RangeRefilled, kMaxThreads> refilled;
    auto run = [&](int k) {
        const std::size_t begin = copy.partWords[static_cast<std::size_t>(k)];
        const std::size_t end = copy.partWords[static_cast<std::size_t>(k) + 1];
        const std::size_t first = std::min(begin * 64, cells);
        const std::size_t last = std::min(end * 64, cells);
        int rangeEnd = apart ? 0 : copy.start[last];  // apart, the next range is laying start[last]
        if (apart) {
            const int mine = totalOf(copy, first, last, cells);
            int running = 0;
            for (int j = 0; j < k; ++j) {  // the ranges before: each publishes its total at once
                int before = totals[static_cast<std::size_t>(j)].particles.load(std::memory_order_acquire);
                for (int spins = 0; before < 0; ++spins) {
                    spins < 4096 ? cpuRelax() : std::this_thread::yield();
                    before = totals[static_cast<std::size_t>(j)].particles.load(std::memory_order_acquire);
                }
                running += before;
            }
            totals[static_cast<std::size_t>(k)].particles.store(mine, std::memory_order_release);
            rangeEnd = startsOfRange(copy, begin, end, cells, running);
            if (k == parts - 1) {
                copy.start[cells] = rangeEnd;
            }
        } else if (dense) {
            occupancyFromStarts(copy, begin, end, cells);
        }
        if (copy.placed != 0 && first < last) {
            orderCells(w, copy, first, last);
        }
        refilled[static_cast<std::size_t>(k)] =
            begin < end ? refillCells(copy, begin, end, cells, sweep, rangeEnd) : RangeRefilled{};
    };
    workers.run(parts, parts, run);
    copy.cellsUnknown = false;
    copy.widest = 0.0f;
    int unsized = 0;
    for (int k = 0; k < parts; ++k) {
        copy.widest = std::max(copy.widest, refilled[static_cast<std::size_t>(k)].widest);
        unsized += refilled[static_cast<std::size_t>(k)].unsized;
        if (!copy.sparse) {  // the next step's shares, by this step's particles
            copy.partWords[static_cast<std::size_t>(k)] = firstWordOf(copy, k, parts, words);
        }
    }
    copy.allSized = unsized == 0;
}

// ==== A grid of many more cells than particles ====
//
// Placing counts the particles of each cell in `tally` (0 between steps), marks the cells that
// hold particles from the particles themselves, and lays starts only for those, in cell order
// by their bits: a step's work grows with the particles and a word per 64 cells,
// never with the cells. The starts of other cells are stale, and the walk reads none of them.

// The occupancy bits from the placed particles; then, for each cell holding particles in cell
// order, its start and end in the copy; its tally is cleared for the next step.
void sparseStarts(const World& w, GridCopy& copy, std::size_t cells)
{
    copy.occupied.assign(cells / 64 + 2, 0);
    for (int i = 0; i < w.verletcount; ++i) {
        const int cell = copy.cellOf[static_cast<std::size_t>(i)];
        if (cell >= 0) {
            copy.occupied[static_cast<std::size_t>(cell) / 64] |= CellBits{1} << (static_cast<unsigned>(cell) % 64);
        }
    }
    int running = 0;
    forEachOccupied(copy, [&](std::size_t c) {
        copy.start[c] = running;
        running += copy.tally[c];
        copy.start[c + 1] = running;
        copy.tally[c] = 0;  // 0 again for the next step
    });
}

}  // namespace

void placeParticles(World& w, GridCopy& copy, ScratchBlock& scratch, const PlaceOptions& options)
{
    const std::size_t cells = cellCount(w);
    const int count = w.verletcount;
    // A sparse placing takes one thread (its work is the particles'). Else several chunks of the
    // registry count apart, per chunk and cell, each clearing its own counts, and one chunk
    // counts its particles in the starts themselves (cell c at start[c + 1]).
    const bool sparse = options.sparse;
    copy.sparse = sparse;
    const int chunks = sparse ? 1 : std::clamp(options.chunks, 1, kMaxThreads);
    const bool apart = chunks > 1;
    copy.chunks = chunks;
    std::swap(copy.occupied, copy.wasOccupied);
    if (sparse) {
        copy.start.resize(cells + 1);
        copy.tally.resize(cells);  // stays 0 between steps: only the cells counted are reset
        copy.chunkCounts.clear();
    } else if (apart) {  // each chunk clears its own counts; the starts are all laid anew
        copy.start.resize(cells + 1);
        copy.chunkCounts.resize(static_cast<std::size_t>(chunks) * cells);
    } else {
        copy.start.assign(cells + 1, 0);
        copy.chunkCounts.clear();
    }
    copy.onCopy = options.onCopy && cells != 0;
    copy.edges = options.edges;
    layCopy(copy, scratch, static_cast<std::size_t>(count), cells);

    // 1. integrate and place, each chunk of the registry counting its particles per cell
    std::array<std::optional<Integrator>, kMaxThreads> integrators;
    std::array<ChunkPlaced, kMaxThreads> found;
    int* const singleCounts = sparse ? copy.tally.data() : copy.start.data() + 1;
    auto place = [&](int k) {
        int* counts = cells == 0 ? nullptr
                      : apart    ? copy.chunkCounts.data() + static_cast<std::size_t>(k) * cells
                                 : singleCounts;
        if (apart) {
            std::fill_n(counts, cells, 0);
        }
        const int begin = partOf(k, chunks, count, 1);
        const int end = partOf(k + 1, chunks, count, 1);
        found[static_cast<std::size_t>(k)] =
            options.integrate != nullptr
                ? placeChunk(w, copy, begin, end, counts,
                             integrators[static_cast<std::size_t>(k)].emplace(*options.integrate))
                : placeChunk(w, copy, begin, end, counts, [](Verlet&) {});
    };
    options.workers->run(chunks, chunks, place);
    int placed = 0;
    copy.fluidPlaced = 0;
    for (int k = 0; k < chunks; ++k) {
        placed += found[static_cast<std::size_t>(k)].placed;
        copy.fluidPlaced += found[static_cast<std::size_t>(k)].fluid;
        copy.onCopy = copy.onCopy && found[static_cast<std::size_t>(k)].contactsOnCopy;
        if (options.integrate != nullptr) {
            options.integrate->merge(*integrators[static_cast<std::size_t>(k)]);
        }
    }
    copy.placed = placed;

    // 2. the starts; the spare entries past the last hold nothing: a scan reads them but never
    // takes them
    if (sparse) {
        sparseStarts(w, copy, cells);
    } else {
        if (!apart) {
            startsByCell(copy, cells);
        }
        copy.occupied.resize(cells / 64 + 2);
    }
    for (auto at = static_cast<std::size_t>(placed); at < static_cast<std::size_t>(placed + kCopySpare); ++at) {
        copy.order[at] = nullptr;
        copy.store(at, CopyEntry{});
    }

    // 3. the copy in cell order and the cells, in ranges of whole words of occupancy bits
    orderAndRefill(w, copy, *options.workers, chunks, cells, !sparse);
}

}  // namespace kelvara::detail
