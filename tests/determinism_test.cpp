// determinism_test.cpp: the demonstration's world, run from a fixed seed, must end with
// exactly the particle positions it ended with when the values below were recorded. This
// guards every optimisation: a faster step may not move a single bit.
//
// A deliberate change of behaviour changes these hashes. Then record the new values in the
// same commit as the change, and say in the commit message why the results changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "step/testing.hpp"

#include "demo_world.hpp"
#include "fingerprint.hpp"
#include "host_pool.hpp"
#include "spawner.hpp"

namespace kelvara::testing {
namespace {

// ==== Recorded values ====

// Grid scene: 2,000 steps, one box spawned per step for the first 1,000 (4,000 particles).
constexpr std::uint64_t kGridSceneHash = 0x715294AB560271D8ULL;
// All-pairs scene (grid never activated): 300 steps, one box per step for the first 100.
constexpr std::uint64_t kAllPairsSceneHash = 0x495DC0F7EA9A7FA0ULL;

constexpr std::uint64_t kSeed = 20240601;

struct Scene {
    demo::PairSearch pairs = demo::PairSearch::Grid;
    int steps = 0;
    int spawnSteps = 0;  ///< one box per step for this many steps, as if space were held
    std::uint64_t seed = kSeed;
    int threads = 1;  ///< threads that step the world; with more than one, every stage shares its work
    const TaskSystem* tasks = nullptr;  ///< a host's task system for the shared work, or the world's own threads
};

// The demonstration's world as it runs without a display, then the frame loop without the
// drawing: spawn (while "held"), step.
std::uint64_t runScene(const Scene& scene)
{
    World w;
    WorldScope worldScope(w);
    platform::SeedRnd(scene.seed);
    demo::setUpWorldWithoutDisplay(w, scene.pairs);
    SetThreads(scene.threads);
    if (scene.tasks != nullptr) {
        SetTaskSystem(*scene.tasks);
    }
    detail::testing::forceSharingSmallStages(w, scene.threads != 1);
    // a picture that is never drawn: the boxes only need something to attach
    auto blockimage = std::make_shared<Image>();
    blockimage->width = 30;
    blockimage->height = 30;

    int boxcount = 0;
    for (int frame = 0; frame < scene.steps; ++frame) {
        if (frame < scene.spawnSteps) {
            demo::SpawnBox(boxcount, blockimage);
            ++boxcount;
        }
        UpdateWorld(1);
    }
    EXPECT_EQ(w.verletcount, 4 * boxcount);
    return demo::PositionsHash(w);
}

// ==== Tests ====

// Every thread count steps the world to the same bits.
class DeterminismAtThreads : public ::testing::TestWithParam<int> {};

TEST_P(DeterminismAtThreads, GridSceneMatchesRecordedHash)
{
    const std::uint64_t hash =
        runScene({.pairs = demo::PairSearch::Grid, .steps = 2000, .spawnSteps = 1000, .threads = GetParam()});
    EXPECT_EQ(hash, kGridSceneHash) << "positions changed: 0x" << std::hex << hash;
}

TEST_P(DeterminismAtThreads, AllPairsSceneMatchesRecordedHash)
{
    const std::uint64_t hash =
        runScene({.pairs = demo::PairSearch::AllPairs, .steps = 300, .spawnSteps = 100, .threads = GetParam()});
    EXPECT_EQ(hash, kAllPairsSceneHash) << "positions changed: 0x" << std::hex << hash;
}

INSTANTIATE_TEST_SUITE_P(Threads, DeterminismAtThreads, ::testing::Values(1, 2, 4),
                         [](const auto& param) { return std::to_string(param.param) + "Threads"; });

// A smaller grid scene, for builds too slow for the full one (the thread sanitizer's): 300
// boxes that pile up for 100 steps more, stepped alike on one thread, two and four.
TEST(Determinism, SmallGridSceneAtEveryThreadCount)
{
    const Scene scene{.pairs = demo::PairSearch::Grid, .steps = 400, .spawnSteps = 300};
    const std::uint64_t one = runScene(scene);
    for (const int threads : {2, 4}) {
        Scene shared = scene;
        shared.threads = threads;
        EXPECT_EQ(runScene(shared), one) << threads << " threads";
    }
}

// A world with every kind of object: segments, a rope that tears, a solid wall, fluids that bond
// and react, on the grid. Its bits, and what the host can read of the step (the intersect*
// fields, the counts), are the same at every thread count.
struct MixedResult {
    std::uint64_t hash;
    float intersect[4];
    int particles;
    int constraints;

