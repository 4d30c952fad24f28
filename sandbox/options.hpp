// options.hpp: the sandbox's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvara::sandbox {

struct Options {
    bool list = false;
    bool help = false;
    bool headless = false;
    bool report = false;
    std::string scene = "boxes";
    std::optional<long long> frames;  ///< stop after this many frames (headless: 600 unless given)
    std::optional<std::uint64_t> seed;
    int threads = 1;         ///< threads that step the world (SetThreads)
    std::string screenshot;  ///< save the last frame here
    std::string script;      ///< input events to play
    std::string shots;       ///< a folder: save the frame after each action there
};

constexpr long long kDefaultHeadlessFrames = 600;

extern const char* const kUsage;

/// Fills `options` from the command line; on a bad one returns the message to show.
std::optional<std::string> parseOptions(int argc, const char* const* argv, Options& options);

}  // namespace kelvara::sandbox
