// scenes.cpp: the hashed scenes, built as tests/determinism_test.cpp builds them.
#include "scenes.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "step/testing.hpp"

#include "demo_world.hpp"
#include "fingerprint.hpp"
#include "spawner.hpp"

namespace kelvara::web {

namespace {

constexpr std::uint64_t kSeed = 20240601;  // the determinism test's and the benchmarks' seed

// ==== The demonstration's world ====

struct DemoRun {
    demo::PairSearch pairs = demo::PairSearch::Grid;
    int steps = 0;
    int spawnSteps = 0;  ///< one box per step for this many steps, as if space were held
    std::uint64_t seed = kSeed;
};

// A picture that is never drawn: the boxes only need something to attach.
ImageRef blockStandIn()
{
    auto image = std::make_shared<Image>();
    image->width = 30;
    image->height = 30;
    return image;
}

// The demonstration's world without a display, then its frame loop without the drawing:
// spawn (while "held"), step.
SceneResult runDemo(const DemoRun& run, int threads)
{
    World w;
    WorldScope worldScope(w);
    platform::SeedRnd(run.seed);
    demo::setUpWorldWithoutDisplay(w, run.pairs);
    SetThreads(threads);
    detail::testing::forceSharingSmallStages(w, threads != 1);
    const ImageRef blockimage = blockStandIn();
    int boxcount = 0;
    for (int frame = 0; frame < run.steps; ++frame) {
        if (frame < run.spawnSteps) {
            demo::SpawnBox(boxcount, blockimage);
            ++boxcount;
        }
        UpdateWorld(1);
    }
    return {"", demo::PositionsHash(w), w.verletcount};
}

// ==== A world with every kind of object ====

struct MixedWorld {
    bool fluids = false;
    bool wall = false;  ///< a wall's own tests leave the last meeting point; without one, the segments do
};

// Segments, ropes that tear, a solid wall, fluids that bond and react, on the grid.
SceneResult runMixed(MixedWorld kind, int threads)
{
    World w;
    WorldScope worldScope(w);
    NullDrawLayer layer(800, 800);
    DrawLayerScope layerScope(layer);
    InitWorld();
    Grid::Activate(8);
    SetThreads(threads);
    detail::testing::forceSharingSmallStages(w, threads != 1);
    Polyseg::Create(100, 300, 380, 520, 0.02f, 1);  // a funnel over a floor
    Polyseg::Create(700, 300, 420, 520, 0.02f, 1);
    Polyseg::Create(0, 760, 800, 760, 0.05f, 1);
    platform::Random random(99);
    for (int i = 0; i < 700; ++i) {
        const float x = static_cast<float>(random.uniform(120, 680));
        const float y = static_cast<float>(random.uniform(20, 280));
        const bool fluid = kind.fluids && i % 5 == 0;
        Verlet::Create(x, y, 3, 1, 10 + i, 1, static_cast<float>(random.uniform(-2, 2)), 0, 0.01f, fluid ? 1 : 0, 6, 4,
                       0.3f, 0.3f, fluid ? 1 + i % 2 : 0);
    }
    for (int rope = 0; rope < 8; ++rope) {  // ropes from pins, the first of which tear
        const float y = 40.0f + 12.0f * static_cast<float>(rope);
        Ref<Verlet> previous = Verlet::Create(50, y, 2, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (int k = 1; k < 25; ++k) {
            Ref<Verlet> next =
                Verlet::Create(50.0f + 6.0f * static_cast<float>(k), y, 2, 1, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            Constraint::Create(previous, next, 1.0f, /*breakpoint=*/rope < 3 ? 3 : 0, 0, -1.0f);
            previous = next;
        }
    }
    if (kind.wall) {
        auto wallA = Verlet::Create(560, 600, 2, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        auto wallB = Verlet::Create(760, 640, 2, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        Constraint::Create(wallA, wallB, 1.0f, 0, /*solid=*/1, -1.0f);
    }
    if (kind.fluids) {
        FLProperty::Create(1, 1, 4.0f, 3.0f, 0.2f, 0.2f);
        FLReaction::Create(1, 2, 0, 1, nullptr, nullptr);
    }
    w.gravityy = 0.1f;
    UpdateWorld(300);
    return {"", demo::PositionsHash(w), w.verletcount};
}

// A scene: the demonstration's world as `demo` says, or the mixed world as `mixed` says.
struct SceneEntry {
    const char* name;
    bool isMixed;
    DemoRun demo;
    MixedWorld mixed;
};

constexpr SceneEntry kScenes[] = {
    {"demo-300", false, {demo::PairSearch::Grid, 300, 300}, {}},
    {"grid-2000", false, {demo::PairSearch::Grid, 2000, 1000}, {}},
    {"all-pairs-300", false, {demo::PairSearch::AllPairs, 300, 100}, {}},
    {"small-grid-400", false, {demo::PairSearch::Grid, 400, 300}, {}},
    {"seed-200", false, {demo::PairSearch::Grid, 200, 150}, {}},
    {"next-seed-200", false, {demo::PairSearch::Grid, 200, 150, kSeed + 1}, {}},
    {"mixed-fluids-wall", true, {}, {true, true}},
    {"mixed-wall", true, {}, {false, true}},
    {"mixed-plain", true, {}, {false, false}},
};

using Clock = std::chrono::steady_clock;

double millisBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

std::vector<std::string> sceneNames()
{
    std::vector<std::string> names;
    for (const SceneEntry& s : kScenes) {
        names.emplace_back(s.name);
    }
    return names;
}

SceneResult runScene(const std::string& name, int threads)
{
    for (const SceneEntry& s : kScenes) {
        if (name == s.name) {
            SceneResult result = s.isMixed ? runMixed(s.mixed, threads) : runDemo(s.demo, threads);
            result.name = name;
            return result;
        }
    }
    return {};
}

std::vector<SceneResult> runScenes(int threads)
{
    std::vector<SceneResult> results;
    for (const SceneEntry& s : kScenes) {
        results.push_back(runScene(s.name, threads));
    }
    return results;
}

std::string hexHash(std::uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

StepTiming timeDemoSteps(int boxes, int steps)
{
    World w;
    WorldScope worldScope(w);
    platform::SeedRnd(kSeed);
    demo::setUpWorldWithoutDisplay(w);
    const ImageRef blockimage = blockStandIn();
    for (int boxcount = 0; boxcount < boxes; ++boxcount) {
        demo::SpawnBox(boxcount, blockimage);
        UpdateWorld(1);
    }
    std::vector<double> each;
    each.reserve(static_cast<std::size_t>(steps));
    const Clock::time_point first = Clock::now();
    for (int i = 0; i < steps; ++i) {
        const Clock::time_point start = Clock::now();
        UpdateWorld(1);
        each.push_back(millisBetween(start, Clock::now()));
    }
    StepTiming t;
    t.boxes = boxes;
    t.steps = steps;
    t.meanMs = steps > 0 ? millisBetween(first, Clock::now()) / steps : 0.0;
    if (!each.empty()) {
        std::nth_element(each.begin(), each.begin() + static_cast<std::ptrdiff_t>(each.size() / 2), each.end());
        t.medianMs = each[each.size() / 2];
    }
    t.hash = demo::PositionsHash(w);
    return t;
}

}  // namespace kelvara::web
