// scene_driver.hpp: a measured scene as a stand-alone run, shared by Kelvara's own program
// and the programs that build the demonstration's scene with other physics libraries.
//
// A run builds the scene: the box scene spawns one box per step (a frame of the demo with
// space held), the disc scene emits a frame's discs per frame (bench/scene.hpp), until it
// holds the asked number; then it times further steps (or frames) one by one. A library too
// slow to reach the count within the build budget stops there and says how far it got. The
// result is one line of key=value pairs, which bench/run-peers.sh collects into its table.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <kelvara/platform/random.hpp>

#include "box_spawn.hpp"
#include "cli.hpp"
#include "timing.hpp"

// Under callgrind (valgrind --tool=callgrind --instr-atstart=no) only the timed steps are
// measured; outside valgrind the macros do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define KELVARA_PROFILE_START() CALLGRIND_START_INSTRUMENTATION
#define KELVARA_PROFILE_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define KELVARA_PROFILE_START() ((void)0)
#define KELVARA_PROFILE_STOP() ((void)0)
#endif

namespace kelvara::bench {

constexpr std::uint64_t kDriverSeed = 20240601;

struct RunOptions {
    std::string scene = "boxes";  ///< the scene to build: "boxes" or "discs" (where the program has it)
    int boxes = 1000;             ///< spawn until the scene holds this many boxes (or discs)
    int steps = 300;              ///< then time this many steps (frames of the disc scene)
    double budgetSeconds = 600;   ///< give up spawning after this much wall time
    std::uint64_t seed = kDriverSeed;
    bool draw = false;    ///< also draw every frame (where the program can)
    bool window = false;  ///< draw into a real window rather than into memory (needs a display)
    std::string variant;  ///< a library's own setting (spatial index, iterations)
    int threads = 1;      ///< threads that step the world, where the library can take more than one
    /// Threads that step the world while the scene is built (-1: as `threads`). Kelvara's steps
    /// give the same bits at every thread count, so only the build's speed changes.
    int buildThreads = -1;
    /// With --lockstep IN OUT: two programs on the same scene take the timed steps in turn on
    /// one core, each waiting for a byte on the FIFO IN before a step and writing one to OUT
    /// after it (bench/lockstep.sh), so that both see the same spells of a shared machine.
    std::string turnIn;
    std::string turnOut;
};

/// The motion of a demo box as one rigid body. In the demo only corner A (top left) moves at
/// first and the constraints share its motion with the box: the box's centre gets a quarter
/// of A's velocity (four equal masses) and the box turns with A's angular momentum about the
/// centre divided by the box's inertia (four unit masses at sqrt(2): 8). Pixels and steps.
struct BoxMotion {
    float centreX = 0.0f, centreY = 0.0f;
    float velocityX = 0.0f, velocityY = 0.0f;
    float spin = 0.0f;  ///< radians per step, in the same (y down) frame as the positions
};

inline BoxMotion boxMotion(const demo::BoxSpawn& box)
{
    BoxMotion m;
    m.centreX = static_cast<float>(box.x0) + 1.0f;
    m.centreY = static_cast<float>(box.y0 + 400) + 1.0f;
    const float vx = -box.offsetX;
    const float vy = -box.offsetY;
    m.velocityX = vx / 4.0f;
    m.velocityY = vy / 4.0f;
    // A sits at (-1, -1) from the centre: r x v = -1 * vy - (-1) * vx
    m.spin = (vx - vy) / 8.0f;
    return m;
}

inline long peakRssKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// The heap now, in KiB: what the program holds in live allocations, and what the allocator
/// holds from the system for them (the difference is freed memory kept for reuse). Zero where
/// the C library cannot tell.
struct HeapFigures {
    long usedKb = 0;
    long heldKb = 0;
};

inline HeapFigures heapFigures()
{
    HeapFigures h;
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    h.usedKb = static_cast<long>((m.uordblks + m.hblkhd) / 1024);
    h.heldKb = static_cast<long>((m.arena + m.hblkhd) / 1024);
#endif
    return h;
}

inline bool parseRunOptions(int argc, char** argv, RunOptions& options)
{
    auto number = [](std::string_view text, auto& out) { return parseNumber(text, out); };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if ((arg == "--boxes" || arg == "--discs" || arg == "--count") && hasValue) {
            ok = number(argv[++i], options.boxes) && options.boxes >= 0;
        } else if (arg == "--scene" && hasValue) {
            options.scene = argv[++i];
            ok = options.scene == "boxes" || options.scene == "discs";
        } else if (arg == "--steps" && hasValue) {
            ok = number(argv[++i], options.steps) && options.steps > 0;
        } else if (arg == "--budget" && hasValue) {
            int seconds = 0;
            ok = number(argv[++i], seconds) && seconds > 0;
            options.budgetSeconds = seconds;
        } else if (arg == "--seed" && hasValue) {
            ok = number(argv[++i], options.seed);
        } else if (arg == "--threads" && hasValue) {
            ok = number(argv[++i], options.threads);
        } else if (arg == "--build-threads" && hasValue) {
            ok = number(argv[++i], options.buildThreads);
        } else if (arg == "--variant" && hasValue) {
            options.variant = argv[++i];
        } else if (arg == "--lockstep" && i + 2 < argc) {
            options.turnIn = argv[++i];
            options.turnOut = argv[++i];
        } else if (arg == "--draw") {
            options.draw = true;
        } else if (arg == "--window") {
            options.draw = true;
            options.window = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(
                stderr,
                "usage: %s [--scene boxes|discs] [--boxes N | --discs N] [--steps S] [--budget SECONDS] [--seed S] "
                "[--threads T] [--build-threads T] [--variant V] [--draw] [--window] [--lockstep IN OUT]\n",
                argv[0]);
            return false;
        }
    }
    return true;
}

