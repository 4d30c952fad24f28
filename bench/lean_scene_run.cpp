// lean_scene_run.cpp: the demonstration's scene stepped by the lean reference kernel
// (lean_kernel.hpp). The engine builds the scene, one box per step as in kelvara-scene-run,
// so both time the same crowd; the timed steps are the kernel's.
//
//   lean-scene-run --boxes 20000 --budget 3000                  the kernel alone (--variant avx2)
//   lean-scene-run --boxes 20000 --budget 3000 --variant plain  without its eight-lane loops
//   lean-scene-run --boxes 20000 --budget 3000 --variant alternate --steps 600
//
// With --variant alternate the engine and the kernel take the timed steps in one process, in
// blocks of 25 steps in turn, each on its own copy of the crowd (--steps counts both), and the
// line adds both medians and their ratio. A shared machine's changes of speed then reach the
// two alike, and each block finds its own data in the caches, which two programs in lockstep
// (bench/lockstep.sh) do not: there every step starts with the other's data in the caches,
// which costs the kernel, whose arrays fit in the last-level cache, more than the engine.
//
// The line ends with what the kernel's last step left (particles out of bounds, the worst
// stretch of a constraint, the overlapping pairs), so a kernel that stopped simulating shows.
#include <cstdio>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>

#include "lean_kernel.hpp"
#include "scene.hpp"
#include "scene_driver.hpp"

namespace {

using namespace kelvara;

class LeanScene {
public:
    explicit LeanScene(const bench::RunOptions& options)
        : scene_(bench::loadBlockImage(), options.seed), scope_(scene_.world), wide_(options.variant != "plain"),
          alternate_(options.variant == "alternate")
    {
    }

    void spawn() { scene_.spawn(); }
    void step()
    {
        if (!loaded_) {
            UpdateWorld(1);
        } else if (!alternate_) {
            kernel_.step();
        } else {
            // blocks of steps in turn: only each block's first step finds the other's data in the caches
            const bool engineTurn = (timed_++ / kBlock) % 2 == 0;
            const double start = bench::threadCpuMs();
            if (engineTurn) {
                UpdateWorld(1);
            } else {
                kernel_.step();
            }
            (engineTurn ? engineMs_ : leanMs_).push_back(bench::threadCpuMs() - start);
        }
    }
    void draw() {}
    void beforeTiming()
    {
        kernel_.loadFrom(scene_.world, wide_);
        loaded_ = true;
    }
    std::string describe() const
    {
        const bool wide = loaded_ ? kernel_.wide() : wide_;
        return std::string(wide ? "lean_avx2" : "lean_plain") + "_grid8_iterations" +
               std::to_string(scene_.world.iterations);
    }
    std::string report() const
    {
        if (!loaded_) {
            return "";
        }
        const bench::LeanKernel::Health h = kernel_.health();
        char line[320];
        int used = std::snprintf(line, sizeof line, "out_of_bounds=%d worst_stretch=%.4f overlaps=%lld", h.outOfBounds,
                                 static_cast<double>(h.worstStretch), static_cast<long long>(h.overlaps));
        if (alternate_ && !engineMs_.empty() && !leanMs_.empty()) {
            const double engine = bench::median(engineMs_);
            const double lean = bench::median(leanMs_);
            std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used),
                          " block=%d engine_cpu_median_ms=%.4f lean_cpu_median_ms=%.4f engine_over_lean=%.3f", kBlock,
                          engine, lean, engine / lean);
        }
        return line;
    }

private:
    static constexpr int kBlock = 25;

    bench::DemoScene scene_;
    WorldScope scope_;
    bool wide_;
    bool alternate_;
    bench::LeanKernel kernel_;
    bool loaded_ = false;
    int timed_ = 0;
    std::vector<double> engineMs_;
    std::vector<double> leanMs_;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::RunOptions options;
    if (!bench::parseRunOptions(argc, argv, options)) {
        return 2;
    }
    if (options.draw) {
        std::fprintf(stderr, "%s: the lean kernel draws nothing\n", argv[0]);
        return 2;
    }
    const std::string& variant = options.variant;
    if (!variant.empty() && variant != "avx2" && variant != "plain" && variant != "alternate") {
        std::fprintf(stderr, "%s: --variant is avx2 (the default), plain or alternate\n", argv[0]);
        return 2;
    }
    LeanScene scene(options);
    return bench::runScene("lean", options, scene);
}
