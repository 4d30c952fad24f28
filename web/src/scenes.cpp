// scenes.cpp: the hashed scenes (tests/support/hash_scenes.hpp, as the determinism test runs
// them) by name, and the demonstration's step timed.
#include "scenes.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "demo_world.hpp"
#include "fingerprint.hpp"
#include "hash_scenes.hpp"
#include "spawner.hpp"

namespace kelvara::web {

namespace {

using testing::DemoScene;
using testing::kHashSeed;
using testing::MixedWorld;

// A picture that is never drawn: the boxes only need something to attach.
ImageRef blockStandIn()
{
    auto image = std::make_shared<Image>();
    image->width = 30;
    image->height = 30;
    return image;
}

// A scene: the demonstration's world as `demo` says, or the mixed world as `mixed` says, as
// the determinism test builds them (tests/support/hash_scenes.hpp).
struct SceneEntry {
    const char* name;
    // Picks which of the two settings below runScene reads; the other stays value-initialised and
    // is ignored.
    bool isMixed;
    DemoScene demo;
    MixedWorld mixed;
};

// Table order is the order sceneNames and runScenes give. Names must stay distinct, since runScene
// stops at the first match.
constexpr SceneEntry kScenes[] = {
    {"demo-300", false, {demo::PairSearch::Grid, 300, 300}, {}},
    {"grid-2000", false, {demo::PairSearch::Grid, 2000, 1000}, {}},
    {"all-pairs-300", false, {demo::PairSearch::AllPairs, 300, 100}, {}},
    {"small-grid-400", false, {demo::PairSearch::Grid, 400, 300}, {}},
    {"seed-200", false, {demo::PairSearch::Grid, 200, 150}, {}},
    {"next-seed-200", false, {demo::PairSearch::Grid, 200, 150, kHashSeed + 1}, {}},
    {"mixed-fluids-wall", true, {}, {true, true}},
    {"mixed-wall", true, {}, {false, true}},
    {"mixed-plain", true, {}, {false, false}},
};

using Clock = std::chrono::steady_clock;

double millisBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

std::vector<std::string> sceneNames()
{
    std::vector<std::string> names;
    for (const SceneEntry& s : kScenes) {
        names.emplace_back(s.name);
    }
    return names;
}

SceneResult runScene(const std::string& name, int threads)
{
    for (const SceneEntry& s : kScenes) {
        if (name == s.name) {
            const testing::SceneOutcome out =
                s.isMixed ? testing::runMixedWorld(s.mixed, threads) : testing::runDemoScene(s.demo, threads);
            return SceneResult{name, out.hash, out.particles};
        }
    }
    // The empty name is how a caller tells that nothing ran, and can look for the name elsewhere.
    return {};
}

std::vector<SceneResult> runScenes(int threads)
{
    std::vector<SceneResult> results;
    for (const SceneEntry& s : kScenes) {
        results.push_back(runScene(s.name, threads));
    }
    return results;
}

std::string hexHash(std::uint64_t hash)
{
    // Sixteen digits and the terminator; leading zeros are kept, so 255 becomes 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

StepTiming timeDemoSteps(int boxes, int steps)
{
    World w;
    // SpawnBox and UpdateWorld are passed no world, so this one has to be current before they run.
    WorldScope worldScope(w);
    // Seeded ahead of the set-up and the spawning, so that random draws made there repeat from run
    // to run.
    platform::SeedRnd(kHashSeed);
    demo::setUpWorldWithoutDisplay(w);
    const ImageRef blockimage = blockStandIn();
    // Filling the world takes one untimed step per box: with 3 boxes, three steps pass before the
    // clock starts.
    for (int boxcount = 0; boxcount < boxes; ++boxcount) {
        demo::SpawnBox(boxcount, blockimage);
        UpdateWorld(1);
    }
    std::vector<double> each;
    // Room is made up front so that growing the vector does not add to the timed loop.
    each.reserve(static_cast<std::size_t>(steps));
    const Clock::time_point first = Clock::now();
    for (int i = 0; i < steps; ++i) {
        const Clock::time_point start = Clock::now();
        UpdateWorld(1);
        each.push_back(millisBetween(start, Clock::now()));
    }
    StepTiming t;
    t.boxes = boxes;
    t.steps = steps;
    // Taken from the whole loop, so the mean also carries the clock reads and push_back, which the
    // single times behind the median leave out.
    t.meanMs = steps > 0 ? millisBetween(first, Clock::now()) / steps : 0.0;
    if (!each.empty()) {
        // Only the middle element needs its sorted place. For an even count it is the upper of the
        // two middle ones: 1, 2, 3, 9 gives index 2, so 3.
        std::nth_element(each.begin(), each.begin() + static_cast<std::ptrdiff_t>(each.size() / 2), each.end());
        t.medianMs = each[each.size() / 2];
    }
    // Hashed after the last clock read, which keeps its cost out of both figures.
    t.hash = demo::PositionsHash(w);
    return t;
}

}  // namespace kelvara::web
