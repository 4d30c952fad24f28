// world.hpp: the world: every setting and registry of the engine in one object.
#pragma once

#include <array>
#include <memory>
#include <vector>

namespace kelvara {

/// Shared reference to an engine object; "none" is nullptr. Objects compare by identity.
template <class T>
using Ref = std::shared_ptr<T>;

/// A point handed to and from the geometry helpers: element 0 is x, element 1 is y.
using Point = std::array<float, 2>;

struct Verlet;
struct Constraint;
struct Polyseg;
struct IDexc;
struct IDALL;
struct CollisionArea;
struct Grid;
struct ccollide;
struct vcollision;
struct FLProperty;
struct FLReaction;
struct flconstraint;
struct PhysicsImage;

struct World;

namespace detail {
struct EngineState;
/// The world's own state for its step (detail/engine_state.hpp).
EngineState& engine(World& w);
const EngineState& engine(const World& w);
}  // namespace detail

/// Everything the engine keeps between calls. A new World holds every registry at its
/// initial length and every setting at its initial value.
struct World {
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ==== Bounds, forces, solver ====
    int boundleft = 0;
    int boundtop = 0;
    int boundright = 0;
    int boundbottom = 0;
    float gravityx = 0.0f;
    float gravityy = 0.07f;  ///< positive pulls down the screen
    float damping = 0.998f;
    int iterations = 20;     ///< constraint solver passes per step
    int threads = 1;         ///< threads that step the world (SetThreads); 0 or less: one per hardware thread
    int maxsize = 0;         ///< reach of the pair test: the largest particle extent seen
    int debugmode = 0;       ///< 1 or more: the demonstration prints its start-up messages
    float collisionstiffness = 1.0f;

    // ==== View (drawing only; never read by the simulation) ====
    float camx = 0.0f;
    float camy = 0.0f;
    float zoomx = 1.0f;
    float zoomy = 1.0f;
    float zoomcenterx = 0.0f;
    float zoomcentery = 0.0f;

    // ==== Results of the last non-parallel SegmentsIntersect ====
    float intersectx = 0.0f;
    float intersecty = 0.0f;
    float intersectua = 0.0f;
    float intersectub = 0.0f;

    // ==== Registries: arrays whose size() is the slot count, with a separate used count ====
    std::vector<Ref<Verlet>> verlets;
    int verletcount = 0;
    std::vector<Ref<Constraint>> constraints;
    int constraintcount = 0;
    std::vector<Ref<Constraint>> solidconstraints;
    int solidcount = 0;
    std::vector<Ref<Polyseg>> polysegs;
    int polysegcount = 0;
    std::vector<Ref<CollisionArea>> collisionareas;
    int collisionareacount = 0;
    std::vector<Ref<ccollide>> ccollisions;
    int ccollisioncount = 0;
    std::vector<Ref<vcollision>> vcollisions;
    int vcollisioncount = 0;
    std::vector<Ref<flconstraint>> flconstraints;
    int flconstraintcount = 0;

    // ==== Ordered lists of rule records and images ====
    std::vector<Ref<IDexc>> idexclusions;
    std::vector<Ref<IDALL>> idalls;
    std::vector<Ref<FLProperty>> flproperties;
    std::vector<Ref<FLReaction>> flreactions;
    std::vector<Ref<PhysicsImage>> physicsimages;

    // ==== The uniform grid ====
    std::vector<Ref<Grid>> grids;  ///< row-major: column x, row y at x + y * gridcolumns
    int gridsize = 0;
    int gridcolumns = 0;
    int gridrows = 0;
    int gridactive = 0;

private:
    friend detail::EngineState& detail::engine(World& w);
    friend const detail::EngineState& detail::engine(const World& w);
    /// What the step keeps for itself: caches, scratch and heuristics, never read by a host.
    std::unique_ptr<detail::EngineState> engine_;
};

/// The current world of the calling thread: the world of its innermost WorldScope, or else the
/// thread's default world. The thread that runs main() has the default world that exists from
/// program start; every other thread gets a default world of its own when it first asks.
///
/// Worlds are independent: threads may step different worlds at the same time. A world is
/// stepped by one thread at a time, and its objects are touched only by that thread meanwhile.
World& world();

/// Makes `w` the current world of the calling thread until the scope ends, then restores the
/// previous one. A scope is ended on the thread that made it.
class WorldScope {
public:
    explicit WorldScope(World& w);
    ~WorldScope();
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;

private:
    World* previous_;
};

}  // namespace kelvara
