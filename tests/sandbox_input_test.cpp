// sandbox_input_test.cpp: what the sandbox's keys, buttons, pointer and wheel do, its script
// reader and its command line.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>

#include "input.hpp"
#include "options.hpp"
#include "sandbox.hpp"

namespace kelvara::sandbox {
namespace {

using Kind = InputEvent::Kind;
using platform::DrawCall;

// The fields are kind, code, x, y and wheel notches. A press carries no position of its own, so a
// test that presses a mouse button sends moveTo first.
InputEvent press(int code) { return {Kind::Press, code, 0, 0, 0}; }
InputEvent release(int code) { return {Kind::Release, code, 0, 0, 0}; }
InputEvent moveTo(float x, float y) { return {Kind::Move, 0, x, y, 0}; }
InputEvent wheel(int notches) { return {Kind::Wheel, 0, 0, 0, notches}; }

// Members are built in the order written and destroyed in reverse, so the layer exists before the
// scope and the sandbox and outlives both. Keep that order when adding members.
class SandboxInput : public ::testing::Test {
protected:
    platform::HeadlessDrawLayer layer{800, 800};
    DrawLayerScope layerScope{layer};
    Sandbox sandbox{3};

    void open(const char* scene) { sandbox.selectScene(findScene(scene)); }
    // One update is one frame. A paused sandbox can still be updated: the simulation stands still,
    // but held keys go on moving the view.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            sandbox.update();
        }
    }
    // The nearest particle to a world point.
    const Verlet& nearest(float x, float y)
    {
        const World& w = sandbox.simWorld();
        const Verlet* best = nullptr;
        float bestD = 1e30f;
        for (int i = 0; i < w.verletcount; ++i) {
            const Verlet& p = *w.verlets[static_cast<std::size_t>(i)];
            // Squared distances are enough to find the smallest, so no root is taken.
            const float d = (p.X - x) * (p.X - x) + (p.Y - y) * (p.Y - y);
            // The strict comparison lets the lowest slot win a tie.
            if (d < bestD) {
                bestD = d;
                best = &p;
            }
        }
        // Needs a world with at least one particle, since best stays null when the loop has
        // nothing to look at.
        return *best;
    }
};

TEST_F(SandboxInput, LeftDragPinsTheNearestParticleToThePointerAndReleaseFreesIt)
{
    open("ropes");
    frames(5);
    const Verlet& target = nearest(540, 250);
    const Point at = worldToScreen(target.X, target.Y);
    // The offset of (3, 2) pixels shows that a grab needs no exact hit. The particle then goes to
    // the pointer itself, without keeping this offset, which is why the point wanted below is the
    // pointer's own.
    sandbox.handle(moveTo(at[0] + 3, at[1] + 2));  // near it, not on it
    sandbox.handle(press(kMouseLeft));
    // Compares addresses, so it must be this very particle and not another at the same place.
    ASSERT_EQ(sandbox.grabbed().get(), &target);
    sandbox.handle(moveTo(at[0] + 3, at[1] + 150));
    // Several frames run so that the constraints get their chance to pull the particle away from
    // the pointer.
    frames(3);
    const Point want = screenToWorld(at[0] + 3, at[1] + 150);
    EXPECT_FLOAT_EQ(target.X, want[0]);  // held at the pointer, whatever the cloth pulls
    EXPECT_FLOAT_EQ(target.Y, want[1]);
    EXPECT_EQ(target.active, 0);
    sandbox.handle(release(kMouseLeft));
    EXPECT_EQ(sandbox.grabbed(), nullptr);
    // The release has to undo the active = 0 of the grab, or the particle would stay fixed where
    // it was dropped.
    EXPECT_EQ(target.active, 1);
}

TEST_F(SandboxInput, APressFarFromEveryParticleGrabsNothing)
{
    open("ropes");
    sandbox.handle(moveTo(300, 700));
    // The grab has a limited reach: the ropes scene has particles, yet none is taken from here.
    sandbox.handle(press(kMouseLeft));
    EXPECT_EQ(sandbox.grabbed(), nullptr);
}

