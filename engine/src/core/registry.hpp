// registry.hpp: the engine's registries: arrays of references with a separate count of used
// slots, and ordered lists of rule records. Every registry is kept by these helpers, so each
// has the same rules for growth, for the vacated slot and for keeping a removed record alive.
// Internal to the engine.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "core/portable.hpp"

namespace kelvara::detail {

/// How a registry array grows: by `growBy` empty slots once no more than `maxFree` slots are
/// left free after the used ones. Registries grow by fixed blocks, not by doubling.
struct Growth {
    int maxFree;
    int growBy;
};

template <class Slot>
void growRegistry(std::vector<Slot>& slots, int count, Growth growth)
{
    if (static_cast<int>(slots.size()) - count <= growth.maxFree) {
        slots.resize(slots.size() + static_cast<std::size_t>(growth.growBy));
    }
}

/// Registers `obj` in the first free slot and counts it, then grows the array by its rule.
/// Returns the slot, which the record keeps as its index.
template <class T>
int registryAppend(std::vector<std::shared_ptr<T>>& slots, int& count, std::shared_ptr<T> obj, Growth growth)
{
    const int slot = count;
    slots[static_cast<std::size_t>(slot)] = std::move(obj);
    ++count;
    growRegistry(slots, count, growth);
    return slot;
}

/// True while `obj` sits in its slot `index` among the `count` used slots. Removal of an object
/// that is not registered (a repeated removal) is recognised by this and ignored.
template <class Slot, class T>
bool isRegistered(const std::vector<Slot>& slots, int count, int index, const T* obj)
{
    return index >= 0 && index < count && slots[static_cast<std::size_t>(index)].get() == obj;
}

/// What removal leaves in the vacated last slot of a registry (past the count).
enum class Vacated {
    /// Its reference stays, to the record moved out of it (or the removed one, if that was
    /// last): a pass that is running bounds its loop by the count it started with and meets the
    /// moved record there, in its old place in the order. Particles, constraints and fluid links,
    /// which the step's passes remove while they run.
    KeepsReference,
    /// It is emptied. Segments and collision areas, which no pass removes.
    Emptied,
};

/// Takes the record in `slot` out of the registry: the last record moves into the freed slot and
/// has its slot number (`slotOf(record)`, an int&) repaired; the vacated slot is left as
/// `vacated` says. Returns the removed record's reference, which the caller holds while it
/// finishes (the registry may have held the only one).
template <class T, class SlotOf>
[[nodiscard]] std::shared_ptr<T> registryRemove(std::vector<std::shared_ptr<T>>& slots, int& count, int slot,
                                                Vacated vacated, SlotOf slotOf)
{
    std::shared_ptr<T> removed = slots[static_cast<std::size_t>(slot)];
    --count;
    std::shared_ptr<T>& last = slots[static_cast<std::size_t>(count)];
    if (last != removed) {
        slotOf(*last) = slot;
        slots[static_cast<std::size_t>(slot)] = last;
    }
    if (vacated == Vacated::Emptied) {
        last = nullptr;
    }
    return removed;
}

/// Takes the first entry that is `obj` out of an ordered list; a record not in the list changes
/// nothing. Returns the list's reference (or none), which the caller holds while it finishes.
template <class T>
[[nodiscard]] std::shared_ptr<T> listErase(std::vector<std::shared_ptr<T>>& list, const T* obj)
{
    const auto it =
        std::find_if(list.begin(), list.end(), [obj](const std::shared_ptr<T>& e) { return e.get() == obj; });
    if (it == list.end()) {
        return nullptr;
    }
    std::shared_ptr<T> removed = std::move(*it);
    list.erase(it);
    return removed;
}

/// For a pass that walks a registry's records front to back: asks for the record a few slots
/// ahead (its first `lines` cache lines), which is in memory by the time the pass reaches it.
/// Records lie in creation order but a few lines apart, beyond what the processor fetches ahead
/// on its own.
template <class Slot>
inline void prefetchAhead(const Slot* slots, int i, int count, int lines = 1)
{
    constexpr int kAhead = 8;
    if (i + kAhead < count) {
        const auto* record = reinterpret_cast<const char*>(slots[i + kAhead].get());
        for (int line = 0; line < lines; ++line) {
            prefetch(record + 64 * line);
        }
    }
}

}  // namespace kelvara::detail
