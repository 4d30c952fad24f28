// load_fuzz.cpp: a fuzz target over the world loader. Each input is one byte of choices, then a
// buffer handed to LoadWorld in a fresh world. With bit 0 of the choices set, the buffer's
// header first gets the payload length and checksum of what follows it, so that changed
// contents reach the format's own checks instead of stopping at the checksum. A buffer the
// loader refuses must leave the world as it was; one it loads must give a world whose
// registries hold, that saves again, whose saved bytes load again to the same bytes, and that
// steps.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>

#include "core/validate.hpp"
#include "state/crc32.hpp"

namespace {

using namespace kelvara;

[[noreturn]] void fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "load fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

ImageRef anyPicture(const std::string& name)
{
    auto picture = std::make_shared<Image>();
    picture->name = name;
    return picture;
}

// The header's payload length and CRC-32 (words 4 and 5 after the 8-byte magic) made right.
void reseal(std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kHeader = 32;
    if (bytes.size() < kHeader) {
        return;
    }
    const auto payload = static_cast<std::uint32_t>(bytes.size() - kHeader);
    const std::uint32_t check = detail::state::crc32(bytes.data() + kHeader, payload);
    for (int i = 0; i < 4; ++i) {
        bytes[24 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(payload >> (8 * i));
        bytes[28 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(check >> (8 * i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1U) != 0) {
        reseal(bytes);
    }
    World w;
    const std::vector<std::uint8_t> empty = SaveWorld(w);
    const int result = LoadWorld(w, bytes, anyPicture);
    if (result != kLoaded) {
        if (SaveWorld(w) != empty) {
            fail("a refused buffer changed the world:", LoadResultText(result));
        }
        return 0;
    }
    if (const std::string broken = detail::checkRegistries(w); !broken.empty()) {
        fail("a loaded world's registries are broken:", broken);
    }
    const std::vector<std::uint8_t> saved = SaveWorld(w);
    World again;
    if (LoadWorld(again, saved, anyPicture) != kLoaded || SaveWorld(again) != saved) {
        fail("a loaded world did not save and load back to the same bytes");
    }
    // a step, where the world is small enough to take it quickly
    if (w.verletcount <= 2000 && w.constraintcount <= 2000 && w.iterations <= 40) {
        WorldScope scope(w);
        w.threads = 1;
        UpdateWorld(1);
        if (const std::string broken = detail::checkRegistries(w); !broken.empty()) {
            fail("a loaded world's step broke its registries:", broken);
        }
    }
    return 0;
}
