// determinism_test.cpp: the demonstration's world, run from a fixed seed, must end with
// exactly the particle positions it ended with when the values below were recorded. This
// guards every optimisation: a faster step may not move a single bit.
//
// A deliberate change of behaviour changes these hashes. Then record the new values in the
// same commit as the change, and say in the commit message why the results changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "hash_scenes.hpp"
#include "host_pool.hpp"

namespace kelvara::testing {
namespace {

// ==== Recorded values ====

// Grid scene: 2,000 steps, one box spawned per step for the first 1,000 (4,000 particles).
constexpr std::uint64_t kGridSceneHash = 0x715294AB560271D8ULL;
// All-pairs scene (grid never activated): 300 steps, one box per step for the first 100.
constexpr std::uint64_t kAllPairsSceneHash = 0x495DC0F7EA9A7FA0ULL;

// The hash of a demonstration scene, which must hold every box it spawned.
std::uint64_t runScene(const DemoScene& scene, int threads = 1)
{
    const SceneOutcome out = runDemoScene(scene, threads);
    EXPECT_EQ(out.particles, 4 * scene.spawnSteps);
    return out.hash;
}

// ==== Tests ====

// Every thread count steps the world to the same bits.
class DeterminismAtThreads : public ::testing::TestWithParam<int> {};

TEST_P(DeterminismAtThreads, GridSceneMatchesRecordedHash)
{
    const std::uint64_t hash =
        runScene({.pairs = demo::PairSearch::Grid, .steps = 2000, .spawnSteps = 1000}, GetParam());
    EXPECT_EQ(hash, kGridSceneHash) << "positions changed: 0x" << std::hex << hash;
}

TEST_P(DeterminismAtThreads, AllPairsSceneMatchesRecordedHash)
{
    const std::uint64_t hash =
        runScene({.pairs = demo::PairSearch::AllPairs, .steps = 300, .spawnSteps = 100}, GetParam());
    EXPECT_EQ(hash, kAllPairsSceneHash) << "positions changed: 0x" << std::hex << hash;
}

INSTANTIATE_TEST_SUITE_P(Threads, DeterminismAtThreads, ::testing::Values(1, 2, 4),
                         [](const auto& param) { return std::to_string(param.param) + "Threads"; });

// A smaller grid scene, for builds too slow for the full one (the thread sanitizer's): 300
// boxes that pile up for 100 steps more, stepped alike on one thread, two and four.
TEST(Determinism, SmallGridSceneAtEveryThreadCount)
{
    const DemoScene scene{.pairs = demo::PairSearch::Grid, .steps = 400, .spawnSteps = 300};
    const std::uint64_t one = runScene(scene);
    for (const int threads : {2, 4}) {
        EXPECT_EQ(runScene(scene, threads), one) << threads << " threads";
    }
}

// A world with every kind of object (hash_scenes.hpp): its bits, and what the host can read of
// the step (the intersect* fields, the counts), are the same at every thread count.
TEST(Determinism, MixedWorldAtEveryThreadCount)
{
    for (const MixedWorld kind : {MixedWorld{true, true}, MixedWorld{false, true}, MixedWorld{false, false}}) {
        SCOPED_TRACE(std::string(kind.fluids ? "fluids" : "no fluids") + (kind.wall ? ", a wall" : ", no wall"));
        const SceneOutcome one = runMixedWorld(kind, 1);
        EXPECT_EQ(one.particles < 700 + 8 * 25 + (kind.wall ? 2 : 0), kind.fluids) << "the reaction removes particles";
        EXPECT_LT(one.constraints, 8 * 24) << "ropes should have torn";
        for (const int threads : {2, 4}) {
            EXPECT_TRUE(runMixedWorld(kind, threads) == one) << threads << " threads";
        }
    }
}

// A host's task system takes the shared work in place of the world's own threads: a pool of
// the host's threads, and systems that run every task on the stepping thread (at once, or later
// and the last first). Each steps the demonstration's scene and the mixed world to the bits of
// the world's own threads at every count.
TEST(Determinism, HostTaskSystemsStepAsTheWorldsOwnThreads)
{
    const DemoScene scene{.pairs = demo::PairSearch::Grid, .steps = 400, .spawnSteps = 300};
    const MixedWorld mixed{true, true};
    const std::uint64_t sceneHash = runScene(scene);
    const SceneOutcome mixedOutcome = runMixedWorld(mixed);
    HostPool pool(3);
    HostPool blocking(3, PoolWait::Blocks);
    TasksLaterReversed later;
    const TaskSystem systems[] = {pool.taskSystem(), blocking.taskSystem(), tasksAtOnceOnCaller(), later.taskSystem()};
    const char* const names[] = {"a pool of three threads", "a pool of three threads whose wait blocks",
                                 "at once on the caller", "later, the last first"};
    for (std::size_t k = 0; k < std::size(systems); ++k) {
        for (const int threads : {1, 2, 4}) {
            SCOPED_TRACE(std::string(names[k]) + ", " + std::to_string(threads) + " threads");
            EXPECT_EQ(runDemoScene(scene, threads, &systems[k]).hash, sceneHash);
            EXPECT_TRUE(runMixedWorld(mixed, threads, &systems[k]) == mixedOutcome);
        }
    }
    EXPECT_GT(blocking.tasksOnPool(), 0) << "the blocking pool's own threads ran the work it was handed";
}

// The hash must see the world: a run repeated in the same process gives the same value (no
// state leaks from one world into the next), and another seed gives another value.
TEST(Determinism, HashFollowsTheSeedOnly)
{
    const DemoScene scene{.pairs = demo::PairSearch::Grid, .steps = 200, .spawnSteps = 150};
    const std::uint64_t first = runScene(scene);
    EXPECT_EQ(runScene(scene), first);
    DemoScene otherSeed = scene;
    otherSeed.seed = kHashSeed + 1;
    EXPECT_NE(runScene(otherSeed), first);
}

}  // namespace
}  // namespace kelvara::testing
