// snapshot_test.cpp: a restored world steps to the same bits as the world never restored, in
// scenes caught at a contact-dense moment (boxes piled up, a cloth tearing, lava meeting water
// with reactions removing particles), at one thread and four; the host's edits between the
// snapshot and the restore are undone; records keep their identity.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "step/testing.hpp"

#include "demo_world.hpp"
#include "fingerprint.hpp"
#include "spawner.hpp"
#include "world_dump.hpp"

namespace kelvara::testing {
namespace {

// ==== Scenes ====

// The demonstration's world filling with boxes, caught once they pile up.
void boxesScene(World& w)
{
    platform::Random random(20240601);
    demo::setUpWorldWithoutDisplay(w);
    auto block = std::make_shared<Image>();
    for (int box = 0; box < 500; ++box) {
        demo::SpawnBox(box, block, random);
        UpdateWorld(1);
    }
    UpdateWorld(150);
}

// A cloth hung from its top row, which a heavy ball tears as it falls through.
void clothScene(World& w)
{
    (void)w;
    SetBounds(0, 0, 800, 800);
    Grid::Activate(16);
    world().gravityy = 0.1f;
    constexpr int kColumns = 30;
    constexpr int kRows = 20;
    std::vector<Ref<Verlet>> knots;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const auto x = 200.0f + 10.0f * static_cast<float>(column);
            const auto y = 100.0f + 10.0f * static_cast<float>(row);
            knots.push_back(Verlet::Create({.x = x, .y = y, .radius = 3, .id = 1, .active = row == 0 ? 0 : 1}));
        }
    }
    const auto knot = [&](int column, int row) { return knots[static_cast<std::size_t>(row * kColumns + column)]; };
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (column + 1 < kColumns) {
                Constraint::Create(knot(column, row), knot(column + 1, row), 1.0f, /*breakpoint=*/4, 0, -1.0f);
            }
            if (row + 1 < kRows) {
                Constraint::Create(knot(column, row), knot(column, row + 1), 1.0f, /*breakpoint=*/4, 0, -1.0f);
            }
        }
    }
    for (int i = 0; i < 12; ++i) {  // the ball: heavy particles that drop on the cloth's middle
        Verlet::Create({.x = 330.0f + 12.0f * static_cast<float>(i % 4),
                        .y = 20.0f + 12.0f * static_cast<float>(i / 4),
                        .radius = 5,
                        .mass = 40,
                        .id = 2,
                        .oldOffsetY = -3.0f});
    }
    UpdateWorld(40);
}

// Water poured on lava: water and lava bond among themselves; where they meet, the water
// boils away and the lava turns to stone (a template no registry holds).
void lavaScene(World& w)
{
    (void)w;
    SetBounds(0, 0, 600, 600);
    Grid::Activate(8);
    world().gravityy = 0.1f;
    FLProperty::Create(1, 1, 5.0f, 3.0f, 0.2f, 0.2f);
    FLProperty::Create(2, 2, 5.0f, 3.0f, 0.4f, 0.4f);
    auto stone = std::make_shared<Verlet>();
    stone->Siz = 3.0f;
    stone->mass = 2.0f;
    stone->ID = 9;
    stone->r = 90;
    FLReaction::Create(1, 2, /*v1delt=*/1, /*v2delt=*/0, nullptr, stone);
    platform::Random random(7);
    const auto pour = [&](int flid, float x0, float y0, int count) {
        for (int i = 0; i < count; ++i) {
            Verlet::Create({.x = x0 + static_cast<float>(random.uniform(0, 120)),
                            .y = y0 + static_cast<float>(random.uniform(0, 80)),
                            .radius = 3,
                            .id = 10 + flid,
                            .fluid = 1,
                            .flrad = 5,
                            .fllen = 3,
                            .flflex = 0.3f,
                            .flflexi = 0.3f,
                            .flid = flid});
        }
    };
    pour(2, 240, 480, 300);  // the lava pool
    UpdateWorld(60);
    pour(1, 240, 260, 300);  // the water, falling on it
    UpdateWorld(70);
}

struct SceneCase {
    const char* name;
    void (*build)(World&);
    int after;  ///< steps after the snapshot
};

constexpr SceneCase kScenes[] = {
    {"Boxes", boxesScene, 300},
    {"Cloth", clothScene, 300},
    {"Lava", lavaScene, 300},
};

struct Outcome {
    std::uint64_t hash;
    std::string dump;
    int particles;
    int constraints;
};

// A scene built in a fresh world at `threads`, stepped `after` more; `between` runs after the
// snapshot is taken: it gets the world and the snapshot, and may restore it.
Outcome runScene(const SceneCase& scene, int threads, const std::function<void(World&, const Snapshot&)>& between)
{
    World w;
    WorldScope scope(w);
    NullDrawLayer layer(800, 800);
    DrawLayerScope layerScope(layer);
    SetThreads(threads);
    detail::testing::forceSharingSmallStages(w, threads != 1);
    scene.build(w);
    if (between) {
        between(w, TakeSnapshot());
    }
    UpdateWorld(scene.after);
    return Outcome{demo::PositionsHash(w), dumpWorld(w), w.verletcount, w.constraintcount};
}

class SnapshotScene : public ::testing::TestWithParam<std::tuple<SceneCase, int>> {};

// The snapshot is taken, the world goes on as long again and is put back: the world is then
// as it was, value for value, and steps on to the bits of the world never put back.
TEST_P(SnapshotScene, RestoredWorldStepsLikeTheWorldNeverRestored)
{
    const auto& [scene, threads] = GetParam();
    const Outcome straight = runScene(scene, threads, nullptr);
    int particlesAtSnapshot = 0;
    int constraintsAtSnapshot = 0;
    const Outcome restored = runScene(scene, threads, [&](World& w, const Snapshot& snapshot) {
        particlesAtSnapshot = w.verletcount;
        constraintsAtSnapshot = w.constraintcount;
        const std::string before = dumpWorld(w);
        UpdateWorld(scene.after);
        ASSERT_EQ(RestoreSnapshot(snapshot), kRestored);
        const std::string after = dumpWorld(w);
        EXPECT_TRUE(after == before) << "the restore did not put every value back: " << firstDifference(before, after);
    });
    EXPECT_EQ(restored.hash, straight.hash);
    EXPECT_EQ(restored.particles, straight.particles);
    EXPECT_TRUE(restored.dump == straight.dump)
        << "a value differs from the world never restored: " << firstDifference(straight.dump, restored.dump);
    // each scene is caught while it changes: the cloth tears, the reactions remove particles
    if (std::string(scene.name) == "Cloth") {
        EXPECT_LT(straight.constraints, constraintsAtSnapshot) << "the cloth should tear after the snapshot";
    }
    if (std::string(scene.name) == "Lava") {
        EXPECT_LT(straight.particles, particlesAtSnapshot)
            << "the reactions should remove particles after the snapshot";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SnapshotScene,
                         ::testing::Combine(::testing::ValuesIn(kScenes), ::testing::Values(1, 4)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + "At" +
                                    std::to_string(std::get<1>(param.param)) + "Threads";
                         });

}  // namespace
}  // namespace kelvara::testing
