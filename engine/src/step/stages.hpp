// stages.hpp: the five stages of a world step and its end, each over the step's context, and
// how a stage is run and timed on its own. Internal to the engine.
#pragma once

#include "step/context.hpp"

namespace kelvara::detail {

/// 1. Integration, particle pairs (all pairs, or through the grid), the contacts' displacements.
/// Begins a step: the last step's events are cleared and removed particles let go first.
void particleStage(StepContext& ctx);
/// 2. The constraint solver's `iterations` passes; broken constraints leave.
void constraintStage(StepContext& ctx);
/// 3. World bounds and line segments.
void segmentStage(StepContext& ctx);
/// 4. Particles against solid constraints: contacts recorded, then applied together.
void wallStage(StepContext& ctx);
/// 5. This step's fluid links relaxed, then dropped.
void linkStage(StepContext& ctx);
/// The step's end: particles removed during it leave the grid's cells and are let go.
void endStep(StepContext& ctx);

class Integrator;

/// The grid's per-step pass (placing, then the pair walk) on `threads` threads, its paths chosen
/// from the context; `integrate`, when given, steps each particle just before it is placed (the
/// particle stage), else the pass is Grid::Update's.
void gridPass(StepContext& ctx, Integrator* integrate, int threads);

/// The stages, named for the profile.
enum class Stage { Particles, Constraints, Segments, Walls, Links };

/// Runs one stage of `w` in a context of its own, timed into the world's profile (a host that
/// calls the stage functions itself, as Verlet::Update does).
void runStage(World& w, Stage stage);

/// UpdateWorld: `steps` steps, each the five stages in their order and the step's end, timed.
void stepWorld(World& w, int steps);

}  // namespace kelvara::detail
