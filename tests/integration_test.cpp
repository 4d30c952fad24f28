// integration_test.cpp: the particle pass: Verlet integration, the per-step size bound, the
// world bounds and the all-pairs collision pass.
#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

// A large world, so that the bounds of the particle pass leave the particles alone.
class IntegrationTest : public KelvaraTest {
protected:
    void SetUp() override { SetBounds(-1000, -1000, 2000, 2000); }
};

TEST_F(IntegrationTest, RestingParticleFallsUnderGravity)
{
    auto v = Verlet::Create({.x = 5.0f, .y = 0.0f});
    Verlet::Update();
    EXPECT_FLOAT_EQ(v->Y, 0.07f);
    EXPECT_FLOAT_EQ(v->VY, 0.07f);
    EXPECT_FLOAT_EQ(v->OY, 0.0f);
    EXPECT_FLOAT_EQ(v->X, 5.0f);
    Verlet::Update();
    const float second = 0.07f * 0.998f + 0.07f;  // damped first displacement plus gravity
    EXPECT_FLOAT_EQ(v->VY, second);
    EXPECT_FLOAT_EQ(v->Y, 0.07f + second);
    EXPECT_FLOAT_EQ(v->OY, 0.07f);
    EXPECT_EQ(v->ncnt, 0);
    EXPECT_FLOAT_EQ(v->NX, 0.0f);  // cleared by the integration, no contact since
}

TEST_F(IntegrationTest, CreateOffsetsMoveTheOtherWay)
{
    auto v = Verlet::Create({.x = 10.0f, .y = 10.0f, .oldOffsetX = 3.0f, .oldOffsetY = -2.0f});
    Verlet::Update();
    EXPECT_FLOAT_EQ(v->X - 10.0f, -3.0f * 0.998f + 0.0f);
    EXPECT_FLOAT_EQ(v->Y - 10.0f, 2.0f * 0.998f + 0.07f);
}