TEST_F(SandboxInput, WheelZoomsAboutThePointer)
{
    open("funnel");
    sandbox.handle(moveTo(200, 600));
    // Taken before the wheel turns, because screenToWorld answers for the view as it is at the
    // call.
    const Point before = screenToWorld(200, 600);
    sandbox.handle(wheel(2));
    const World& w = sandbox.simWorld();
    // Each notch multiplies the zoom by 1.25, so two give 1.25 * 1.25 = 1.5625.
    EXPECT_NEAR(w.zoomx, 1.5625f, 1e-6f);
    EXPECT_FLOAT_EQ(w.zoomx, w.zoomy);
    const Point after = screenToWorld(200, 600);
    EXPECT_NEAR(after[0], before[0], 1e-3f);  // the point under the pointer stays there
    EXPECT_NEAR(after[1], before[1], 1e-3f);
    // Turning back divides by the same factor, 1.5625 / 1.25 / 1.25 = 1, so opposite turns cancel
    // out up to rounding.
    sandbox.handle(wheel(-2));
    EXPECT_NEAR(w.zoomx, 1.0f, 1e-6f);
}

TEST_F(SandboxInput, ArrowsAndMiddleDragPan)
{
    open("funnel");
    const World& w = sandbox.simWorld();
    sandbox.handle(press(kKeyRight));
    frames(2);
    sandbox.handle(release(kKeyRight));
    // A frame after the release, which must add nothing: the two frames with the key held give 2 *
    // -8 = -16, and a key still taken as held would give -24.
    frames(1);
    EXPECT_FLOAT_EQ(w.camx, -16.0f);  // 8 pixels a frame, the world moving left
    sandbox.handle(moveTo(100, 100));
    sandbox.handle(press(kMouseMiddle));
    // The drag is (130 - 100, 90 - 100) = (30, -10) pixels and is added to the camera as it
    // stands: -16 + 30 = 14 and 0 - 10 = -10.
    sandbox.handle(moveTo(130, 90));
    sandbox.handle(release(kMouseMiddle));
    sandbox.handle(moveTo(300, 300));  // no longer panning
    EXPECT_FLOAT_EQ(w.camx, 14.0f);
    EXPECT_FLOAT_EQ(w.camy, -10.0f);
}

TEST_F(SandboxInput, CPutsTheViewBackWhereTheSceneStarts)
{
    // The two scenes start with different views, boxes at zoom 4 and funnel at zoom 1, so a reset
    // to one fixed view would fail for one of them.
    for (const char* scene : {"boxes", "funnel"}) {
        SCOPED_TRACE(scene);
        open(scene);
        const World& w = sandbox.simWorld();
        // Copies, because w refers to the live world and its fields change with the view.
        const float zoom = w.zoomx, camx = w.camx, camy = w.camy;
        sandbox.handle(moveTo(100, 700));
        sandbox.handle(wheel(3));
        sandbox.handle(press(kKeyLeft));
        frames(3);
        sandbox.handle(release(kKeyLeft));
        // Makes sure the view has really moved; otherwise the comparisons after the reset would
        // prove nothing.
        ASSERT_NE(w.camx, camx);
        sandbox.handle(press(keyCode("c")));
        EXPECT_FLOAT_EQ(w.zoomx, zoom);
        EXPECT_FLOAT_EQ(w.zoomy, zoom);
        EXPECT_FLOAT_EQ(w.camx, camx);
        EXPECT_FLOAT_EQ(w.camy, camy);
        EXPECT_GT(sandbox.steps(), 0) << "the world goes on: only the view is reset";
    }
}

