// many_worlds: several independent worlds stepped at once on a pool of threads, the way a game
// server steps one world per room. Prints each world's fingerprint and the steps per second.
//
// The current world belongs to the calling thread: a WorldScope on a worker makes a world
// current there and nowhere else. A world is stepped by one thread at a time; here each worker
// takes the next world that is due, steps it once, and hands it back to the pool.
//
//   many_worlds [--worlds N] [--threads T] [--steps S]
//
// The pool has one thread for each CPU the program may run on (its affinity mask, which
// `taskset` sets) unless --threads says otherwise; --threads 0 asks for that count too.

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/options.hpp>

using namespace kelvara;

namespace {

constexpr const char* kUsage = "usage: many_worlds [--worlds N] [--threads T] [--steps S]\n"
                               "(worlds and steps 1 or more; threads 0 or more, 0 for one per CPU)\n";

struct Settings {
    int worlds = 8;
    int threads = 0;  ///< 0: one for each CPU the program may run on
    int steps = 600;
};

// One room: balls and short chains dropped into a box of 400 x 400, from the room's own seed.
void buildRoom(World& w, unsigned seed)
{
    WorldScope scope(w);
    SetBounds(0, 0, 400, 400);
    Grid::Activate(8);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(20.0f, 380.0f);
    for (int i = 0; i < 300; ++i) {
        Verlet::Create({.x = across(random), .y = across(random) / 2.0f, .radius = 3, .id = i, .friction = 0.01f});
    }
    for (int chain = 0; chain < 20; ++chain) {
        Ref<Verlet> previous = Verlet::Create({.x = across(random), .y = 20, .radius = 2, .id = 1000 + chain});
        for (int link = 1; link < 6; ++link) {
            Ref<Verlet> next = Verlet::Create({.x = previous->X + 5.0f, .y = 20, .radius = 2, .id = 1000 + chain});
            Constraint::Create(previous, next, /*elasticity=*/1.0f, /*breakpoint=*/0, /*solid=*/0, /*length=*/-1.0f);
            previous = next;
        }
    }
}

// FNV-1a over the bits of every particle's position: equal only when the worlds stepped alike.
std::uint64_t fingerprint(const World& w)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        for (const float f : {v.X, v.Y}) {
            hash = (hash ^ std::bit_cast<std::uint32_t>(f)) * 0x100000001B3ull;
        }
    }
    return hash;
}

// Every world stepped `steps` times by a pool of `threads` workers: a worker claims a world's
// next step from the shared counter, so no world is ever stepped by two threads at once.
void stepOnPool(std::vector<std::unique_ptr<World>>& worlds, int threads, int steps)
{
    const long long total = static_cast<long long>(worlds.size()) * steps;
    std::atomic<long long> next{0};
    std::vector<std::atomic<int>> done(worlds.size());  // steps taken by each world
    std::vector<std::jthread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (long long job = next++; job < total; job = next++) {
                const auto room = static_cast<std::size_t>(job % static_cast<long long>(worlds.size()));
                const int step = static_cast<int>(job / static_cast<long long>(worlds.size()));
                while (done[room].load(std::memory_order_acquire) != step) {
                    std::this_thread::yield();  // the room's previous step is still on another worker
                }
                {
                    WorldScope scope(*worlds[room]);
                    UpdateWorld(1);
                }
                done[room].store(step + 1, std::memory_order_release);
            }
        });
    }
}

// Reads the command line into `s`; false (the reader holding the message) for a bad one.
bool parse(kelvara::platform::OptionReader& options, Settings& s)
{
    while (options.next()) {
        if (options.is("--worlds")) {
            options.readNumber(s.worlds, 1);
        } else if (options.is("--threads")) {
            options.readNumber(s.threads, 0);
        } else if (options.is("--steps")) {
            options.readNumber(s.steps, 1);
        } else {
            options.unknown();
        }
    }
    if (s.threads == 0) {
        s.threads = UsableCpus();  // the CPUs of the process's affinity mask
    }
    return !options.failed();
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    kelvara::platform::OptionReader options(argc, argv, {"--worlds", "--threads", "--steps"});
    if (!parse(options, settings)) {
        std::fprintf(stderr, "many_worlds: %s\n%s", options.error().c_str(), kUsage);
        return 2;
    }
    std::vector<std::unique_ptr<World>> worlds;
    for (int k = 0; k < settings.worlds; ++k) {
        worlds.push_back(std::make_unique<World>());
        buildRoom(*worlds.back(), static_cast<unsigned>(k + 1));
    }
    const auto start = std::chrono::steady_clock::now();
    stepOnPool(worlds, settings.threads, settings.steps);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    // The same rooms stepped one after another on this thread end with the same bits.
    int same = 0;
    for (int k = 0; k < settings.worlds; ++k) {
        World alone;
        buildRoom(alone, static_cast<unsigned>(k + 1));
        WorldScope scope(alone);
        UpdateWorld(settings.steps);
        const std::uint64_t hash = fingerprint(*worlds[static_cast<std::size_t>(k)]);
        same += hash == fingerprint(alone) ? 1 : 0;
        std::printf("world %d: %016llx\n", k + 1, static_cast<unsigned long long>(hash));
    }
    std::printf("%d worlds, %d steps each, on %d thread%s: %.0f steps per second\n", settings.worlds, settings.steps,
                settings.threads, settings.threads == 1 ? "" : "s", settings.worlds * settings.steps / seconds.count());
    std::printf("%d of %d worlds match their run on one thread\n", same, settings.worlds);
    return same == settings.worlds ? 0 : 1;
}
