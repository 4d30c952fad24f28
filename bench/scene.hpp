// scene.hpp: the scenes the benchmarks measure, built without a display.
//
// - boxes: the demonstration's world (800 x 800, a grid of 8-pixel cells, 5 solver passes, no
//   gravity), one box spawned per step until the scene holds N boxes; then single steps are
//   timed.
// - discs: free discs of radius 0.5 poured into a 300 x 300 box under gravity, a grid of
//   1-pixel cells, 8 steps per 1/60 s frame, 20 discs emitted per frame until the scene holds
//   N discs; then frames are timed.
//
// Every step of the build may run on any number of threads: every result is the same bits at
// every thread count, so the scene is too.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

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

/// The disc scene's rules. A step is dt = 1/480 s and positions are pixels, so the engine's
/// per-step settings are gravity 20 px/s^2 as 20 dt^2 pixels per step per step and a damping
/// of 1 - 40 dt^2 per step.
struct DiscRules {
    static constexpr int kBoxSize = 300;      ///< bounds 0 .. 300 both ways
    static constexpr int kCellSize = 1;       ///< Grid::Activate(1)
    static constexpr float kRadius = 0.5f;    ///< pixels
    static constexpr float kMass = 1.0f;      ///< every disc alike
    static constexpr float kFriction = 0.1f;  ///< friccr
    static constexpr int kStepsPerFrame = 8;  ///< 8 steps of 1/480 s make a 1/60 s frame
    static constexpr int kEmittedPerFrame = 20;
    static constexpr float kEmitX = 2.0f;  ///< disc i of a frame starts at (2, 10 + 1.1 i)
    static constexpr float kEmitTop = 10.0f;
    static constexpr float kEmitSpacing = 1.1f;
    static constexpr float kEmitOldOffsetX = -0.2f;  ///< old position 0.2 further left: 0.2 px per step to the right
    static constexpr double kStepSeconds = 1.0 / 480.0;
    static constexpr double kGravity = 20.0;      ///< px/s^2, down the screen
    static constexpr double kDampingRate = 40.0;  ///< damping = 1 - rate dt^2
    static float gravityPerStep() { return static_cast<float>(kGravity * kStepSeconds * kStepSeconds); }
    static float dampingPerStep() { return static_cast<float>(1.0 - kDampingRate * kStepSeconds * kStepSeconds); }
};

/// Free discs poured into a box: bounds 300 x 300, grid cells of 1 pixel, gravity and damping
/// per DiscRules, every disc its own collision ID (so every pair collides). Member functions
/// make the world current while they run.
class DiscScene {
public:
    DiscScene();
    DiscScene(const DiscScene&) = delete;
    DiscScene& operator=(const DiscScene&) = delete;

    /// Emits a frame's discs, at most `most` of them (the last frame of a build may emit
    /// fewer than 20); returns how many.
    int emit(int most = DiscRules::kEmittedPerFrame);
    /// One frame: DiscRules::kStepsPerFrame world steps.
    void frame();
    /// Frames that emit and then step until the world holds `discs` discs.
    void emitUntil(int discs);

    World world;
    int disccount = 0;
};

/// The scene table: what each scene counts and what one timed unit of it is.
enum class SceneKind { Boxes, Discs };

struct SceneInfo {
    SceneKind kind;
    const char* name;  ///< as the programs' --scene takes it, and what the scene counts
    const char* unit;  ///< what is timed: "step" or "frame"
    int stepsPerUnit;  ///< world steps in one timed unit
};

inline constexpr SceneInfo kScenes[] = {
    {SceneKind::Boxes, "boxes", "step", 1},
    {SceneKind::Discs, "discs", "frame", DiscRules::kStepsPerFrame},
};

/// The scene of that name; nullptr for none.
const SceneInfo* findScene(std::string_view name);

/// Either scene behind one face, for the programs that measure both: build it up, then
/// advance it one timed unit at a time. Like the scenes, it makes its world current while a
/// member function runs.
class BenchScene {
public:
    /// The box scene seeds the random generator with `seed`; the disc scene draws no numbers.
    explicit BenchScene(SceneKind kind, std::uint64_t seed = kSceneSeed);
    ~BenchScene();
    BenchScene(const BenchScene&) = delete;
    BenchScene& operator=(const BenchScene&) = delete;

    const SceneInfo& info() const { return *info_; }
    World& world();
    const World& world() const;
    /// Boxes or discs so far.
    int count() const;
    /// One unit of the build before its step: a box, or a frame's discs (at most `most`);
    /// returns how many were added.
    int spawn(int most);
    /// One timed unit: a step (boxes) or a frame of 8 steps (discs).
    void advance();
    /// spawn and advance in turn until the scene holds `count` things.
    void buildUntil(int count);

private:
    const SceneInfo* info_;
    std::unique_ptr<DemoScene> boxes_;
    std::unique_ptr<DiscScene> discs_;
};

/// Pairs the grid offered to the pair test in the last step, counted from the cells' contents
/// (each pair of particles in one cell or in touching cells once, as the grid pass offers them;
/// the demo's particles are all active and none is a ghost).
std::int64_t gridPairsOffered(const World& w);

/// Of those pairs, the ones whose discs overlap by more than `margin` pixels and whose IDs
/// differ (with no margin: the contacts), as the particles stand after the step.
std::int64_t gridContacts(const World& w, float margin = 0.0f);

}  // namespace kelvara::bench
