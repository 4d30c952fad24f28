// check.cpp: the grid copy's check and the faults a test plants in it.
#include "grid/check.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include <kelvara/grid.hpp>
#include <kelvara/verlets.hpp>

#include "core/portable.hpp"
#include "core/workers.hpp"

namespace kelvara::detail {

namespace {

// Bit for bit, so that NaN values (fluid radii, a host's) compare equal.
bool sameBits(float a, float b) { return floatBits(a) == floatBits(b); }

#define KELVARA_SAME_FIELD(type, name, written) &&sameBits(a.name, b.name)

bool sameBits(const ContactBody& a, const ContactBody& b)
{
    return true KELVARA_CONTACT_BODY_FIELDS(KELVARA_SAME_FIELD);
}

#undef KELVARA_SAME_FIELD

// The starts of the cells holding particles, in cell order: each cell's run non-empty and right
// after the one before, from 0 to the particles placed; every other cell empty.
std::string checkStarts(const World& w, const GridCopy& copy, std::size_t cells)
{
    std::ostringstream out;
    int placed = 0;
    for (int i = 0; cells != 0 && i < w.verletcount; ++i) {  // no cells: nothing placed, cellOf unwritten
        placed += copy.cellOf[static_cast<std::size_t>(i)] >= 0 ? 1 : 0;
    }
    if (copy.start.size() != cells + 1 || copy.placed != placed || copy.occupied.size() < cells / 64 + 1) {
        out << "grid copy: the cell starts do not run from 0 to the " << placed << " particles placed";
        return out.str();
    }
    int running = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        if (!copy.holds(c)) {
            continue;
        }
        if (copy.start[c] != running || copy.start[c + 1] <= copy.start[c]) {
            out << "grid copy: cell starts out of order at cell " << c;
            return out.str();
        }
        running = copy.start[c + 1];
    }
    if (running != placed) {
        out << "grid copy: the cell starts do not run from 0 to the " << placed << " particles placed";
        return out.str();
    }
    return {};
}

// Cell c's array against its run in the copy (none when it holds no particle).
std::string checkCell(const GridCopy& copy, std::size_t c)
{
    const Grid& cell = copy.cells[c];
    const int first = copy.holds(c) ? copy.start[c] : 0;
    const int count = copy.holds(c) ? copy.start[c + 1] - first : 0;
    std::ostringstream out;
    if (cell.VIGcount != count) {
        out << "grid copy: cell " << c << " holds " << cell.VIGcount << " particles, its run " << count;
        return out.str();
    }
    for (int k = 0; k < count; ++k) {
        if (cell.VIG[static_cast<std::size_t>(k)] != copy.order[static_cast<std::size_t>(first + k)]) {
            out << "grid copy: cell " << c << "'s run differs from its particles at " << k;
            return out.str();
        }
    }
    return {};
}

// The place in cell order of the particle of `slot`, from the chunk that placed it.
int placeOfSlot(const World& w, const GridCopy& copy, std::size_t slot)
{
    int k = 0;
    while (k + 1 < copy.chunks && static_cast<int>(slot) >= partOf(k + 1, copy.chunks, w.verletcount)) {
        ++k;
    }
    return copy.placeOf(k, slot);
}

// Entry k of cell c against its record: the values, the cell and the contact body.
std::string checkEntry(const World& w, const GridCopy& copy, const CellMapping& map, std::size_t c, std::size_t k)
{
    const Verlet* v = copy.order[k];
    std::ostringstream out;
    if (v == nullptr || v->done == 0 || v->GD != &copy.cells[c] || map.cellOf(*v) != static_cast<int>(c)) {
        out << "grid copy: entry " << k << " is not a particle placed in cell " << c;
        return out.str();
    }
    const CopyEntry record = entryOf(*v);
    if (!sameBits(copy.x[k], record.x) || !sameBits(copy.y[k], record.y) || !sameBits(copy.siz[k], record.siz) ||
        copy.id[k] != record.id || (copy.state[k] | kDone) != record.state) {
        out << "grid copy: entry " << k << " differs from its record";
        return out.str();
    }
    if (copy.onCopy) {
        const auto slot = static_cast<std::size_t>(v->index);
        if (slot >= static_cast<std::size_t>(w.verletcount) || w.verlets[slot].get() != v ||
            placeOfSlot(w, copy, slot) != static_cast<int>(k) || !sameBits(copy.body[k], contactBodyOf(*v)) ||
            copy.touched[k] != 0) {
            out << "grid copy: the contact body of entry " << k << " differs from its record";
            return out.str();
        }
    }
    return {};
}

}  // namespace

std::string checkGridCopy(const World& w, const GridCopy& copy)
{
    const std::size_t cells = copy.cells != nullptr ? cellCount(w) : 0;
    if (std::string problem = checkStarts(w, copy, cells); !problem.empty()) {
        return problem;
    }
    const CellMapping map(w);
    for (std::size_t c = 0; c < cells; ++c) {
        if (std::string problem = checkCell(copy, c); !problem.empty()) {
            return problem;
        }
        for (int k = copy.holds(c) ? copy.start[c] : 0; copy.holds(c) && k < copy.start[c + 1]; ++k) {
            if (std::string problem = checkEntry(w, copy, map, c, static_cast<std::size_t>(k)); !problem.empty()) {
                return problem;
            }
        }
    }
    return {};
}

void plantCopyFault(GridCopy& copy, CopyFault fault)
{
    const auto placed = static_cast<std::size_t>(copy.placed);
    std::size_t held = 0;  // the first cell holding particles
    while (held + 1 < copy.start.size() && !copy.holds(held)) {
        ++held;
    }
    if (fault == CopyFault::None || placed < 2 || held + 1 >= copy.start.size()) {
        return;
    }
    switch (fault) {
        case CopyFault::StartsOutOfOrder: std::swap(copy.start[held], copy.start[held + 1]); break;
        case CopyFault::RunDiffers:
            copy.order[static_cast<std::size_t>(copy.start[held])] = copy.order[placed - 1];
            break;
        case CopyFault::EntryDiffers: copy.x[0] += 0.5f; break;
        case CopyFault::BodyDiffers:
            if (copy.onCopy) {
                copy.body[0].OX += 0.5f;
            }
            break;
        case CopyFault::None: break;
    }
}

void failGridCopy(const std::string& problem)
{
    std::fprintf(stderr, "invariant broken: %s\n", problem.c_str());
    std::abort();
}

}  // namespace kelvara::detail
