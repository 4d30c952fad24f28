// worlds_test.cpp: worlds are independent: everything that shapes a step (scratch, heuristics,
// the solver's layout) belongs to the world being stepped, so stepping another world in between
// changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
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

// The demonstration's world from `seed` after its boxes have been spawned, one per step.
std::unique_ptr<World> demoWorld(std::uint64_t seed)
{
    auto w = std::make_unique<World>();
    demo::setUpWorldWithoutDisplay(*w);
    WorldScope scope(*w);
    NullDrawLayer layer(demo::kWindowWidth, demo::kWindowHeight);
    DrawLayerScope layerScope(layer);
    platform::SeedRnd(seed);
    auto picture = std::make_shared<Image>();
    for (int box = 0; box < kBoxes; ++box) {
        demo::SpawnBox(box, picture);
        UpdateWorld(1);
    }
    return w;
}

void stepWorld(World& w, int steps)
{
    WorldScope scope(w);
    NullDrawLayer layer(demo::kWindowWidth, demo::kWindowHeight);
    DrawLayerScope layerScope(layer);
    UpdateWorld(steps);
}

TEST(Worlds, SteppedInTurnAsEachAlone)
{
    const std::uint64_t seeds[] = {11, 12, 13};
    std::vector<std::uint64_t> alone;
    for (const std::uint64_t seed : seeds) {
        const std::unique_ptr<World> w = demoWorld(seed);
        stepWorld(*w, kSteps);
        alone.push_back(demo::PositionsHash(*w));
    }
    std::vector<std::unique_ptr<World>> worlds;
    for (const std::uint64_t seed : seeds) {
        worlds.push_back(demoWorld(seed));
    }
    for (int step = 0; step < kSteps; ++step) {
        for (const std::unique_ptr<World>& w : worlds) {
            stepWorld(*w, 1);
        }
    }
    for (std::size_t k = 0; k < worlds.size(); ++k) {
        EXPECT_EQ(demo::PositionsHash(*worlds[k]), alone[k]) << "seed " << seeds[k];
    }
    EXPECT_NE(alone[0], alone[1]) << "the seeds should make different worlds";
}

}  // namespace
}  // namespace kelvara::testing