TEST_F(SandboxInput, BoxesAreSeenCloseOnTheirBin)
{
    open("boxes");
    const World& w = sandbox.simWorld();
    // At zoom 4 the bin's 120 units of width cover 480 pixels, from 160 to 640, which centres it
    // in the 800 pixel view.
    EXPECT_FLOAT_EQ(w.zoomx, 4.0f);
    // the bin's floor (y 770) across its width (x 340 to 460) lies across the bottom of the view
    const Point leftCorner = worldToScreen(340, 770), rightCorner = worldToScreen(460, 770);
    EXPECT_NEAR(leftCorner[0], 160.0f, 1e-3f);
    EXPECT_NEAR(rightCorner[0], 640.0f, 1e-3f);
    EXPECT_GT(leftCorner[1], 700.0f);
    EXPECT_LT(leftCorner[1], 800.0f);
}

TEST_F(SandboxInput, SpacePausesAndPeriodStepsOneFrame)
{
    open("funnel");
    frames(3);
    sandbox.handle(press(kKeySpace));
    // Updates while paused add no steps, so the count stays at the 3 made before.
    frames(5);
    EXPECT_EQ(sandbox.steps(), 3);
    sandbox.handle(press(kKeyPeriod));
    // The period allows a single step however many updates follow: one of these five steps, the
    // other four do nothing, and 3 becomes 4.
    frames(5);
    EXPECT_EQ(sandbox.steps(), 4);
    sandbox.handle(press(kKeySpace));
    frames(2);
    EXPECT_EQ(sandbox.steps(), 6);
    // Must leave no step waiting: the next frame takes the count from 6 to 7, not to 8.
    sandbox.handle(press(kKeyPeriod));  // running: nothing to step
    frames(1);
    EXPECT_EQ(sandbox.steps(), 7);
}

TEST_F(SandboxInput, ResetRebuildsTheSceneKeepingItsSettings)
{
    open("funnel");
    const int fresh = sandbox.simWorld().verletcount;
    *sandbox.scene().params()[0].value = 0.33f;
    frames(40);
    // The scene has to have added particles by now, or the count after the reset would match
    // without any rebuilding.
    ASSERT_GT(sandbox.simWorld().verletcount, fresh);
    // The reset starts the steps and the particles afresh, but the changed parameter outlives it.
    // Reset therefore must not put the scene's parameters back to their defaults.
    sandbox.handle(press('R'));
    EXPECT_EQ(sandbox.steps(), 0);
    EXPECT_EQ(sandbox.simWorld().verletcount, fresh);
    EXPECT_FLOAT_EQ(*sandbox.scene().params()[0].value, 0.33f);
}

TEST_F(SandboxInput, NumberKeysPickScenes)
{
    open("boxes");
    sandbox.handle(press('3'));
    EXPECT_EQ(sandbox.sceneIndex(), findScene("ropes"));
    // A digit without a scene is ignored and the current selection stays, rather than being
    // clamped to the last scene.
    sandbox.handle(press('9'));  // no ninth scene
    EXPECT_EQ(sandbox.sceneIndex(), findScene("ropes"));
}

TEST_F(SandboxInput, RightClickSpawnsTheScenesObjectAtThePointer)
{
    open("funnel");
    // Paused, and no frame is run after the click: the ball is there as soon as the press is
    // handled, and nothing has moved it from the pointer when it is compared.
    sandbox.handle(press(kKeySpace));
    const int before = sandbox.simWorld().verletcount;
    sandbox.handle(moveTo(123, 456));
    sandbox.handle(press(kMouseRight));
    const World& w = sandbox.simWorld();
    ASSERT_EQ(w.verletcount, before + 1);
    // A new particle takes the slot after the last one in use, so it is found at verletcount - 1.
    const Verlet& ball = *w.verlets[static_cast<std::size_t>(w.verletcount - 1)];
    const Point want = screenToWorld(123, 456);
    EXPECT_FLOAT_EQ(ball.X, want[0]);
    EXPECT_FLOAT_EQ(ball.Y, want[1]);
}

