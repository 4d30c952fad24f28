// bytes.cpp: a snapshot written in the byte format, and a buffer read, checked whole and
// turned back into one.
#include "state/bytes.hpp"

#include <algorithm>
#include <cstring>

#include <kelvara/drawlayer.hpp>
#include <kelvara/version.hpp>
#include <kelvara/world_bytes.hpp>

#include "state/check.hpp"
#include "state/crc32.hpp"
#include "state/format.hpp"

namespace kelvara::detail::state {

namespace {

// Turns a snapshot into a checksummed byte buffer and back. Saving writes the magic and six header
// words, walks the snapshot through a Writer, then fills in the payload's length and checksum once
// both are known. Loading checks the header first, then walks the payload with a Reader, checks
// the values as a whole, and last has the caller's function turn picture names into pictures.
std::uint32_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8U |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16U | static_cast<std::uint32_t>(bytes[at + 3]) << 24U;
}

// The header's word n (after the magic).
std::uint32_t headerWord(std::span<const std::uint8_t> bytes, int n)
{
    return wordAt(bytes, sizeof(kMagic) + 4 * static_cast<std::size_t>(n));
}

// What the header says of the buffer, before its payload is read.
int readHeader(std::span<const std::uint8_t> bytes)
{
    // Compares only as many bytes as there are, so a buffer that stops inside the magic counts as
    // truncated, while an empty one is not a world.
    const std::size_t magic = std::min(bytes.size(), sizeof(kMagic));
    if (magic == 0 || std::memcmp(bytes.data(), kMagic, magic) != 0) {
        return kLoadNotAWorld;
    }
    if (bytes.size() < kHeaderBytes) {
        return kLoadTruncated;  // the start of a world's header, cut short
    }
    if (headerWord(bytes, 0) > kFormatVersion) {
        return kLoadNewerFormat;
    }
    if (headerWord(bytes, 0) == 0) {
        return kLoadMalformed;
    }
    // The size check above keeps the subtractions below from wrapping, and the length must match
    // exactly before the checksum reads that many bytes.
    const std::uint32_t payload = headerWord(bytes, 4);
    if (bytes.size() - kHeaderBytes < payload) {
        return kLoadTruncated;
    }
    if (bytes.size() - kHeaderBytes > payload) {
        return kLoadMalformed;  // more than the header says
    }
    if (crc32(bytes.data() + kHeaderBytes, payload) != headerWord(bytes, 5)) {
        return kLoadCorrupted;
    }
    return kLoaded;
}

}  // namespace

std::vector<std::uint8_t> saveBytes(const SnapshotData& s)
{
    Writer out;
    out.bytes.reserve(kHeaderBytes + s.bytes(nullptr));
    out.bytes.insert(out.bytes.end(), std::begin(kMagic), std::end(kMagic));
    for (const std::uint32_t word :
         {kFormatVersion, static_cast<std::uint32_t>(kVersionMajor), static_cast<std::uint32_t>(kVersionMinor),
          static_cast<std::uint32_t>(kVersionPatch), 0U /* payload length */, 0U /* its checksum */}) {
        out.u32(word);
    }
    std::vector<std::string> names;
    names.reserve(s.pictures.size());
    for (const ImageRef& picture : s.pictures) {
        names.push_back(picture->name);
    }
    walkSnapshot(out, const_cast<SnapshotData&>(s), names);  // the writer only reads
    const auto payload = static_cast<std::uint32_t>(out.bytes.size() - kHeaderBytes);
    const std::uint32_t check = crc32(out.bytes.data() + kHeaderBytes, payload);
    // Header words 4 and 5 sit 16 and 20 bytes past the magic. They are stored low byte first, as
    // u32 writes them: a payload of 300 becomes 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) {
        out.bytes[sizeof(kMagic) + 16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(payload >> (8 * i));
        out.bytes[sizeof(kMagic) + 20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(check >> (8 * i));
    }
    // A member of a local is not moved implicitly, so without the move the whole buffer would be
    // copied.
    return std::move(out.bytes);
}

Loaded loadBytes(std::span<const std::uint8_t> bytes, const std::function<ImageRef(const std::string&)>& pictures)
{
    Loaded loaded;
    loaded.result = readHeader(bytes);
    if (loaded.result != kLoaded) {
        return loaded;
    }
    auto s = std::make_shared<SnapshotData>();
    std::vector<std::string> names;
    Reader in(bytes.data() + kHeaderBytes, bytes.size() - kHeaderBytes);
    walkSnapshot(in, *s, names);
    // A failed Reader also stands at its end, so atEnd alone would not reveal a failure; it
    // catches bytes left over.
    if (!in.ok() || !in.atEnd() || !wellFormed(*s, names.size(), bytes.size() - kHeaderBytes)) {
        loaded.result = kLoadMalformed;
        return loaded;
    }
    for (const std::string& name : names) {
        // Without a lookup function, a snapshot that names any picture is refused, but one with
        // none still loads.
        ImageRef picture = pictures ? pictures(name) : nullptr;
        if (picture == nullptr) {
            loaded.result = kLoadMissingPicture;
            return loaded;
        }
        s->pictures.push_back(std::move(picture));
    }
    loaded.snapshot = std::move(s);
    return loaded;
}

}  // namespace kelvara::detail::state
