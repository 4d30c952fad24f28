// profile.hpp: how long the stages of a world's step took, for hosts that show or tune it.
#pragma once

#include <kelvara/export.hpp>
#include <kelvara/world.hpp>

namespace kelvara {

/// Wall time of the parts of a step, in milliseconds, taken on the thread that steps the world.
struct StageTimes {
    double particles = 0.0;    ///< 1. integration, particle pairs, the contacts' displacements
    double constraints = 0.0;  ///< 2. the constraint solver
    double segments = 0.0;     ///< 3. world bounds and line segments
    double walls = 0.0;        ///< 4. particles against solid constraints
    double links = 0.0;        ///< 5. this step's fluid links
    double step = 0.0;         ///< the whole of UpdateWorld's step: the five stages and the step's end
};

/// The world's timings: the last step and running totals. UpdateWorld fills every field; a stage
/// function called by the host (Verlet::Update, UpdateConstraints, ...) fills its own stage.
struct StepProfile {
    StageTimes last;      ///< the last step (or the last call of each stage function)
    StageTimes total;     ///< summed since the world was made or ResetProfile
    long long steps = 0;  ///< UpdateWorld steps summed in `total`
};

/// The current world's profile; stays valid and current as long as the world lives.
KELVARA_EXPORT const StepProfile& Profile();
/// The profile of `w`.
KELVARA_EXPORT const StepProfile& Profile(const World& w);
/// Sets the current world's totals and step count to zero (the last step's times stay).
KELVARA_EXPORT int ResetProfile();

}  // namespace kelvara
