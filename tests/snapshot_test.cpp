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

// ==== The host's edits, and identity ====

// A small world with one of everything, on the grid, built in the current world.
void smallWorld(const ImageRef& picture)
{
    SetBounds(0, 0, 400, 400);
    Grid::Activate(10);
    world().gravityy = 0.1f;
    std::vector<Ref<Verlet>> particles;
    for (int i = 0; i < 60; ++i) {
        particles.push_back(Verlet::Create({.x = 50.0f + static_cast<float>(i % 10) * 9,
                                            .y = 50.0f + static_cast<float>(i / 10) * 9,
                                            .radius = 3,
                                            .id = i}));
    }
    for (std::size_t i = 0; i + 1 < particles.size(); i += 2) {
        Constraint::Create(particles[i], particles[i + 1], 1.0f, 0, /*solid=*/i == 0 ? 1 : 0, -1.0f);
    }
    PhysicsImage::Create(world().constraints[1], picture, 255, 0, 0, 1.0f, 1.0f, 1.0f, kBlendAlpha, 1);
    Polyseg::Create(0, 350, 400, 380, 0.1f, 77);
    FLProperty::Create(1, 1, 4, 3, 0.2f, 0.2f);
    AddIDExclusion(1, 2);
    UpdateWorld(20);
}

class SnapshotEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        smallWorld(picture);
        particles.assign(w.verlets.begin(), w.verlets.begin() + w.verletcount);
        constraints.assign(w.constraints.begin(), w.constraints.begin() + w.constraintcount);
    }

    World w;
    WorldScope scope{w};
    ImageRef picture = std::make_shared<Image>();
    std::vector<Ref<Verlet>> particles;
    std::vector<Ref<Constraint>> constraints;
};

// Fields written, records made and removed, registries grown, the grid laid again: a restore
// undoes all of it, and the world steps on as the one never edited.
TEST_F(SnapshotEdits, RestoreUndoesTheHostsEdits)
{
    World twin;  // the same world, never edited
    {
        WorldScope twinScope(twin);
        smallWorld(picture);
    }
    const Snapshot snapshot = TakeSnapshot();
    const std::string before = dumpWorld(w);

    Ref<Verlet> held = w.verlets[5];
    held->X += 40;
    held->name = "moved";
    held->image = picture;
    held->remove();
    w.verlets[7]->remove();  // held by nobody but its constraint
    constraints[3]->remove();
    constraints[0]->Length = 99;
    w.gravityx = 0.3f;
    w.iterations = 3;
    for (int i = 0; i < 400; ++i) {  // more than the registry's free slots: it grows
        Verlet::Create({.x = 200, .y = 200});
    }
    Constraint::Create(w.verlets[0], w.verlets[400], 0.5f, 0, 1, 10);
    AddIDExclusion(8, 9);
    AddIDALL(4);
    w.flproperties.front()->remove();
    FLReaction::Create(1, 2, 1, 1, nullptr, nullptr);
    CollisionArea::Create(0, 1, 2, 3, 4, 5);
    vcollision::Create(w.verlets[1], 1, 2, 3, 4);
    w.physicsimages.clear();
    Grid::Activate(25);
    UpdateWorld(5);

    ASSERT_EQ(RestoreSnapshot(snapshot), kRestored);
    const std::string after = dumpWorld(w);
    EXPECT_TRUE(after == before) << firstDifference(before, after);
    EXPECT_EQ(w.verlets[5], held) << "a removed record someone holds comes back as the same object";
    EXPECT_EQ(held->deleted, 0);
    for (World* each : {&w, &twin}) {
        WorldScope stepScope(*each);
        UpdateWorld(100);
    }
    EXPECT_EQ(demo::PositionsHash(w), demo::PositionsHash(twin));
    const std::string stepped = dumpWorld(w);
    const std::string twinStepped = dumpWorld(twin);
    EXPECT_TRUE(stepped == twinStepped) << firstDifference(twinStepped, stepped);
}

