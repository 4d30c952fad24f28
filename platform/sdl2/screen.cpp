// screen.cpp: the window, or the screen in memory.
#include <kelvara/platform/screen.hpp>

namespace kelvara::platform {

std::unique_ptr<Screen> Screen::open(bool headless, int width, int height, const std::string& title, bool keepFrames,
                                     std::string& error)
{
    std::unique_ptr<Screen> screen(new Screen());
    if (headless) {
        screen->memory_ = std::make_unique<HeadlessDrawLayer>(width, height);
        screen->memory_->setRecording(false);
        screen->memoryHost_ = std::make_unique<HeadlessHost>(*screen->memory_);
        screen->layer_ = screen->memory_.get();
        screen->host_ = screen->memoryHost_.get();
    } else {
        screen->window_ = Sdl2Window::open(width, height, title, error);
        if (!screen->window_) {
            return nullptr;
        }
        screen->window_->setKeepFrames(keepFrames);
        screen->layer_ = screen->window_.get();
        screen->host_ = screen->window_.get();
    }
    // from here on InitWorld reads this screen's size and the engine draws on it
    screen->installed_ = std::make_unique<DrawLayerScope>(*screen->layer_);
    return screen;
}

Screen::~Screen() = default;

}  // namespace kelvara::platform
