// scene.hpp: what a scene of the sandbox is: a world to build, what it does around each step,
// what a right click spawns, its own drawing and settings, and the claim it makes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>

namespace kelvara::sandbox {

/// The world every scene lives in: 800 x 800 units, seen at zoom 1 in the left 800 x 800
/// pixels of the screen.
constexpr int kWorldSize = 800;

/// One setting a scene offers in the side panel: a slider over a value the scene reads.
struct Param {
    std::string label;
    float* value = nullptr;
    float min = 0.0f;
    float max = 1.0f;
    bool whole = false;  ///< a whole number (drawn as an integer slider)
};

/// What the sandbox counts after each step.
struct Counts {
    int particles = 0;
    int constraints = 0;
    int solid = 0;
    int segments = 0;
    // what the last step reported (Events())
    int wallContacts = 0;        ///< particles caught by a solid constraint
    int segmentContacts = 0;     ///< contacts with segments
    int fluidLinks = 0;          ///< fluid links made
    int breaks = 0;              ///< constraints that broke
    int reactions = 0;           ///< fluid reactions that fired
    long long pairContacts = 0;  ///< particle pairs that touched
};

/// How a scene is seen when it is built and after C: the zoom, and the world point shown at the
/// centre of the view. By default all of the world at zoom 1.
struct View {
    float zoom = 1.0f;
    float centreX = static_cast<float>(kWorldSize) / 2.0f;
    float centreY = static_cast<float>(kWorldSize) / 2.0f;
};

/// What a scene shows, checked from the world as it stands: a line of text and whether it holds.
struct Claim {
    std::string text;
    bool holds = false;
};

/// One scene. Build runs in a fresh world with the bounds at the 800 x 800 world and the
/// random generator seeded; the other functions run between world steps.
class Scene {
public:
    virtual ~Scene() = default;

    /// Creates the scene's particles, constraints, segments and rules.
    virtual void build() = 0;
    /// Before step number `step` (0 for the first step after build): spawners, moving parts.
    virtual void beforeStep(long long step) { (void)step; }
    /// After each step, with what the sandbox counted in it: what the scene keeps track of.
    virtual void afterStep(const Counts& counts) { (void)counts; }
    /// The scene's object, placed at world point (x, y): what a right click spawns.
    virtual void spawn(float x, float y) = 0;
    /// The scene's look without the debug drawing. By default: particles, segments, images.
    virtual void drawPlain();
    /// Drawn over the world in both views (area outlines, labels).
    virtual void drawOverlay() {}
    /// The scene's own settings.
    virtual std::vector<Param> params() { return {}; }
    /// How the scene is first seen.
    virtual View view() const { return {}; }
    /// What the scene shows, for the report and the tests.
    virtual Claim claim() const = 0;
};

/// A scene's entry in the list: a short name for the command line and the number key, a
/// title for the panel, and the function that makes it.
struct SceneEntry {
    const char* name;   ///< "funnel": --scene funnel
    const char* title;  ///< "Funnel"
    std::unique_ptr<Scene> (*make)();
};

/// Every scene in the order of the number keys 1 to 8.
const std::vector<SceneEntry>& sceneList();
/// The index of the scene named `name` (case does not matter), or -1.
int findScene(const std::string& name);

// The scenes, one file each.
std::unique_ptr<Scene> makeBoxes();
std::unique_ptr<Scene> makeFunnel();
std::unique_ptr<Scene> makeRopes();
std::unique_ptr<Scene> makeWalls();
std::unique_ptr<Scene> makeFluids();
std::unique_ptr<Scene> makeFilters();
std::unique_ptr<Scene> makeAreas();
std::unique_ptr<Scene> makeStress();

// ==== Helpers the scenes share ====

/// Window position of a world point through the current view (camera and zoom).
Point worldToScreen(float x, float y);
/// World point under a window position through the current view.
Point screenToWorld(float x, float y);
/// A line between two world points through the view, in the current drawing colour.
void drawWorldLine(float x1, float y1, float x2, float y2);
/// A circle outline of world radius `radius` through the view.
void drawWorldCircle(float x, float y, float radius);
/// True when every registered particle's position is a finite number.
bool positionsFinite();
/// Every registered constraint (or only the solid ones) as a line in the colour (r, g, b):
/// the look of ropes, cloth and walls without the debug drawing.
void drawConstraintLines(int r, int g, int b, bool solidOnly = false);
/// The number of a world's particles whose `flid` is `flid`.
int countFluid(int flid);

}  // namespace kelvara::sandbox
