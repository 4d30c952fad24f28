// scene_layer.hpp: the drawing layer a scene run draws on. kelvara-scene-run draws into memory
// only and so never loads SDL2; kelvara-scene-window can also open a real window.
#pragma once

#include <memory>
#include <string>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>

#include "scene_driver.hpp"

namespace kelvara::bench {

/// The layer for `options`, with `settings` extended by what describes it; nullptr, with the
/// reason in `error`, when it cannot be had.
std::unique_ptr<DrawLayer> openSceneLayer(const RunOptions& options, std::string& settings, std::string& error);

/// In memory, with the call recording off: the run measures drawing, not the record.
inline std::unique_ptr<DrawLayer> headlessSceneLayer()
{
    auto headless = std::make_unique<platform::HeadlessDrawLayer>(800, 800);
    headless->setRecording(false);
    return headless;
}

}  // namespace kelvara::bench
