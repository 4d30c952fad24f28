// access.hpp: the snapshot handle's data, for the engine's own units. Internal to the engine.
#pragma once

#include <memory>

#include <kelvara/snapshot.hpp>

#include "state/snapshot_data.hpp"

namespace kelvara::detail::state {

struct SnapshotAccess {
    static const SnapshotData* data(const Snapshot& s) { return s.data_.get(); }
    static Snapshot make(std::shared_ptr<const SnapshotData> data)
    {
        Snapshot s;
        s.data_ = std::move(data);
        return s;
    }
};

}  // namespace kelvara::detail::state
