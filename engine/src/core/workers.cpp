// workers.cpp: a world's own threads, and the hand-over to a host's task system.
//
// A job is a count of tasks handed out by one counter, in order of their numbers. The caller
// lays the job out and opens it in one store; a worker joins it by taking a place in the same
// word (so no worker joins a job that closed, or one that is full), takes tasks until none are
// left, and leaves. The caller takes tasks too, closes the job once every task is handed out and
// waits for the workers in it to leave, so no worker ever touches a finished job, and the next
// job can be laid out in the same place. No lock is taken: a worker waiting for a job spins on a
// counter that changes once per job (yielding its CPU now and then), and only one that spun for
// long sleeps on it, to be woken by the next job. Inside a step's region a worker spins longer,
// since the step's next job is never far off; outside one, briefly.
#include "core/workers.hpp"

#include <algorithm>
#include <chrono>

#include "core/assert.hpp"
#include "core/portable.hpp"

namespace kelvara::detail {

namespace {

using Clock = std::chrono::steady_clock;

// How long a worker looks out for the next job before it sleeps: inside a step's region, and
// outside one (a host calling the stages one by one).
constexpr auto kRegionSpin = std::chrono::microseconds(4000);
constexpr auto kSpin = std::chrono::microseconds(50);
// A waiting thread pauses this many times between looks at the clock, and then yields its CPU to
// any other thread that wants it: a worker that shares a CPU with the thread it waits for (a busy
// machine) must not spin that thread's time away.
constexpr int kSpinsPerYield = 64;
constexpr int kHandoffRounds = 31;                           // round trips measured; their median is the hand-off
constexpr auto kHandoffTask = std::chrono::microseconds(4);  // each task's work in them

// The job word: number, room, workers in it.
constexpr std::uint64_t kInJobMask = 0xFF;
constexpr int kRoomShift = 8;
constexpr std::uint64_t kRoomMask = std::uint64_t{0xFF} << kRoomShift;
constexpr int kJobShift = 16;

thread_local bool tWorker = false;  // set for good on each worker thread; on a host's thread while it runs tasks

// Takes tasks from `next` until none are left.
void takeTasks(std::atomic<int>& next, const TaskRef& task, int count)
{
    for (int i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed)) {
        task(i);
    }
}

// A job handed to a host's task system: each of its tasks takes the engine's tasks in order.
struct HostJob {
    const TaskRef* task;
    int count;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};  ///< host tasks that returned
};

void runHostTask(int /*task*/, void* context)
{
    HostJob& job = *static_cast<HostJob*>(context);
    const bool wasWorker = tWorker;
    tWorker = true;  // the step's work reaches its world explicitly here too
    takeTasks(job.next, *job.task, job.count);
    tWorker = wasWorker;
    job.finished.fetch_add(1, std::memory_order_release);
}

long long nanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

}  // namespace

bool onWorkerThread() { return tWorker; }

Workers::~Workers()
{
    stopping_.store(true);
    signal();
    for (std::thread& t : threads_) {
        t.join();
    }
}

void Workers::setTaskSystem(const TaskSystem& tasks)
{
    host_ = tasks.start != nullptr && tasks.wait != nullptr ? tasks : TaskSystem{};
    handoffNs_ = 0;
    measuredFor_ = 1;  // measured again for the threads that take the tasks now
}

WorkerCounts Workers::counts() const
{
    return WorkerCounts{.jobs = jobs_, .sleeps = sleeps_.load(std::memory_order_relaxed), .waits = waits_};
}

void Workers::openRegion()
{
    if (regionDepth_++ == 0) {
        inRegion_.store(true, std::memory_order_relaxed);
    }
}

