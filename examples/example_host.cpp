// example_host.cpp: the examples' command line and frame loop around the platform's screen:
// an SDL2 window, or the headless layer that draws into memory.
#include "example_host.hpp"

#include <charconv>
#include <iostream>
#include <string_view>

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

}  // namespace

ExampleHost::ExampleHost(std::string name, const std::string& about, int argc, char** argv) : name_(std::move(name))
{
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool takesValue = arg == "--frames" || arg == "--screenshot";
        if (takesValue && i + 1 >= argc) {
            std::cerr << name_ << ": " << arg << " needs a value\nTry '" << name_ << " --help'.\n";
            exitCode_ = 2;
            return;
        }
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << "Usage: " << name_ << " [options]\n\n" << about << "\n\n" << kOptions;
            return;  // exit code 0, ok() false: nothing to run
        } else if (arg == "--frames") {
            const std::string_view value = argv[++i];
            long long n = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error != std::errc() || end != value.data() + value.size() || value.empty() || n < 0) {
                std::cerr << name_ << ": --frames needs a whole number of frames, 0 or more (got '" << value << "')\n";
                exitCode_ = 2;
                return;
            }
            maxFrames_ = n;
        } else if (arg == "--screenshot") {
            screenshot_ = argv[++i];
        } else {
            std::cerr << name_ << ": unknown option '" << arg << "'\nTry '" << name_ << " --help'.\n";
            exitCode_ = 2;
            return;
        }
    }

    if (headless && !maxFrames_) {
        maxFrames_ = kHeadlessFrames;
    }
    // frames are kept in a window so that the screenshot shows the last one
    std::string error;
    screen_ =
        pf::Screen::open(headless, kWidth, kHeight, "Kelvara: " + name_, /*keepFrames=*/!screenshot_.empty(), error);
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
