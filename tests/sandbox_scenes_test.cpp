// sandbox_scenes_test.cpp: every scene of the sandbox runs 600 steps from a fixed seed with
// finite positions and shows what it is there to show; the sandbox's frames leave a world
// exactly as a host's plain loop of UpdateWorld(1) does.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "input.hpp"
#include "sandbox.hpp"

namespace kelvara::sandbox {
namespace {

constexpr std::uint64_t kSeed = 7;
constexpr long long kSteps = 600;

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs `steps` frames of a scene, playing the script's events at their frames.
void run(Sandbox& sandbox, const std::string& scene, const std::string& scriptText, long long steps)
{
    std::vector<ScriptEvent> script;
    std::string error;
    ASSERT_TRUE(parseScript(scriptText, script, error)) << error;
    sandbox.selectScene(findScene(scene));
    std::size_t next = 0;
    for (long long frame = 0; frame < steps; ++frame) {
        for (; next < script.size() && script[next].frame <= frame; ++next) {
            sandbox.handle(script[next].event);
        }
        sandbox.update();
    }
}

struct SceneCase {
    const char* scene;
    const char* script;  ///< a file under tests/sandbox, or nullptr
};

constexpr SceneCase kSceneCases[] = {
    {"boxes", nullptr}, {"funnel", nullptr}, {"ropes", "tear_cloth.script"},
    {"walls", nullptr}, {"fluids", nullptr}, {"filters", nullptr},
    {"areas", nullptr}, {"stress", nullptr},
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.scene; }

class SceneRun : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneRun, ClaimHoldsAfter600Steps)
{
    const SceneCase& c = GetParam();
    Sandbox sandbox(kSeed);
    const std::string script =
        c.script != nullptr ? readFile(std::string(KELVARA_SANDBOX_SCRIPTS) + "/" + c.script) : "";
    ASSERT_TRUE(c.script == nullptr || !script.empty()) << "cannot read " << c.script;
    run(sandbox, c.scene, script, kSteps);
    EXPECT_EQ(sandbox.steps(), kSteps);
    EXPECT_TRUE(positionsFinite());
    const Claim claim = sandbox.scene().claim();
    EXPECT_TRUE(claim.holds) << c.scene << ": " << claim.text;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneRun, ::testing::ValuesIn(kSceneCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.scene); });

TEST(SceneClaims, ClothDoesNotTearWithoutADrag)
{
    Sandbox sandbox(kSeed);
    run(sandbox, "ropes", "", kSteps);
    EXPECT_FALSE(sandbox.scene().claim().holds) << sandbox.scene().claim().text;
}

TEST(SceneClaims, WallsMakeContacts)
{
    Sandbox sandbox(kSeed);
    run(sandbox, "walls", "", kSteps);
    EXPECT_GT(sandbox.wallContactsTotal(), 0);
}

TEST(SceneClaims, FluidsLinkEveryStep)
{
    Sandbox sandbox(kSeed);
    run(sandbox, "fluids", "", 100);
    EXPECT_GT(sandbox.counts().fluidLinks, 0);
    // the panel's counts are the step's events
    const StepEvents& events = Events(sandbox.simWorld());
    EXPECT_EQ(sandbox.counts().reactions, static_cast<int>(events.reactions.size()));
    EXPECT_EQ(sandbox.counts().pairContacts, events.pairContacts);
}

// ==== The sandbox's frames against a plain host ====

// The bits of every particle's position, in slot order.
std::vector<std::uint32_t> positionBits(const World& w)
{
    std::vector<std::uint32_t> bits;
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
        for (float f : {p.X, p.Y, p.OX, p.OY}) {
            std::uint32_t b = 0;
            std::memcpy(&b, &f, sizeof b);
            bits.push_back(b);
        }
    }
    return bits;
}

// The scene built and stepped the way a host without the sandbox would: UpdateWorld(1).
std::vector<std::uint32_t> plainRun(const std::string& scene, long long steps)
{
    World w;
    WorldScope scope(w);
    InitWorld();
    SetBounds(0, 0, kWorldSize, kWorldSize);
    platform::SeedRnd(kSeed);
    std::unique_ptr<Scene> s = sceneList()[static_cast<std::size_t>(findScene(scene))].make();
    s->build();
    for (long long i = 0; i < steps; ++i) {
        if (w.gridactive != 0 && w.gridsize < w.maxsize) {
            Grid::Activate(w.maxsize);
        }
        s->beforeStep(i);
        UpdateWorld(1);
        s->afterStep(Counts{});  // what the sandbox counts changes no position
    }
    return positionBits(w);
}

class SandboxFrames : public ::testing::TestWithParam<const char*> {};

// What the sandbox does around each step (its panel's counts from the events, the grid kept
// fitting, the scene's own work) changes no position.
TEST_P(SandboxFrames, LeaveTheWorldAsAPlainHostDoes)
{
    const std::vector<std::uint32_t> expected = plainRun(GetParam(), 300);
    Sandbox sandbox(kSeed);
    run(sandbox, GetParam(), "", 300);
    EXPECT_EQ(positionBits(sandbox.simWorld()), expected);
}

// segments and the grid; solid walls; fluid links and reactions
INSTANTIATE_TEST_SUITE_P(Scenes, SandboxFrames, ::testing::Values("funnel", "walls", "fluids"),
                         [](const auto& testInfo) { return std::string(testInfo.param); });

}  // namespace
}  // namespace kelvara::sandbox
