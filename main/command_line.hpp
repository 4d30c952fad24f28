// command_line.hpp: the demonstration's options (see --help).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvara::demo {

/// Frames a run in memory lasts unless told otherwise: about five seconds at 60 a second.
constexpr long long kHeadlessFrames = 300;

struct Options {
    bool headless = false;
    std::optional<long long> frames;  ///< stop after this many frames
    long long holdSpace = 0;          ///< act as if space were held for the first N frames
    std::optional<std::uint64_t> seed;
    int threads = 1;         ///< threads that step the world (SetThreads)
    std::string screenshot;  ///< save the last frame here
    bool debug = false;
    bool report = false;
    bool help = false;  ///< show the usage instead of running
};

/// Reads the command line into `options`; a headless run without --frames gets 300 frames.
/// Returns the status to end the program with at once: 0 after --help (the usage printed on
/// standard output), 2 for a bad command line (what is wrong printed on standard error);
/// nothing when the demonstration should run.
std::optional<int> readCommandLine(int argc, char** argv, Options& options);

}  // namespace kelvara::demo