/// The turns of a --lockstep run: the FIFOs, opened read-write so that neither open waits for
/// the other program (Linux allows this on a FIFO), and this thread kept on the first core,
/// which the two programs share.
class Turns {
public:
    explicit Turns(const RunOptions& options)
    {
        if (options.turnIn.empty()) {
            return;
        }
#if defined(__linux__)
        cpu_set_t first;
        CPU_ZERO(&first);
        CPU_SET(0, &first);
        sched_setaffinity(0, sizeof first, &first);
#endif
        in_ = open(options.turnIn.c_str(), O_RDWR);
        out_ = open(options.turnOut.c_str(), O_RDWR);
        if (in_ < 0 || out_ < 0) {
            std::fprintf(stderr, "--lockstep: cannot open %s or %s\n", options.turnIn.c_str(), options.turnOut.c_str());
        }
    }
    ~Turns()
    {
        for (const int fd : {in_, out_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    Turns(const Turns&) = delete;
    Turns& operator=(const Turns&) = delete;

    bool ok() const { return in_ >= 0 && out_ >= 0; }
    void wait() const
    {
        char token = 0;
        if (in_ >= 0 && read(in_, &token, 1) != 1) {
            std::fprintf(stderr, "--lockstep: the other program is gone\n");
        }
    }
    void pass() const
    {
        const char token = 't';
        if (out_ >= 0 && write(out_, &token, 1) != 1) {
            std::fprintf(stderr, "--lockstep: cannot pass the turn\n");
        }
    }

private:
    int in_ = -1;
    int out_ = -1;
};

using SceneClock = std::chrono::steady_clock;

inline double secondsOf(SceneClock::duration d) { return std::chrono::duration<double>(d).count(); }

/// Milliseconds of each timed step: wall and thread CPU time of the step, and wall time of the
/// drawing after it (with --draw).
struct StepTimes {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> draw;
};

/// What one spawn of the build adds: a scene's spawn(most) says how many it added (at most
/// `most`); a plain spawn() adds one box.
template <class Scene>
int spawnSome(Scene& scene, int most)
{
    if constexpr (requires {
                      {
                          scene.spawn(most)
                          } -> std::convertible_to<int>;
                  }) {
        return scene.spawn(most);
    } else {
        scene.spawn();
        return 1;
    }
}

/// Spawn, then step (a frame of the demo with space held, or of the disc scene), until the
/// scene holds the boxes or discs asked for or the budget is spent; returns the count reached.
template <class Scene>
int buildScene(const RunOptions& options, Scene& scene, double& buildSeconds)
{
    const SceneClock::time_point buildStart = SceneClock::now();
    int boxes = 0;
    while (boxes < options.boxes && secondsOf(SceneClock::now() - buildStart) < options.budgetSeconds) {
        boxes += spawnSome(scene, options.boxes - boxes);
        scene.step();
        if (options.draw) {
            scene.draw();
        }
    }
    buildSeconds = secondsOf(SceneClock::now() - buildStart);
    return boxes;
}

/// The timed steps, one by one (each in its turn with --lockstep), after the scene's
/// beforeTiming where it has one.
template <class Scene>
void timeSteps(const RunOptions& options, Scene& scene, const Turns& turns, StepTimes& times)
{
    if constexpr (requires { scene.beforeTiming(); }) {
        scene.beforeTiming();
    }
    times.wall.reserve(static_cast<std::size_t>(options.steps));
    times.cpu.reserve(static_cast<std::size_t>(options.steps));
    KELVARA_PROFILE_START();
    for (int i = 0; i < options.steps; ++i) {
        turns.wait();
        const double cpuStart = threadCpuMs();
        const SceneClock::time_point start = SceneClock::now();
        scene.step();
        times.wall.push_back(secondsOf(SceneClock::now() - start) * 1000.0);
        times.cpu.push_back(threadCpuMs() - cpuStart);
        if (options.draw) {
            const SceneClock::time_point drawStart = SceneClock::now();
            scene.draw();
            times.draw.push_back(secondsOf(SceneClock::now() - drawStart) * 1000.0);
        }
        turns.pass();
    }
    KELVARA_PROFILE_STOP();
}

/// The result line (key=value pairs), with the memory as the whole scene holds it.
template <class Scene>
void printResult(const char* engine, const RunOptions& options, Scene& scene, int boxes, double buildSeconds,
                 const StepTimes& times)
{
    double mean = 0.0;
    for (const double ms : times.wall) {
        mean += ms / static_cast<double>(times.wall.size());
    }
    const char* unit = "step";
    if constexpr (requires { scene.unit(); }) {
        unit = scene.unit();
    }
    std::printf("engine=%s scene=%s %s=%d reached=%d build_s=%.2f per=%s steps=%zu median_ms=%.4f mean_ms=%.4f "
                "cpu_median_ms=%.4f",
                engine, options.scene.c_str(), options.scene.c_str(), options.boxes, boxes, buildSeconds, unit,
                times.wall.size(), median(times.wall), mean, median(times.cpu));
    if (options.draw) {
        std::printf(" draw_median_ms=%.4f", median(times.draw));
    }
    const HeapFigures heap = heapFigures();  // the scene is still whole: its largest
    std::printf(" peak_rss_kb=%ld heap_used_kb=%ld heap_held_kb=%ld settings=%s", peakRssKilobytes(), heap.usedKb,
                heap.heldKb, scene.describe().c_str());
    if constexpr (requires { scene.positionsHash(); }) {
        // two builds that stepped alike end with the same value
        std::printf(" positions_hash=%016llx", static_cast<unsigned long long>(scene.positionsHash()));
    }
    if constexpr (requires { scene.report(); }) {
        std::printf(" %s", scene.report().c_str());
    }
    std::printf("\n");
}

/// What a scene program provides:
///   void spawn();            one demo box (drawing its seven random numbers), or
///   int spawn(int most);     up to `most` boxes or discs, returning how many
///   void step();             one step of the world (one frame of the disc scene)
///   void draw();             draw the frame (only called with --draw; may do nothing)
///   std::string describe();  the library's settings, for the result line
/// and may provide
///   void beforeTiming();            called once the scene is built, before the timed steps
///   std::uint64_t positionsHash();  a hash of where the particles stand, printed at the end
///   std::string report();           more key=value pairs for the end of the line
///   const char* unit();             what step() times, "step" unless it says "frame"
template <class Scene>
int runScene(const char* engine, const RunOptions& options, Scene& scene)
{
    kelvara::platform::SeedRnd(options.seed);
    double buildSeconds = 0.0;
    const int boxes = buildScene(options, scene, buildSeconds);
    StepTimes times;
    const Turns turns(options);
    if (!options.turnIn.empty() && !turns.ok()) {
        return 1;
    }
    if (boxes == options.boxes) {
        timeSteps(options, scene, turns, times);
    }
    printResult(engine, options, scene, boxes, buildSeconds, times);
    return 0;
}

/// The whole program of a scene built from the options alone: reads the command line (status
/// 2, with the usage printed, when it is wrong), builds the scene and runs it.
template <class Scene>
int runSceneProgram(const char* engine, int argc, char** argv)
{
    RunOptions options;
    if (!parseRunOptions(argc, argv, options)) {
        return 2;
    }
    if (options.scene != "boxes") {
        std::fprintf(stderr, "%s: only the box scene is built with this library\n", argv[0]);
        return 2;
    }
    Scene scene(options);
    return runScene(engine, options, scene);
}

}  // namespace kelvara::bench
