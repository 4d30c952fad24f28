// world_bytes.hpp: a world saved to bytes and rebuilt from them, in a fresh World or in the
// same program later: for replays, bug reports and saved games.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// What LoadWorld returns. On anything but kLoaded the world is left exactly as it was: the
/// whole buffer is read and checked before the world is touched.
enum LoadResult : int {
    kLoaded = 0,              ///< the world is the one saved
    kLoadNotAWorld = 1,       ///< the buffer does not start as a saved world does
    kLoadTruncated = 2,       ///< the buffer is shorter than its header says: cut off
    kLoadNewerFormat = 3,     ///< saved in a newer format than this engine reads
    kLoadCorrupted = 4,       ///< the contents do not match their checksum
    kLoadMalformed = 5,       ///< the checksum matches but the contents break the format's rules
    kLoadMissingPicture = 6,  ///< the host gave no picture for a name the world draws
};

/// A text for a LoadResult.
KELVARA_EXPORT const char* LoadResultText(int result);

/// Gives the picture of a name (Image::name), or nullptr if the host has none.
using PictureSource = std::function<ImageRef(const std::string& name)>;

/// The current world as bytes: everything a snapshot holds (<kelvara/snapshot.hpp>), in a
/// versioned format (a header with the format's and the engine's version, little-endian
/// throughout, a CRC-32 of the contents), each picture by its name.
KELVARA_EXPORT std::vector<std::uint8_t> SaveWorld();
/// `w` as bytes.
KELVARA_EXPORT std::vector<std::uint8_t> SaveWorld(const World& w);

/// Puts the world saved in `bytes` into the current world (a LoadResult); the host gives the
/// pictures again, by name. Everything the world held before leaves it, as records made since
/// a snapshot do; every record of the saved world is a new one. Stepped on, the loaded world
/// gives the bits the saved one would have. A buffer cut short, damaged, from a newer format
/// or of anything else changes nothing, and no buffer makes the loader read past its end or
/// allocate more than a bounded multiple of its size.
KELVARA_EXPORT int LoadWorld(std::span<const std::uint8_t> bytes, const PictureSource& pictures = nullptr);
/// The same into `w`.
KELVARA_EXPORT int LoadWorld(World& w, std::span<const std::uint8_t> bytes, const PictureSource& pictures = nullptr);

}  // namespace kelvara
