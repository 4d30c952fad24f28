// world_bytes.cpp: a world saved as bytes and loaded from them (state/bytes.hpp).
#include <kelvara/world_bytes.hpp>

#include "state/bytes.hpp"
#include "state/take.hpp"

namespace kelvara {

// Takes a plain int, so a value outside the known codes reaches the default text and the caller
// still gets a printable string, not null.
const char* LoadResultText(int result)
{
    switch (result) {
        case kLoaded: return "loaded";
        case kLoadNotAWorld: return "not a saved world";
        case kLoadTruncated: return "the saved world is cut short";
        case kLoadNewerFormat: return "saved in a newer format than this engine reads";
        case kLoadCorrupted: return "the saved world is damaged: its checksum does not match";
        case kLoadMalformed: return "the saved world breaks the format's rules";
        case kLoadMissingPicture: return "a picture the saved world draws was not given";
        default: return "not a load result";
    }
}

// Saves the calling thread's current world: that of its innermost WorldScope, else the thread's
// default.
std::vector<std::uint8_t> SaveWorld() { return SaveWorld(world()); }

std::vector<std::uint8_t> SaveWorld(const World& w)
{
    return detail::state::saveBytes(*detail::state::takeSnapshot(w, nullptr));
}

int LoadWorld(std::span<const std::uint8_t> bytes, const PictureSource& pictures)
{
    return LoadWorld(world(), bytes, pictures);
}

// Decodes the bytes into a snapshot before `w` is touched, so a result other than kLoaded leaves
// the world as it was.
int LoadWorld(World& w, std::span<const std::uint8_t> bytes, const PictureSource& pictures)
{
    const detail::state::Loaded loaded = detail::state::loadBytes(bytes, pictures);
    // The snapshot is dereferenced only on kLoaded; keep this test ahead of the restore.
    if (loaded.result == kLoaded) {
        detail::state::restoreSnapshot(w, *loaded.snapshot);
    }
    return loaded.result;
}

}  // namespace kelvara