TEST_F(SandboxInput, AreasCountWhatIsPutInThem)
{
    open("areas");
    sandbox.handle(press(kKeySpace));  // nothing moves while the balls are put in
    const std::string before = sandbox.scene().claim().text;
    // Skips the fixed words and lets stoi read the digits up to the first character that is no
    // digit. The wording of the claim is thus part of what this test relies on.
    const int inCircle = std::stoi(before.substr(std::strlen("circle area holds ")));
    const Point centre = worldToScreen(250, 300);  // the circle's centre
    for (int i = 0; i < 3; ++i) {
        // The balls go in at 0, 20 and 40 pixels to the right of the centre, all still inside the
        // circle. No frame runs before the claim is read again, so it has to count the particles
        // as they are now.
        sandbox.handle(moveTo(centre[0] + 20.0f * static_cast<float>(i), centre[1]));
        sandbox.handle(press(kMouseRight));
        sandbox.handle(release(kMouseRight));
    }
    const std::string after = sandbox.scene().claim().text;
    EXPECT_EQ(std::stoi(after.substr(std::strlen("circle area holds "))), inCircle + 3) << before << " / " << after;
}

TEST_F(SandboxInput, DToggleSwitchesBetweenTheDebugDrawingAndTheScenesLook)
{
    open("ropes");
    frames(1);
    // Calls are compared whole, so the colour has to match exactly. The scene's own look sets it
    // and the debug drawing does not, which tells the two apart.
    const DrawCall ropeColour{DrawCall::Kind::Color, {230, 210, 170}, {}, nullptr};
    auto drawsRopeColour = [&] {
        // Without this, calls from an earlier draw would still be in the list and could give a
        // false match.
        layer.clearCalls();
        sandbox.draw();
        return std::find(layer.calls().begin(), layer.calls().end(), ropeColour) != layer.calls().end();
    };
    EXPECT_TRUE(sandbox.debugDrawing());
    EXPECT_FALSE(drawsRopeColour());  // DrawWorld: white constraint lines
    sandbox.handle(press('D'));
    EXPECT_TRUE(drawsRopeColour());
}

// The engine draws a contact's disc in world units without the camera; the sandbox draws it
// again through the view, so it stays on the wall when the view moves.
TEST_F(SandboxInput, ContactMarksAreCountedAndDrawnThroughTheView)
{
    open("walls");
    int frame = 0;
    // Waits for the first contact, for at most 600 updates, so that a scene without contacts fails
    // below instead of looping for ever.
    while (sandbox.marks().contacts.empty() && frame++ < 600) {
        sandbox.update();
    }
    ASSERT_FALSE(sandbox.marks().contacts.empty()) << "no wall contact in 600 steps";
    EXPECT_EQ(sandbox.counts().wallContacts, static_cast<int>(sandbox.marks().contacts.size()));
    // The pause keeps the marks of the last step while the view is changed under them.
    sandbox.handle(press(kKeySpace));
    sandbox.handle(moveTo(400, 400));
    sandbox.handle(wheel(1));
    sandbox.handle(press(kKeyLeft));
    sandbox.update();  // paused: only the view moves
    const Point mark = sandbox.marks().contacts.front();
    const Point at = worldToScreen(mark[0], mark[1]);
    // The view must differ from plain world coordinates here, or a disc drawn without the camera
    // would pass as well.
    ASSERT_NE(at, mark);
    layer.clearCalls();
    sandbox.draw();
    // The radius is 4 world units and grows with the zoom: at zoom 1.25 it is 5 pixels. The oval
    // is given by its top left corner and its full width and height, hence at - r and 2 * r.
    const float r = 4.0f * sandbox.simWorld().zoomx;
    const DrawCall disc{DrawCall::Kind::Oval, {at[0] - r, at[1] - r, 2 * r, 2 * r}, {}, nullptr};
    EXPECT_NE(std::find(layer.calls().begin(), layer.calls().end(), disc), layer.calls().end());
}

