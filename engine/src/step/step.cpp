// step.cpp: the world step as a pipeline: one context per step, the five stages over it in
// their fixed order, each timed into the world's profile.
#include <algorithm>
#include <chrono>

#include <kelvara/drawlayer.hpp>
#include <kelvara/events.hpp>
#include <kelvara/profile.hpp>

#include "core/cpus.hpp"
#include "step/stages.hpp"

namespace kelvara::detail {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 0 or less: one per CPU the process may use, at most kMaxThreads.
int resolvedThreads(const World& w) { return std::clamp(w.threads > 0 ? w.threads : usableCpus(), 1, kMaxThreads); }

double& timeOf(StageTimes& times, Stage stage)
{
    switch (stage) {
        case Stage::Particles: return times.particles;
        case Stage::Constraints: return times.constraints;
        case Stage::Segments: return times.segments;
        case Stage::Walls: return times.walls;
        case Stage::Links: break;
    }
    return times.links;
}

void runUntimed(StepContext& ctx, Stage stage)
{
    switch (stage) {
        case Stage::Particles: particleStage(ctx); return;
        case Stage::Constraints: constraintStage(ctx); return;
        case Stage::Segments: segmentStage(ctx); return;
        case Stage::Walls: wallStage(ctx); return;
        case Stage::Links: linkStage(ctx); return;
    }
}

static_assert(kParallelParticles.stage == static_cast<int>(Stage::Particles) &&
                  kParallelConstraints.stage == static_cast<int>(Stage::Constraints) &&
                  kParallelSegments.stage == static_cast<int>(Stage::Segments),
              "a shared stage's timing is the profile's time of that stage");

// The stage's time goes to the profile, and to the estimate of what its items cost.
void runTimed(StepContext& ctx, Stage stage)
{
    const Clock::time_point start = Clock::now();
    runUntimed(ctx, stage);
    const double ms = millisecondsSince(start);
    StepProfile& profile = ctx.engine.profile;
    timeOf(profile.last, stage) = ms;
    timeOf(profile.total, stage) += ms;
    ctx.engine.sharing.timed(static_cast<int>(stage), ms);
}

}  // namespace

// The threads start (and their hand-off is measured) the first time a step may take them.
StepContext stepContext(World& w)
{
    EngineState& e = engine(w);
    const int threads = w.threads == 1 ? 1 : resolvedThreads(w);
    if (threads > 1) {
        e.workers.prepare(threads);
    }
    return StepContext{.world = w,
                       .engine = e,
                       .layer = drawLayer(),
                       .events = e.core.events,
                       .reporting = w.reportevents != 0,
                       .threads = threads,
                       .shareSmallStages = e.forced.shareSmallStages,
                       .handoffNs = e.workers.handoffNs(),
                       .scanLanes = e.forced.scanLanes,
                       .solverLanes = e.forced.solverLanes};
}

void runStage(World& w, Stage stage)
{
    StepContext ctx = stepContext(w);
    const WorkerRegion region(ctx.engine.workers, ctx.threads);
    runTimed(ctx, stage);
}

// One region over all the steps: between the jobs of a step, and from one step to the next, the
// workers wait spinning; once the steps are done they sleep.
void stepWorld(World& w, int steps)
{
    constexpr Stage kOrder[] = {Stage::Particles, Stage::Constraints, Stage::Segments, Stage::Walls, Stage::Links};
    const WorkerRegion region(engine(w).workers, w.threads == 1 ? 1 : resolvedThreads(w));
    for (int step = 1; step <= steps; ++step) {
        const Clock::time_point start = Clock::now();
        StepContext ctx = stepContext(w);
        StageSharing& sharing = ctx.engine.sharing;
        const int particles = w.verletcount;
        const int most = sharing.stepThreads(ctx.threads, particles);
        if (!ctx.shareSmallStages) {
            ctx.threads = most;  // what lately made the whole step slower is left to fewer threads
        }
        for (const Stage stage : kOrder) {
            runTimed(ctx, stage);
        }
        endStep(ctx);
        StepProfile& profile = ctx.engine.profile;
        profile.last.step = millisecondsSince(start);
        sharing.stepTimed(profile.last.step, particles);
        profile.total.step += profile.last.step;
        ++profile.steps;
    }
}

}  // namespace kelvara::detail

namespace kelvara {

const StepProfile& Profile() { return detail::engine(world()).profile; }

const StepProfile& Profile(const World& w) { return detail::engine(w).profile; }

int ResetProfile()
{
    StepProfile& profile = detail::engine(world()).profile;
    profile.total = StageTimes{};
    profile.steps = 0;
    return 0;
}

const StepEvents& Events() { return detail::core(world()).events; }

const StepEvents& Events(const World& w) { return detail::core(w).events; }

}  // namespace kelvara
