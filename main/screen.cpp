// screen.cpp: the window, or the screen in memory.
#include "screen.hpp"

#include <iostream>

#include "demo_world.hpp"

namespace kelvara::demo {

// Builds a screen either in memory or as an SDL2 window, then points one shared pair of layer and
// host at whichever was made, so callers need not know which it is. Installing the layer comes
// last, so a failed window leaves nothing installed.
std::unique_ptr<Screen> Screen::open(bool headless, const std::string& title, bool keepFrames,
                                     std::string_view program)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Screen> screen(new Screen());
    if (headless) {
        screen->memory_ = std::make_unique<platform::HeadlessDrawLayer>(kWindowWidth, kWindowHeight);
        screen->memory_->setRecording(false);
        screen->memoryHost_ = std::make_unique<platform::HeadlessHost>(*screen->memory_);
        screen->layer_ = screen->memory_.get();
        screen->host_ = screen->memoryHost_.get();
    } else {
        std::string error;
        screen->window_ = platform::Sdl2Window::open(kWindowWidth, kWindowHeight, title, error);
        if (!screen->window_) {
            std::cerr << program << ": no window could be opened: " << error << "\n"
                      << "Without a display, run it with --headless (see --help).\n";
            return nullptr;
        }
        screen->window_->setKeepFrames(keepFrames);
        screen->layer_ = screen->window_.get();
        // The window serves as both layer and host, whereas the memory screen needs two objects.
        screen->host_ = screen->window_.get();
    }
    // from here on InitWorld reads this screen's size and the engine draws on it
    screen->installed_ = std::make_unique<DrawLayerScope>(*screen->layer_);
    return screen;
}

Screen::~Screen() = default;

}  // namespace kelvara::demo
