// worlds_test.cpp: worlds are independent: everything that shapes a step (scratch, heuristics,
// the solver's layout) belongs to the world being stepped, and the current world is per thread,
// so stepping another world in between, or on another thread at the same time, changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "demo_world.hpp"
#include "fingerprint.hpp"
#include "spawner.hpp"

namespace kelvara::testing {
namespace {

constexpr int kBoxes = 250;
constexpr int kSteps = 300;

// The demonstration's scene in `w` from `seed`: a box spawned per step for kBoxes steps, each
// from the world's own generator.
void spawnDemoScene(World& w, std::uint64_t seed)
{
    demo::setUpWorldWithoutDisplay(w);
    WorldScope scope(w);
    NullDrawLayer layer(demo::kWindowWidth, demo::kWindowHeight);
    DrawLayerScope layerScope(layer);
    platform::Random random(seed);
    auto picture = std::make_shared<Image>();
    for (int box = 0; box < kBoxes; ++box) {
        demo::SpawnBox(box, picture, random);
        UpdateWorld(1);
    }
}

void stepWorld(World& w, int steps)
{
    WorldScope scope(w);
    NullDrawLayer layer(demo::kWindowWidth, demo::kWindowHeight);
    DrawLayerScope layerScope(layer);
    UpdateWorld(steps);
}

// The scene from `seed` built and stepped alone on this thread.
std::uint64_t aloneHash(std::uint64_t seed)
{
    World w;
    spawnDemoScene(w, seed);
    stepWorld(w, kSteps);
    return demo::PositionsHash(w);
}

TEST(Worlds, SteppedInTurnAsEachAlone)
{
    const std::uint64_t seeds[] = {11, 12, 13};
    std::vector<std::unique_ptr<World>> worlds;
    for (const std::uint64_t seed : seeds) {
        worlds.push_back(std::make_unique<World>());
        spawnDemoScene(*worlds.back(), seed);
    }
    for (int step = 0; step < kSteps; ++step) {
        for (const std::unique_ptr<World>& w : worlds) {
            stepWorld(*w, 1);
        }
    }
    for (std::size_t k = 0; k < worlds.size(); ++k) {
        EXPECT_EQ(demo::PositionsHash(*worlds[k]), aloneHash(seeds[k])) << "seed " << seeds[k];
    }
    EXPECT_NE(demo::PositionsHash(*worlds[0]), demo::PositionsHash(*worlds[1])) << "the seeds make different worlds";
}

// Four threads, each with its own world, spawn and step the scene all at once.
TEST(Worlds, SteppedOnThreadsAtOnceAsEachAlone)
{
    const std::uint64_t seeds[] = {21, 22, 23, 24};
    std::uint64_t hashes[4] = {};
    {
        std::vector<std::jthread> threads;
        for (std::size_t k = 0; k < 4; ++k) {
            threads.emplace_back([&hashes, &seeds, k] {
                World w;
                spawnDemoScene(w, seeds[k]);
                stepWorld(w, kSteps);
                hashes[k] = demo::PositionsHash(w);
            });
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(hashes[k], aloneHash(seeds[k])) << "seed " << seeds[k];
    }
}

// A thread that never enters a scope steps its own default world, not the main thread's.
TEST(Worlds, EachThreadHasItsOwnDefaultWorld)
{
    World* mainDefault = &world();
    World* threadDefault = nullptr;
    int threadParticles = -1;
    std::jthread([&] {
        threadDefault = &world();
        Verlet::Create(10, 10, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        UpdateWorld(1);
        threadParticles = world().verletcount;
    }).join();
    EXPECT_NE(threadDefault, mainDefault);
    EXPECT_EQ(threadParticles, 1);
    EXPECT_EQ(&world(), mainDefault);
}

}  // namespace
}  // namespace kelvara::testing
