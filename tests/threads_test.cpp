// threads_test.cpp: the threads that take a step's shared work: the world's own workers and a
// host's task systems hand out a job's tasks in order, each once, however they run them; a
// host's threads count as workers while they run the engine's tasks; how many threads a stage
// takes follows what its items cost against the hand-off; and "one per CPU" is the CPUs of the
// process's affinity mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <kelvara/kelvara.hpp>

#include "core/workers.hpp"
#include "step/engine_state.hpp"
#include "step/sharing.hpp"
#include "step/testing.hpp"

#include "host_pool.hpp"

namespace kelvara::testing {
namespace {

using detail::Workers;

// ==== Tasks handed out in order, each once, on every task system ====

struct NamedSystem {
    const char* name;
    TaskSystem tasks;  ///< none: the world's own workers
};

// Jobs of 1 to 40 tasks on four threads, in one region: every task runs once, and each waits
// until the one before it has begun, which must already have been handed out to a running thread
// (else the job never ends). Returns the jobs of more than one task.
int expectTasksInOrder(Workers& workers)
{
    constexpr int kThreads = 4;
    workers.prepare(kThreads);
    workers.openRegion();
    int shared = 0;
    for (int job = 0; job < 300; ++job) {
        const int count = 1 + job % 40;
        shared += count > 1 ? 1 : 0;
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        auto task = [&runs](int i) {
            const auto at = static_cast<std::size_t>(i);
            while (i > 0 && runs[at - 1].load(std::memory_order_acquire) == 0) {
                std::this_thread::yield();
            }
            runs[at].fetch_add(1, std::memory_order_release);
        };
        workers.run(kThreads, count, task);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << "task " << i << " of job " << job;
        }
    }
    workers.closeRegion();
    return shared;
}

TEST(Workers, HandOutEveryTaskOnceInOrderOnEveryTaskSystem)
{
    HostPool pool(3);
    HostPool blocking(3, PoolWait::Blocks);
    TasksLaterReversed later;
    const NamedSystem systems[] = {{"the world's own workers", TaskSystem{}},
                                   {"a pool of three threads", pool.taskSystem()},
                                   {"a pool of three threads whose wait blocks", blocking.taskSystem()},
                                   {"at once on the caller", tasksAtOnceOnCaller()},
                                   {"later, the last first", later.taskSystem()}};
    for (const NamedSystem& system : systems) {
        SCOPED_TRACE(system.name);
        Workers workers;
        workers.setTaskSystem(system.tasks);
        const int shared = expectTasksInOrder(workers);
        EXPECT_EQ(workers.counts().jobs, shared) << "a job of one task runs on the caller alone";
        EXPECT_GT(workers.handoffNs(), 0) << "the hand-off was measured when the threads started";
        EXPECT_EQ(workers.threadsStarted(), system.tasks.start == nullptr ? 3 : 0);
    }
    EXPECT_GT(blocking.tasksOnPool(), 0) << "every task the blocking pool was handed ran on its threads";
}

// Outside a region the workers sleep between jobs, and wake for the next one.
TEST(Workers, WakeForJobsOutsideARegion)
{
    Workers workers;
    std::atomic<int> ran{0};
    auto task = [&ran](int) { ran.fetch_add(1); };
    for (int job = 0; job < 50; ++job) {
        workers.run(3, 8, task);
    }
    EXPECT_EQ(ran.load(), 50 * 8);
}

// A host's thread counts as a worker while it runs the engine's tasks, and only then.
TEST(Workers, HostThreadsAreWorkersWhileTheyRunTasks)
{
    const std::thread::id caller = std::this_thread::get_id();
    for (const bool pooled : {true, false}) {
        SCOPED_TRACE(pooled ? "a pool" : "at once on the caller");
        HostPool pool(2, PoolWait::Blocks);  // the pool's threads run every task it is handed
        Workers workers;
        workers.setTaskSystem(pooled ? pool.taskSystem() : tasksAtOnceOnCaller());
        std::atomic<int> elsewhere{0};
        std::atomic<int> notMarked{0};
        auto task = [&](int) {
            const bool mine = std::this_thread::get_id() == caller;
            // the caller's tasks wait until one has run elsewhere, so that the
            // pool's threads take part however quickly the caller would take every task
            while (pooled && mine && elsewhere.load() == 0) {
                std::this_thread::yield();
            }
            elsewhere.fetch_add(mine ? 0 : 1);
            notMarked.fetch_add(!mine && !detail::onWorkerThread() ? 1 : 0);
            std::this_thread::yield();
        };
        for (int job = 0; job < 50; ++job) {
            workers.run(3, 16, task);
        }
        EXPECT_EQ(notMarked.load(), 0);
        EXPECT_FALSE(detail::onWorkerThread()) << "the stepping thread is itself again";
        if (pooled) {
            EXPECT_GT(elsewhere.load(), 0);
        }
    }
}

#if !defined(NDEBUG) || defined(KELVARA_VALIDATE)
TEST(WorkersDeathTest, AHostTaskThatAsksForTheCurrentWorldFailsLoudly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Workers workers;
            workers.setTaskSystem(tasksAtOnceOnCaller());  // the host runs its task on this thread
            auto ask = [](int) { (void)world(); };
            workers.run(2, 2, ask);
        },
        "worker thread asked for the current world");
}
#endif

// ==== How many threads a stage takes ====

using detail::kParallelConstraints;
using detail::kParallelParticles;
using detail::StageSharing;

