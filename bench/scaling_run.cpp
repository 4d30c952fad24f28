// scaling_run.cpp: one world's step at several settings taken in turn: thread counts (the
// default: 1, 2, 4 and 8), or event reporting off and on (--events). The scene (bench/scene.hpp)
// is built once; then in each of R rounds every setting takes a block of B units (steps, or
// frames of the disc scene) on the same world, so every setting sees the same crowd and the
// same spells of a shared machine. Every result is the same bits at every thread count, so the
// settings only change the time.
//
//   kelvara-scaling --scene boxes --count 20000 [--threads 1,2,4,8] [--rounds 10] [--block 20]
//   kelvara-scaling --scene discs --count 40000 --rounds 10 --block 5
//   kelvara-scaling --scene boxes --count 20000 --events [--threads 1]
//
// Prints a line for the scene, one line per setting and the positions hash at the end, as
// key=value pairs (bench/scaling.sh makes the table): `median_ms` is the median wall time of a
// unit over every timed unit of the setting, `ratio` that median over the first setting's,
// `block_min_ms`, `block_max_ms` and `spread_pct` the smallest and largest of the R block
// medians and how far apart they lie (largest / smallest - 1), `cpu_median_ms` the stepping
// thread's CPU time, and `<stage>_ms` the median wall time of each stage of the step (summed
// over a frame's steps) from the engine's profile.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <kelvara/kelvara.hpp>

#include "cli.hpp"
#include "fingerprint.hpp"
#include "scene.hpp"
#include "unit_timing.hpp"

namespace {

using namespace kelvara;

struct Options {
    const bench::SceneInfo* scene = &bench::kScenes[0];
    int count = 1000;
    std::vector<int> threads{1, 2, 4, 8};
    int rounds = 10;
    int block = 20;
    int warmup = 5;         ///< units per setting before the first round, not timed
    int buildThreads = -1;  ///< -1: the largest thread count measured
    bool events = false;
    std::uint64_t seed = bench::kSceneSeed;
};

// One setting of the world for a block: its thread count and whether its steps report events.
struct Setting {
    std::string name;
    int threads;
    int reportEvents;
};

bool parseOptions(int argc, char** argv, Options& options)
{
    using bench::parseNumber;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == "--scene" && hasValue) {
            options.scene = bench::findScene(argv[++i]);
            ok = options.scene != nullptr;
        } else if ((arg == "--count" || arg == "--boxes" || arg == "--discs") && hasValue) {
            ok = parseNumber(argv[++i], options.count) && options.count > 0;
        } else if (arg == "--threads" && hasValue) {
            ok = bench::parseCountList(argv[++i], options.threads);
        } else if (arg == "--rounds" && hasValue) {
            ok = parseNumber(argv[++i], options.rounds) && options.rounds > 0;
        } else if (arg == "--block" && hasValue) {
            ok = parseNumber(argv[++i], options.block) && options.block > 0;
        } else if (arg == "--warmup" && hasValue) {
            ok = parseNumber(argv[++i], options.warmup) && options.warmup >= 0;
        } else if (arg == "--build-threads" && hasValue) {
            ok = parseNumber(argv[++i], options.buildThreads) && options.buildThreads >= 0;
        } else if (arg == "--seed" && hasValue) {
            ok = parseNumber(argv[++i], options.seed);
        } else if (arg == "--events") {
            options.events = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "%s: bad option %s\nusage: %s [--scene boxes|discs] [--count N] [--threads 1,2,4,8] "
                         "[--rounds R] [--block B] [--warmup W] [--build-threads T] [--events] [--seed S]\n",
                         argv[0], argv[i], argv[0]);
            return false;
        }
    }
    return true;
}

std::vector<Setting> settingsOf(const Options& options)
{
    std::vector<Setting> settings;
    if (options.events) {
        // off first: the ratio of "on" is then the cost of reporting
        const int threads = options.threads.front();
        settings.push_back({"events_off", threads, 0});
        settings.push_back({"events_on", threads, 1});
        return settings;
    }
    for (const int threads : options.threads) {
        settings.push_back({std::to_string(threads) + "t", threads, 1});
    }
    return settings;
}

int largest(const std::vector<int>& values)
{
    int most = 1;
    for (const int v : values) {
        most = v > most ? v : most;
    }
    return most;
}

void apply(const Setting& setting)
{
    SetThreads(setting.threads);
    ReportEvents(setting.reportEvents);
}

void printSetting(const Setting& setting, const bench::SettingTimes& times, double firstMedian)
{
    const double ms = times.wallMedian();
    std::printf("setting=%s threads=%d events=%d median_ms=%.4f ratio=%.3f block_min_ms=%.4f block_max_ms=%.4f "
                "spread_pct=%.1f cpu_median_ms=%.4f",
                setting.name.c_str(), setting.threads, setting.reportEvents, ms, firstMedian > 0 ? ms / firstMedian : 0,
                times.blockMin(), times.blockMax(), times.blockSpreadPercent(), times.cpuMedian());
    for (const bench::StageField& stage : bench::kStageFields) {
        std::printf(" %s_ms=%.4f", stage.name, times.stageMedian(stage.field));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        return 2;
    }
    const std::vector<Setting> settings = settingsOf(options);
    bench::BenchScene scene(options.scene->kind, options.seed);
    WorldScope scope(scene.world());

    SetThreads(options.buildThreads < 0 ? largest(options.threads) : options.buildThreads);
    const auto buildStart = std::chrono::steady_clock::now();
    scene.buildUntil(options.count);
    const double buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();
    std::printf("scene=%s count=%d particles=%d constraints=%d per=%s build_s=%.1f rounds=%d block=%d warmup=%d\n",
                options.scene->name, scene.count(), scene.world().verletcount, scene.world().constraintcount,
                options.scene->unit, buildSeconds, options.rounds, options.block, options.warmup);

    for (const Setting& setting : settings) {
        apply(setting);
        for (int i = 0; i < options.warmup; ++i) {
            scene.advance();
        }
    }
    std::vector<bench::SettingTimes> times(settings.size());
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t s = 0; s < settings.size(); ++s) {
            apply(settings[s]);
            for (int i = 0; i < options.block; ++i) {
                times[s].add(bench::timeUnit(scene));
            }
            times[s].endBlock();
        }
    }
    for (std::size_t s = 0; s < settings.size(); ++s) {
        printSetting(settings[s], times[s], times[0].wallMedian());
    }
    std::printf("positions_hash=%016llx\n", static_cast<unsigned long long>(demo::PositionsHash(scene.world())));
    return 0;
}
