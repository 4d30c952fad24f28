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
// medians and how far apart they lie (largest / smallest - 1), `round_ratio_min` and
// `round_ratio_max` the range over the rounds of the block median over the first setting's in
// the same round (free of the world's own change from round to round, as a settling pile of
// discs has), `cpu_median_ms` the stepping thread's CPU time, `<stage>_ms` the median wall time
// of each stage of the step (summed over a frame's steps) from the engine's profile, and
// `blocks_ms` the block medians in round order.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/options.hpp>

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

constexpr const char* kUsage =
    "usage: kelvara-scaling [--scene boxes|discs] [--count N] [--threads 1,2,4,8] [--rounds R] [--block B]\n"
    "                       [--warmup W] [--build-threads T] [--events] [--seed S]\n";

// Reads the command line; -1 to go on, else the exit status (0 after --help, 2 for a fault).
int readOptions(int argc, char** argv, Options& options)
{
    platform::OptionReader reader(argc, argv,
                                  {"--scene", "--count", "--boxes", "--discs", "--threads", "--rounds", "--block",
                                   "--warmup", "--build-threads", "--seed"});
    while (reader.next()) {
        if (reader.is("--help")) {
            std::printf("%s", kUsage);
            return 0;
        } else if (reader.is("--scene")) {
            options.scene = bench::findScene(reader.value());
            if (options.scene == nullptr) {
                reader.fail("no scene is called '" + platform::shown(reader.value()) + "' (boxes or discs)");
            }
        } else if (reader.is("--count") || reader.is("--boxes") || reader.is("--discs")) {
            reader.readNumber(options.count, 1, "boxes or discs");
        } else if (reader.is("--threads")) {
            if (!bench::parseCountList(reader.value(), options.threads)) {
                reader.fail("--threads needs thread counts of 1 or more, separated by commas (got '" +
                            platform::shown(reader.value()) + "')");
            }
        } else if (reader.is("--rounds")) {
            reader.readNumber(options.rounds, 1, "rounds");
        } else if (reader.is("--block")) {
            reader.readNumber(options.block, 1, "steps or frames");
        } else if (reader.is("--warmup")) {
            reader.readNumber(options.warmup, 0, "steps or frames");
        } else if (reader.is("--build-threads")) {
            reader.readNumber(options.buildThreads, 0, "threads");
        } else if (reader.is("--seed")) {
            reader.readNumber(options.seed);
        } else if (reader.is("--events")) {
            options.events = true;
        } else {
            reader.unknown();
        }
    }
    return reader.failed() ? platform::badCommandLine(argv[0], reader.error()) : -1;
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

void printSetting(const Setting& setting, const bench::SettingTimes& times, const bench::SettingTimes& first)
{
    const double ms = times.wallMedian();
    const double firstMs = first.wallMedian();
    double lowest = 0.0;
    double highest = 0.0;
    const std::vector<double>& blocks = times.blockMedians();
    for (std::size_t r = 0; r < blocks.size(); ++r) {
        const double ratio = first.blockMedians()[r] > 0.0 ? blocks[r] / first.blockMedians()[r] : 0.0;
        lowest = r == 0 ? ratio : std::min(lowest, ratio);
        highest = r == 0 ? ratio : std::max(highest, ratio);
    }
    std::printf("setting=%s threads=%d events=%d median_ms=%.4f ratio=%.3f block_min_ms=%.4f block_max_ms=%.4f "
                "spread_pct=%.1f round_ratio_min=%.3f round_ratio_max=%.3f cpu_median_ms=%.4f",
                setting.name.c_str(), setting.threads, setting.reportEvents, ms, firstMs > 0 ? ms / firstMs : 0,
                times.blockMin(), times.blockMax(), times.blockSpreadPercent(), lowest, highest, times.cpuMedian());
    for (const bench::StageField& stage : bench::kStageFields) {
        std::printf(" %s_ms=%.4f", stage.name, times.stageMedian(stage.field));
    }
    std::printf(" blocks_ms=");
    for (std::size_t r = 0; r < blocks.size(); ++r) {
        std::printf("%s%.3f", r == 0 ? "" : ",", blocks[r]);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = readOptions(argc, argv, options); status >= 0) {
        return status;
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
        printSetting(settings[s], times[s], times[0]);
    }
    std::printf("positions_hash=%016llx\n", static_cast<unsigned long long>(demo::PositionsHash(scene.world())));
    return 0;
}