// What the stage of `work` takes for `items`, the stage then timed at `aloneNs` an item on one
// thread and `sharedNs` on more.
int takeAndTime(StageSharing& sharing, detail::SharedWork work, int items, long long handoffNs, int threads,
                double aloneNs, double sharedNs)
{
    const int taken = sharing.threadsFor(items, work, handoffNs, threads);
    sharing.timed(work.stage, (taken == 1 ? aloneNs : sharedNs) * items / 1.0e6);
    return taken;
}

// The threads taken in `runs` runs, each count once for every stretch of runs it was taken in.
std::vector<int> stretches(StageSharing& sharing, int runs, int items, int threads, double aloneNs, double sharedNs)
{
    std::vector<int> taken;
    for (int run = 0; run < runs; ++run) {
        const int n = takeAndTime(sharing, kParallelConstraints, items, 1000, threads, aloneNs, sharedNs);
        if (taken.empty() || taken.back() != n) {
            taken.push_back(n);
        }
    }
    return taken;
}

// A count is tried (after two runs alone) where each thread's part is at least four hand-offs
// of every job of the stage: of the world's threads, its half, its quarter..., the most that fit.
TEST(StageSharing, TriesAsManyThreadsAsEachPartOutweighsTheHandoff)
{
    struct Case {
        int items;
        double nsPerItem;
        long long handoffNs;
        int threads;
        int tried;
    };
    // the particle stage hands out five jobs: a part is 4 x 5 hand-offs
    const Case cases[] = {
        {1000, 20.0, 2000, 8, 1},    // 20 us of work, 40 us a part: one thread
        {20000, 20.0, 2000, 8, 8},   // 400 us: ten parts, so all eight threads
        {20000, 20.0, 2000, 64, 8},  // 64, 32 and 16 are more than ten parts
        {20000, 20.0, 2000, 12, 6},  // 12 is more: its half
        {20000, 20.0, 20000, 8, 1},  // a slow hand-off keeps it on one
        {20000, 20.0, 10, 4, 4},     // a hand-off of next to nothing counts as the least one
        {4000, 100.0, 4000, 16, 4},  // 400 us over 80 us parts: five, of which 4 is the most
        {20000, 20.0, 2000, 1, 1},   // a world of one thread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items at " + std::to_string(c.nsPerItem) + " ns, hand-off " +
                     std::to_string(c.handoffNs) + " ns, " + std::to_string(c.threads) + " threads");
        StageSharing sharing;
        int tried = 1;
        for (int run = 0; run < 8 && tried == 1; ++run) {
            tried = takeAndTime(sharing, kParallelParticles, c.items, c.handoffNs, c.threads, c.nsPerItem, c.nsPerItem);
        }
        EXPECT_EQ(tried, c.tried);
    }
}

// A count no faster shared than one thread is left for its half, down to one, until the stage
// has twice the items; a count that pays is kept, whatever a few slow runs say, until its
// verdict is 1,024 runs old. A count that lost says nothing of a larger one.
TEST(StageSharing, TakesFewerThreadsWhereSharingDoesNotPay)
{
    constexpr int kItems = 30000;  // 300 us of work: all eight threads wanted
    StageSharing losing;
    EXPECT_EQ(stretches(losing, 100, kItems, 8, 10.0, 10.5), (std::vector<int>{1, 8, 1, 4, 1, 2, 1}));
    EXPECT_EQ(stretches(losing, 3, 2 * kItems + 1, 8, 10.0, 10.5), (std::vector<int>{1, 8}))
        << "twice the items: tried afresh";

    StageSharing twoLose;
    EXPECT_EQ(stretches(twoLose, 20, kItems, 2, 10.0, 10.5), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(stretches(twoLose, 3, kItems, 8, 10.0, 10.5), (std::vector<int>{1, 8}));

    StageSharing paying;
    EXPECT_EQ(stretches(paying, 100, kItems, 8, 10.0, 2.0), (std::vector<int>{1, 8}));
    EXPECT_EQ(stretches(paying, 6, kItems, 8, 10.0, 50.0), (std::vector<int>{8})) << "a few slow runs";
    EXPECT_EQ(stretches(paying, 1100, kItems, 8, 10.0, 2.0), (std::vector<int>{8, 1, 8})) << "tried again";
}

// ==== One per CPU the process may use ====

// A world of SetThreads(0) starts a worker for every usable CPU but its own thread. Under
// `taskset -c 0` (the CTest case threads.pinned sets KELVARA_EXPECTED_CPUS=1) that is none.
TEST(Cpus, SetThreadsZeroTakesTheCpusOfTheAffinityMask)
{
    if (const char* expected = std::getenv("KELVARA_EXPECTED_CPUS")) {
        EXPECT_EQ(UsableCpus(), std::atoi(expected));
    }
    EXPECT_GE(UsableCpus(), 1);
    EXPECT_LE(UsableCpus(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    World w;
    WorldScope scope(w);
    SetBounds(0, 0, 400, 400);
    Grid::Activate(8);
    for (int i = 0; i < 200; ++i) {
        Verlet::Create({.x = static_cast<float>(10 + i % 20 * 15),
                        .y = static_cast<float>(10 + i / 20 * 15),
                        .radius = 4,
                        .id = i});
    }
    SetThreads(0);
    detail::testing::forceSharingSmallStages(w, true);
    UpdateWorld(3);
    EXPECT_EQ(detail::engine(w).workers.threadsStarted(), std::min(UsableCpus(), detail::kMaxThreads) - 1);
}

}  // namespace
}  // namespace kelvara::testing
