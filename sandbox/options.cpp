// options.cpp: the sandbox's command line.
#include "options.hpp"

#include <kelvara/platform/options.hpp>

#include "scene.hpp"

namespace kelvara::sandbox {

// Holds the help text and fills an Options from the command line. parseOptions steps an
// OptionReader over the arguments and gives each option to readOption, which tries readValue first
// and then the plain flags. The message for a bad value or an unknown option stays in the reader,
// so the helpers pass no errors back and parseOptions asks for it after the loop. The default that
// depends on two options is settled last.
const char* const kUsage =
    "Usage: kelvara-sandbox [options]\n"
    "\n"
    "Scenes of every feature of the engine, to play with: drag particles with the left button,\n"
    "spawn with the right, zoom with the wheel, pan with the arrows or the middle button; C puts\n"
    "the view back where the scene starts, space pauses, '.' steps one frame, D toggles the debug\n"
    "drawing, G the grid, R resets, 1-8 pick a scene, escape quits.\n"
    "\n"
    "Options:\n"
    "  --list               print the scene names, one a line, and end\n"
    "  --scene NAME         start with this scene (default: boxes)\n"
    "  --headless           run without a window, drawing into memory (no display needed);\n"
    "                       runs 600 frames unless --frames says otherwise\n"
    "  --frames N           stop after N frames\n"
    "  --seed S             fixed random seed (default: the millisecond clock)\n"
    "  --threads N          threads that step the world (default 1; 0: one for each CPU the\n"
    "                       program may run on)\n"
    "  --screenshot FILE    save the last frame as PNG when the program ends\n"
    "  --script FILE        play input events: lines of 'FRAME ACTION ARGS' (16 MiB at most),\n"
    "                       where ACTION is press KEY, release KEY, click KEY, move X Y or\n"
    "                       wheel N\n"
    "                       (keys: space . c d g r 1-8 left right up down escape,\n"
    "                       mouse-left mouse-middle mouse-right)\n"
    "  --report             tell each action as it happens, and the scene's counts and claim\n"
    "                       at the end\n"
    "  --shots DIR          save the frame shown after each action in DIR (shot-N.png)\n"
    "  --help               show this help\n";

namespace {

// One option that takes a value into `options`; false when the option is none of them. The
// reader keeps the message of a bad value.
bool readValue(platform::OptionReader& reader, Options& options)
{
    if (reader.is("--scene")) {
        // Looked up here so that only a known name is stored: runHeadless and runWindow pass
        // findScene's result on without checking it.
        if (findScene(std::string(reader.value())) < 0) {
            reader.fail("no scene is called '" + platform::shown(reader.value()) + "' (see --list)");
        } else {
            options.scene = reader.value();
        }
    } else if (reader.is("--frames")) {
        long long n = 0;
        // Stored only when the number is good. As frames is an optional, 0 differs from not given:
        // --frames 0 ends the run before its first frame.
        if (reader.readNumber(n, 0, "frames")) {
            options.frames = n;
        }
    } else if (reader.is("--seed")) {
        std::uint64_t s = 0;
        if (reader.readNumber(s)) {
            // A seed of 0 counts as given; main turns to the clock only when the optional is
            // empty.
            options.seed = s;
        }
    } else if (reader.is("--threads")) {
        reader.readNumber(options.threads, 0);
    } else if (reader.is("--screenshot")) {
        reader.readFileName(options.screenshot);
    } else if (reader.is("--script")) {
        reader.readFileName(options.script);
    } else if (reader.is("--shots")) {
        reader.readFileName(options.shots);
    } else {
        return false;
    }
    // True even when the value was bad: the option was recognised, and readOption must not go on
    // to report it as unknown.
    return true;
}

// One option into `options`; the reader keeps the message of a bad one.
void readOption(platform::OptionReader& reader, Options& options)
{
    if (readValue(reader, options)) {
        return;
    }
    if (reader.is("--list")) {
        options.list = true;
    } else if (reader.is("--headless")) {
        options.headless = true;
    } else if (reader.is("--report")) {
        options.report = true;
    } else if (reader.is("--help") || reader.is("-h")) {
        options.help = true;
    } else {
        reader.unknown();
    }
}

}  // namespace

std::optional<std::string> parseOptions(int argc, const char* const* argv, Options& options)
{
    // These are the options readValue handles; a new one that takes a value belongs in both
    // places.
    platform::OptionReader reader(
        argc, argv, {"--scene", "--frames", "--seed", "--threads", "--screenshot", "--script", "--shots"});
    while (reader.next()) {
        readOption(reader, options);
    }
    if (reader.failed()) {
        return reader.error();
    }
    // Waits until all options are read, so --frames 10 holds whether it stands before or after
    // --headless. Without a limit a headless run would end only when the script asks to quit.
    if (options.headless && !options.frames) {
        options.frames = kDefaultHeadlessFrames;
    }
    return std::nullopt;
}

}  // namespace kelvara::sandbox
