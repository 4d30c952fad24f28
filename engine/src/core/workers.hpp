// workers.hpp: a world's own threads, which take a stage's tasks beside the thread that steps
// the world. Internal to the engine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvara::detail {

/// The most threads a world's step takes.
constexpr int kMaxThreads = 64;

/// The first item of part k of n of [0, count) (part n starts at count): near equal parts in
/// order, whose bounds are multiples of `grain`.
inline int partOf(int k, int n, int count, int grain = 1)
{
    return k >= n ? count : static_cast<int>(static_cast<long long>(count) * k / n / grain * grain);
}

/// Whether the calling thread is one of a world's workers. Work a step hands to a worker must
/// reach the world it steps explicitly: world() on a worker names the worker's own default
/// world, never the one being stepped, and fails in checking builds.
bool onWorkerThread();

/// A task function as a plain pointer and a context, so that running one allocates nothing.
class TaskRef {
public:
    template <class Fn>
    TaskRef(Fn& fn)  // NOLINT(google-explicit-constructor): made from the lambda at the call
        : context_(&fn), call_([](void* context, int task) { (*static_cast<Fn*>(context))(task); })
    {
    }

    void operator()(int task) const { call_(context_, task); }

private:
    void* context_;
    void (*call_)(void*, int);
};

/// Threads started when first needed and joined when the world goes. The thread that calls
/// run() takes tasks too, so `threads` is the number of threads at work, the caller included.
/// Tasks are handed out in order of their numbers, each to the first thread free; a task may
/// wait for an earlier one (a lower number), which has always been handed out already.
class Workers {
public:
    Workers() = default;
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    /// Runs task(0) .. task(count - 1) on up to `threads` threads; returns once all have run.
    void run(int threads, int count, TaskRef task);

private:
    void ensureThreads(int helpers);
    void serve();
    void takeTasks(const TaskRef& task, int count);
    void awaitTasks(int count);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;  ///< a new job, or the end
    std::condition_variable left_;  ///< the last worker left the job
    // the job, under the lock
    bool stopping_ = false;
    bool open_ = false;      ///< workers may still join
    int joined_ = 0;         ///< workers in the job
    int helpersWanted_ = 0;  ///< how many workers may join
    std::uint64_t job_ = 0;  ///< counts the jobs handed out
    int count_ = 0;
    const TaskRef* task_ = nullptr;
    // read without the lock
    std::atomic<std::uint64_t> jobSignal_{0};  ///< job_, for a worker looking out for the next job
    std::atomic<int> next_{0};                 ///< the next task to hand out
    std::atomic<int> finished_{0};             ///< tasks of the job that have run
};

}  // namespace kelvara::detail