TEST_F(SandboxInput, GTogglesTheGridAndEscapeQuits)
{
    open("stress");
    ASSERT_TRUE(sandbox.gridOn());
    sandbox.handle(press('G'));
    EXPECT_FALSE(sandbox.gridOn());
    frames(2);  // the particle pass tests all pairs
    sandbox.handle(press('G'));
    EXPECT_TRUE(sandbox.gridOn());
    EXPECT_GE(sandbox.simWorld().gridsize, sandbox.simWorld().maxsize);
    EXPECT_FALSE(sandbox.quitRequested());
    // Escape only raises a flag; the sandbox itself goes on existing, and its owner has to look at
    // quitRequested.
    sandbox.handle(press(kKeyEscape));
    EXPECT_TRUE(sandbox.quitRequested());
}

// ==== Rewind ====

// Every bit of every particle's place, in slot order.
std::vector<float> positions(const World& w)
{
    // Holds copies, so a result stays as it was while the world is stepped or rewound. Two results
    // can be compared only because restoring a frame also restores the slot order.
    std::vector<float> out;
    for (int i = 0; i < w.verletcount; ++i) {
        out.push_back(w.verlets[static_cast<std::size_t>(i)]->X);
        out.push_back(w.verlets[static_cast<std::size_t>(i)]->Y);
    }
    return out;
}

TEST_F(SandboxInput, BracketsGoBackAndForthThroughTheKeptFramesExactly)
{
    open("ropes");
    frames(60);
    const std::vector<float> at60 = positions(sandbox.simWorld());
    frames(60);
    const std::vector<float> at120 = positions(sandbox.simWorld());
    const int particles = sandbox.simWorld().verletcount;
    // The state before the first step is kept too: 1 + 120 = 121.
    EXPECT_EQ(sandbox.keptFrames(), 121);
    for (int i = 0; i < 60; ++i) {  // clicked [ sixty times: a frame each
        // No update runs between the clicks, so the key events alone must move back a frame each,
        // from step 120 to step 60.
        sandbox.handle(press(kKeyBracketLeft));
        sandbox.handle(release(kKeyBracketLeft));
    }
    EXPECT_EQ(sandbox.steps(), 60);
    EXPECT_TRUE(sandbox.paused());
    EXPECT_TRUE(positions(sandbox.simWorld()) == at60) << "the world as it was at step 60, to the bit";
    sandbox.handle(press(kKeyBracketRight));  // held for four frames: four frames forward
    // Holding the key over four updates moves four frames in all, not one for the press and four
    // more.
    frames(4);
    sandbox.handle(release(kKeyBracketRight));
    EXPECT_EQ(sandbox.steps(), 64);
    sandbox.handle(press(kKeyBracketLeft));
    frames(4);
    sandbox.handle(release(kKeyBracketLeft));
    EXPECT_EQ(sandbox.steps(), 60);
    sandbox.handle(press(kKeySpace));  // goes on from step 60: the frames after it are forgotten
    frames(1);
    // Going back leaves 61 frames up to step 60. The new step makes 62, and the old frames 61 to
    // 120 are dropped instead of being mixed with the new run.
    EXPECT_EQ(sandbox.keptFrames(), 62);
    frames(59);
    EXPECT_EQ(sandbox.steps(), 120);
    EXPECT_EQ(sandbox.simWorld().verletcount, particles);
    // Equality to the bit needs a kept frame to hold everything the next steps depend on, not just
    // positions. State added to the simulation but left out of the frames would show up here.
    EXPECT_TRUE(positions(sandbox.simWorld()) == at120) << "stepped on alike";
}

