// scene_layer_headless.cpp: kelvara-scene-run's layer, in memory only.
#include "scene_layer.hpp"

namespace kelvara::bench {

std::unique_ptr<DrawLayer> openSceneLayer(const RunOptions& options, std::string& /*settings*/, std::string& error)
{
    if (options.window) {
        error = "this program draws into memory only; kelvara-scene-window opens a window";
        return nullptr;
    }
    return headlessSceneLayer();
}

}  // namespace kelvara::bench
