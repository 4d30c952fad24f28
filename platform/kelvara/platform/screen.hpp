// screen.hpp: a program's screen: a window, or for runs without a display the headless layer
// drawing into memory, installed as the engine's drawing layer while it lives.
#pragma once

#include <memory>
#include <string>

#include <kelvara/drawlayer.hpp>
#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/host.hpp>
#include <kelvara/platform/sdl2.hpp>
#include <kelvara/platform/sdl2_export.hpp>

namespace kelvara::platform {

/// A window or a screen in memory, with its keyboard and clock. While it lives it is the
/// calling thread's drawing layer, so InitWorld reads its size and the engine draws on it.
class KELVARA_SDL2_EXPORT Screen {
public:
    /// Opens a `width` x `height` window titled `title`, keeping every presented frame for a
    /// screenshot when `keepFrames`; or, when `headless`, a screen of that size in memory with
    /// its call recording off (a whole run's calls would only fill memory). Returns nullptr
    /// and sets `error` when no window can be opened, for example when there is no display.
    static std::unique_ptr<Screen> open(bool headless, int width, int height, const std::string& title, bool keepFrames,
                                        std::string& error);
    /// Restores the drawing layer that was current before the screen opened, then closes it.
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    /// What the screen draws on: the window, or the headless layer.
    DrawLayer& layer() const { return *layer_; }
    /// Its keyboard, close request, clock and screenshots; in memory no key is ever down.
    Host& host() const { return *host_; }

private:
    Screen() = default;

    // exactly one of the two is open
    std::unique_ptr<HeadlessDrawLayer> memory_;
    std::unique_ptr<HeadlessHost> memoryHost_;
    std::unique_ptr<Sdl2Window> window_;
    DrawLayer* layer_ = nullptr;
    Host* host_ = nullptr;
    std::unique_ptr<DrawLayerScope> installed_;  // last: uninstalled before the layer goes
};

}  // namespace kelvara::platform
