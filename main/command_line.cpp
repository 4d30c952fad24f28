// command_line.cpp: the demonstration's options: --name VALUE or --name=VALUE (the platform's
// option reader).
#include "command_line.hpp"

#include <iostream>
#include <string_view>

#include <kelvara/platform/options.hpp>

namespace kelvara::demo {

namespace {

// Turns the command line into an Options and decides whether the program goes on. readCommandLine
// gives the option reader the names that take a value, parseOptions matches one option per turn of
// its loop, and the reader keeps the error text. Help and the headless default are settled only
// after the whole line has parsed.
constexpr std::string_view kUsage =
    "Usage: kelvara-demo [options]\n"
    "\n"
    "Hold space to spawn boxes, hold escape or close the window to quit.\n"
    "\n"
    "Options:\n"
    "  --headless           run without a window, drawing into memory (no display needed);\n"
    "                       runs 300 frames unless --frames says otherwise\n"
    "  --frames N           stop after N frames\n"
    "  --hold-space N       act as if space were held for the first N frames\n"
    "  --seed S             fixed random seed (default: the millisecond clock)\n"
    "  --threads N          threads that step the world (default 1; 0: one for each CPU the\n"
    "                       program may run on)\n"
    "  --screenshot FILE    save the last frame as PNG when the program ends\n"
    "  --debug              print the engine's start-up messages (debug mode 1)\n"
    "  --report             print the box and particle counts when the program ends\n"
    "  --help               show this help\n";

// Reads the command line into `options`; false (the reader holding the message) for a bad one.
bool parseOptions(platform::OptionReader& reader, Options& options)
{
    // The read results can go unchecked below: a failed read or an unknown option makes next()
    // return false on the following turn, so the first mistake ends the loop.
    while (reader.next()) {
        if (reader.is("--headless")) {
            options.headless = true;
        } else if (reader.is("--debug")) {
            options.debug = true;
        } else if (reader.is("--report")) {
            options.report = true;
        } else if (reader.is("--help") || reader.is("-h")) {
            options.help = true;
        } else if (reader.is("--frames")) {
            long long n = 0;
            if (reader.readNumber(n, 0, "frames")) {
                options.frames = n;
            }
        } else if (reader.is("--hold-space")) {
            reader.readNumber(options.holdSpace, 0, "frames");
        } else if (reader.is("--seed")) {
            std::uint64_t s = 0;
            if (reader.readNumber(s)) {
                options.seed = s;
            }
        } else if (reader.is("--threads")) {
            reader.readNumber(options.threads, 0);
        } else if (reader.is("--screenshot")) {
            reader.readFileName(options.screenshot);
        } else {
            reader.unknown();
        }
    }
    return !reader.failed();
}

}  // namespace

std::optional<int> readCommandLine(int argc, char** argv, Options& options)
{
    // Must name the options whose branches read a value; without "--seed" here, "--seed 7" would
    // reach readNumber with an empty value and fail.
    platform::OptionReader reader(argc, argv, {"--frames", "--hold-space", "--seed", "--threads", "--screenshot"});
    if (!parseOptions(reader, options)) {
        return platform::badCommandLine("kelvara-demo", reader.error());
    }
    // Parse errors come first, so "--help --bogus" returns 2 without the usage. The 0 is still a
    // held value, so main ends on it.
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    // Tests whether a count was given, not its size: "--headless --frames 0" keeps 0 and runs no
    // frame.
    if (options.headless && !options.frames) {
        options.frames = kHeadlessFrames;
    }
    return std::nullopt;
}

}  // namespace kelvara::demo
