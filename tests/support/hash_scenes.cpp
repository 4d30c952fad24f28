// hash_scenes.cpp: the scenes the determinism test and the web build hash.
#include "hash_scenes.hpp"

#include <memory>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "step/testing.hpp"

#include "fingerprint.hpp"
#include "spawner.hpp"

namespace kelvara::testing {

namespace {

// Builds worlds from fixed recipes, steps them and boils each down to a SceneOutcome that can be
// compared with ==. Each run makes its own World current for the length of the function, prepares
// it, picks threads and task system through takeThreads, then adds objects and steps. outcomeOf
// reads the result last, while that local world still exists.
SceneOutcome outcomeOf(const World& w)
{
    return SceneOutcome{demo::PositionsHash(w),
                        {w.intersectx, w.intersecty, w.intersectua, w.intersectub},
                        w.verletcount,
                        w.constraintcount};
}

// SetThreads and SetTaskSystem are not told which world they act on, so the caller must already
// have made w current with a WorldScope. A null `tasks` leaves the task system alone. Sharing of
// small stages is forced for any `threads` but 1, so 0 forces it too.
void takeThreads(World& w, int threads, const TaskSystem* tasks)
{
    SetThreads(threads);
    if (tasks != nullptr) {
        SetTaskSystem(*tasks);
    }
    detail::testing::forceSharingSmallStages(w, threads != 1);
}

}  // namespace

SceneOutcome runDemoScene(const DemoScene& scene, int threads, const TaskSystem* tasks)
{
    World w;
    WorldScope worldScope(w);
    platform::SeedRnd(scene.seed);
    demo::setUpWorldWithoutDisplay(w, scene.pairs);
    takeThreads(w, threads, tasks);
    // a picture that is never drawn: the boxes only need something to attach
    auto blockimage = std::make_shared<Image>();
    blockimage->width = 30;
    blockimage->height = 30;
    int boxcount = 0;
    for (int frame = 0; frame < scene.steps; ++frame) {
        // With steps = 100 and spawnSteps = 40, frames 0 to 39 add a box before their step and the
        // last 60 only step.
        if (frame < scene.spawnSteps) {
            demo::SpawnBox(boxcount, blockimage);
            ++boxcount;
        }
        UpdateWorld(1);
    }
    return outcomeOf(w);
}

SceneOutcome runMixedWorld(MixedWorld kind, int threads, const TaskSystem* tasks)
{
    World w;
    WorldScope worldScope(w);
    NullDrawLayer layer(800, 800);
    DrawLayerScope layerScope(layer);
    InitWorld();
    Grid::Activate(8);
    takeThreads(w, threads, tasks);
    Polyseg::Create(100, 300, 380, 520, 0.02f, 1);  // a funnel over a floor
    Polyseg::Create(700, 300, 420, 520, 0.02f, 1);
    Polyseg::Create(0, 760, 800, 760, 0.05f, 1);
    platform::Random random(99);
    for (int i = 0; i < 700; ++i) {
        // x and y are drawn in statements of their own because C++ leaves the order in which
        // arguments are evaluated open. Only one draw is left inside the Create call, so the
        // sequence is the same with every compiler.
        const float x = static_cast<float>(random.uniform(120, 680));
        const float y = static_cast<float>(random.uniform(20, 280));
        const bool fluid = kind.fluids && i % 5 == 0;
        // Fluid particles are those with i = 0, 5, 10 and so on; their last argument alternates 1,
        // 2, 1, the two numbers that the FLReaction below pairs.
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
    return outcomeOf(w);
}

}  // namespace kelvara::testing
