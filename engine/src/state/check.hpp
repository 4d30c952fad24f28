// check.hpp: whether a snapshot read from bytes is whole: every count within its registry's
// length, every reference naming an entry of its table (or none where none is allowed), every
// run covering its table, the grid's cells as many as its layout says, every registered record
// in its own slot, so that putting it into a world can neither fail half-way nor leave the
// world in a state its step cannot take. (A world a host has put in such a state saves, but
// does not load.)
// Internal to the engine.
#pragma once

#include <cstddef>

#include "state/snapshot_data.hpp"

namespace kelvara::detail::state {

/// The most records of one kind, and of cells' slots beyond their first 20, a loaded world holds.
constexpr int kMaxRecords = 1 << 24;

/// True when `s` (with `pictures` named pictures, read from `payload` bytes) may be put into a
/// world.
bool wellFormed(const SnapshotData& s, std::size_t pictures, std::size_t payload);

}  // namespace kelvara::detail::state
