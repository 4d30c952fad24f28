// world.cpp: the world's initial registries and the current-world switch.
#include <kelvara/world.hpp>

#include <algorithm>
#include <thread>

#include <kelvara/ccollisions.hpp>
#include <kelvara/collisionareas.hpp>
#include <kelvara/constraints.hpp>
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/grid.hpp>
#include <kelvara/id.hpp>
#include <kelvara/images.hpp>
#include <kelvara/polysegs.hpp>
#include <kelvara/vcollisions.hpp>
#include <kelvara/verlets.hpp>
#include "core/assert.hpp"
#include "step/engine_state.hpp"

namespace kelvara {

// Initial lengths of the registry arrays, as the engine's units create them at start-up.
World::World()
    : verlets(100), constraints(200), solidconstraints(100), polysegs(100), collisionareas(10), ccollisions(100),
      vcollisions(10), flconstraints(10), grids(100), engine_(std::make_unique<detail::EngineState>())
{
}

World::~World() = default;

detail::EngineState& detail::engine(World& w) { return *w.engine_; }

const detail::EngineState& detail::engine(const World& w) { return *w.engine_; }

detail::WorldCore& detail::core(World& w) { return w.engine_->core; }

const detail::WorldCore& detail::core(const World& w) { return w.engine_->core; }

namespace {

// The innermost WorldScope's world on each thread.
thread_local World* tCurrentWorld = nullptr;

// The thread that loaded the program (the one that runs main) has the process's default world,
// as a program with one thread always had.
const std::thread::id kLoadingThread = std::this_thread::get_id();

World& threadDefaultWorld()
{
    if (std::this_thread::get_id() == kLoadingThread) {
        static World processDefault;
        return processDefault;
    }
    thread_local World threadDefault;
    return threadDefault;
}

}  // namespace

World& world()
{
    KV_ASSERT(!detail::onWorkerThread(), "a step's work on a worker thread asked for the current world");
    return tCurrentWorld != nullptr ? *tCurrentWorld : threadDefaultWorld();
}

WorldScope::WorldScope(World& w) : previous_(tCurrentWorld) { tCurrentWorld = &w; }

WorldScope::~WorldScope() { tCurrentWorld = previous_; }

}  // namespace kelvara
