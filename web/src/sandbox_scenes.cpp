// sandbox_scenes.cpp: the sandbox's scenes, stepped as its gallery steps them.
#include "sandbox_scenes.hpp"

#include "fingerprint.hpp"
#include "sandbox.hpp"

namespace kelvara::web {

namespace {

constexpr std::uint64_t kGallerySeed = 1;  // scripts/sandbox.sh's
constexpr int kGalleryFrames = 600;
const std::string kPrefix = "sandbox-";

}  // namespace

std::vector<std::string> sandboxSceneNames()
{
    std::vector<std::string> names;
    for (const sandbox::SceneEntry& e : sandbox::sceneList()) {
        names.push_back(kPrefix + e.name);
    }
    return names;
}

SceneResult runSandboxScene(const std::string& name, int threads)
{
    const int index = name.rfind(kPrefix, 0) == 0 ? sandbox::findScene(name.substr(kPrefix.size())) : -1;
    if (index < 0) {
        return {};
    }
    // its own drawing layer: the sandbox draws nothing here, but its step records the walls'
    // contacts through the current one
    NullDrawLayer layer(sandbox::kWorldSize, sandbox::kWorldSize);
    DrawLayerScope scope(layer);
    sandbox::Sandbox run(kGallerySeed, threads);
    run.selectScene(index);
    for (int frame = 0; frame < kGalleryFrames; ++frame) {
        run.update();
    }
    const World& w = run.simWorld();
    return {name, demo::PositionsHash(w), w.verletcount};
}

}  // namespace kelvara::web
