// bytes.hpp: a snapshot as bytes and back (the format: state/format.hpp). Internal to the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <kelvara/world.hpp>

#include "state/snapshot_data.hpp"

namespace kelvara::detail::state {

/// `s` in the byte format; each picture by its name (Image::name).
std::vector<std::uint8_t> saveBytes(const SnapshotData& s);

/// What reading a buffer found: a LoadResult, and on success the snapshot, whole and checked,
/// with its pictures from `pictures`.
struct Loaded {
    int result = 0;
    std::shared_ptr<SnapshotData> snapshot;
};

Loaded loadBytes(std::span<const std::uint8_t> bytes, const std::function<ImageRef(const std::string&)>& pictures);

}  // namespace kelvara::detail::state
