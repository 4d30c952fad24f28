// workers.hpp: a world's own threads, which take a stage's tasks beside the thread that steps
// the world, or a host's task system in their place. Internal to the engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <kelvara/threads.hpp>

namespace kelvara::detail {

/// The most threads a world's step takes.
constexpr int kMaxThreads = 64;

/// The first item of part k of n of [0, count) (part n starts at count): near equal parts in
/// order, whose bounds are multiples of `grain`.
inline int partOf(int k, int n, int count, int grain = 1)
{
    return k >= n ? count : static_cast<int>(static_cast<long long>(count) * k / n / grain * grain);
}

/// Whether the calling thread is one of a world's workers, or a host's thread while it runs a
/// step's tasks. Work a step hands to a worker must reach the world it steps explicitly: world()
/// on a worker names the worker's own default world, never the one being stepped, and fails in
/// checking builds.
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

/// What the workers did since they were made, for measuring.
struct WorkerCounts {
    long long jobs = 0;    ///< jobs handed to more than one thread
    long long sleeps = 0;  ///< times a worker went to sleep, waiting for a job
    long long waits = 0;   ///< times the caller waited for a worker to leave a job
};

/// Threads started when first needed and joined when the world goes. The thread that calls
/// run() takes tasks too, so `threads` is the number of threads at work, the caller included.
/// Tasks are handed out in order of their numbers, each to the first thread free; a task may
/// wait for an earlier one (a lower number), which has always been handed out already, to a
/// thread that runs it.
///
/// Between jobs a worker spins on a counter that changes once per job, then sleeps; inside a
/// region (a step) it spins longer, since the step's next job comes soon, and handing out a job
/// takes no lock. With a host's task system set, the host's threads take the tasks instead.
class Workers {
public:
    Workers() = default;
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    /// Runs task(0) .. task(count - 1) on up to `threads` threads; returns once all have run.
    void run(int threads, int count, TaskRef task);

    /// Starts the threads a step of `threads` may take, the first time it needs them, and
    /// measures what handing a job to all of them costs (handoffNs).
    void prepare(int threads);

    /// What a job on every thread a step takes costs beyond its work, in nanoseconds: the median
    /// round trip of a job of one short task per thread less the task's time, measured by
    /// prepare() when the threads start, on the world's threads or the host's task system (0
    /// before).
    long long handoffNs() const { return handoffNs_; }

    /// A step's region: from open to close the workers wait for the next job spinning, not
    /// asleep; after close they sleep.
    void openRegion();
    void closeRegion();

    /// The host's task system for the tasks (no start or no wait: the world's own threads).
    void setTaskSystem(const TaskSystem& tasks);

    WorkerCounts counts() const;
    int threadsStarted() const { return static_cast<int>(threads_.size()); }

private:
    void ensureThreads(int helpers);
    void measureHandoff(int threads);
    void hand(int helpers, int count, const TaskRef& task);
    void runOnOwnThreads(int helpers, int count, const TaskRef& task);
    void runOnHost(int helpers, int count, const TaskRef& task);
    void serve();
    void awaitSignal(std::uint32_t seen);
    void tryJoin();
    void signal();

    std::vector<std::thread> threads_;
    TaskSystem host_;
    long long handoffNs_ = 0;
    int measuredFor_ = 1;  ///< the thread count handoffNs_ was measured with
    int regionDepth_ = 0;  ///< the caller's own: regions opened and not closed

    // What the workers watch, each on a line of its own: a worker spins on `signal_` (once per
    // job, region change or stop), joins the job through `state_`, and takes tasks from `next_`.
    alignas(64) std::atomic<std::uint32_t> signal_{0};
    std::atomic<int> sleepers_{0};  ///< workers asleep on signal_ (or about to be)
    std::atomic<bool> inRegion_{false};
    std::atomic<bool> stopping_{false};
    /// The job: its number (bits 16 and up), how many workers may still join it (bits 8 to 15;
    /// 0 once it is closed) and how many are in it (bits 0 to 7). The job's task and count are
    /// written before it opens and read only by a worker in it; the caller changes them only
    /// once every worker has left.
    alignas(64) std::atomic<std::uint64_t> state_{0};
    const TaskRef* task_ = nullptr;
    int count_ = 0;
    std::atomic<long long> sleeps_{0};
    alignas(64) std::atomic<int> next_{0};  ///< the next task to hand out
    long long jobs_ = 0;
    long long waits_ = 0;
};

/// A step's region over `workers` while it lives (nothing with one thread).
class WorkerRegion {
public:
    WorkerRegion(Workers& workers, int threads) : workers_(threads > 1 ? &workers : nullptr)
    {
        if (workers_ != nullptr) {
            workers_->openRegion();
        }
    }
    ~WorkerRegion()
    {
        if (workers_ != nullptr) {
            workers_->closeRegion();
        }
    }
    WorkerRegion(const WorkerRegion&) = delete;
    WorkerRegion& operator=(const WorkerRegion&) = delete;

private:
    Workers* workers_;
};

}  // namespace kelvara::detail
