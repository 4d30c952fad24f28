// scenes.hpp: the worlds whose positions tell whether two builds step alike: the
// demonstration's world from a fixed seed, and every scene of the determinism test, built the
// same way. The native program (scenes_main.cpp) and the WebAssembly modules run them, so the
// two builds' hashes can be set side by side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara::web {

/// A scene's name, and what its world holds after the scene's steps.
struct SceneResult {
    std::string name;
    std::uint64_t hash = 0;  ///< demo::PositionsHash of the world after the last step
    int particles = 0;       ///< registered particles then
};

/// The scenes, in the order runScenes() runs them: "demo-300" (the demonstration's world with
/// a box spawned every step for 300 steps) and the determinism test's grid, all-pairs, small
/// grid, seed and mixed worlds.
std::vector<std::string> sceneNames();

/// Runs the scene named `name` on `threads` threads (SetThreads; more than one also makes
/// every stage share its work, as the determinism test does). An unknown name gives a result
/// with an empty name.
SceneResult runScene(const std::string& name, int threads = 1);

/// Every scene, in the order of sceneNames().
std::vector<SceneResult> runScenes(int threads = 1);

/// The hash as the determinism test prints it: 16 hexadecimal digits.
std::string hexHash(std::uint64_t hash);

/// One measured run of the demonstration's world, as kelvara-scene-run measures it: one box
/// spawned per step until the world holds `boxes`, then `steps` steps on one thread, timed.
struct StepTiming {
    int boxes = 0;
    int steps = 0;
    double meanMs = 0.0;    ///< the timed steps' total over their count
    double medianMs = 0.0;  ///< the median of the steps one by one
    std::uint64_t hash = 0;
};
StepTiming timeDemoSteps(int boxes, int steps);

}  // namespace kelvara::web
