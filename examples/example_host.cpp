// example_host.cpp: the examples' command line and screen: an SDL2 window, or the headless
// layer that draws into memory.
#include "example_host.hpp"

#include <charconv>
#include <iostream>
#include <string_view>

#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/host.hpp>
#include <kelvara/platform/sdl2.hpp>

namespace kelvara::examples {

namespace pf = kelvara::platform;

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 800;
constexpr long long kDefaultHeadlessFrames = 300;  // about five seconds at 60 frames a second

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

// Exactly one of the two is open; the drawing layer stays installed while the host lives.
struct ExampleHost::Screen {
    std::unique_ptr<pf::HeadlessDrawLayer> memory;
    std::unique_ptr<pf::HeadlessHost> memoryHost;
    std::unique_ptr<pf::Sdl2Window> window;
    DrawLayer* layer = nullptr;
    pf::Host* host = nullptr;
    std::unique_ptr<DrawLayerScope> installed;
};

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

    screen_ = std::make_unique<Screen>();
    if (headless) {
        if (!maxFrames_) {
            maxFrames_ = kDefaultHeadlessFrames;
        }
        screen_->memory = std::make_unique<pf::HeadlessDrawLayer>(kScreenWidth, kScreenHeight);
        screen_->memory->setRecording(false);  // nobody asks for the calls of a whole run
        screen_->memoryHost = std::make_unique<pf::HeadlessHost>(*screen_->memory);
        screen_->layer = screen_->memory.get();
        screen_->host = screen_->memoryHost.get();
    } else {
        std::string error;
        screen_->window = pf::Sdl2Window::open(kScreenWidth, kScreenHeight, "Kelvara: " + name_, error);
        if (!screen_->window) {
            std::cerr << name_ << ": no window could be opened: " << error << "\n"
                      << "Without a display, run it with --headless (see --help).\n";
            exitCode_ = 1;
            return;
        }
        screen_->window->setKeepFrames(!screenshot_.empty());  // so the screenshot shows the last frame
        screen_->layer = screen_->window.get();
        screen_->host = screen_->window.get();
    }
    // From here on InitWorld reads this screen's size and the engine draws on it.
    screen_->installed = std::make_unique<DrawLayerScope>(*screen_->layer);
    ok_ = true;
}

ExampleHost::~ExampleHost() = default;

bool ExampleHost::running()
{
    if (maxFrames_ && frame_ >= *maxFrames_) {
        return false;
    }
    return !screen_->host->keyDown(pf::kKeyEscape) && !screen_->host->closeRequested();
}

void ExampleHost::endFrame()
{
    screen_->layer->present(/*vsync=*/true);
    screen_->layer->clearScreen();
    ++frame_;
}

DrawLayer& ExampleHost::screen() { return *screen_->layer; }

int ExampleHost::finish()
{
    if (screenshot_.empty()) {
        return 0;
    }
    if (!screen_->host->saveScreenshot(screenshot_)) {
        std::cerr << name_ << ": cannot write the screenshot " << screenshot_ << "\n";
        return 1;
    }
    std::cout << "Screenshot saved: " << screenshot_ << std::endl;
    return 0;
}

}  // namespace kelvara::examples
