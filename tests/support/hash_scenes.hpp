// hash_scenes.hpp: the worlds whose position hash tells whether a build steps alike: the
// demonstration's world from a fixed seed, and a world with every kind of object. The
// determinism test holds them to recorded values and across thread counts; the web build runs
// the same recipes in the browser and sets its hashes beside the native ones.
#pragma once

#include <cstdint>

#include <kelvara/threads.hpp>

#include "demo_world.hpp"

namespace kelvara::testing {

/// The seed of the recorded scenes (and of the benchmarks).
constexpr std::uint64_t kHashSeed = 20240601;

/// What a world holds after its scene: the positions' hash and what a host can read of the
/// last step.
struct SceneOutcome {
    std::uint64_t hash = 0;   ///< demo::PositionsHash
    float intersect[4] = {};  ///< intersectx, intersecty, intersectua, intersectub
    int particles = 0;        ///< verletcount
    int constraints = 0;      ///< constraintcount

    bool operator==(const SceneOutcome&) const = default;
};

/// The demonstration's world as it runs without a display, then its frame loop without the
/// drawing: a box spawned per step (as if space were held) for `spawnSteps` steps, `steps` in all.
struct DemoScene {
    demo::PairSearch pairs = demo::PairSearch::Grid;
    int steps = 0;
    int spawnSteps = 0;
    std::uint64_t seed = kHashSeed;
};

/// Runs `scene` on `threads` threads; with more than one, every stage shares its work however
/// small, so the shared paths are what is compared. The shared work goes to `tasks` when given
/// (a host's task system), else to the world's own threads.
SceneOutcome runDemoScene(const DemoScene& scene, int threads = 1, const TaskSystem* tasks = nullptr);

/// A world with every kind of object on the grid: segments, ropes that tear, optionally a
/// solid wall (whose tests leave the last meeting point; without one the segments do) and
/// fluids that bond and react. 300 steps.
struct MixedWorld {
    bool fluids = false;
    bool wall = false;
};

/// Runs the mixed world on `threads` threads, as runDemoScene does.
SceneOutcome runMixedWorld(MixedWorld kind, int threads = 1, const TaskSystem* tasks = nullptr);

}  // namespace kelvara::testing
