// segments: balls poured through a funnel of static line segments onto a ramp and a floor.
//
// A Polyseg is a fixed line that particles bounce off. Its contact test is swept: a ball
// whose centre went through the line during the last step is put back on the side it came
// from, so even fast balls cannot tunnel through. (The test follows each ball's own motion: a
// ball shoved across a line by the balls piled on top of it is not caught, so keep piles on a
// segment shallow.) DrawWorld draws segments as white lines and balls as discs in their own
// colours.

#include <cstdio>

#include <kelvara/kelvara.hpp>

#include "example_host.hpp"

using namespace kelvara;

namespace {

constexpr float kFloorY = 740.0f;

// A funnel, two ramps and a floor. Segments share one collision ID that no ball has; a ball
// never hits a segment of its own ID. Friction is subtracted from a touching ball's velocity
// factor for the next step.
void buildCourse()
{
    constexpr int kSegmentID = 0;
    constexpr float kSegmentFriction = 0.01f;
    Polyseg::Create(60, 180, 360, 330, kSegmentFriction, kSegmentID);         // funnel, left side
    Polyseg::Create(740, 180, 440, 330, kSegmentFriction, kSegmentID);        // funnel, right side: an 80-wide neck
    Polyseg::Create(200, 400, 620, 470, kSegmentFriction, kSegmentID);        // ramp down to the right
    Polyseg::Create(800, 520, 320, 610, kSegmentFriction, kSegmentID);        // ramp back down to the left
    Polyseg::Create(0, kFloorY, 800, kFloorY, kSegmentFriction, kSegmentID);  // floor, wall to wall
}

}  // namespace

int main(int argc, char** argv)
{
    examples::ExampleHost host("segments", "Balls poured through a funnel of line segments onto a ramp and a floor.",
                               argc, argv);
    if (!host.ok()) {
        return host.exitCode();
    }

    // Initialization
    //--------------------------------------------------------------------------------------
    World& w = world();
    InitWorld();        // bounds and view to the 800 x 800 window
    w.gravityy = 0.2f;  // a little stronger than the default 0.07, so the pour is quick

    buildCourse();

    // A block of balls above the funnel, slightly staggered so the pile does not stay stacked.
    // Each ball gets its own ID (1, 2, ...): balls that shared an ID would pass through each other.
    constexpr int kColumns = 12;
    constexpr int kRows = 5;
    constexpr int kBalls = kColumns * kRows;
    constexpr int kPalette[kRows][3] = {{255, 90, 90}, {250, 200, 60}, {110, 220, 90}, {80, 150, 255}, {230, 110, 220}};
    Ref<Verlet> balls[kBalls];
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const int i = row * kColumns + col;
            const float x = 180.0f + static_cast<float>(col) * 40.0f + static_cast<float>(row % 2) * 12.0f;
            const float y = 20.0f + static_cast<float>(row) * 22.0f;
            balls[i] = Verlet::Create({.x = x, .y = y, .radius = 7, .id = i + 1, .friction = 0.01f});
            balls[i]->color(kPalette[row][0], kPalette[row][1], kPalette[row][2]);
        }
    }
    //--------------------------------------------------------------------------------------

    // Frame loop
    while (host.running()) {
        UpdateWorld(1);  // Update: the segments are tested in the third stage of every step
        DrawWorld();     // Draw: balls, then the segments over them
        host.endFrame();
    }

    // Shutdown
    //--------------------------------------------------------------------------------------
    // Count the balls above the floor line (none should have slipped through a segment) and
    // those lying on the floor, having come through the funnel's neck and off both ramps.
    int above = 0;
    int onFloor = 0;
    for (const Ref<Verlet>& ball : balls) {
        if (ball->Y < kFloorY) {
            ++above;
        }
        if (ball->Y > kFloorY - 20.0f && ball->Y < kFloorY) {
            ++onFloor;
        }
    }
    std::printf("after %lld frames: particles above the floor: %d of %d, on the floor: %d\n", host.frames(), above,
                kBalls, onFloor);
    return host.finish();
}