void Workers::closeRegion()
{
    if (--regionDepth_ == 0) {
        inRegion_.store(false, std::memory_order_relaxed);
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
    const int helpers = std::min({threads, count, kMaxThreads}) - 1;
    if (helpers <= 0 || (host_.start == nullptr && !kThreadsAvailable)) {  // in order on this thread
        for (int i = 0; i < count; ++i) {
            task(i);
        }
        return;
    }
    ++jobs_;
    hand(helpers, count, task);
}

void Workers::hand(int helpers, int count, const TaskRef& task)
{
    if (host_.start != nullptr) {
        runOnHost(helpers, count, task);
        return;
    }
    ensureThreads(helpers);
    runOnOwnThreads(helpers, count, task);
}

void Workers::runOnOwnThreads(int helpers, int count, const TaskRef& task)
{
    // every worker left the last job: its place is free
    task_ = &task;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    const std::uint64_t job = (state_.load(std::memory_order_relaxed) >> kJobShift) + 1;
    state_.store(job << kJobShift | static_cast<std::uint64_t>(helpers) << kRoomShift, std::memory_order_release);
    signal();
    takeTasks(next_, task, count);
    // every task is handed out: close the job, then wait for the workers still running theirs
    if ((state_.fetch_and(~kRoomMask, std::memory_order_acq_rel) & kInJobMask) == 0) {
        return;
    }
    ++waits_;
    for (int spins = 1; (state_.load(std::memory_order_acquire) & kInJobMask) != 0; ++spins) {
        cpuRelax();
        if (spins % kSpinsPerYield == 0) {
            std::this_thread::yield();
        }
    }
}

void Workers::runOnHost(int helpers, int count, const TaskRef& task)
{
    HostJob job{.task = &task, .count = count};
    void* const handle = host_.start(runHostTask, &job, helpers, host_.user);
    takeTasks(job.next, task, count);
    host_.wait(handle, host_.user);
    // what the host's tasks wrote is seen here, whatever the host's own waiting promises
    const int finished = job.finished.load(std::memory_order_acquire);
    KV_ASSERT(finished == helpers, "the host's task system ran every task it was given before its wait returned");
    (void)finished;
}

void Workers::signal()
{
    signal_.fetch_add(1);
    if (sleepers_.load() > 0) {
        signal_.notify_all();
    }
}

void Workers::serve()
{
    tWorker = true;
    std::uint32_t seen = 0;  // a job opened before this thread got here is joined too
    for (;;) {
        awaitSignal(seen);
        seen = signal_.load(std::memory_order_acquire);
        if (stopping_.load(std::memory_order_relaxed)) {
            return;
        }
        tryJoin();
    }
}

// Spins while the signal is `seen`, yielding now and then: in a region up to kRegionSpin, else up
// to kSpin; then sleeps until it changes.
void Workers::awaitSignal(std::uint32_t seen)
{
    const Clock::time_point start = Clock::now();
    for (int spins = 1; signal_.load(std::memory_order_acquire) == seen; ++spins) {
        cpuRelax();
        if (spins % kSpinsPerYield != 0) {
            continue;
        }
        std::this_thread::yield();
        const Clock::duration spun = Clock::now() - start;
        if (spun > kRegionSpin || (spun > kSpin && !inRegion_.load(std::memory_order_relaxed))) {
            sleeps_.fetch_add(1, std::memory_order_relaxed);
            sleepers_.fetch_add(1);
            // signal() raises the signal before it looks for sleepers: either it sees this one
            // or this one sees the new signal
            while (signal_.load() == seen) {
                signal_.wait(seen);
            }
            sleepers_.fetch_sub(1);
            return;
        }
    }
}

void Workers::tryJoin()
{
    std::uint64_t state = state_.load(std::memory_order_acquire);
    do {
        if ((state & kRoomMask) == 0) {
            return;  // closed, or as many workers in it as it asked for
        }
    } while (!state_.compare_exchange_weak(state, state - (std::uint64_t{1} << kRoomShift) + 1,
                                           std::memory_order_acquire, std::memory_order_acquire));
    takeTasks(next_, *task_, count_);
    state_.fetch_sub(1, std::memory_order_release);
}

void Workers::prepare(int threads)
{
    threads = std::min(threads, kMaxThreads);
    if (threads <= measuredFor_ || (host_.start == nullptr && !kThreadsAvailable)) {
        return;
    }
    if (host_.start == nullptr) {
        ensureThreads(threads - 1);
    }
    measureHandoff(threads);
}

// The median round trip of a job of one short task per thread, less the task's own time: what a
// job on that many threads costs beyond its work. Where the workers are slow to join (a busy
// machine) the caller takes their tasks, so the figure stays below the tasks' time on one thread.
void Workers::measureHandoff(int threads)
{
    auto shortTask = [](int) {
        const Clock::time_point start = Clock::now();
        while (Clock::now() - start < kHandoffTask) {
            cpuRelax();
        }
    };
    std::vector<long long> trips;
    openRegion();
    if (host_.start == nullptr) {
        // first every worker awake: a job whose tasks wait until all have begun
        std::atomic<int> begun{0};
        auto meet = [&begun, threads](int) {
            begun.fetch_add(1, std::memory_order_acq_rel);
            while (begun.load(std::memory_order_acquire) < threads) {
                cpuRelax();
            }
        };
        hand(threads - 1, threads, meet);
    }
    for (int round = 0; round < kHandoffRounds; ++round) {
        const Clock::time_point start = Clock::now();
        hand(threads - 1, threads, shortTask);
        trips.push_back(nanosecondsSince(start));
    }
    closeRegion();
    std::nth_element(trips.begin(), trips.begin() + kHandoffRounds / 2, trips.end());
    const long long taskNs = std::chrono::duration_cast<std::chrono::nanoseconds>(kHandoffTask).count();
    handoffNs_ = std::max(trips[kHandoffRounds / 2] - taskNs, 1LL);
    measuredFor_ = threads;
}

}  // namespace kelvara::detail
