// timings.js: the stage timings the panel shows, read in this one place. Today they come from
// the sandbox's own clocks around the five stages of its step (sandbox/sandbox_step.cpp); a
// per-step profile from the engine would be read here instead, and nothing else would change.

/// The last step's stages, in the order the step runs them: [{name, ms}, ...].
export function readStageTimes(sandbox) {
    return sandbox.stageTimes();
}

/// The total of a step's stages, in milliseconds.
export function totalMs(stages) {
    return stages.reduce((sum, stage) => sum + stage.ms, 0);
}
