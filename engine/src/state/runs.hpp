// runs.hpp: how a snapshot keeps a group of fields for many records: each record's own (Each),
// or runs of records with equal values (Runs), and how a part equal to the last snapshot's is
// shared with it instead of kept twice. Internal to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace kelvara::detail::state {

/// Equal to the bit: a float field keeps -0 and every NaN as they were.
template <class T>
bool sameBits(const T& a, const T& b)
{
    if constexpr (std::is_trivially_copyable_v<T>) {
        // the groups hold only 4-byte fields (fields.hpp checks they have no padding), and their
        // floats are meant to compare by their bits
        return std::memcmp(&a, &b, sizeof(T)) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
    } else {
        return a == b;
    }
}

template <class T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    if constexpr (std::is_trivially_copyable_v<T>) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) ==
                                                         0);  // NOLINT(bugprone-suspicious-memory-comparison)
    } else {
        return a == b;
    }
}

/// Values of many records in runs: run r holds `values[r]` for the records from ends[r - 1]
/// (0 for the first) up to ends[r]. A group that most records share takes one run.
template <class T>
struct Runs {
    std::vector<T> values;
    std::vector<std::int32_t> ends;

    std::size_t records() const { return ends.empty() ? 0 : static_cast<std::size_t>(ends.back()); }

    /// Appends the next record's value.
    void put(const T& value)
    {
        if (!values.empty() && sameBits(values.back(), value)) {
            ++ends.back();
            return;
        }
        const std::int32_t at = ends.empty() ? 0 : ends.back();
        values.push_back(value);
        ends.push_back(at + 1);
    }

    bool operator==(const Runs& other) const { return sameBits(ends, other.ends) && sameBits(values, other.values); }

    std::size_t bytes() const;
};

/// Reads runs front to back, one record after another.
template <class T>
class RunReader {
public:
    explicit RunReader(const Runs<T>& runs) : runs_(runs) {}

    /// The value of record `i`; the records are asked for in order.
    const T& at(std::size_t i)
    {
        while (static_cast<std::size_t>(runs_.ends[run_]) <= i) {
            ++run_;
        }
        return runs_.values[run_];
    }

private:
    const Runs<T>& runs_;
    std::size_t run_ = 0;
};

/// Bytes a part's values take in memory (strings by their length).
template <class T>
std::size_t bytesOf(const std::vector<T>& values)
{
    std::size_t bytes = values.size() * sizeof(T);
    if constexpr (std::is_same_v<T, std::string>) {
        for (const std::string& s : values) {
            bytes += s.size() > sizeof(std::string) - 1 ? s.size() + 1 : 0;  // past the string's own room
        }
    }
    return bytes;
}

template <class T>
std::size_t Runs<T>::bytes() const
{
    return bytesOf(values) + ends.size() * sizeof(std::int32_t);
}

/// A part of a snapshot: shared, never changed once made, so snapshots share equal parts.
template <class T>
using Part = std::shared_ptr<const T>;

/// `made` as a part, or `previous` when that holds the same values.
template <class T>
Part<T> shareIfSame(T made, const Part<T>& previous)
{
    if (previous != nullptr && *previous == made) {
        return previous;
    }
    return std::make_shared<const T>(std::move(made));
}

/// One value per record, in a part of its own.
template <class T>
struct Each {
    std::vector<T> values;
    bool operator==(const Each& other) const { return sameBits(values, other.values); }
    std::size_t bytes() const { return bytesOf(values); }
};

}  // namespace kelvara::detail::state
