// threads.hpp: the threads that step a world: how many the machine gives, and a host's own
// task system in place of the world's own workers. (SetThreads, in initiate.hpp, says how many
// threads a world's step takes.)
#pragma once

#include <kelvara/export.hpp>

namespace kelvara {

/// The CPUs the process may run on (its affinity mask, what `taskset` allows), at least 1;
/// where the system has no such mask, the hardware threads. SetThreads(0) takes this many.
KELVARA_EXPORT int UsableCpus();

/// A host's task system, which takes the work a world's step shares, the way an engine plugs
/// into a game's job system. With one set, a step that shares a stage among n threads asks
/// `start` for n - 1 tasks, runs its own part on the calling thread (the stepping thread takes
/// tasks too), then calls `wait`. Every task takes the stage's pieces of work in order from one
/// counter until none are left, so the tasks may run on any threads, the calling one included,
/// in any order, at once or one after another: the engine never needs two tasks to run at the
/// same time, and a system that runs them one by one on the calling thread works too (it only
/// gains nothing). Start and wait are called on the thread that steps the world, every start is
/// waited for before the step goes on, and a task never calls back into the host's system.
/// Every thread count and every task system give the same results, bit for bit.
struct TaskSystem {
    /// Arranges for `run(task, context)` to be called once for every task 0 .. count - 1, on any
    /// threads, and may run them itself before it returns; returns a handle for `wait` (anything,
    /// also nullptr).
    void* (*start)(void (*run)(int task, void* context), void* context, int count, void* user) = nullptr;
    /// Returns once every task of the `start` that returned `handle` has returned.
    void (*wait)(void* handle, void* user) = nullptr;
    /// Handed to both callbacks as it is.
    void* user = nullptr;
};

/// Hands the shared work of the current world's steps to `tasks`; a TaskSystem without `start`
/// or without `wait` (the default) gives it back to the world's own workers.
KELVARA_EXPORT int SetTaskSystem(const TaskSystem& tasks);

}  // namespace kelvara
