// kelvara_bench.cpp: the measured scenes (bench/scene.hpp). The demonstration's world at
// 1,000 to 20,000 boxes: the whole world step (also at 1, 2, 4 and 8 threads in turn), each of
// its five stages, and the drawing of the box images on the headless layer. The free discs at
// 10,000 to 40,000 discs: the frame of 8 steps (also at 1, 2, 4 and 8 threads in turn).
//
// Every benchmark times 300 steps of the box scene (100 frames of the disc scene) built once
// per scene and count and kept for all benchmarks of that count. The main time is the mean
// wall time per step or frame; counters give medians of the single steps (frames) in
// milliseconds: `median_ms` of the wall time and `cpu_median_ms` of this thread's CPU time,
// which a busy machine disturbs much less (WorldStages' stage counters are CPU time too; the
// thread benchmarks' stage counters are the wall times of the engine's profile). The drawing
// is also given in microseconds per image.
//
// `--build_threads=N` (before Google Benchmark's own options) steps the scenes' build on N
// threads (default 1): the same scene, sooner where the step scales.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>

#include "cli.hpp"
#include "scene.hpp"
#include "timing.hpp"
#include "unit_timing.hpp"

namespace {

using namespace kelvara;
using Clock = std::chrono::steady_clock;
using bench::median;
using bench::threadCpuMs;

constexpr int kTimedSteps = 300;
constexpr int kTimedFrames = 100;
constexpr int kBoxCounts[] = {1000, 5000, 10000, 20000};
constexpr int kDiscCounts[] = {10000, 20000, 40000};
constexpr int kThreadCounts[] = {1, 2, 4, 8};

int gBuildThreads = 1;  // --build_threads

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
// The scene of one kind and count, built on first use (20,000 boxes take 20,000 spawning
// steps, 40,000 discs 2,000 frames) and kept for every benchmark of that count. Benchmarks run
// count by count, so only the scene of the current count is kept.
bench::BenchScene& sceneWith(bench::SceneKind kind, int count)
{
    static std::unique_ptr<bench::BenchScene> scene;
    if (!scene || scene->info().kind != kind || scene->count() != count) {
        scene.reset();
        scene = std::make_unique<bench::BenchScene>(kind);
        WorldScope scope(scene->world());
        SetThreads(gBuildThreads);
        scene->buildUntil(count);
        SetThreads(1);
    }
    return *scene;
}

bench::BenchScene& boxSceneWith(int boxes) { return sceneWith(bench::SceneKind::Boxes, boxes); }

void addSceneCounters(benchmark::State& state, const World& w)
{
    state.counters["particles"] = w.verletcount;
    state.counters["constraints"] = w.constraintcount;
    state.counters["pairs_offered"] = static_cast<double>(bench::gridPairsOffered(w));
    state.counters["contacts"] = static_cast<double>(bench::gridContacts(w));
}

// ==== The whole world step ====

// A step of the box scene, or a frame of the disc scene, on one thread.
void stepOneThread(benchmark::State& state, bench::SceneKind kind)
{
    bench::BenchScene& scene = sceneWith(kind, static_cast<int>(state.range(0)));
    WorldScope scope(scene.world());
    Timings units;
    for (auto _ : state) {
        state.SetIterationTime(units.time([&scene] { scene.advance(); }) / 1000.0);
    }
    addSceneCounters(state, scene.world());
    state.counters["median_ms"] = units.wallMedian();
    state.counters["cpu_median_ms"] = units.cpuMedian();
    state.counters["cpu_ns_per_particle"] = units.cpuMedian() * 1.0e6 / scene.world().verletcount;
}

void BM_WorldStep(benchmark::State& state) { stepOneThread(state, bench::SceneKind::Boxes); }

void BM_DiscFrame(benchmark::State& state) { stepOneThread(state, bench::SceneKind::Discs); }

// ==== The step at 1, 2, 4 and 8 threads, in turn ====

// Each iteration takes one step (or frame) at each thread count in turn (SetThreads), so
// every count sees the same world and the same moments of a shared machine. The main time is
// the 8-thread step's; the counters give, per count n, the median wall time `<n>t_ms`, its
// ratio to one thread's `<n>t_ratio`, and the median wall time of each stage of the step from
// the engine's profile, `<n>t_<stage>` (summed over a frame's steps).
void stepThreads(benchmark::State& state, bench::SceneKind kind)
{
    bench::BenchScene& scene = sceneWith(kind, static_cast<int>(state.range(0)));
    WorldScope scope(scene.world());
    std::vector<bench::SettingTimes> times(std::size(kThreadCounts));
    for (auto _ : state) {
        double lastWallMs = 0.0;
        for (std::size_t k = 0; k < std::size(kThreadCounts); ++k) {
            SetThreads(kThreadCounts[k]);
            const bench::UnitTimes unit = bench::timeUnit(scene);
            times[k].add(unit);
            lastWallMs = unit.wallMs;
        }
        state.SetIterationTime(lastWallMs / 1000.0);
    }
    SetThreads(1);
    addSceneCounters(state, scene.world());
    const double one = times[0].wallMedian();
    for (std::size_t k = 0; k < std::size(kThreadCounts); ++k) {
        const std::string n = std::to_string(kThreadCounts[k]) + "t_";
        state.counters[n + "ms"] = times[k].wallMedian();
        state.counters[n + "ratio"] = one > 0.0 ? times[k].wallMedian() / one : 0.0;
        for (const bench::StageField& stage : bench::kStageFields) {
            if (stage.field != &StageTimes::step) {
                state.counters[n + stage.name] = times[k].stageMedian(stage.field);
            }
        }
    }
}

void BM_WorldStepThreads(benchmark::State& state) { stepThreads(state, bench::SceneKind::Boxes); }

void BM_DiscFrameThreads(benchmark::State& state) { stepThreads(state, bench::SceneKind::Discs); }

// ==== The five stages, in the order of a world step, each timed on its own ====

void BM_WorldStages(benchmark::State& state)
{
    bench::BenchScene& scene = boxSceneWith(static_cast<int>(state.range(0)));
    WorldScope scope(scene.world());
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
    addSceneCounters(state, scene.world());
    for (int stage = 0; stage < kStages; ++stage) {
        state.counters[kNames[stage]] = stages[stage].cpuMedian();  // CPU ms per step
    }
}

// ==== Drawing the box images ====

// DrawPhysicsImages on the headless layer with call recording off: the layer still draws
// every image into its memory window, as it would for a screenshot.
void BM_DrawImages(benchmark::State& state)
{
    bench::BenchScene& scene = boxSceneWith(static_cast<int>(state.range(0)));
    WorldScope scope(scene.world());
    platform::HeadlessDrawLayer layer(800, 800);
    layer.setRecording(false);
    DrawLayerScope layerScope(layer);
    Timings frames;
    for (auto _ : state) {
        state.SetIterationTime(frames.time([] { DrawPhysicsImages(); }) / 1000.0);
        layer.clearScreen();
    }
    const double images = static_cast<double>(scene.world().physicsimages.size());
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
    for (const int discs : kDiscCounts) {
        for (auto* bm : {benchmark::RegisterBenchmark("DiscFrame", BM_DiscFrame),
                         benchmark::RegisterBenchmark("DiscFrameThreads", BM_DiscFrameThreads)}) {
            bm->Arg(discs)->Iterations(kTimedFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    }
}

// Takes --build_threads=N out of the command line (Google Benchmark rejects what it does not
// know); false, with a message, for a value that is not a thread count.
bool takeBuildThreads(int& argc, char** argv)
{
    constexpr const char* kFlag = "--build_threads=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) != 0) {
            argv[kept++] = argv[i];
        } else if (!bench::parseNumber(argv[i] + std::strlen(kFlag), gBuildThreads) || gBuildThreads < 0) {
            std::fprintf(stderr, "%s: --build_threads takes a thread count (0: one per CPU)\n", argv[0]);
            return false;
        }
    }
    argc = kept;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!takeBuildThreads(argc, argv)) {
        return 1;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
