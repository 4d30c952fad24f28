// kelvara_bench.cpp: the demonstration's world at 1,000 to 20,000 boxes: the whole world
// step (also on one thread and on two, side by side), each of its five stages, and the drawing
// of the box images on the headless layer.
//
// Every benchmark times 300 steps (or frames) of a scene built once per box count and kept
// for all benchmarks of that count. The main time is the mean wall time per step; counters
// give medians of the single steps in milliseconds: `median_ms` of the wall time and
// `cpu_median_ms` of this thread's CPU time, which a busy machine disturbs much less (the
// stage counters are CPU time too). The drawing is also given in microseconds per image.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>

#include "scene.hpp"
#include "timing.hpp"

namespace {

using namespace kelvara;
using Clock = std::chrono::steady_clock;
using bench::median;
using bench::threadCpuMs;

constexpr int kTimedSteps = 300;
constexpr int kBoxCounts[] = {1000, 5000, 10000, 20000};

// Wall and CPU time of single runs of one piece of work, in milliseconds.
class Timings {
public:
    Timings()
    {
        wall_.reserve(kTimedSteps);
        cpu_.reserve(kTimedSteps);
    }
    /// Runs `work` once and records its times; returns the wall time.
    template <class Work>
    double time(Work&& work)
    {
        const double cpuStart = threadCpuMs();
        const Clock::time_point start = Clock::now();
        work();
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        cpu_.push_back(threadCpuMs() - cpuStart);
        wall_.push_back(wall);
        return wall;
    }
    double wallMedian() const { return median(wall_); }
    double cpuMedian() const { return median(cpu_); }

private:
    std::vector<double> wall_;
    std::vector<double> cpu_;
};
// The scene of one box count, built on first use (20,000 boxes take 20,000 spawning steps)
// and kept for every benchmark of that count. Benchmarks run count by count, so only the
// scene of the current count is kept.
bench::DemoScene& sceneWith(int boxes)
{
    static const ImageRef blockimage = bench::loadBlockImage();
    static std::unique_ptr<bench::DemoScene> scene;
    if (!scene || scene->boxcount != boxes) {
        scene.reset();
        scene = std::make_unique<bench::DemoScene>(blockimage);
        scene->spawnUntil(boxes);
    }
    return *scene;
}

void addSceneCounters(benchmark::State& state, const World& w)
{
    state.counters["particles"] = w.verletcount;
    state.counters["constraints"] = w.constraintcount;
    state.counters["pairs_offered"] = static_cast<double>(bench::gridPairsOffered(w));
    state.counters["contacts"] = static_cast<double>(bench::gridContacts(w));
}

// ==== The whole world step ====

void BM_WorldStep(benchmark::State& state)
{
    bench::DemoScene& scene = sceneWith(static_cast<int>(state.range(0)));
    WorldScope scope(scene.world);
    Timings steps;
    for (auto _ : state) {
        state.SetIterationTime(steps.time([] { UpdateWorld(1); }) / 1000.0);
    }
    addSceneCounters(state, scene.world);
    state.counters["median_ms"] = steps.wallMedian();
    state.counters["cpu_median_ms"] = steps.cpuMedian();
    state.counters["cpu_ns_per_particle"] = steps.cpuMedian() * 1.0e6 / scene.world.verletcount;
}

// ==== The step on one thread and on two, side by side ====

// Steps taken in turn on one thread and on two (SetThreads), so that both see the same world
// and the same moments of a shared machine. The main time is the two-thread step's; the
// counters give both medians of wall time and their ratio.
void BM_WorldStepThreads(benchmark::State& state)
{
    bench::DemoScene& scene = sceneWith(static_cast<int>(state.range(0)));
    WorldScope scope(scene.world);
    Timings one;
    Timings two;
    for (auto _ : state) {
        SetThreads(1);
        one.time([] { UpdateWorld(1); });
        SetThreads(2);
        state.SetIterationTime(two.time([] { UpdateWorld(1); }) / 1000.0);
    }
    SetThreads(1);
    addSceneCounters(state, scene.world);
    state.counters["median_ms_1_thread"] = one.wallMedian();
    state.counters["median_ms_2_threads"] = two.wallMedian();
    state.counters["ratio_2_to_1"] = two.wallMedian() / one.wallMedian();
}

// ==== The five stages, in the order of a world step, each timed on its own ====

void BM_WorldStages(benchmark::State& state)
{
    bench::DemoScene& scene = sceneWith(static_cast<int>(state.range(0)));
    WorldScope scope(scene.world);
    constexpr int kStages = 5;
    constexpr const char* kNames[kStages] = {"1_Verlet_Update", "2_UpdateConstraints", "3_CollidePolysegs",
                                             "4_CollideConstraints", "5_flconstraint_update"};
    Timings stages[kStages];
    for (auto _ : state) {
        // UpdateWorld(1) spelled out (the particle pass lets go of what the last step removed)
        double total = stages[0].time([] { Verlet::Update(); });
        total += stages[1].time([] { UpdateConstraints(); });
        total += stages[2].time([] { CollidePolysegs(); });
        total += stages[3].time([] { CollideConstraints(); });
        total += stages[4].time([] { flconstraint::update(); });
        state.SetIterationTime(total / 1000.0);
    }
    addSceneCounters(state, scene.world);
    for (int stage = 0; stage < kStages; ++stage) {
        state.counters[kNames[stage]] = stages[stage].cpuMedian();  // CPU ms per step
    }
}

// ==== Drawing the box images ====

// DrawPhysicsImages on the headless layer with call recording off: the layer still draws
// every image into its memory window, as it would for a screenshot.
void BM_DrawImages(benchmark::State& state)
{
    bench::DemoScene& scene = sceneWith(static_cast<int>(state.range(0)));
    WorldScope scope(scene.world);
    platform::HeadlessDrawLayer layer(800, 800);
    layer.setRecording(false);
    DrawLayerScope layerScope(layer);
    Timings frames;
    for (auto _ : state) {
        state.SetIterationTime(frames.time([] { DrawPhysicsImages(); }) / 1000.0);
        layer.clearScreen();
    }
    const double images = static_cast<double>(scene.world.physicsimages.size());
    state.counters["images"] = images;
    state.counters["median_ms"] = frames.wallMedian();
    state.counters["cpu_median_ms"] = frames.cpuMedian();
    state.counters["cpu_us_per_image"] = frames.cpuMedian() * 1000.0 / images;
}

// Scene building is part of the first benchmark of each count; it is not timed (manual time).
void registerAll()
{
    for (const int boxes : kBoxCounts) {
        for (auto* bm : {benchmark::RegisterBenchmark("WorldStep", BM_WorldStep),
                         benchmark::RegisterBenchmark("WorldStepThreads", BM_WorldStepThreads),
                         benchmark::RegisterBenchmark("WorldStages", BM_WorldStages),
                         benchmark::RegisterBenchmark("DrawImages", BM_DrawImages)}) {
            bm->Arg(boxes)->Iterations(kTimedSteps)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
