// kelvara_scene_run.cpp: the demonstration's world as one measured run, without a display:
// spawn one box per step until N boxes, then time single steps. Also reports the process's
// peak memory; with --draw every frame also draws the box images on the headless layer
// (call recording off), as the demo would into a window.
//
//   kelvara-scene-run --boxes 20000 --steps 300 [--draw]
#include <memory>
#include <string>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>

#include "scene.hpp"
#include "scene_driver.hpp"
#include "spawner.hpp"

namespace {

using namespace kelvara;

class KelvaraScene {
public:
    explicit KelvaraScene(const bench::RunOptions& options)
        : blockimage_(bench::loadBlockImage()), scene_(blockimage_, options.seed), scope_(scene_.world)
    {
        layer_.setRecording(false);
    }

    void spawn()
    {
        demo::SpawnBox(scene_.boxcount, blockimage_);
        ++scene_.boxcount;
    }
    void step() { UpdateWorld(1); }
    void draw()
    {
        DrawLayerScope layerScope(layer_);
        DrawPhysicsImages();
        layer_.clearScreen();
    }
    std::string describe() const { return "grid8_iterations5"; }

private:
    ImageRef blockimage_;
    bench::DemoScene scene_;
    WorldScope scope_;
    platform::HeadlessDrawLayer layer_{800, 800};
};

}  // namespace

int main(int argc, char** argv)
{
    bench::RunOptions options;
    if (!bench::parseRunOptions(argc, argv, options)) {
        return 2;
    }
    // the driver seeds the generator again before the first box; the scene's set-up draws nothing
    auto scene = std::make_unique<KelvaraScene>(options);
    return bench::runScene("kelvara", options, *scene);
}
