// workers.cpp: a world's own threads.
//
// A job is a count of tasks handed out by one counter. A worker joins a job under the lock while
// it is open, takes tasks until none are left, and leaves; the caller, once every task has run,
// closes the job and waits for the workers in it to leave, so no worker ever touches a finished
// job. Between the jobs of one step a worker spins for a short while before it sleeps, since a
// step hands out several jobs in quick succession.
#include "core/workers.hpp"

#include <algorithm>
#include <chrono>

#include "core/portable.hpp"

namespace kelvara::detail {

namespace {

constexpr auto kSpin = std::chrono::microseconds(50);  // a worker's wait for the next job before it sleeps

thread_local bool tWorker = false;  // set for good on each worker thread when it starts

}  // namespace

Workers::~Workers()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
}

void Workers::ensureThreads(int helpers)
{
    while (static_cast<int>(threads_.size()) < helpers) {
        threads_.emplace_back([this] { serve(); });
    }
}

void Workers::run(int threads, int count, TaskRef task)
{
    const int helpers = kThreadsAvailable ? std::min(threads, count) - 1 : 0;
    if (helpers <= 0) {  // in order on this thread: a task waits only for earlier ones
        for (int i = 0; i < count; ++i) {
            task(i);
        }
        return;
    }
    ensureThreads(helpers);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        finished_.store(0, std::memory_order_relaxed);
        helpersWanted_ = helpers;
        open_ = true;
        ++job_;
        jobSignal_.store(job_, std::memory_order_release);
    }
    wake_.notify_all();
    takeTasks(task, count);
    awaitTasks(count);
    std::unique_lock<std::mutex> lock(mutex_);
    open_ = false;
    left_.wait(lock, [this] { return joined_ == 0; });
}

void Workers::takeTasks(const TaskRef& task, int count)
{
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
        task(i);
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            finished_.notify_one();  // the caller may be asleep in awaitTasks
        }
    }
}

void Workers::awaitTasks(int count)
{
    for (int done = finished_.load(std::memory_order_acquire); done != count;
         done = finished_.load(std::memory_order_acquire)) {
        finished_.wait(done, std::memory_order_acquire);
    }
}

bool onWorkerThread() { return tWorker; }

void Workers::serve()
{
    tWorker = true;
    std::uint64_t seen = 0;
    for (;;) {
        // a new job soon after the last is likely: look for it a while before sleeping
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (jobSignal_.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until) {
            cpuRelax();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || job_ != seen; });
        if (stopping_) {
            return;
        }
        seen = job_;
        if (!open_ || joined_ >= helpersWanted_) {
            continue;  // finished before this worker woke, or enough workers on it
        }
        ++joined_;
        const TaskRef task = *task_;
        const int count = count_;
        lock.unlock();
        takeTasks(task, count);
        lock.lock();
        if (--joined_ == 0) {
            left_.notify_all();
        }
    }
}

}  // namespace kelvara::detail
