// registry.hpp: shared handling of the engine's registries (arrays of references with a
// separate count of used slots).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <kelvara/detail/portable.hpp>

namespace kelvara::detail {

/// Grows `slots` by `growBy` empty slots when no more than `maxFree` slots are left free
/// after `count` used ones. Registries grow by fixed blocks, not by doubling.
template <class Slot>
void growRegistry(std::vector<Slot>& slots, int count, int maxFree, int growBy)
{
    if (static_cast<int>(slots.size()) - count <= maxFree) {
        slots.resize(slots.size() + static_cast<std::size_t>(growBy));
    }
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

/// True while `obj` sits in its slot `index` among the `count` used slots. Removal of an
/// object that is not registered (a repeated removal) is recognised by this and ignored.
template <class Slot, class T>
bool isRegistered(const std::vector<Slot>& slots, int count, int index, const T* obj)
{
    return index >= 0 && index < count && slots[static_cast<std::size_t>(index)].get() == obj;
}

}  // namespace kelvara::detail

/// Guards the engine's own invariants in debug builds (and with KELVARA_VALIDATE); never host input.
#if !defined(NDEBUG) || defined(KELVARA_VALIDATE)
#define KV_ASSERT(cond, message)                                                                    \
    do {                                                                                            \
        if (!(cond)) {                                                                              \
            std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", __FILE__, __LINE__, message, #cond); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)
#else
#define KV_ASSERT(cond, message) ((void)0)
#endif
