// kelvara_scene_run.cpp: one measured run of a scene (bench/scene.hpp): the demonstration's
// world, one box spawned per step until N boxes, then single steps timed; or the disc scene,
// 20 discs emitted per frame of 8 steps until N discs, then frames timed. Also reports the
// process's peak memory.
// With --draw every frame also draws the box images on the headless layer (call recording
// off). Built a second time as kelvara-scene-window, whose --window draws them into an SDL2
// window instead and presents the frame without waiting for the vertical blank (run it under
// Xvfb: tests/e2e/with_xvfb.sh).
//
//   kelvara-scene-run --boxes 20000 --steps 300 [--threads 2] [--build-threads 8] [--draw]
//   kelvara-scene-run --scene discs --discs 40000 --steps 100 [--threads 4]
//   kelvara-scene-window --boxes 5000 --window
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <kelvara/kelvara.hpp>

#include "fingerprint.hpp"
#include "scene.hpp"
#include "scene_driver.hpp"
#include "scene_layer.hpp"

namespace {

using namespace kelvara;

class KelvaraScene {
public:
    KelvaraScene(const bench::RunOptions& options, const bench::SceneInfo& info, DrawLayer& layer, std::string settings)
        : layer_(layer), settings_(std::move(settings)), scene_(info.kind, options.seed), scope_(scene_.world()),
          threads_(options.threads)
    {
        SetThreads(options.buildThreads < 0 ? options.threads : options.buildThreads);
    }

    int spawn(int most) { return scene_.spawn(most); }
    void step() { scene_.advance(); }
    void beforeTiming() { SetThreads(threads_); }
    const char* unit() const { return scene_.info().unit; }
    // what the demo's frame draws besides its texts: the images, present, clear
    void draw()
    {
        DrawLayerScope layerScope(layer_);
        DrawPhysicsImages();
        layer_.present(false);
        layer_.clearScreen();
    }
    std::string describe() const { return settings_; }
    std::uint64_t positionsHash() const { return demo::PositionsHash(scene_.world()); }

private:
    DrawLayer& layer_;
    std::string settings_;
    bench::BenchScene scene_;
    WorldScope scope_;
    int threads_;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::RunOptions options;
    if (!bench::parseRunOptions(argc, argv, options)) {
        return 2;
    }
    const bench::SceneInfo& info = *bench::findScene(options.scene);  // the options hold a known scene
    // The layer comes first: pictures are loaded for the layer that draws them.
    std::string settings = std::string(info.kind == bench::SceneKind::Boxes ? "grid8_iterations5" : "discs_grid1") +
                           "_threads" + std::to_string(options.threads);
    std::string error;
    std::unique_ptr<DrawLayer> layer = bench::openSceneLayer(options, settings, error);
    if (!layer) {
        std::fprintf(stderr, "%s: no window: %s\n", argv[0], error.c_str());
        return 1;
    }
    // the driver seeds the generator again before the first box; the scene's set-up draws nothing
    auto scene = std::make_unique<KelvaraScene>(options, info, *layer, settings);
    const int status = bench::runScene(options.window ? "kelvara-sdl2" : "kelvara", options, *scene);
    scene.reset();  // the pictures go before their window
    return status;
}