TEST_F(SandboxInput, RewindKeepsTheLastTenSecondsAndTheView)
{
    open("stress");
    // With the starting state this makes kRewindFrames + 51 frames, numbered from step 0. The
    // oldest 51, steps 0 to 50, are dropped, so index 0 is step 51.
    frames(Sandbox::kRewindFrames + 50);
    EXPECT_EQ(sandbox.keptFrames(), Sandbox::kRewindFrames);
    sandbox.handle(moveTo(200, 600));
    sandbox.handle(wheel(2));
    const float zoom = sandbox.simWorld().zoomx;
    sandbox.rewindTo(0);  // the oldest kept: ten seconds back
    EXPECT_EQ(sandbox.steps(), 51);
    EXPECT_EQ(sandbox.simWorld().zoomx, zoom) << "the view is the user's, not the world's past";
    // An index outside the kept range is clamped to the nearest end. The last index, kRewindFrames
    // - 1, is step 51 + kRewindFrames - 1 = kRewindFrames + 50.
    sandbox.rewindTo(-5);
    EXPECT_EQ(sandbox.shownFrame(), 0);
    sandbox.rewindTo(Sandbox::kRewindFrames + 9);
    EXPECT_EQ(sandbox.shownFrame(), Sandbox::kRewindFrames - 1);
    EXPECT_EQ(sandbox.steps(), Sandbox::kRewindFrames + 50);
}

// ==== Scripts ====

TEST(SandboxScript, ReadsEveryAction)
{
    std::vector<ScriptEvent> events;
    std::string error;
    // Also covers what gives no event: a comment line, a comment after an action and an empty
    // line. Two lines may share a frame, as 5 and 12 do here.
    ASSERT_TRUE(parseScript("# a drag\n5 move 10.5 20\n5 press mouse-left  # grab\n\n9 release mouse-left\n"
                            "12 click D\n12 wheel -3\n20 press .\n",
                            events, error))
        << error;
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].frame, 5);
    EXPECT_EQ(events[0].event.kind, Kind::Move);
    EXPECT_FLOAT_EQ(events[0].event.x, 10.5f);
    EXPECT_EQ(events[1].event.code, kMouseLeft);
    EXPECT_EQ(events[2].event.kind, Kind::Release);
    // A letter or digit key has its character as its code, while the script's "." is read as the
    // named period key.
    EXPECT_EQ(events[3].event.code, 'D');
    EXPECT_EQ(events[4].event.wheel, -3);
    EXPECT_EQ(events[5].event.code, kKeyPeriod);
}

