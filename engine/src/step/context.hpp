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
    lanes::LaneSet scanLanes;    ///< the grid walk's scans
    lanes::LaneSet solverLanes;  ///< the solver's row kernel

    /// The threads a stage of `work` items takes: `threads`, or one when the work is less than
    /// `enough` (sharing it would cost more than it saves).
    int threadsFor(int work, int enough) const
    {
        return threads == 1 || (work < enough && !shareSmallStages) ? 1 : threads;
    }

    /// Runs task(0) .. task(tasks - 1) on up to `threads` threads; returns once all have run.
    void run(int threadCount, int tasks, TaskRef task) { engine.workers.run(threadCount, tasks, task); }
};

/// The context of a step (or of one stage called by the host) of `w` on the calling thread.
StepContext stepContext(World& w);

}  // namespace kelvara::detail
