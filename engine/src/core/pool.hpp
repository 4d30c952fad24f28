// pool.hpp: slot pools for the records the world step walks (particles, constraints), so that
// records made one after another lie one after another in memory, in creation order, instead
// of between the other allocations of the program. Internal to the engine.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace kelvara::detail {

#ifdef KELVARA_HEAP_RECORDS
inline constexpr bool kHeapRecords = true;  // records from the heap: see PoolAllocator
#else
inline constexpr bool kHeapRecords = false;
#endif

// Fixed-size slots carved from chunks of many slots. A freed slot goes on a free list and is
// handed out again; chunks are never given back. The pool itself is never destroyed, so
// records may outlive every World (and static destruction) safely; everything it holds stays
// reachable from the static pointer, so leak checkers see no leak.
//
// With Layout::LineAligned, slots are laid so that the record, which std::allocate_shared
// places after the 16-byte control block, starts on a 64-byte cache line: the hot fields at
// the front of a record then share one line. Layout::Packed slots are only 16-byte aligned,
// for records that are read once per step, front to back, where the lines' padding would
// cost memory for nothing.
enum class Layout { LineAligned, Packed };

template <std::size_t SlotSize, Layout kLayout>
class SlotPool {
public:
    static SlotPool& instance()
    {
        static SlotPool* const pool = new SlotPool;  // never destroyed, on purpose
        return *pool;
    }

    void* take()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_ != nullptr) {
            FreeSlot* slot = free_;
            free_ = slot->next;
            return slot;
        }
        if (next_ == end_) {
            grow();
        }
        void* slot = next_;
        next_ += kStride;
        return slot;
    }

    void give(void* p)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        FreeSlot* slot = ::new (p) FreeSlot;
        slot->next = free_;
        free_ = slot;
    }

private:
    struct FreeSlot {
        FreeSlot* next;
    };

    static constexpr std::size_t kLine = 64;
    static constexpr std::size_t kHeader = 16;  // the control block ahead of the record
    static constexpr std::size_t kAlign = kLayout == Layout::LineAligned ? kLine : 16;
    static constexpr std::size_t kStride = (SlotSize + kAlign - 1) / kAlign * kAlign;
    static constexpr std::size_t kSlotsPerChunk = 256;

    SlotPool() = default;

    void grow()
    {
        // one spare line so that the first slot can start kHeader bytes before a line
        const std::size_t bytes = kStride * kSlotsPerChunk + kLine;
        auto* chunk = static_cast<std::byte*>(::operator new (bytes, std::align_val_t{kLine}));
        chunks_.push_back(chunk);
        next_ = kLayout == Layout::LineAligned ? chunk + (kLine - kHeader) : chunk;
        end_ = next_ + kStride * kSlotsPerChunk;
    }

    std::mutex mutex_;
    FreeSlot* free_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::vector<std::byte*> chunks_;  // every chunk, kept reachable
};

// Allocator for std::allocate_shared: single objects from the pool of their size, anything
// else from the heap. Built with KELVARA_HEAP_RECORDS (sanitizer builds), every record comes
// from the ordinary heap and goes back to it when freed, so that the address sanitizer sees a
// use of a freed record instead of a slot the pool still owns.
template <class T, Layout kLayout = Layout::LineAligned>
struct PoolAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = PoolAllocator<U, kLayout>;
    };

    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U, kLayout>&) noexcept  // NOLINT(google-explicit-constructor)
    {
    }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= 16, "pool slots are aligned to 16 bytes");
        if (kHeapRecords || n != 1) {
            return std::allocator<T>().allocate(n);
        }
        return static_cast<T*>(SlotPool<sizeof(T), kLayout>::instance().take());
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (kHeapRecords || n != 1) {
            std::allocator<T>().deallocate(p, n);
            return;
        }
        SlotPool<sizeof(T), kLayout>::instance().give(p);
    }

    template <class U>
    bool operator==(const PoolAllocator<U, kLayout>&) const noexcept
    {
        return true;
    }
};

}  // namespace kelvara::detail
