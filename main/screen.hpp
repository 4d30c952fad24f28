// screen.hpp: the 800 x 800 screen of the demonstration and of the examples: an SDL2 window,
// or, for runs without a display, the headless layer drawing into memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/host.hpp>
#include <kelvara/platform/sdl2.hpp>

namespace kelvara::demo {

/// Frames a run in memory lasts unless told otherwise: about five seconds at 60 a second.
constexpr long long kHeadlessFrames = 300;

/// A window or a screen in memory, with its keyboard and clock, installed as the engine's
/// drawing layer for as long as it lives.
class Screen {
public:
    /// Opens the window titled `title`, keeping every presented frame for a screenshot when
    /// `keepFrames`; or, when `headless`, the screen in memory with its call recording off
    /// (nobody asks for the calls of a whole run). When no window can be opened, says so on
    /// standard error with `program`'s name and the --headless option, and returns nullptr.
    static std::unique_ptr<Screen> open(bool headless, const std::string& title, bool keepFrames,
                                        std::string_view program);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    DrawLayer& layer() const { return *layer_; }
    platform::Host& host() const { return *host_; }

private:
    Screen() = default;

    // exactly one of the two is open
    std::unique_ptr<platform::HeadlessDrawLayer> memory_;
    std::unique_ptr<platform::HeadlessHost> memoryHost_;
    std::unique_ptr<platform::Sdl2Window> window_;
    DrawLayer* layer_ = nullptr;
    platform::Host* host_ = nullptr;
    std::unique_ptr<DrawLayerScope> installed_;  // last: uninstalled before the layer goes
};

}  // namespace kelvara::demo
