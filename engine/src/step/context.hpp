// context.hpp: one step's context: the world being stepped, its kept state, the threads and
// lane sets the step takes, the drawing layer and the events. Every stage takes it explicitly;
// nothing inside a stage asks for the current world, so work handed to a worker thread reaches
// the world it steps. Internal to the engine.
#pragma once

#include <kelvara/events.hpp>
#include <kelvara/world.hpp>

#include "core/lanes.hpp"
#include "core/workers.hpp"
#include "step/engine_state.hpp"

namespace kelvara {
class DrawLayer;
}

namespace kelvara::detail {

struct StepContext {
    World& world;
    EngineState& engine;
    DrawLayer& layer;            ///< the stepping thread's drawing layer, for the solid-constraint stage's marks
    StepEvents& events;          ///< what the step reports (left empty when `reporting` is false)
    bool reporting;              ///< World::reportevents, read once per step
    int threads;                 ///< threads the step may take, at least 1 (World::threads resolved)
    bool shareSmallStages;       ///< a test's switch: every stage takes `threads`
    long long handoffNs;         ///< what handing a job to the threads costs (Workers::handoffNs)
    lanes::LaneSet scanLanes;    ///< the grid walk's scans
    lanes::LaneSet solverLanes;  ///< the solver's row kernel

    /// The threads a stage of `items` items of `work` takes, 1 .. `threads`: as many as each
    /// get enough of it to outweigh the hand-off (step/sharing.hpp); all when a test says so.
    int threadsFor(int items, SharedWork work)
    {
        StageSharing& sharing = engine.sharing;
        return shareSmallStages ? sharing.took(work, threads, items)
                                : sharing.threadsFor(items, work, handoffNs, threads);
    }

    /// Runs task(0) .. task(tasks - 1) on up to `threads` threads; returns once all have run.
    void run(int threadCount, int tasks, TaskRef task) { engine.workers.run(threadCount, tasks, task); }
};

/// The context of a step (or of one stage called by the host) of `w` on the calling thread.
StepContext stepContext(World& w);

}  // namespace kelvara::detail
