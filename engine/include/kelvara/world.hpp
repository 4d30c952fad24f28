// world.hpp: the world: every setting and registry of the engine in one object.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <kelvara/export.hpp>

/// The engine: the world and its records, the world step, and the drawing layer it draws through.
namespace kelvara {

/// Shared reference to an engine object; "none" is nullptr. Objects compare by identity.
template <class T>
using Ref = std::shared_ptr<T>;

/// A point handed to and from the geometry helpers: element 0 is x, element 1 is y.
using Point = std::array<float, 2>;

struct Image;
/// Image handle of the drawing layer (<kelvara/drawlayer.hpp>); nullptr for none.
using ImageRef = std::shared_ptr<Image>;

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
struct WorldCore;
/// The world's own state for its step (engine/src/step/engine_state.hpp).
EngineState& engine(World& w);
const EngineState& engine(const World& w);
/// The part of it that the records' operations and the rules reach (engine/src/core/world_core.hpp).
WorldCore& core(World& w);
const WorldCore& core(const World& w);
}  // namespace detail

/// Everything the engine keeps between calls. A new World holds every registry at its
/// initial length and every setting at its initial value.
struct KELVARA_EXPORT World {
    /// A world with gravity 0.07 down the screen, 20 solver passes, bounds (0, 0, 0, 0) until
    /// InitWorld or SetBounds, and empty registries.
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ==== Bounds, forces, solver ====
    int boundleft = 0;       ///< smallest x of the world rectangle, in pixels (SetBounds, InitWorld)
    int boundtop = 0;        ///< smallest y (y grows downward)
    int boundright = 0;      ///< largest x
    int boundbottom = 0;     ///< largest y
    float gravityx = 0.0f;   ///< added to every simulated particle's x velocity each step, pixels per step per step
    float gravityy = 0.07f;  ///< positive pulls down the screen
    float damping = 0.998f;  ///< factor on every particle's velocity each step (1: no damping)
    int iterations = 20;     ///< constraint solver passes per step; 0 or less: the solver does nothing
    int threads = 1;         ///< threads that step the world (SetThreads); 0 or less: one per CPU the process may use
    int reportevents = 1;    ///< 1: each step reports what it did (Events()); 0: it reports nothing
    int maxsize = 0;         ///< reach of the pair test: the largest particle extent seen
    int debugmode = 0;       ///< 1 or more: the demonstration prints its start-up messages
    float collisionstiffness = 1.0f;  ///< share of a solid pair's overlap removed per contact (1: all of it)

    // ==== View (drawing only; never read by the simulation) ====
    float camx = 0.0f;         ///< camera offset added to world x before the zoom (positive: the world moves right)
    float camy = 0.0f;         ///< camera offset added to world y
    float zoomx = 1.0f;        ///< view scale along x about the zoom centre
    float zoomy = 1.0f;        ///< view scale along y
    float zoomcenterx = 0.0f;  ///< window x that stays fixed under the zoom (InitWorld: half the width)
    float zoomcentery = 0.0f;  ///< window y that stays fixed under the zoom

    // ==== Results of the last non-parallel SegmentsIntersect ====
    float intersectx = 0.0f;   ///< where the two lines meet, x
    float intersecty = 0.0f;   ///< where the two lines meet, y
    float intersectua = 0.0f;  ///< position of that point along the first segment: 0 at its start, 1 at its end
    float intersectub = 0.0f;  ///< position of that point along the second segment

    // ==== Registries: arrays whose size() is the slot count, with a separate used count ====
    std::vector<Ref<Verlet>> verlets;                ///< particles, 100 slots at first
    int verletcount = 0;                             ///< registered particles
    std::vector<Ref<Constraint>> constraints;        ///< constraints, 200 slots at first
    int constraintcount = 0;                         ///< registered constraints
    std::vector<Ref<Constraint>> solidconstraints;   ///< the solid constraints too, 100 slots at first
    int solidcount = 0;                              ///< registered solid constraints
    std::vector<Ref<Polyseg>> polysegs;              ///< segments, 100 slots at first
    int polysegcount = 0;                            ///< registered segments
    std::vector<Ref<CollisionArea>> collisionareas;  ///< collision areas, 10 slots at first
    int collisionareacount = 0;                      ///< registered collision areas
    std::vector<Ref<ccollide>> ccollisions;    ///< solid-constraint contacts of the running pass, 100 slots at first
    int ccollisioncount = 0;                   ///< contacts recorded; 0 between steps
    std::vector<Ref<vcollision>> vcollisions;  ///< particle moves recorded by the host, 10 slots at first
    int vcollisioncount = 0;                   ///< moves recorded since the last update() or clear()
    std::vector<Ref<flconstraint>> flconstraints;  ///< this step's fluid links, 10 slots at first
    int flconstraintcount = 0;                     ///< links made; 0 between steps

    // ==== Ordered lists of rule records and images ====
    std::vector<Ref<IDexc>> idexclusions;          ///< ID exclusions in order of creation
    std::vector<Ref<IDALL>> idalls;                ///< IDs whose particles collide with each other
    std::vector<Ref<FLProperty>> flproperties;     ///< fluid properties; the last match wins
    std::vector<Ref<FLReaction>> flreactions;      ///< fluid reactions; every match fires, in order
    std::vector<Ref<PhysicsImage>> physicsimages;  ///< images attached to constraints, drawn in order

    // ==== The uniform grid ====
    std::vector<Ref<Grid>> grids;  ///< row-major: column x, row y at x + y * gridcolumns
    int gridsize = 0;              ///< edge of a cell, in pixels
    int gridcolumns = 0;           ///< cell columns
    int gridrows = 0;              ///< cell rows
    int gridactive = 0;            ///< 1 once Grid::Activate has laid the grid; the particle pass then uses it

private:
    friend detail::EngineState& detail::engine(World& w);
    friend const detail::EngineState& detail::engine(const World& w);
    friend detail::WorldCore& detail::core(World& w);
    friend const detail::WorldCore& detail::core(const World& w);
    /// What the step keeps for itself: caches, scratch and heuristics, never read by a host.
    std::unique_ptr<detail::EngineState> engine_;
};

/// The current world of the calling thread: the world of its innermost WorldScope, or else the
/// thread's default world. The thread that runs main() has the default world that exists from
/// program start; every other thread gets a default world of its own when it first asks.
///
/// Worlds are independent: threads may step different worlds at the same time. A world is
/// stepped by one thread at a time, and its objects are touched only by that thread meanwhile.
KELVARA_EXPORT World& world();

/// Makes `w` the current world of the calling thread until the scope ends, then restores the
/// previous one. A scope is ended on the thread that made it.
class KELVARA_EXPORT WorldScope {
public:
    /// Makes `w` current for the calling thread; the caller keeps it alive while the scope lasts.
    explicit WorldScope(World& w);
    ~WorldScope();
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;

private:
    World* previous_;
};

}  // namespace kelvara
