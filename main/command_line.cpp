// command_line.cpp: the demonstration's options: --name VALUE or --name=VALUE.
#include "command_line.hpp"

#include <charconv>
#include <iostream>
#include <string_view>

namespace kelvara::demo {

namespace {

// Turns the program's arguments into an Options record, or into an exit status when the program
// should not go on. Words are taken left to right: each is split into a name and an optional
// value, checked for whether that name takes one, and then stored. The first bad word stops the
// pass, leaving options already stored in place. Help and the default frame count are settled only
// after every word has been accepted.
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
    "  --threads N          threads that step the world (default 1; 0: one per hardware thread)\n"
    "  --screenshot FILE    save the last frame as PNG when the program ends\n"
    "  --debug              print the engine's start-up messages (debug mode 1)\n"
    "  --report             print the box and particle counts when the program ends\n"
    "  --help               show this help\n";

// Accepts text only when the number fills it completely: from_chars skips no leading blanks and
// takes no plus sign, and "12x" stops before the end, so it is refused. A value too large for T
// fails as well. With an unsigned T a minus sign is also refused, which is why --seed needs no
// check for negatives.
template <class T>
bool parseNumber(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Must agree with the branches of applyOption that read `value`: a name missing here would reach
// its branch with an empty value.
bool takesValue(std::string_view name)
{
    return name == "--frames" || name == "--hold-space" || name == "--seed" || name == "--threads" ||
           name == "--screenshot";
}

// Sets the option `name` (given `value` when it takes one); on a bad option returns the
// message to show.
std::optional<std::string> applyOption(std::string_view name, std::string_view value, Options& options)
{
    if (name == "--headless") {
        options.headless = true;
    } else if (name == "--debug") {
        options.debug = true;
    } else if (name == "--report") {
        options.report = true;
    } else if (name == "--help" || name == "-h") {
        options.help = true;
    } else if (name == "--frames" || name == "--hold-space") {
        long long n = 0;
        if (!parseNumber(value, n) || n < 0) {
            return std::string(name) + " needs a whole number of frames, 0 or more (got '" + std::string(value) + "')";
        }
        if (name == "--frames") {
            options.frames = n;
        } else {
            options.holdSpace = n;
        }
    } else if (name == "--seed") {
        std::uint64_t s = 0;
        if (!parseNumber(value, s)) {
            return "--seed needs a whole number, 0 or more (got '" + std::string(value) + "')";
        }
        options.seed = s;
    } else if (name == "--threads") {
        int n = 0;
        if (!parseNumber(value, n) || n < 0) {
            return "--threads needs a whole number, 0 or more (got '" + std::string(value) + "')";
        }
        options.threads = n;
    } else if (name == "--screenshot") {
        if (value.empty()) {
            return "--screenshot needs a file name";
        }
        options.screenshot = value;
    } else {
        return "unknown option '" + std::string(name) + "'";
    }
    return std::nullopt;
}

// Fills `options` word by word; on a bad command line returns the message to show.
std::optional<std::string> parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        std::string_view value;
        bool hasValue = false;
        // Splits at the first '=' only, so "--screenshot=a=b.png" gives the value "a=b.png". A
        // word such as "-h=1" stays whole and ends up as an unknown option.
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (takesValue(name) && !hasValue) {
            if (i + 1 >= argc) {
                return std::string(name) + " needs a value";
            }
            // The next word is consumed whatever it looks like: "--frames --debug" tries to read
            // "--debug" as the number and fails.
            value = argv[++i];
        } else if (!takesValue(name) && hasValue) {
            return std::string(name) + " takes no value";
        }
        if (auto error = applyOption(name, value, options)) {
            return error;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> readCommandLine(int argc, char** argv, Options& options)
{
    if (const auto error = parseOptions(argc, argv, options)) {
        std::cerr << "kelvara-demo: " << *error << "\nTry 'kelvara-demo --help'.\n";
        return 2;
    }
    // Tested after the whole line has parsed, so "--help --frames x" still ends with status 2.
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    // Tests whether a count was given, not its value, so "--headless --frames 0" keeps its 0.
    if (options.headless && !options.frames) {
        options.frames = kHeadlessFrames;
    }
    return std::nullopt;
}

}  // namespace kelvara::demo
