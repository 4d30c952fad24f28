// snapshot_bench.cpp: taking and restoring a snapshot of the demonstration's world at 20,000
// boxes on one thread, saving it to bytes and loading them, side by side, with the sizes.
//
// The scene is built once (20,000 spawning steps) and kept. Each benchmark runs its work many
// times; the mean wall time per call is the main time. Counters: `bytes` the snapshot's memory,
// `per_particle` the particles' part of it per particle, `per_constraint` the constraints' part
// per constraint, `rest` everything else (the images, the cells, the settings), `beyond` what a
// snapshot holds beyond the one taken before it.
//   Take/Fresh        a snapshot with nothing to share
//   Take/AfterStep    the world stepped once since the last snapshot, shared with it (a
//                     snapshot per frame); the step is not timed
//   Take/Unchanged    nothing changed since the last snapshot, shared with it
//   Restore/AfterStep the world stepped once since the snapshot, put back; the step is not timed
//   Restore/Unchanged put back over the same state
#include <benchmark/benchmark.h>

#include <memory>

#include <kelvara/kelvara.hpp>

#include "scene.hpp"
#include "state/access.hpp"

namespace {

using namespace kelvara;

constexpr int kBoxes = 20000;

bench::DemoScene& scene()
{
    static bench::DemoScene* const built = [] {
        auto* s = new bench::DemoScene(bench::loadBlockImage());
        s->spawnUntil(kBoxes);
        return s;
    }();
    return *built;
}

void sizeCounters(benchmark::State& state, const World& w, const Snapshot& snapshot, const Snapshot& previous)
{
    const auto bytes = static_cast<double>(snapshot.bytes());
    const detail::state::SnapshotData& data = *detail::state::SnapshotAccess::data(snapshot);
    const auto particles = static_cast<double>(data.particleBytes());
    const auto constraints = static_cast<double>(data.constraintBytes());
    state.counters["bytes"] = bytes;
    state.counters["per_particle"] = particles / w.verletcount;
    state.counters["per_constraint"] = constraints / w.constraintcount;
    state.counters["rest"] = bytes - particles - constraints;
    state.counters["beyond"] = static_cast<double>(snapshot.bytesBeyond(previous));
}

void takeFresh(benchmark::State& state)
{
    World& w = scene().world;
    WorldScope scope(w);
    Snapshot snapshot;
    for (auto _ : state) {
        snapshot = Snapshot();  // the last one's memory goes before the next is taken
        snapshot = TakeSnapshot();
        benchmark::DoNotOptimize(snapshot);
    }
    sizeCounters(state, w, snapshot, Snapshot());
}

void takeAfterStep(benchmark::State& state)
{
    World& w = scene().world;
    WorldScope scope(w);
    Snapshot previous = TakeSnapshot();
    Snapshot snapshot;
    for (auto _ : state) {
        state.PauseTiming();
        UpdateWorld(1);
        state.ResumeTiming();
        snapshot = TakeSnapshot(previous);
        benchmark::DoNotOptimize(snapshot);
        state.PauseTiming();
        previous = snapshot;
        state.ResumeTiming();
    }
    const Snapshot before = previous;
    UpdateWorld(1);
    sizeCounters(state, w, TakeSnapshot(before), before);
}

void takeUnchanged(benchmark::State& state)
{
    World& w = scene().world;
    WorldScope scope(w);
    const Snapshot previous = TakeSnapshot();
    Snapshot snapshot;
    for (auto _ : state) {
        snapshot = TakeSnapshot(previous);
        benchmark::DoNotOptimize(snapshot);
    }
    sizeCounters(state, w, snapshot, previous);
}

void restoreAfterStep(benchmark::State& state)
{
    World& w = scene().world;
    WorldScope scope(w);
    const Snapshot snapshot = TakeSnapshot();
    for (auto _ : state) {
        state.PauseTiming();
        UpdateWorld(1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(RestoreSnapshot(snapshot));
    }
}

void restoreUnchanged(benchmark::State& state)
{
    World& w = scene().world;
    WorldScope scope(w);
    const Snapshot snapshot = TakeSnapshot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RestoreSnapshot(snapshot));
    }
}

void saveWorld(benchmark::State& state)
{
    World& w = scene().world;
    WorldScope scope(w);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = SaveWorld();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void loadWorld(benchmark::State& state)
{
    World& w = scene().world;
    std::vector<std::uint8_t> bytes;
    {
        WorldScope scope(w);
        bytes = SaveWorld();
    }
    const ImageRef block = bench::loadBlockImage();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<World>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadWorld(*fresh, bytes, [&](const std::string&) { return block; }));
        state.PauseTiming();
        fresh.reset();  // the world and its records go, untimed
        state.ResumeTiming();
    }
}

BENCHMARK(takeFresh)->Name("Take/Fresh")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(takeAfterStep)->Name("Take/AfterStep")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(takeUnchanged)->Name("Take/Unchanged")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(restoreAfterStep)->Name("Restore/AfterStep")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(restoreUnchanged)->Name("Restore/Unchanged")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(saveWorld)->Name("Save")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadWorld)->Name("Load")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
