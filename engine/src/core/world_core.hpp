// world_core.hpp: what the records' registry operations and the rules reach in a world besides
// its public fields: the particles removed during a step, which a pass may still hold, and the
// events the step reports. Internal to the engine.
#pragma once

#include <vector>

#include <kelvara/events.hpp>
#include <kelvara/world.hpp>

namespace kelvara::detail {

struct WorldCore {
    /// Particles removed since the step began. A reaction can remove a particle while a pass
    /// still holds it by plain reference; this keeps it alive until the step is over.
    std::vector<Ref<Verlet>> released;
    /// What the running step has reported so far, or the last step's once it is over.
    StepEvents events;
};

/// Whether the world's step reports events (World::reportevents).
inline bool reporting(const World& w) { return w.reportevents != 0; }

}  // namespace kelvara::detail
