// many_worlds_run.cpp: many worlds at once, as a host with its own pool of threads steps them:
// W worlds of the demonstration's scene (8 of 2,000 boxes by default), one task per world,
// each world stepped by one thread of the pool on its own (its world's SetThreads(1)), against
// one such world stepped alone by one thread of the pool. The two take their blocks of steps in
// turn, R rounds, so both see the same spells of a shared machine.
//
//   kelvara-many-worlds [--worlds 8] [--boxes 2000] [--steps 100] [--rounds 5] [--seed S]
//
// All W + 1 worlds are built alike (the same seed) and take the same steps, so they end at the
// same positions: `same_positions=1` checks that stepping worlds at once changed none of them.
// `ratio` is the steps per second of the W worlds together over those of the one alone (the
// median over the rounds; `ratio_min`, `ratio_max` their range), at most W.
#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/options.hpp>

#include "fingerprint.hpp"
#include "scene.hpp"
#include "timing.hpp"

namespace {

using namespace kelvara;
using Clock = std::chrono::steady_clock;

struct Options {
    int worlds = 8;
    int boxes = 2000;
    int steps = 100;  ///< per world and round
    int rounds = 5;
    std::uint64_t seed = bench::kSceneSeed;
};

constexpr const char* kUsage =
    "usage: kelvara-many-worlds [--worlds W] [--boxes N] [--steps S] [--rounds R] [--seed S]\n";

// Reads the command line; -1 to go on, else the exit status (0 after --help, 2 for a fault).
int readOptions(int argc, char** argv, Options& options)
{
    constexpr int kMostWorlds = 256;
    platform::OptionReader reader(argc, argv, {"--worlds", "--boxes", "--steps", "--rounds", "--seed"});
    while (reader.next()) {
        if (reader.is("--help")) {
            std::printf("%s", kUsage);
            return 0;
        } else if (reader.is("--worlds")) {
            if (reader.readNumber(options.worlds, 1, "worlds") && options.worlds > kMostWorlds) {
                reader.fail("--worlds takes at most " + std::to_string(kMostWorlds));
            }
        } else if (reader.is("--boxes")) {
            reader.readNumber(options.boxes, 1, "boxes");
        } else if (reader.is("--steps")) {
            reader.readNumber(options.steps, 1, "steps");
        } else if (reader.is("--rounds")) {
            reader.readNumber(options.rounds, 1, "rounds");
        } else if (reader.is("--seed")) {
            reader.readNumber(options.seed);
        } else {
            reader.unknown();
        }
    }
    return reader.failed() ? platform::badCommandLine(argv[0], reader.error()) : -1;
}

// The host's pool: one thread per world. run(k) has threads 0 .. k-1 step their world S
// steps, each on its own, and returns once all have; the others wait for the next job.
class WorldPool {
public:
    WorldPool(std::vector<World*> worlds, int steps)
        : worlds_(std::move(worlds)), steps_(steps), start_(static_cast<std::ptrdiff_t>(worlds_.size()) + 1),
          done_(static_cast<std::ptrdiff_t>(worlds_.size()) + 1)
    {
        for (std::size_t i = 0; i < worlds_.size(); ++i) {
            threads_.emplace_back([this, i] { serve(i); });
        }
    }
    ~WorldPool()
    {
        stopping_ = true;
        start_.arrive_and_wait();
        for (std::thread& t : threads_) {
            t.join();
        }
    }
    WorldPool(const WorldPool&) = delete;
    WorldPool& operator=(const WorldPool&) = delete;

    /// Wall seconds for the first `active` worlds to take their steps at once.
    double run(int active)
    {
        active_ = active;
        const Clock::time_point begin = Clock::now();
        start_.arrive_and_wait();
        done_.arrive_and_wait();
        return std::chrono::duration<double>(Clock::now() - begin).count();
    }

private:
    void serve(std::size_t index)
    {
        for (;;) {
            start_.arrive_and_wait();  // the barrier orders active_ and stopping_ before these reads
            if (stopping_) {
                return;
            }
            if (static_cast<int>(index) < active_) {
                WorldScope scope(*worlds_[index]);
                UpdateWorld(steps_);
            }
            done_.arrive_and_wait();
        }
    }

    std::vector<World*> worlds_;
    int steps_;
    int active_ = 0;
    bool stopping_ = false;
    std::barrier<> start_;
    std::barrier<> done_;
    std::vector<std::thread> threads_;
};

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = readOptions(argc, argv, options); status >= 0) {
        return status;
    }
    // world 0 is stepped alone; worlds 1 .. W together
    const ImageRef blockimage = bench::loadBlockImage();
    std::vector<std::unique_ptr<bench::DemoScene>> scenes;
    const Clock::time_point buildStart = Clock::now();
    for (int i = 0; i <= options.worlds; ++i) {
        scenes.push_back(std::make_unique<bench::DemoScene>(blockimage, options.seed));
        scenes.back()->spawnUntil(options.boxes);
    }
    const double buildSeconds = std::chrono::duration<double>(Clock::now() - buildStart).count();

    std::vector<World*> together;
    for (int i = 1; i <= options.worlds; ++i) {
        together.push_back(&scenes[static_cast<std::size_t>(i)]->world);
    }
    WorldPool alone({&scenes[0]->world}, options.steps);
    WorldPool many(together, options.steps);
    std::vector<double> aloneSeconds;
    std::vector<double> manySeconds;
    std::vector<double> ratios;
    for (int round = 0; round < options.rounds; ++round) {
        aloneSeconds.push_back(alone.run(1));
        manySeconds.push_back(many.run(options.worlds));
        ratios.push_back(options.worlds * aloneSeconds.back() / manySeconds.back());
    }

    const std::uint64_t first = demo::PositionsHash(scenes[0]->world);
    bool same = true;
    for (const auto& scene : scenes) {
        same = same && demo::PositionsHash(scene->world) == first;
    }
    const double steps = options.steps;
    std::printf("worlds=%d boxes=%d steps=%d rounds=%d build_s=%.1f alone_steps_per_s=%.1f together_steps_per_s=%.1f "
                "ratio=%.3f ratio_min=%.3f ratio_max=%.3f same_positions=%d positions_hash=%016llx\n",
                options.worlds, options.boxes, options.steps, options.rounds, buildSeconds,
                steps / bench::median(aloneSeconds), options.worlds * steps / bench::median(manySeconds),
                bench::median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), same ? 1 : 0, static_cast<unsigned long long>(first));
    return same ? 0 : 1;
}
