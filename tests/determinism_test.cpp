// determinism_test.cpp: the demonstration's world, run from a fixed seed, must end with
// exactly the particle positions it ended with when the values below were recorded. This
// guards every optimisation: a faster step may not move a single bit.
//
// A deliberate change of behaviour changes these hashes. Then record the new values in the
// same commit as the change, and say in the commit message why the results changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include <kelvara/detail/testing.hpp>

#include "demo_world.hpp"
#include "fingerprint.hpp"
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
    int threads = 1;     ///< threads that step the world; with more than one, every stage shares its work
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
