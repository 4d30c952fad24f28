// world_test.cpp: world settings, view functions and the step count of UpdateWorld.
#include <limits>

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

using WorldTest = KelvaraTest;

// The vector sizes are slots set aside in advance; a new world holds no particles yet.
TEST_F(WorldTest, NewWorldHoldsInitialValues)
{
    EXPECT_EQ(w.iterations, 20);
    EXPECT_FLOAT_EQ(w.damping, 0.998f);
    EXPECT_FLOAT_EQ(w.gravityy, 0.07f);
    EXPECT_EQ(w.verlets.size(), 100u);
    EXPECT_EQ(w.constraints.size(), 200u);
    EXPECT_EQ(w.solidconstraints.size(), 100u);
    EXPECT_EQ(w.polysegs.size(), 100u);
    EXPECT_EQ(w.collisionareas.size(), 10u);
    EXPECT_EQ(w.grids.size(), 100u);
    EXPECT_EQ(w.ccollisions.size(), 100u);
    EXPECT_EQ(w.vcollisions.size(), 10u);
    EXPECT_EQ(w.flconstraints.size(), 10u);
    EXPECT_FLOAT_EQ(w.zoomcenterx, 0.0f);
    // world() returns the fixture's own world, so free functions such as SetBounds act on w.
    EXPECT_EQ(&world(), &w);
}

TEST_F(WorldTest, InitWorldOnEvenAndOddWindows)
{
    InitWorld();
    EXPECT_EQ(w.boundright, 800);
    EXPECT_EQ(w.boundbottom, 800);
    EXPECT_FLOAT_EQ(w.zoomcenterx, 400.0f);
    EXPECT_FLOAT_EQ(w.zoomcentery, 400.0f);

    platform::HeadlessDrawLayer odd(801, 601);
    DrawLayerScope scope(odd);
    // Camera and zoom are moved off their initial values first, so that the checks show InitWorld
    // resetting them.
    w.camx = 5.0f;
    w.zoomx = 3.0f;
    InitWorld();
    EXPECT_EQ(w.boundright, 801);
    EXPECT_EQ(w.boundbottom, 601);
    EXPECT_FLOAT_EQ(w.camx, 0.0f);
    EXPECT_FLOAT_EQ(w.zoomx, 1.0f);
    EXPECT_FLOAT_EQ(w.zoomcenterx, 400.0f);  // 801 / 2 truncates before becoming a float
    EXPECT_FLOAT_EQ(w.zoomcentery, 300.0f);
}

TEST_F(WorldTest, BoundsAndCameraSetters)
{
    // The last two arguments are a width and a height, so the right bound is 10 + 300 = 310.
    SetBounds(10, 20, 300, 400);
    EXPECT_EQ(w.boundleft, 10);
    EXPECT_EQ(w.boundtop, 20);
    EXPECT_EQ(w.boundright, 310);
    EXPECT_EQ(w.boundbottom, 420);
    SetBounds(0, 0, -10, 5);  // reversed bounds are stored as given
    EXPECT_EQ(w.boundright, -10);
    EXPECT_EQ(w.boundbottom, 5);
    constexpr int kMost = std::numeric_limits<int>::max();
    constexpr int kLeast = std::numeric_limits<int>::min();
    // The sum of 4,000,000,000 does not fit in an int, so it is held at the nearest limit instead
    // of wrapping round; the negative side does the same.
    SetBounds(2'000'000'000, -2'000'000'000, 2'000'000'000, -2'000'000'000);  // far sides beyond int
    EXPECT_EQ(w.boundright, kMost);
    EXPECT_EQ(w.boundbottom, kLeast);
    // Extreme arguments alone do not trigger the limit: the lowest int plus the highest is exactly
    // -1.
    SetBounds(kLeast, kMost, kMost, kLeast);  // still within reach
    EXPECT_EQ(w.boundright, -1);
    EXPECT_EQ(w.boundbottom, -1);

    MoveCamera(5, -3);
    // Moves add up over calls, while SetCamera below overwrites the position.
    MoveCamera(5, -3);
    EXPECT_FLOAT_EQ(w.camx, 10.0f);
    EXPECT_FLOAT_EQ(w.camy, -6.0f);
    SetCamera(1, 2);
    EXPECT_FLOAT_EQ(w.camx, 1.0f);
    EXPECT_FLOAT_EQ(w.camy, 2.0f);

    InitWorld();
    SetZoom(2, 2);
    EXPECT_FLOAT_EQ(w.zoomx, 2.0f);
    EXPECT_FLOAT_EQ(w.zoomcenterx, 400.0f);
}

}  // namespace
}  // namespace kelvara::testing
