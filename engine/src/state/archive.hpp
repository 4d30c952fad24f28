// archive.hpp: the byte format's two ends: a Writer that puts a snapshot's values out as
// little-endian words and a Reader that takes them back, checking every read against the end
// of the buffer and every count against what the rest of the buffer can hold, so no buffer
// makes the loader read past its end or allocate more than its own size. state/format.hpp
// walks a snapshot's values once for both. Internal to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/portable.hpp"
#include "state/runs.hpp"

namespace kelvara::detail::state {

/// The longest name the format takes (a picture's or a particle's).
constexpr std::size_t kMaxText = 1 << 16;

/// A group of 4-byte fields as words, in the order of its field list (its declaration order).
template <class G>
constexpr std::size_t wordsOf()
{
    static_assert(sizeof(G) % 4 == 0 && std::is_trivially_copyable_v<G>);
    return sizeof(G) / 4;
}

class Writer {
public:
    static constexpr bool kReading = false;

    void u32(std::uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
    void word(std::int32_t& v) { u32(static_cast<std::uint32_t>(v)); }
    void word(float& v) { u32(floatBits(v)); }

    template <class G>
    void group(G& g)
    {
        std::uint32_t words[wordsOf<G>()];
        std::memcpy(words, &g, sizeof(G));
        for (const std::uint32_t w : words) {
            u32(w);
        }
    }

    /// A count of elements of at least `minBytes` each that follow.
    bool count(std::size_t& n, std::size_t minBytes)
    {
        (void)minBytes;
        u32(static_cast<std::uint32_t>(n));
        return true;
    }

    bool text(std::string& s)
    {
        std::size_t n = s.size();
        count(n, 1);
        bytes.insert(bytes.end(), s.begin(), s.end());
        return true;
    }

    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    static constexpr bool kReading = true;

    Reader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == end_; }
    std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }

    std::uint32_t u32()
    {
        if (left() < 4) {
            ok_ = false;
            at_ = end_;
            return 0;
        }
        const std::uint32_t v = static_cast<std::uint32_t>(at_[0]) | static_cast<std::uint32_t>(at_[1]) << 8U |
                                static_cast<std::uint32_t>(at_[2]) << 16U | static_cast<std::uint32_t>(at_[3]) << 24U;
        at_ += 4;
        return v;
    }
    void word(std::int32_t& v) { v = static_cast<std::int32_t>(u32()); }
    void word(float& v) { v = floatFromBits(u32()); }

    template <class G>
    void group(G& g)
    {
        std::uint32_t words[wordsOf<G>()];
        for (std::uint32_t& w : words) {
            w = u32();
        }
        std::memcpy(&g, words, sizeof(G));
    }

    /// A count of elements of at least `minBytes` each: refused (and the reading stopped) when
    /// the rest of the buffer cannot hold that many.
    bool count(std::size_t& n, std::size_t minBytes)
    {
        n = u32();
        if (!ok_ || (minBytes > 0 && n > left() / minBytes)) {
            fail();
            return false;
        }
        return true;
    }

    bool text(std::string& s)
    {
        std::size_t n = 0;
        if (!count(n, 1) || n > kMaxText) {
            fail();
            return false;
        }
        s.assign(reinterpret_cast<const char*>(at_), n);
        at_ += n;
        return true;
    }

    void fail()
    {
        ok_ = false;
        at_ = end_;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    bool ok_ = true;
};

}  // namespace kelvara::detail::state