struct BadScript {
    const char* name;
    const char* text;
    const char* error;
};
// The messages are compared in full, so rewording one means changing it here too. Lines are
// counted from 1, and a frame may repeat but not go back.
constexpr BadScript kBadScripts[] = {
    {"UnknownKey", "1 press hyperspace\n", "line 1: unknown key 'hyperspace'"},
    {"FrameGoesBack", "5 move 1 1\n4 move 2 2\n", "line 2: frame 4 comes after frame 5"},
    {"MoveNeedsTwoNumbers", "1 move 3\n", "line 1: move needs two numbers, X and Y"},
    {"NoAction", "7\n", "line 1: an action must follow the frame"},
    {"TrailingWord", "1 wheel 2 3\n", "line 1: unexpected '3'"},
    {"NegativeFrame", "-1 wheel 1\n", "line 1: a line starts with a frame number, 0 or more (got '-1')"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadScript.
void PrintTo(const BadScript& script, std::ostream* os) { *os << script.name; }

class SandboxBadScript : public ::testing::TestWithParam<BadScript> {};

TEST_P(SandboxBadScript, IsRefusedNamingTheLine)
{
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(parseScript(GetParam().text, events, error));
    EXPECT_EQ(error, GetParam().error);
}

// The names become part of the test names, so they must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Scripts, SandboxBadScript, ::testing::ValuesIn(kBadScripts),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SandboxScript, LongWordsAreCutInTheMessage)
{
    const std::string word(1 << 20, 'k');
    // Puts the 1 MiB word where a key, a frame number and a surplus word are quoted, since each of
    // these messages must shorten it.
    for (const std::string& text : {"1 press " + word + "\n", word + " move 1 2\n", "1 wheel 2 " + word + "\n"}) {
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(parseScript(text, events, error));
        EXPECT_EQ(error.substr(0, 8), "line 1: ");
        EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
        // The cut keeps both the start and the end of the word, with dots between them.
        EXPECT_NE(error.find("kkk ... kkk"), std::string::npos) << error;
    }
}

// ==== Script files ====

class SandboxScriptFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place with the name it has chosen, so the pattern must
        // be a writable string, and only after the call does it name the folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvara_script.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // What reading the script at `path` says: the error, or "" with the events read.
    std::string read(const std::filesystem::path& path)
    {
        std::string error;
        // Cleared first, so that a count taken after this read never includes events of an earlier
        // one.
        events_.clear();
        const bool read = readScriptFile(path.string(), events_, error);
        EXPECT_EQ(read, error.empty()) << "false exactly when there is a message";
        return error;
    }

    std::filesystem::path dir_;
    std::vector<ScriptEvent> events_;
};

TEST_F(SandboxScriptFile, ReadsAScriptUpToTheLimit)
{
    const std::filesystem::path script = dir_ / "drag.script";
    std::ofstream(script) << "3 move 1 2\n4 click mouse-left\n";
    EXPECT_EQ(read(script), "");
    EXPECT_EQ(events_.size(), 2u);

    // exactly 16 MiB: a comment line filling it
    const std::filesystem::path full = dir_ / "full.script";
    // The sizes add up to the limit: 15 characters up to and including the #, kMaxScriptBytes - 16
    // of x and 1 newline. The stream is a temporary, closed at the end of the statement, so the
    // size checked next is the final one.
    std::ofstream(full) << "1 press space #" << std::string(kMaxScriptBytes - 16, 'x') << "\n";
    ASSERT_EQ(std::filesystem::file_size(full), kMaxScriptBytes);
    EXPECT_EQ(read(full), "");
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(SandboxScriptFile, WhatIsNoScriptIsRefusedNamingThePath)
{
    EXPECT_EQ(read(dir_), dir_.string() + " is a folder, not a script");
    EXPECT_EQ(read(dir_ / "missing.script"), "cannot read the script " + (dir_ / "missing.script").string());

    const std::filesystem::path large = dir_ / "large.script";
    std::ofstream(large) << "1 press space\n";
    // One byte over the limit is enough to be refused, the counterpart of the file of exactly the
    // limit above.
    std::filesystem::resize_file(large, kMaxScriptBytes + 1);  // a sparse file: no disk is filled
    EXPECT_EQ(read(large), large.string() + " is longer than a script may be (16 MiB)");

    // an endless source is read only up to the limit
    EXPECT_EQ(read("/dev/zero"), "/dev/zero is longer than a script may be (16 MiB)");

    const std::filesystem::path bad = dir_ / "bad.script";
    std::ofstream(bad) << "1 move 1 2\n2 fly\n";
    // An error inside a script gets the path put in front of the parser's own line message.
    EXPECT_EQ(read(bad), bad.string() + ", line 2: unknown action 'fly'");
}

// ==== Command line ====

TEST(SandboxOptions, HeadlessRunsSixHundredFramesUnlessTold)
{
    Options options;
    // Mixes both ways of giving a value, --scene=NAME in one word and --seed N in two. The count
    // passed to parseOptions must match this array.
    const char* argv[] = {"kelvara-sandbox", "--scene=Fluids", "--headless", "--seed", "4"};
    // The result tests false when all went well and otherwise holds the message to show.
    ASSERT_FALSE(parseOptions(5, argv, options));
    EXPECT_EQ(options.scene, "Fluids");
    // No frame count was given, so --headless brings in the default; without a limit such a run
    // would have no window to close.
    EXPECT_EQ(options.frames, kDefaultHeadlessFrames);
    EXPECT_EQ(options.seed, 4u);
}

TEST(SandboxOptions, RefusesAnUnknownScene)
{
    Options options;
    const char* argv[] = {"kelvara-sandbox", "--scene", "jelly"};
    EXPECT_EQ(parseOptions(3, argv, options), "no scene is called 'jelly' (see --list)");
}

}  // namespace
}  // namespace kelvara::sandbox
