// example_host.cpp: the examples' command line and frame loop around the platform's screen:
// an SDL2 window, or the headless layer that draws into memory.
#include "example_host.hpp"

#include <iostream>
#include <optional>
#include <string_view>

#include <kelvara/platform/options.hpp>
#include <kelvara/platform/screen.hpp>

namespace kelvara::examples {

namespace pf = kelvara::platform;

namespace {

// The screen: the size of the demonstration's, the same for every example.
constexpr int kWidth = 800;
constexpr int kHeight = 800;

// Frames a run in memory lasts unless told otherwise: about five seconds at 60 a second.
constexpr long long kHeadlessFrames = 300;

constexpr std::string_view kOptions =
    "Options:\n"
    "  --headless           run without a window, drawing into memory (no display needed);\n"
    "                       runs 300 frames unless --frames says otherwise\n"
    "  --frames N           stop after N frames\n"
    "  --screenshot FILE    save the last frame as PNG when the example ends\n"
    "  --help               show this help\n"
    "\n"
    "In a window, hold escape or close the window to quit.\n";

// What the command line asks for.
struct CommandLine {
    bool headless = false;
    bool help = false;
    std::optional<long long> frames;
    std::string screenshot;
};

// Reads the options; the reader keeps the message of a bad one.
CommandLine readCommandLine(pf::OptionReader& options)
{
    CommandLine line;
    while (options.next()) {
        if (options.is("--headless")) {
            line.headless = true;
        } else if (options.is("--help") || options.is("-h")) {
            line.help = true;
        } else if (options.is("--frames")) {
            long long n = 0;
            if (options.readNumber(n, 0, "frames")) {
                line.frames = n;
            }
        } else if (options.is("--screenshot")) {
            options.readFileName(line.screenshot);
        } else {
            options.unknown();
        }
    }
    return line;
}

}  // namespace

ExampleHost::ExampleHost(std::string name, const std::string& about, int argc, char** argv) : name_(std::move(name))
{
    pf::OptionReader options(argc, argv, {"--frames", "--screenshot"});
    const CommandLine line = readCommandLine(options);
    if (options.failed()) {
        exitCode_ = pf::badCommandLine(name_, options.error());
        return;
    }
    if (line.help) {
        std::cout << "Usage: " << name_ << " [options]\n\n" << about << "\n\n" << kOptions;
        return;  // exit code 0, ok() false: nothing to run
    }
    maxFrames_ = line.frames;
    screenshot_ = line.screenshot;
    if (line.headless && !maxFrames_) {
        maxFrames_ = kHeadlessFrames;
    }
    // frames are kept in a window so that the screenshot shows the last one
    std::string error;
    screen_ = pf::Screen::open(line.headless, kWidth, kHeight, "Kelvara: " + name_, /*keepFrames=*/!screenshot_.empty(),
                               error);
    if (!screen_) {
        std::cerr << name_ << ": no window could be opened: " << error << "\n"
                  << "Without a display, run it with --headless (see --help).\n";
        exitCode_ = 1;
        return;
    }
    ok_ = true;
}

ExampleHost::~ExampleHost() = default;

bool ExampleHost::running()
{
    if (maxFrames_ && frame_ >= *maxFrames_) {
        return false;
    }
    return !screen_->host().keyDown(pf::kKeyEscape) && !screen_->host().closeRequested();
}

void ExampleHost::endFrame()
{
    screen_->layer().present(/*vsync=*/true);
    screen_->layer().clearScreen();
    ++frame_;
}

DrawLayer& ExampleHost::screen() { return screen_->layer(); }

int ExampleHost::finish()
{
    if (screenshot_.empty()) {
        return 0;
    }
    if (!screen_->host().saveScreenshot(screenshot_)) {
        std::cerr << name_ << ": cannot write the screenshot " << screenshot_ << "\n";
        return 1;
    }
    std::cout << "Screenshot saved: " << screenshot_ << std::endl;
    return 0;
}

}  // namespace kelvara::examples
