// host_pool.hpp: task systems of a host's own, for the tests that hand a world's shared work to
// them (kelvara/threads.hpp TaskSystem): a pool of threads with one queue, and two that run every
// task on the calling thread, at once or later in reverse order.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <kelvara/threads.hpp>

namespace kelvara::testing {

/// How a pool's wait spends its time: running the queue's tasks on the waiting thread until the
/// batch is done (as most game job systems do), or blocking until the pool's threads have run
/// them all, so that every task handed to the pool runs on one of its own threads.
enum class PoolWait { Helps, Blocks };

/// A pool of `threads` std::threads taking tasks from one queue, as a game's job system does.
class HostPool {
public:
    explicit HostPool(int threads, PoolWait waiting = PoolWait::Helps) : waiting_(waiting)
    {
        for (int t = 0; t < threads; ++t) {
            threads_.emplace_back([this] { serve(); });
        }
    }
    ~HostPool()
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
    HostPool(const HostPool&) = delete;
    HostPool& operator=(const HostPool&) = delete;

    TaskSystem taskSystem() { return TaskSystem{.start = start, .wait = wait, .user = this}; }

    /// Batches started so far, and the tasks of them that ran on the pool's own threads.
    int batches() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return batches_;
    }
    int tasksOnPool() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return tasksOnPool_;
    }

private:
    struct Batch {
        int left;
    };
    struct Item {
        void (*run)(int, void*);
        void* context;
        int task;
        Batch* batch;
    };

    static void* start(void (*run)(int, void*), void* context, int count, void* user)
    {
        auto& pool = *static_cast<HostPool*>(user);
        auto* batch = new Batch{count};
        {
            const std::lock_guard<std::mutex> lock(pool.mutex_);
            ++pool.batches_;
            for (int task = 0; task < count; ++task) {
                pool.queue_.push_back(Item{run, context, task, batch});
            }
        }
        pool.wake_.notify_all();
        return batch;
    }

    static void wait(void* handle, void* user)
    {
        auto& pool = *static_cast<HostPool*>(user);
        std::unique_ptr<Batch> batch(static_cast<Batch*>(handle));
        std::unique_lock<std::mutex> lock(pool.mutex_);
        while (batch->left > 0) {
            if (pool.waiting_ == PoolWait::Helps && !pool.queue_.empty()) {
                pool.runOne(lock, false);
            } else {
                pool.done_.wait(lock);
            }
        }
    }

    // Runs the queue's first item with the lock let go meanwhile.
    void runOne(std::unique_lock<std::mutex>& lock, bool onPool)
    {
        const Item item = queue_.front();
        queue_.pop_front();
        tasksOnPool_ += onPool ? 1 : 0;
        lock.unlock();
        item.run(item.task, item.context);
        lock.lock();
        if (--item.batch->left == 0) {
            done_.notify_all();
        }
    }

    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            runOne(lock, true);
        }
    }

    PoolWait waiting_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    int batches_ = 0;
    int tasksOnPool_ = 0;
    std::vector<std::thread> threads_;
};

/// Runs every task on the calling thread inside `start`, one after another.
inline TaskSystem tasksAtOnceOnCaller()
{
    return TaskSystem{.start = [](void (*run)(int, void*), void* context, int count, void*) -> void* {
                          for (int task = 0; task < count; ++task) {
                              run(task, context);
                          }
                          return nullptr;
                      },
                      .wait = [](void*, void*) {},
                      .user = nullptr};
}

/// Runs nothing in `start`; `wait` runs every task on the calling thread, the last first.
class TasksLaterReversed {
public:
    TaskSystem taskSystem() { return TaskSystem{.start = start, .wait = wait, .user = this}; }

private:
    static void* start(void (*run)(int, void*), void* context, int count, void* user)
    {
        auto& self = *static_cast<TasksLaterReversed*>(user);
        self.run_ = run;
        self.context_ = context;
        self.count_ = count;
        return user;
    }
    static void wait(void* handle, void*)
    {
        auto& self = *static_cast<TasksLaterReversed*>(handle);
        for (int task = self.count_ - 1; task >= 0; --task) {
            self.run_(task, self.context_);
        }
    }

    void (*run_)(int, void*) = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
};

}  // namespace kelvara::testing
