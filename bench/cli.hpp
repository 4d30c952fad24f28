// cli.hpp: option values the shared option reader (<kelvara/platform/options.hpp>) does not
// read: whole numbers inside other text (Google Benchmark's command line, the scene runs'
// options) and comma-separated lists of them.
#pragma once

#include <charconv>
#include <string_view>
#include <vector>

namespace kelvara::bench {

/// `text` as a number of `out`'s type: all of it, nothing more; false (out unchanged or
/// partly set) when it is not one.
template <class Number>
bool parseNumber(std::string_view text, Number& out)
{
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

/// A comma-separated list of whole numbers, each at least `least` ("1,2,4,8"); false for an
/// empty list or any item that is not such a number.
inline bool parseCountList(std::string_view text, std::vector<int>& out, int least = 1)
{
    out.clear();
    while (true) {
        const std::size_t comma = text.find(',');
        int value = 0;
        if (!parseNumber(text.substr(0, comma), value) || value < least) {
            return false;
        }
        out.push_back(value);
        if (comma == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
}

}  // namespace kelvara::bench
