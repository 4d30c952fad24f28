// world.cpp: the world's initial registries and the current-world switch.
#include <kelvara/world.hpp>

#include <kelvara/ccollisions.hpp>
#include <kelvara/detail/engine_state.hpp>
#include <kelvara/collisionareas.hpp>
#include <kelvara/constraints.hpp>
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/grid.hpp>
#include <kelvara/id.hpp>
#include <kelvara/images.hpp>
#include <kelvara/polysegs.hpp>
#include <kelvara/vcollisions.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara {

// Initial lengths of the registry arrays, as the engine's units create them at start-up.
World::World()
    : verlets(100),
      constraints(200),
      solidconstraints(100),
      polysegs(100),
      collisionareas(10),
      ccollisions(100),
      vcollisions(10),
      flconstraints(10),
      grids(100),
      engine_(std::make_unique<detail::EngineState>())
{
}

World::~World() = default;

detail::EngineState& detail::engine(World& w) { return *w.engine_; }

const detail::EngineState& detail::engine(const World& w) { return *w.engine_; }

namespace {
World* gCurrentWorld = nullptr;

World& defaultWorld()
{
    static World w;
    return w;
}
}  // namespace

World& world() { return gCurrentWorld ? *gCurrentWorld : defaultWorld(); }

WorldScope::WorldScope(World& w) : previous_(gCurrentWorld) { gCurrentWorld = &w; }

WorldScope::~WorldScope() { gCurrentWorld = previous_; }

}  // namespace kelvara
