// lean_scene_run.cpp: a scene (bench/scene.hpp) stepped by the lean reference kernel
// (lean_kernel.hpp). The engine builds the scene, as kelvara-scene-run does, so both time the
// same crowd; the timed steps (frames of the disc scene) are the kernel's.
//
//   lean-scene-run --boxes 20000                                the kernel alone (--variant avx2)
//   lean-scene-run --boxes 20000 --variant plain                without its eight-lane loops
//   lean-scene-run --boxes 20000 --variant alternate --steps 600
//   lean-scene-run --scene discs --discs 40000 --variant alternate --steps 200
//   lean-scene-run --scene discs --discs 40000 --variant alternate-plain --steps 200
//
// With --variant alternate the engine and the kernel take the timed steps in one process, in
// blocks of 25 steps (or frames) in turn, each on its own copy of the crowd (--steps counts
// both), and the line adds both medians and their ratio. A shared machine's changes of speed
// then reach the two alike, and each block finds its own data in the caches, which two
// programs in lockstep (bench/lockstep.sh) do not: there every step starts with the other's
// data in the caches, which costs the kernel, whose arrays fit in the last-level cache, more
// than the engine. alternate-plain does the same with the kernel's plain loops.
//
// The line ends with what the kernel's last step left (particles out of bounds, the worst
// stretch of a constraint, the overlapping pairs, the particles' mean height before the timed
// steps and after), so a kernel that stopped simulating shows.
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
    LeanScene(const bench::RunOptions& options, const bench::SceneInfo& info)
        : scene_(info.kind, options.seed), scope_(scene_.world()), threads_(options.threads),
          wide_(options.variant != "plain" && options.variant != "alternate-plain"),
          alternate_(options.variant == "alternate" || options.variant == "alternate-plain")
    {
        SetThreads(options.buildThreads < 0 ? options.threads : options.buildThreads);
    }

    int spawn(int most) { return scene_.spawn(most); }
    void step()
    {
        if (!loaded_) {
            scene_.advance();
        } else if (!alternate_) {
            kernelUnit();
        } else {
            // blocks of steps in turn: only each block's first step finds the other's data in the caches
            const bool engineTurn = (timed_++ / kBlock) % 2 == 0;
            const double start = bench::threadCpuMs();
            if (engineTurn) {
                scene_.advance();
            } else {
                kernelUnit();
            }
            (engineTurn ? engineMs_ : leanMs_).push_back(bench::threadCpuMs() - start);
        }
    }
    void draw() {}
    void beforeTiming()
    {
        SetThreads(threads_);
        kernel_.loadFrom(scene_.world(), wide_);
        startMeanY_ = kernel_.health().meanY;
        loaded_ = true;
    }
    const char* unit() const { return scene_.info().unit; }
    std::string describe() const
    {
        const bool wide = loaded_ ? kernel_.wide() : wide_;
        const World& w = scene_.world();
        return std::string(wide ? "lean_avx2" : "lean_plain") + "_" + scene_.info().name + "_grid" +
               std::to_string(w.gridsize) + "_iterations" + std::to_string(w.iterations);
    }
    std::string report() const
    {
        if (!loaded_) {
            return "";
        }
        const bench::LeanKernel::Health h = kernel_.health();
        char line[400];
        int used = std::snprintf(line, sizeof line,
                                 "out_of_bounds=%d worst_stretch=%.4f overlaps=%lld start_mean_y=%.3f mean_y=%.3f",
                                 h.outOfBounds, static_cast<double>(h.worstStretch), static_cast<long long>(h.overlaps),
                                 static_cast<double>(startMeanY_), static_cast<double>(h.meanY));
        if (alternate_) {
            // the engine's world measured alike, to set the kernel's figure beside
            used += std::snprintf(
                line + used, sizeof line - static_cast<std::size_t>(used), " engine_overlaps=%lld engine_mean_y=%.3f",
                static_cast<long long>(bench::gridContacts(scene_.world(), bench::LeanKernel::kOverlapMargin)),
                meanY(scene_.world()));
        }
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

    static double meanY(const World& w)
    {
        double sum = 0.0;
        for (int i = 0; i < w.verletcount; ++i) {
            sum += w.verlets[static_cast<std::size_t>(i)]->Y;
        }
        return w.verletcount > 0 ? sum / w.verletcount : 0.0;
    }

    // one timed unit of the kernel: as many steps as one of the scene
    void kernelUnit()
    {
        for (int i = 0; i < scene_.info().stepsPerUnit; ++i) {
            kernel_.step();
        }
    }

    bench::BenchScene scene_;
    WorldScope scope_;
    int threads_;
    bool wide_;
    bool alternate_;
    bench::LeanKernel kernel_;
    bool loaded_ = false;
    float startMeanY_ = 0.0f;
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
    if (!variant.empty() && variant != "avx2" && variant != "plain" && variant != "alternate" &&
        variant != "alternate-plain") {
        std::fprintf(stderr, "%s: --variant is avx2 (the default), plain, alternate or alternate-plain\n", argv[0]);
        return 2;
    }
    LeanScene scene(options, *bench::findScene(options.scene));  // the options hold a known scene
    return bench::runScene("lean", options, scene);
}
