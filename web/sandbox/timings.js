// timings.js: the stage timings the panel shows, read in this one place: the world's profile
// of its last step (Profile() in the engine), as the sandbox passes it on.

/// The last step's stages, in the order the step runs them: [{name, ms}, ...].
export function readStageTimes(sandbox) {
    return sandbox.stageTimes();
}

/// The total of a step's stages, in milliseconds.
export function totalMs(stages) {
    return stages.reduce((sum, stage) => sum + stage.ms, 0);
}
