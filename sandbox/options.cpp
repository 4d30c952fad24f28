// options.cpp: the sandbox's command line.
#include "options.hpp"

#include <charconv>
#include <string_view>

#include "scene.hpp"

namespace kelvara::sandbox {

// Holds the help text and turns the command line into an Options. parseOptions walks the
// arguments, splits off or fetches a value where one is needed, and leaves checking and storing it
// to takeValue; plain flags it sets itself. Both report a problem as a message, and the first one
// ends the parsing. Nothing is acted on here: main prints the help or the scene list only once the
// whole line has been accepted, so a wrong option beside --help still gives the error.
const char* const kUsage =
    "Usage: kelvara-sandbox [options]\n"
    "\n"
    "Scenes of every feature of the engine, to play with: drag particles with the left button,\n"
    "spawn with the right, zoom with the wheel, pan with the arrows or the middle button; space\n"
    "pauses, '.' steps one frame, D toggles the debug drawing, G the grid, R resets, 1-8 pick a\n"
    "scene, escape quits.\n"
    "\n"
    "Options:\n"
    "  --list               print the scene names, one a line, and end\n"
    "  --scene NAME         start with this scene (default: boxes)\n"
    "  --headless           run without a window, drawing into memory (no display needed);\n"
    "                       runs 600 frames unless --frames says otherwise\n"
    "  --frames N           stop after N frames\n"
    "  --seed S             fixed random seed (default: the millisecond clock)\n"
    "  --threads N          threads that step the world (default 1; 0: one per hardware thread)\n"
    "  --screenshot FILE    save the last frame as PNG when the program ends\n"
    "  --script FILE        play input events: lines of 'FRAME ACTION ARGS', where ACTION is\n"
    "                       press KEY, release KEY, click KEY, move X Y or wheel N\n"
    "                       (keys: space . d g r 1-8 left right up down escape,\n"
    "                       mouse-left mouse-middle mouse-right)\n"
    "  --report             tell each action as it happens, and the scene's counts and claim\n"
    "                       at the end\n"
    "  --shots DIR          save the frame shown after each action in DIR (shot-N.png)\n"
    "  --help               show this help\n";

namespace {

// Succeeds only when the number fills the whole text and fits T, so "600x" and an empty value
// fail. For an unsigned T a minus sign fails too, which is why --seed needs no check for negative
// values.
template <class T>
bool parseNumber(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// One option that takes a value; an empty string when the value is right.
std::string takeValue(std::string_view arg, std::string_view value, Options& options)
{
    if (arg == "--scene") {
        if (findScene(std::string(value)) < 0) {
            return "no scene is called '" + std::string(value) + "' (see --list)";
        }
        options.scene = value;
    } else if (arg == "--frames") {
        // Parsed into a local first, so a refused value leaves the option as it was. 0 is accepted
        // and makes Run::input end the run before the first frame.
        long long n = 0;
        if (!parseNumber(value, n) || n < 0) {
            return "--frames needs a whole number of frames, 0 or more (got '" + std::string(value) + "')";
        }
        options.frames = n;
    } else if (arg == "--seed") {
        std::uint64_t s = 0;
        if (!parseNumber(value, s)) {
            return "--seed needs a whole number, 0 or more (got '" + std::string(value) + "')";
        }
        options.seed = s;
    } else if (arg == "--threads") {
        int n = 0;
        if (!parseNumber(value, n) || n < 0) {
            return "--threads needs a whole number, 0 or more (got '" + std::string(value) + "')";
        }
        options.threads = n;
    } else if (value.empty()) {
        // Only the three path options get this far. An empty path must be refused, because an
        // empty string in Options means that the option was not given.
        return std::string(arg) + " needs a file name";
    } else if (arg == "--screenshot") {
        options.screenshot = value;
    } else if (arg == "--script") {
        options.script = value;
    } else {
        // Only --shots is left, as parseOptions calls this for no names but those in its takes
        // list. An option added there needs a branch here, or its value would land in shots.
        options.shots = value;
    }
    return {};
}

}  // namespace

std::optional<std::string> parseOptions(int argc, const char* const* argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        // Splits at the first '=' only, so "--shots=a=b" gives the value "a=b". The value is cut
        // out before arg is shortened, which would lose it.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        const bool takes = arg == "--scene" || arg == "--frames" || arg == "--seed" || arg == "--threads" ||
                           arg == "--screenshot" || arg == "--script" || arg == "--shots";
        if (takes && !hasValue) {
            if (i + 1 >= argc) {
                return std::string(arg) + " needs a value";
            }
            // The next word is the value whatever it looks like: "--screenshot --report" saves to
            // a file named "--report". Moving i on keeps that word from being read as an option.
            value = argv[++i];
        } else if (!takes && hasValue) {
            return std::string(arg) + " takes no value";
        }
        if (takes) {
            // A repeated option overwrites the earlier value, so the last one counts.
            if (std::string why = takeValue(arg, value, options); !why.empty()) {
                return why;
            }
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--report") {
            options.report = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            return "unknown option '" + std::string(arg) + "'";
        }
    }
    // Waits until all arguments are read, so --frames may stand before or after --headless. The
    // test is for a missing value, not for zero, so "--frames 0" is kept.
    if (options.headless && !options.frames) {
        options.frames = kDefaultHeadlessFrames;
    }
    return std::nullopt;
}

}  // namespace kelvara::sandbox
