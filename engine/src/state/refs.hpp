// refs.hpp: how a snapshot names the records it meets: each record kind's table entries, the
// registry's used slots first and then every other record in the order it is met, and the
// pictures they draw. Internal to the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <kelvara/world.hpp>

namespace kelvara::detail::state {

/// The table entries of one record kind while a snapshot is taken. A record's own slot number
/// (its `index`) finds a registered record without a search.
template <class T>
class EntryFinder {
public:
    EntryFinder(const std::vector<std::shared_ptr<T>>& slots, int registered) : slots_(slots), registered_(registered)
    {
    }

    /// The entry of `record`, which joins the table if it is new to it; -1 for none.
    std::int32_t of(const std::shared_ptr<T>& record)
    {
        if (record == nullptr) {
            return -1;
        }
        const std::int32_t slot = registeredSlot(record.get());
        if (slot >= 0) {
            return slot;
        }
        if (!mapped_) {
            mapRegistered();  // a host wrote an index, or the record is not registered
        }
        const auto [it, fresh] = at_.try_emplace(record.get(), registered_ + static_cast<int>(others_.size()));
        if (fresh) {
            others_.push_back(record);
        }
        return it->second;
    }

    /// The entry of a record known only by a plain pointer (a cell's particles): one already in
    /// the table, or -1.
    std::int32_t ofKnown(const T* record)
    {
        if (record == nullptr) {
            return -1;
        }
        const std::int32_t slot = registeredSlot(record);
        if (slot >= 0) {
            return slot;
        }
        if (!mapped_) {
            mapRegistered();
        }
        const auto it = at_.find(record);
        return it != at_.end() ? it->second : -1;
    }

    int registered() const { return registered_; }
    int entries() const { return registered_ + static_cast<int>(others_.size()); }

    /// The record of entry `k`.
    const std::shared_ptr<T>& record(int k) const
    {
        return k < registered_ ? slots_[static_cast<std::size_t>(k)]
                               : others_[static_cast<std::size_t>(k - registered_)];
    }

private:
    // Every registered record by its first slot: a record whose index does not name its slot is
    // still found there.
    void mapRegistered()
    {
        for (int i = 0; i < registered_; ++i) {
            at_.try_emplace(slots_[static_cast<std::size_t>(i)].get(), i);
        }
        mapped_ = true;
    }

    std::int32_t registeredSlot(const T* record) const
    {
        const int slot = record->index;
        if (static_cast<unsigned>(slot) < static_cast<unsigned>(registered_) &&
            slots_[static_cast<std::size_t>(slot)].get() == record) {
            return slot;
        }
        return -1;  // a host may have written the index: then the record is looked up
    }

    const std::vector<std::shared_ptr<T>>& slots_;
    int registered_;
    bool mapped_ = false;
    std::unordered_map<const T*, std::int32_t> at_;
    std::vector<std::shared_ptr<T>> others_;
};

// The pictures the records draw, each once.
class Pictures {
public:
    std::int32_t of(const ImageRef& image)
    {
        if (image == nullptr) {
            return -1;
        }
        if (image.get() == last_) {
            return lastEntry_;
        }
        const auto [it, fresh] = at_.try_emplace(image.get(), static_cast<std::int32_t>(list_.size()));
        if (fresh) {
            list_.push_back(image);
        }
        last_ = image.get();
        lastEntry_ = it->second;
        return lastEntry_;
    }

    std::vector<ImageRef> take() { return std::move(list_); }

private:
    std::unordered_map<const Image*, std::int32_t> at_;
    std::vector<ImageRef> list_;
    const Image* last_ = nullptr;
    std::int32_t lastEntry_ = -1;
};

}  // namespace kelvara::detail::state
