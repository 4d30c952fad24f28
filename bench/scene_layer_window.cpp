// scene_layer_window.cpp: kelvara-scene-window's layer, an SDL2 window with --window.
#include <utility>

#include <kelvara/platform/sdl2.hpp>

#include "scene_layer.hpp"

namespace kelvara::bench {

std::unique_ptr<DrawLayer> openSceneLayer(const RunOptions& options, std::string& settings, std::string& error)
{
    if (!options.window) {
        // Leaves `settings` untouched, so a run without a window is described the same way as one
        // from kelvara-scene-run.
        return headlessSceneLayer();
    }
    std::unique_ptr<platform::Sdl2Window> window = platform::Sdl2Window::open(800, 800, "kelvara-scene-run", error);
    if (!window) {
        return nullptr;
    }
    // Appended only once the window is open, so a failed open returns with `settings` as the
    // caller passed it.
    settings += "_renderer_" + window->rendererName();
    return window;
}

}  // namespace kelvara::bench
