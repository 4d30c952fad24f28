// scene.hpp: the demonstration's world for measuring: the demo's set-up on an 800 x 800
// world without a display, then one box spawned per step until the scene holds N boxes.
#pragma once

#include <cstdint>

#include <kelvara/kelvara.hpp>

namespace kelvara::bench {

/// Every measured scene starts from this seed, so every run builds the same boxes.
constexpr std::uint64_t kSceneSeed = 20240601;

/// The block picture as the demonstration loads it (masked, filtered, handle at its centre).
/// A plain 30 x 30 stand-in when the picture is not linked into the program.
ImageRef loadBlockImage();

/// The demo's world: bounds 800 x 800, 5 solver passes, cells of 8 pixels, no gravity.
/// Member functions make the world current while they run; callers that step it themselves
/// hold a WorldScope on `world`.
class DemoScene {
public:
    /// Seeds the random generator (shared by the whole program: build one scene at a time)
    /// and sets the world up as the demo's start-up does.
    DemoScene(const ImageRef& blockimage, std::uint64_t seed = kSceneSeed);
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    /// Spawns one box, as a frame of the demo with space held does before its step.
    void spawn();
    /// Frames of the demo with space held, without the drawing (spawn a box, step once),
    /// until the world holds `boxes` boxes.
    void spawnUntil(int boxes);

    World world;
    int boxcount = 0;

private:
    ImageRef blockimage_;
};

/// Pairs the grid offered to the pair test in the last step, counted from the cells' contents
/// (each pair of particles in one cell or in touching cells once, as the grid pass offers them;
/// the demo's particles are all active and none is a ghost).
std::int64_t gridPairsOffered(const World& w);

/// Of those pairs, the ones whose discs overlap and whose IDs differ (contacts), as the
/// particles stand after the step.
std::int64_t gridContacts(const World& w);

}  // namespace kelvara::bench