    bool operator==(const MixedResult&) const = default;
};

struct MixedWorld {
    bool fluids;
    bool wall;  ///< a wall's own tests leave the last meeting point; without one, the segments do
};

MixedResult runMixedWorld(int threads, MixedWorld kind, const TaskSystem* tasks = nullptr)
{
    const bool fluids = kind.fluids;
    World w;
    WorldScope worldScope(w);
    NullDrawLayer layer(800, 800);
    DrawLayerScope layerScope(layer);
    InitWorld();
    Grid::Activate(8);
    SetThreads(threads);
    if (tasks != nullptr) {
        SetTaskSystem(*tasks);
    }
    detail::testing::forceSharingSmallStages(w, threads != 1);
    Polyseg::Create(100, 300, 380, 520, 0.02f, 1);  // a funnel over a floor
    Polyseg::Create(700, 300, 420, 520, 0.02f, 1);
    Polyseg::Create(0, 760, 800, 760, 0.05f, 1);
    platform::Random random(99);
    for (int i = 0; i < 700; ++i) {
        const float x = static_cast<float>(random.uniform(120, 680));
        const float y = static_cast<float>(random.uniform(20, 280));
        const bool fluid = fluids && i % 5 == 0;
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
    if (fluids) {
        FLProperty::Create(1, 1, 4.0f, 3.0f, 0.2f, 0.2f);
        FLReaction::Create(1, 2, 0, 1, nullptr, nullptr);
    }
    w.gravityy = 0.1f;
    UpdateWorld(300);
    return MixedResult{demo::PositionsHash(w),
                       {w.intersectx, w.intersecty, w.intersectua, w.intersectub},
                       w.verletcount,
                       w.constraintcount};
}

TEST(Determinism, MixedWorldAtEveryThreadCount)
{
    for (const MixedWorld kind : {MixedWorld{true, true}, MixedWorld{false, true}, MixedWorld{false, false}}) {
        SCOPED_TRACE(std::string(kind.fluids ? "fluids" : "no fluids") + (kind.wall ? ", a wall" : ", no wall"));
        const MixedResult one = runMixedWorld(1, kind);
        EXPECT_EQ(one.particles < 700 + 8 * 25 + (kind.wall ? 2 : 0), kind.fluids) << "the reaction removes particles";
        EXPECT_LT(one.constraints, 8 * 24) << "ropes should have torn";
        for (const int threads : {2, 4}) {
            EXPECT_TRUE(runMixedWorld(threads, kind) == one) << threads << " threads";
        }
    }
}

// A host's task system takes the shared work in place of the world's own threads: a pool of
// the host's threads, and systems that run every task on the stepping thread (at once, or later
// and the last first). Each steps the demonstration's scene and the mixed world to the bits of
// the world's own threads at every count.
TEST(Determinism, HostTaskSystemsStepAsTheWorldsOwnThreads)
{
    const Scene scene{.pairs = demo::PairSearch::Grid, .steps = 400, .spawnSteps = 300};
    const MixedWorld mixed{true, true};
    const std::uint64_t sceneHash = runScene(scene);
    const MixedResult mixedResult = runMixedWorld(1, mixed);
    HostPool pool(3);
    TasksLaterReversed later;
    const TaskSystem systems[] = {pool.taskSystem(), tasksAtOnceOnCaller(), later.taskSystem()};
    const char* const names[] = {"a pool of three threads", "at once on the caller", "later, the last first"};
    for (std::size_t k = 0; k < std::size(systems); ++k) {
        for (const int threads : {1, 2, 4}) {
            SCOPED_TRACE(std::string(names[k]) + ", " + std::to_string(threads) + " threads");
            Scene onHost = scene;
            onHost.threads = threads;
            onHost.tasks = &systems[k];
            EXPECT_EQ(runScene(onHost), sceneHash);
            EXPECT_TRUE(runMixedWorld(threads, mixed, &systems[k]) == mixedResult);
        }
    }
    EXPECT_GT(pool.tasksOnPool(), 0) << "the pool's own threads took part of the work";
}

// The hash must see the world: a run repeated in the same process gives the same value (no
// state leaks from one world into the next), and another seed gives another value.
TEST(Determinism, HashFollowsTheSeedOnly)
{
    const Scene scene{.pairs = demo::PairSearch::Grid, .steps = 200, .spawnSteps = 150};
    const std::uint64_t first = runScene(scene);
    EXPECT_EQ(runScene(scene), first);
    Scene otherSeed = scene;
    otherSeed.seed = kSeed + 1;
    EXPECT_NE(runScene(otherSeed), first);
}

}  // namespace
}  // namespace kelvara::testing