TEST_F(SnapshotEdits, RecordsKeepTheirIdentity)
{
    Ref<Verlet> loner = Verlet::Create({.x = 300, .y = 100, .radius = 2});
    const int lonerSlot = loner->index;
    UpdateWorld(1);
    const float lonerX = loner->X;
    const Snapshot snapshot = TakeSnapshot();
    const std::weak_ptr<Verlet> lonerWas = loner;
    loner->remove();
    loner = nullptr;
    const Ref<Verlet> stays = particles[10];
    const Ref<Constraint> wall = constraints[0];
    const Grid* cell = w.grids[0].get();
    particles[20]->remove();
    particles[20] = nullptr;  // its constraint still holds it
    const Ref<Verlet> madeSince = Verlet::Create({.x = 30, .y = 30});
    Verlet::Create({.x = 40, .y = 30});  // into the last vacated slot, which still named the loner
    const Ref<Constraint> joinedSince = Constraint::Create(stays, madeSince, 1.0f, 0, 0, -1.0f);
    stays->X = -5;
    UpdateWorld(1);  // lets the removed particles go
    ASSERT_TRUE(lonerWas.expired());

    ASSERT_EQ(RestoreSnapshot(snapshot), kRestored);
    const Verlet& lonerNow = *w.verlets[static_cast<std::size_t>(lonerSlot)];
    EXPECT_TRUE(lonerWas.expired()) << "a record that nothing held comes back as a new one";
    EXPECT_EQ(lonerNow.X, lonerX) << "in its slot, with its fields";
    EXPECT_EQ(lonerNow.index, lonerSlot);
    EXPECT_EQ(w.verlets[10], stays) << "a record that still exists is restored in place";
    EXPECT_EQ(w.constraints[0], wall);
    EXPECT_EQ(w.solidconstraints[0], wall);
    EXPECT_EQ(w.grids[0].get(), cell) << "the cells are restored in place";
    EXPECT_NE(stays->X, -5.0f);
    EXPECT_EQ(madeSince->deleted, 1) << "a particle made since leaves as remove() leaves it";
    EXPECT_EQ(madeSince->GD, nullptr);
    for (int i = 0; i < w.constraintcount; ++i) {
        EXPECT_NE(w.constraints[static_cast<std::size_t>(i)], joinedSince);
    }
    const Verlet& back = *w.verlets[20];
    EXPECT_EQ(back.index, 20);
    EXPECT_EQ(back.deleted, 0);
    EXPECT_EQ(w.constraints[10]->v1.get(), &back) << "its constraint holds the particle that came back";
}

TEST_F(SnapshotEdits, SnapshotsShareWhatDidNotChange)
{
    const Snapshot first = TakeSnapshot();
    const std::string atFirst = dumpWorld(w);
    const Snapshot same = TakeSnapshot(first);
    EXPECT_LT(same.bytesBeyond(first), first.bytes() / 10) << "nothing changed: almost everything is shared";
    UpdateWorld(1);
    const Snapshot stepped = TakeSnapshot(same);
    EXPECT_LT(stepped.bytesBeyond(same), stepped.bytes()) << "the constraints and most fields did not change";
    EXPECT_GT(stepped.bytesBeyond(same), 60u * 7 * 4) << "the positions did";
    ASSERT_EQ(RestoreSnapshot(same), kRestored);
    EXPECT_EQ(dumpWorld(w), atFirst) << "a snapshot of shared parts restores as a whole one";
}

TEST_F(SnapshotEdits, EmptyAndOtherWorldsSnapshotsChangeNothing)
{
    const std::string before = dumpWorld(w);
    EXPECT_EQ(RestoreSnapshot(Snapshot()), kRestoreEmpty);
    World other;
    const Snapshot ofOther = TakeSnapshot(other, Snapshot());
    EXPECT_EQ(RestoreSnapshot(ofOther), kRestoreOtherWorld);
    EXPECT_EQ(dumpWorld(w), before);
    EXPECT_STREQ(RestoreResultText(kRestoreOtherWorld), "the snapshot was taken of another world");
}

}  // namespace
}  // namespace kelvara::testing