TEST_F(IntegrationTest, FricapScalesTheNextDisplacementBeforeGravity)
{
    w.gravityy = 0.5f;
    auto v = Verlet::Create({.x = 0.0f, .y = 0.0f});
    v->setvelocity(4.0f, 2.0f);
    v->fricap = 0.5f;  // as lowered by contacts
    Verlet::Update();
    EXPECT_FLOAT_EQ(v->VX, 4.0f * 0.998f * 0.5f);
    EXPECT_FLOAT_EQ(v->VY, 2.0f * 0.998f * 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(v->fricap, 1.0f);
}

TEST_F(IntegrationTest, FixedParticleIsNotIntegratedButCountsForMaxsize)
{
    auto v = Verlet::Create({.x = 10.0f, .y = 10.0f, .active = 0, .oldOffsetX = -1.0f});
    v->fricap = 0.5f;
    v->NX = 5.0f;
    v->setradius(10.0f);
    Verlet::Update();
    EXPECT_FLOAT_EQ(v->X, 10.0f);
    EXPECT_FLOAT_EQ(v->Y, 10.0f);
    EXPECT_FLOAT_EQ(v->OX, 9.0f);
    EXPECT_FLOAT_EQ(v->fricap, 0.5f);
    EXPECT_FLOAT_EQ(v->NX, 5.0f);  // neither cleared nor applied
    EXPECT_EQ(w.maxsize, 22);
}

struct StepMaxsizeCase {
    const char* name;
    int before;
    float radius;
    int expected;
};
constexpr StepMaxsizeCase kStepMaxsizeCases[] = {
    {"TruncatesBeforeDoubling", 5, 2.9f, 6},  // not 7, as 2 * 2.9 + 2 = 7.8 would give
    {"FractionalRadius", 0, 3.7f, 8},         // creation would give 9
    {"LargeRadius", 4, 20.0f, 42},
    {"NeverLowered", 50, 3.0f, 50},
};
class StepMaxsize : public IntegrationTest, public ::testing::WithParamInterface<StepMaxsizeCase> {};
TEST_P(StepMaxsize, FollowsTheTruncatedRadius)
{
    const StepMaxsizeCase& c = GetParam();
    auto v = Verlet::Create({.radius = 0.5f});
    w.maxsize = c.before;
    v->setradius(c.radius);
    EXPECT_EQ(w.maxsize, c.before);  // setradius leaves it to the particle pass
    Verlet::Update();
    EXPECT_EQ(w.maxsize, c.expected);
}
INSTANTIATE_TEST_SUITE_P(Verlets, StepMaxsize, ::testing::ValuesIn(kStepMaxsizeCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ==== World bounds ====

struct BoundsCase {
    const char* name;
    float x, y, ox, oy;      // before
    float ex, ey, eox, eoy;  // after
};
// World 0..100 in both directions, radius 2.
constexpr BoundsCase kBoundsCases[] = {
    {"TouchingRightIsLeftAlone", 98, 50, 96, 50, 98, 50, 96, 50},
    {"TouchingLeftIsLeftAlone", 2, 50, 4, 50, 2, 50, 4, 50},
    // passed the right side by 3 while moving right by 10: the push becomes the velocity
    {"PastRightBouncesByItsDepth", 101, 50, 91, 49, 98, 50, 101, 49},
    {"PastLeft", 1, 50, 1.5f, 50, 2, 50, 1, 50},
    {"PastTop", 50, 0.5f, 50, 0, 50, 2, 50, 0.5f},
    {"PastBottom", 50, 99, 50, 97, 50, 98, 50, 99},
    {"PastRightAndBottomInOneCall", 101, 105, 100, 100, 98, 98, 101, 105},
};
class VerletBounds : public KelvaraTest, public ::testing::WithParamInterface<BoundsCase> {};
TEST_P(VerletBounds, PushesBackInside)
{
    const BoundsCase& c = GetParam();
    SetBounds(0, 0, 100, 100);
    auto v = Verlet::Create({.x = c.x, .y = c.y, .radius = 2.0f, .oldOffsetX = c.ox - c.x, .oldOffsetY = c.oy - c.y});
    v->checkverletbounds();
    EXPECT_FLOAT_EQ(v->X, c.ex);
    EXPECT_FLOAT_EQ(v->Y, c.ey);
    EXPECT_FLOAT_EQ(v->OX, c.eox);
    EXPECT_FLOAT_EQ(v->OY, c.eoy);
}
INSTANTIATE_TEST_SUITE_P(Verlets, VerletBounds, ::testing::ValuesIn(kBoundsCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(KelvaraTest, RightSideWinsInAWorldNarrowerThanTheParticle)
{
    SetBounds(0, 0, 3, 3);
    auto v = Verlet::Create({.x = 1.5f, .y = 1.5f, .radius = 2.0f});
    v->checkverletbounds();
    EXPECT_FLOAT_EQ(v->X, 1.0f);  // against the right side, still past the left one
    EXPECT_FLOAT_EQ(v->Y, 1.0f);
}

// ==== The all-pairs pass ====

class PairPassTest : public IntegrationTest {
protected:
    void SetUp() override
    {
        IntegrationTest::SetUp();
        w.gravityy = 0.0f;
    }
};

TEST_F(PairPassTest, EachPairIsTestedOncePerStep)
{
    // overlapping by 1 at rest: one contact moves each by half the overlap; a second would double it
    auto a = Verlet::Create({.x = 0.0f, .id = 1});
    auto b = Verlet::Create({.x = 3.0f, .id = 2});
    Verlet::Update();
    EXPECT_FLOAT_EQ(a->NX, -0.5f);
    EXPECT_FLOAT_EQ(b->NX, 0.5f);
    EXPECT_FLOAT_EQ(b->X - a->X, 4.0f);
    EXPECT_EQ(a->done, 0);  // marks are cleared by the apply pass
    EXPECT_EQ(b->done, 0);
}

TEST_F(PairPassTest, FixedParticleIsMetOnlyAsSecondAndTwoFixedNever)
{
    auto fixed = Verlet::Create({.x = 0.0f, .id = 1, .active = 0});
    auto moving = Verlet::Create({.x = 3.0f, .id = 2});
    auto fixed2 = Verlet::Create({.x = -3.0f, .id = 3, .active = 0});  // overlaps `fixed` only
    Verlet::Update();
    EXPECT_FLOAT_EQ(moving->X, 3.5f);  // its own half share of the overlap, once
    EXPECT_FLOAT_EQ(fixed->X, 0.0f);
    EXPECT_FLOAT_EQ(fixed2->X, -3.0f);
    EXPECT_FLOAT_EQ(fixed->NX, 0.0f);  // a fixed particle's NX keeps its start x: nothing was added
    EXPECT_FLOAT_EQ(fixed2->NX, -3.0f);
}

TEST_F(PairPassTest, GhostIsIntegratedAndBoundedButNeverCollides)
{
    SetBounds(0, 0, 100, 100);
    // three overlapping particles, the ghost between the others in slot order
    auto first = Verlet::Create({.x = 96.0f, .y = 50.0f, .id = 1});
    auto ghost =
        Verlet::Create({.x = 99.0f, .y = 50.0f, .id = 2, .oldOffsetX = -1.0f});  // moving right, about to pass the side
    ghost->setghost();
    auto last = Verlet::Create({.x = 97.0f, .y = 51.0f, .id = 3});
    Verlet::Update();
    EXPECT_FLOAT_EQ(ghost->X, 98.0f);  // integrated to 100, then pushed back inside
    EXPECT_FLOAT_EQ(ghost->NX, 0.0f);
    EXPECT_FLOAT_EQ(ghost->NY, 0.0f);
    EXPECT_FLOAT_EQ(first->NX, -last->NX);  // the other two collide with each other only
    EXPECT_LT(first->NX, 0.0f);
}

TEST_F(PairPassTest, ActiveGridReplacesThePairLoop)
{
    SetBounds(0, 0, 100, 100);
    ASSERT_EQ(Grid::Activate(8), 1);
    ASSERT_NE(w.gridactive, 0);
    // overlapping, and outside the grid and the bounds: only the all-pairs loop would touch them
    auto a = Verlet::Create({.x = 500.0f, .y = 50.0f, .id = 1});
    auto b = Verlet::Create({.x = 503.0f, .y = 50.0f, .id = 2});
    Verlet::Update();
    EXPECT_FLOAT_EQ(a->X, 500.0f);  // not bounded by the particle pass either
    EXPECT_FLOAT_EQ(b->X, 503.0f);
    EXPECT_FLOAT_EQ(a->NX, 0.0f);
}

}  // namespace
}  // namespace kelvara::testing
