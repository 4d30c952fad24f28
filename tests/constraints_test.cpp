// constraints_test.cpp: distance constraints: creation, both registries, removal, and the
// solver's pass schedule, mass shares, breaking and dropping.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "step/testing.hpp"

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

float distance(const Verlet& a, const Verlet& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

using ConstraintsTest = KelvaraTest;

// ==== Creation ====

struct LengthCase {
    const char* name;
    float length;
    float expected;
};
constexpr LengthCase kLengthCases[] = {
    {"NegativeMeasuresDistance", -1.0f, 5.0f},  // ends at (0,0) and (3,4)
    {"AnyNegativeMeasures", -0.5f, 5.0f},
    {"ZeroStaysZero", 0.0f, 0.0f},
    {"PositiveIsKept", 7.5f, 7.5f},
};
class ConstraintLength : public KelvaraTest, public ::testing::WithParamInterface<LengthCase> {};
TEST_P(ConstraintLength, CreateSetsLength)
{
    auto a = Verlet::Create({.x = 0, .y = 0});
    auto b = Verlet::Create({.x = 3, .y = 4});
    auto c = Constraint::Create(a, b, /*elasticity=*/1.0f, /*breakpoint=*/0, /*solid=*/0, GetParam().length);
    EXPECT_FLOAT_EQ(c->Length, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Constraints, ConstraintLength, ::testing::ValuesIn(kLengthCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ConstraintsTest, CreateFillsAndRegisters)
{
    auto a = Verlet::Create({});
    auto b = Verlet::Create({.x = 10});
    auto plain = Constraint::Create(a, b, 0.5f, /*breakpoint=*/7, /*solid=*/0, 4.0f);
    EXPECT_EQ(plain->v1, a);
    EXPECT_EQ(plain->v2, b);
    EXPECT_FLOAT_EQ(plain->Elasticity, 0.5f);
    EXPECT_FLOAT_EQ(plain->breakpoint, 7.0f);
    EXPECT_EQ(plain->solid, 0);
    EXPECT_EQ(plain->caindex, 0);
    EXPECT_EQ(plain->hidden, 0);
    EXPECT_EQ(plain->setremove, 0);
    auto wall = Constraint::Create(a, b, 1.0f, 0, /*solid=*/5, 4.0f);
    EXPECT_EQ(wall->solid, 1);
    EXPECT_EQ(wall->index, 1);
    EXPECT_EQ(wall->caindex, 0);
    EXPECT_EQ(w.constraintcount, 2);
    EXPECT_EQ(w.solidcount, 1);
    EXPECT_EQ(w.constraints[0], plain);
    EXPECT_EQ(w.constraints[1], wall);
    EXPECT_EQ(w.solidconstraints[0], wall);
}

TEST_F(ConstraintsTest, BothRegistriesGrowByThreeHundred)
{
    auto a = Verlet::Create({});
    auto b = Verlet::Create({.x = 10});
    for (int n = 1; n <= 198; ++n) {
        Constraint::Create(a, b, 1.0f, 0, /*solid=*/n <= 98 ? 1 : 0, 10.0f);
        ASSERT_EQ(w.constraints.size(), n < 198 ? 200u : 500u) << "after constraint " << n;
        ASSERT_EQ(w.solidconstraints.size(), n < 98 ? 100u : 400u) << "after constraint " << n;
    }
    EXPECT_EQ(w.solidcount, 98);
    EXPECT_EQ(detail::checkRegistries(w), "");
}

TEST_F(ConstraintsTest, HideThenShowIsDrawn)
{
    auto c = Constraint::Create(Verlet::Create({}), Verlet::Create({.x = 1}), 1.0f, 0, 0, -1.0f);
    c->hide();
    EXPECT_EQ(c->hidden, 1);
    c->show();
    EXPECT_EQ(c->hidden, 0);
}

// ==== Removal ====

class ConstraintRemoval : public KelvaraTest {
protected:
    Ref<Verlet> a = Verlet::Create({});
    Ref<Verlet> b = Verlet::Create({.x = 10});
    Ref<Constraint> make(int solid) { return Constraint::Create(a, b, 1.0f, 0, solid, 10.0f); }
};

TEST_F(ConstraintRemoval, LastConstraintTakesTheFreedSlot)
{
    auto c0 = make(0), c1 = make(0), c2 = make(0);
    c0->remove();
    EXPECT_EQ(w.constraintcount, 2);
    EXPECT_EQ(w.constraints[0], c2);
    EXPECT_EQ(c2->index, 0);
    EXPECT_EQ(w.constraints[1], c1);
    EXPECT_EQ(w.constraints[2], c2);  // the vacated slot keeps its reference
}

TEST_F(ConstraintRemoval, RepeatedRemovalIsIgnored)
{
    auto c0 = make(1), c1 = make(0), c2 = make(1);
    c0->remove();  // c2 moves into slot 0 of both registries
    c0->remove();  // would take c2 out as well if it were not ignored
    EXPECT_EQ(w.constraintcount, 2);
    EXPECT_EQ(w.constraints[0], c2);
    EXPECT_EQ(w.constraints[1], c1);
    EXPECT_EQ(w.solidcount, 1);
    EXPECT_EQ(w.solidconstraints[0], c2);
    EXPECT_EQ(c2->caindex, 0);
    EXPECT_EQ(detail::checkRegistries(w), "");
}

TEST_F(ConstraintRemoval, SolidConstraintAlsoLeavesTheWalls)
{
    auto s0 = make(1), plain = make(0), s1 = make(1), s2 = make(1);
    s0->remove();
    EXPECT_EQ(w.solidcount, 2);
    EXPECT_EQ(w.solidconstraints[0], s2);  // the last wall takes the freed slot
    EXPECT_EQ(s2->caindex, 0);
    EXPECT_EQ(w.solidconstraints[1], s1);
    plain->remove();  // a non-solid removal leaves the walls alone
    EXPECT_EQ(w.solidcount, 2);
    EXPECT_EQ(detail::checkRegistries(w), "");
}

TEST_F(ConstraintRemoval, BrokenWallStopsBeingAWall)
{
    auto wall = Constraint::Create(a, b, 1.0f, /*breakpoint=*/1, /*solid=*/1, 5.0f);  // 10 apart: broken
    w.iterations = 1;
    UpdateConstraints();
    EXPECT_EQ(wall->setremove, 1);
    EXPECT_EQ(w.constraintcount, 0);
    EXPECT_EQ(w.solidcount, 0);
}

// ==== The solver ====

struct SolveCase {
    const char* name;
    int iterations;
    float mass1, mass2;
    int active1, active2;
    float elasticity;
    float length;
    float start2;  // v1 starts at x = 0, v2 at x = start2
    float expect1, expect2;
};
constexpr SolveCase kSolveCases[] = {
    {"EqualMassesOnePassReachesLength", 1, 1, 1, 1, 1, 1.0f, 10, 12, 1, 11},
    {"CompressedPushesApart", 1, 1, 1, 1, 1, 1.0f, 10, 8, -1, 9},
    {"ZeroLengthPullsTogether", 1, 1, 1, 1, 1, 1.0f, 0, 12, 6, 6},
    {"SecondFixedHalvesTheError", 1, 1, 1, 1, 0, 1.0f, 10, 12, 1, 12},
    {"SecondFixedTwoPasses", 2, 1, 1, 1, 0, 1.0f, 10, 12, 1.5f, 12},
    {"FirstFixed", 1, 1, 1, 0, 1, 1.0f, 10, 12, 0, 11},
    {"BothFixed", 5, 1, 1, 0, 0, 1.0f, 10, 12, 0, 12},
    {"ActiveTwoIsNeitherCase", 5, 1, 1, 2, 1, 1.0f, 10, 12, 0, 12},
    {"LighterEndMovesMore", 1, 1, 3, 1, 1, 1.0f, 10, 12, 1.5f, 11.5f},  // 3/4 and 1/4 of the error
    {"ElasticityTwoHalves", 1, 1, 1, 1, 1, 2.0f, 10, 12, 0.5f, 11.5f},
    {"ElasticityTwoEveryPass", 2, 1, 1, 1, 1, 2.0f, 10, 12, 0.75f, 11.25f},
    {"ElasticityHalfOvershoots", 1, 1, 1, 1, 1, 0.5f, 10, 12, 2, 10},
    {"OtherElasticityMovesActiveTwoNot", 1, 1, 1, 2, 1, 2.0f, 10, 12, 0, 11.5f},
    {"ElasticityZeroMakesNoCorrection", 5, 1, 1, 1, 1, 0.0f, 10, 12, 0, 12},
    {"MassesSummingToZeroMakeNoCorrection", 5, 0, 0, 1, 1, 1.0f, 10, 12, 0, 12},
    {"OppositeMassesMakeNoCorrection", 5, 1, -1, 1, 1, 2.0f, 10, 12, 0, 12},
    {"NoPassesNoChange", 0, 1, 1, 1, 1, 1.0f, 10, 12, 0, 12},
};
class ConstraintSolve : public KelvaraTest, public ::testing::WithParamInterface<SolveCase> {};
TEST_P(ConstraintSolve, MovesTheEndsAlongTheLine)
{
    const SolveCase& c = GetParam();
    auto v1 = Verlet::Create({.x = 0, .y = 5, .mass = c.mass1, .active = c.active1});
    auto v2 = Verlet::Create({.x = c.start2, .y = 5, .mass = c.mass2, .active = c.active2});
    Constraint::Create(v1, v2, c.elasticity, 0, 0, c.length);
    w.iterations = c.iterations;
    UpdateConstraints();
    EXPECT_NEAR(v1->X, c.expect1, 1e-5);
    EXPECT_NEAR(v2->X, c.expect2, 1e-5);
    EXPECT_FLOAT_EQ(v1->Y, 5);
    EXPECT_FLOAT_EQ(v2->Y, 5);
}
INSTANTIATE_TEST_SUITE_P(Constraints, ConstraintSolve, ::testing::ValuesIn(kSolveCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Passes before the last eight make a twentieth of a full correction when Elasticity is 1.
// With one end fixed a full pass halves the error, a soft one takes 1/40 of it away.
TEST_F(ConstraintsTest, SoftPassesBeforeTheLastEight)
{
    struct Case {
        int iterations;
        int softPasses;
    };
    for (const Case c : {Case{8, 0}, Case{9, 1}, Case{20, 12}, Case{3, 0}}) {
        World fresh;
        WorldScope scope(fresh);
        auto v1 = Verlet::Create({.x = 0});
        auto v2 = Verlet::Create({.x = 12, .active = 0});
        Constraint::Create(v1, v2, 1.0f, 0, 0, 10.0f);
        fresh.iterations = c.iterations;
        UpdateConstraints();
        const double error =
            2.0 * std::pow(1.0 - 1.0 / 40.0, c.softPasses) / std::pow(2.0, c.iterations - c.softPasses);
        EXPECT_NEAR(distance(*v1, *v2), 10.0 + error, 1e-5) << "iterations " << c.iterations;
    }
}

TEST_F(ConstraintsTest, CoincidingEndsAreNotCorrectedButCollidedIsCleared)
{
    auto v1 = Verlet::Create({.x = 5, .y = 5});
    auto v2 = Verlet::Create({.x = 5, .y = 5});
    v1->Collided = 1;
    v2->Collided = 1;
    auto c = Constraint::Create(v1, v2, 1.0f, /*breakpoint=*/1, 0, 10.0f);
    UpdateConstraints();
    EXPECT_FLOAT_EQ(v1->X, 5);
    EXPECT_FLOAT_EQ(v2->X, 5);
    EXPECT_EQ(v1->Collided, 0);
    EXPECT_EQ(v2->Collided, 0);
    EXPECT_EQ(c->setremove, 0);
}

// ==== Breaking ====

struct BreakCase {
    const char* name;
    int breakpoint;
    float start2;
    bool breaks;
};
constexpr BreakCase kBreakCases[] = {
    {"StretchedPastBreakpoint", 5, 15.5f, true},     {"StretchedExactlyToBreakpoint", 5, 15.0f, true},
    {"StretchedShortOfBreakpoint", 5, 14.9f, false}, {"CompressionNeverBreaks", 5, 4.0f, false},
    {"ZeroNeverBreaks", 0, 1000.0f, false},          {"NegativeNeverBreaks", -1, 1000.0f, false},
};
class ConstraintBreak : public KelvaraTest, public ::testing::WithParamInterface<BreakCase> {};
TEST_P(ConstraintBreak, BreaksOnlyWhenStretchedToItsBreakpoint)
{
    const BreakCase& c = GetParam();
    auto v1 = Verlet::Create({.x = 0});
    auto v2 = Verlet::Create({.x = c.start2, .active = 0});
    auto con = Constraint::Create(v1, v2, 1.0f, c.breakpoint, 0, 10.0f);
    auto keep = Constraint::Create(v1, v2, 1.0f, 0, 0, 10.0f);
    w.iterations = 1;  // one full pass, then a look at both registries
    UpdateConstraints();
    EXPECT_EQ(con->setremove, c.breaks ? 1 : 0);
    EXPECT_EQ(w.constraintcount, c.breaks ? 1 : 2);
    EXPECT_EQ(w.constraints[0], c.breaks ? keep : con);
}
INSTANTIATE_TEST_SUITE_P(Constraints, ConstraintBreak, ::testing::ValuesIn(kBreakCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ConstraintsTest, BrokenConstraintCorrectsInEveryRemainingPass)
{
    auto v1 = Verlet::Create({.x = 0});
    auto v2 = Verlet::Create({.x = 15.5f, .active = 0});
    auto c = Constraint::Create(v1, v2, 1.0f, /*breakpoint=*/5, 0, 10.0f);
    w.iterations = 5;
    UpdateConstraints();
    EXPECT_EQ(c->setremove, 1);
    EXPECT_EQ(w.constraintcount, 0);
    EXPECT_NEAR(distance(*v1, *v2), 10.0 + 5.5 / 32.0, 1e-5);  // halved in all five passes
}

// A host may mark a constraint for removal itself. In a run where every constraint is stiff,
// two-sided and unbreakable, the marked one is still solved in every pass and then leaves,
// and no other does; solved by one thread or by several groups side by side, whichever group
// holds a marked one.
TEST_F(ConstraintsTest, ConstraintMarkedByTheHostLeavesAfterAPlainRun)
{
    constexpr int kMade = 400;  // enough for the solver's streams, and for groups of them
    const std::vector<int> marks = {37, 230, 399};
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        World world;
        WorldScope scope(world);
        world.threads = threads;
        detail::testing::forceSharingSmallStages(world, threads > 1);
        std::vector<Ref<Constraint>> made;
        for (int k = 0; k < kMade; ++k) {
            auto a = Verlet::Create({.x = 20.0f * static_cast<float>(k % 40), .y = 20.0f * static_cast<float>(k / 40)});
            auto b = Verlet::Create(
                {.x = 20.0f * static_cast<float>(k % 40) + 12.0f, .y = 20.0f * static_cast<float>(k / 40)});
            made.push_back(Constraint::Create(a, b, 1.0f, 0, 0, 10.0f));
        }
        for (const int k : marks) {
            made[static_cast<std::size_t>(k)]->setremove = 1;
        }
        world.iterations = 5;
        UpdateConstraints();
        EXPECT_EQ(detail::engine(world).solver.route, detail::SolverRoute::Rows);
        EXPECT_EQ(detail::engine(world).solver.groups, threads);
        ASSERT_EQ(world.constraintcount, kMade - static_cast<int>(marks.size()));
        const auto registered = world.constraints.begin() + world.constraintcount;
        for (int k = 0; k < kMade; ++k) {
            const Constraint& c = *made[static_cast<std::size_t>(k)];
            const bool marked = std::find(marks.begin(), marks.end(), k) != marks.end();
            EXPECT_EQ(std::find(world.constraints.begin(), registered, made[static_cast<std::size_t>(k)]) != registered,
                      !marked)
                << "constraint " << k;
            EXPECT_NEAR(distance(*c.v1, *c.v2), 10.0, 1e-4) << "constraint " << k;  // solved, the leaving ones too
        }
        EXPECT_EQ(detail::checkRegistries(world), "");
    }
}

TEST_F(ConstraintsTest, BothEndsFixedStillBreaks)
{
    auto v1 = Verlet::Create({.x = 0, .active = 0});
    auto v2 = Verlet::Create({.x = 20, .active = 0});
    auto c = Constraint::Create(v1, v2, 1.0f, 5, 0, 10.0f);
    UpdateConstraints();
    EXPECT_EQ(w.constraintcount, 0);
    EXPECT_FLOAT_EQ(v1->X, 0);
    EXPECT_FLOAT_EQ(v2->X, 20);
}

// ==== Removed particles ====

TEST_F(ConstraintsTest, ConstraintsOfARemovedParticleAreDropped)
{
    Ref<Verlet> p[4] = {Verlet::Create({.x = 0, .y = 0}), Verlet::Create({.x = 10, .y = 0}),
                        Verlet::Create({.x = 10, .y = 10}), Verlet::Create({.x = 0, .y = 10})};
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            Constraint::Create(p[i], p[j], 1.0f, 0, /*solid=*/1, -1.0f);
        }
    }
    w.iterations = 0;
    p[1]->remove();
    UpdateConstraints();
    EXPECT_EQ(w.constraintcount, 6);  // no pass, no dropping
    w.iterations = 1;
    UpdateConstraints();
    ASSERT_EQ(w.constraintcount, 3);
    EXPECT_EQ(w.solidcount, 3);
    for (int i = 0; i < w.constraintcount; ++i) {
        const Constraint& c = *w.constraints[static_cast<std::size_t>(i)];
        EXPECT_NE(c.v1, p[1]);
        EXPECT_NE(c.v2, p[1]);
    }
    EXPECT_EQ(detail::checkRegistries(w), "");
}

// The last constraint moves into a dropped one's slot, which the pass has passed; the pass
// meets it once, in its vacated slot.
TEST_F(ConstraintsTest, ConstraintMovedByADropIsSolvedOncePerPass)
{
    auto gone = Verlet::Create({.x = 100});
    auto other = Verlet::Create({.x = 200});
    Constraint::Create(gone, other, 1.0f, 0, 0, 100.0f);
    Constraint::Create(Verlet::Create({.x = 300}), Verlet::Create({.x = 310}), 1.0f, 0, 0, 10.0f);
    auto v1 = Verlet::Create({.x = 0});
    auto v2 = Verlet::Create({.x = 12, .active = 0});
    auto moved = Constraint::Create(v1, v2, 1.0f, 0, 0, 10.0f);
    gone->remove();
    w.iterations = 1;
    UpdateConstraints();
    EXPECT_EQ(moved->index, 0);
    EXPECT_FLOAT_EQ(distance(*v1, *v2), 11.0f);  // one halving, not two
}

// ==== A body ====

// Four particles and their six constraints, spinning and falling with the demonstration's
// 5 passes: the six lengths hold in flight, and once the box has come to rest on the floor of
// a small world they are off by no more than about a step's gravity (the floor pushes the
// lower corners back up after the solver has run).
TEST_F(ConstraintsTest, BoxKeepsItsSixLengths)
{
    SetBounds(-5000, -5000, 10000, 5400);  // the floor at y = 400
    w.iterations = 5;
    Ref<Verlet> p[4] = {Verlet::Create({.x = 50, .y = 50, .id = 1}), Verlet::Create({.x = 62, .y = 50, .id = 1}),
                        Verlet::Create({.x = 62, .y = 62, .id = 1}), Verlet::Create({.x = 50, .y = 62, .id = 1})};
    p[0]->setvelocity(1.0f, -0.5f);  // a push off-centre sets it spinning
    p[2]->setvelocity(-0.5f, 0.5f);
    std::vector<Ref<Constraint>> sides;
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            sides.push_back(Constraint::Create(p[i], p[j], 1.0f, 0, 0, -1.0f));
        }
    }
    const auto expectLengths = [&](float tolerance, const char* when) {
        for (const Ref<Constraint>& c : sides) {
            EXPECT_NEAR(distance(*c->v1, *c->v2), c->Length, tolerance) << when;
        }
    };
    for (int n = 0; n < 70 && !HasFailure(); ++n) {
        step();
        expectLengths(2e-3f, "in flight");
    }
    EXPECT_LT(p[3]->Y, 390.0f);  // still in flight
    step(600);
    expectLengths(0.1f, "at rest");
    EXPECT_GT(p[0]->Y, 370.0f);  // it did come down to the floor
}

// Many constraints of every kind are solved in particle-disjoint streams side by side; a run
// with a dropped constraint is solved one constraint after another in slot order. Both must
// give the same bits. The second world differs only by one extra constraint in the last slot
// whose particle has gone, which sends its run down the slot-order path.
TEST(ConstraintStreams, StreamedRunMatchesSlotOrderBitForBit)
{
    const auto build = [](World& w, bool withDroppedConstraint) {
        WorldScope scope(w);
        w.iterations = 20;  // soft and stiff passes
        for (int group = 0; group < 120; ++group) {
            const float x = static_cast<float>(group % 12) * 60.0f;
            const float y = static_cast<float>(group / 12) * 60.0f;
            const int kind = group % 6;
            auto a = Verlet::Create(x, y, 2, 1.0f + static_cast<float>(kind), group, kind == 3 ? 0 : 1, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0);
            auto b = Verlet::Create(x + 13.0f, y + 1.0f, 2, 2.0f, group, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            auto c = Verlet::Create(x + 7.0f, y + 17.0f, 2, 0.5f, group, kind == 4 ? 0 : 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            const float elasticity = kind == 1 ? 2.0f : (kind == 2 ? 0.5f : 1.0f);
            const int breakpoint = kind == 5 ? 1 : 0;  // these break: lengths are far from rest
            Constraint::Create(a, b, elasticity, breakpoint, 0, 10.0f);
            Constraint::Create(b, c, 1.0f, breakpoint, kind == 0 ? 1 : 0, 12.0f);
            Constraint::Create(c, a, elasticity, 0, 0, 14.0f);
        }
        if (withDroppedConstraint) {
            auto lastParticle = Verlet::Create(900, 900, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            Constraint::Create(w.verlets[0], lastParticle, 1.0f, 0, 0, -1.0f);
            lastParticle->remove();  // the last particle: no other slot moves
        }
    };
    World streamed;
    World inOrder;
    build(streamed, false);
    build(inOrder, true);
    for (World* w : {&streamed, &inOrder}) {
        WorldScope scope(*w);
        UpdateConstraints();
        UpdateConstraints();
    }
    ASSERT_EQ(streamed.constraintcount, inOrder.constraintcount);
    ASSERT_LT(streamed.constraintcount, 360) << "some constraints broke";
    for (int i = 0; i < streamed.constraintcount; ++i) {
        EXPECT_EQ(streamed.constraints[static_cast<std::size_t>(i)]->Length,
                  inOrder.constraints[static_cast<std::size_t>(i)]->Length)
            << "slot " << i;
    }
    ASSERT_EQ(streamed.verletcount, inOrder.verletcount);
    for (int i = 0; i < streamed.verletcount; ++i) {
        const Verlet& a = *streamed.verlets[static_cast<std::size_t>(i)];
        const Verlet& b = *inOrder.verlets[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.X), std::bit_cast<std::uint32_t>(b.X)) << "particle " << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.Y), std::bit_cast<std::uint32_t>(b.Y)) << "particle " << i;
    }
    EXPECT_EQ(detail::checkRegistries(streamed), "");
    EXPECT_EQ(detail::checkRegistries(inOrder), "");
}

// Stiff, unbreakable constraints between simulated particles are solved in rows by the lane
// kernel, by cuts kept from run to run while the world changes under them (or made afresh
// every run), by one thread or in groups side by side: constraints join at the end, the
// host ties a constraint to a particle of a body solved further on, a removal moves the last
// constraint into an earlier slot, the host changes a mass and marks a constraint, a particle
// goes. Every run must give the bits of the slot-order path, which the second world takes
// throughout: one constraint with Elasticity 0 in its first slot, between two particles of its
// own, moves nothing but takes the run off the plain path. The worlds run one after the other,
// so that the first keeps its cuts from run to run.
TEST(ConstraintStreams, KeptLayoutMatchesSlotOrderAsTheWorldChanges)
{
    struct Offsets {  // of the second world's slots: its own particles and constraint come first
        int particles;
        int constraints;
    };
    const auto addTriangles = [](int from, int to) {
        for (int t = from; t < to; ++t) {
            const float x = static_cast<float>(t % 10) * 70.0f;
            const float y = static_cast<float>(t / 10) * 70.0f;
            const float mass = t % 3 == 0 ? 2.0f : 1.0f;  // unequal shares in some triangles
            auto a = Verlet::Create(x, y, 2, mass, t, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            auto b = Verlet::Create(x + 15.0f, y + 2.0f, 2, 1.0f, t, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            auto c = Verlet::Create(x + 6.0f, y + 19.0f, 2, 1.0f, t, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            Constraint::Create(a, b, 1.0f, 0, 0, 10.0f);
            Constraint::Create(b, c, 1.0f, 0, t % 4 == 0 ? 1 : 0, 12.0f);
            Constraint::Create(c, a, 1.0f, 0, 0, 14.0f);
        }
    };
    const auto particle = [](World& w, Offsets o, int i) {
        return w.verlets[static_cast<std::size_t>(o.particles + i)];
    };
    const auto constraint = [](World& w, Offsets o, int i) {
        return w.constraints[static_cast<std::size_t>(o.constraints + i)];
    };
    const std::function<void(World&, Offsets)> changes[] = {
        [&](World&, Offsets) { addTriangles(0, 40); },
        [&](World&, Offsets) {},
        [&](World&, Offsets) { addTriangles(40, 75); },  // the last stream grows past the rule
        [&](World&, Offsets) {},
        // the last constraint of the first stream of about 28 takes a particle of the third:
        // a layout that kept its cuts would solve that body's constraints first
        [&](World& w, Offsets o) { constraint(w, o, 27)->v2 = particle(w, o, 61); },
        [&](World&, Offsets) {},
        [&](World& w, Offsets o) { constraint(w, o, 190)->remove(); },
        [&](World& w, Offsets o) {
            particle(w, o, 30)->setmass(5.0f);
            constraint(w, o, 50)->setremove = 1;
        },
        [&](World& w, Offsets o) { particle(w, o, 7)->remove(); },
        [&](World&, Offsets) {},
    };
    // every particle's position bits after every change, and the route of every run
    std::vector<detail::SolverRoute> routes;
    int mostGroups = 0;
    const auto run = [&](World& w, Offsets o) {
        routes.clear();
        mostGroups = 0;
        WorldScope scope(w);
        w.iterations = 12;  // soft and stiff passes
        std::vector<std::vector<std::uint32_t>> bits;
        for (const auto& change : changes) {
            change(w, o);
            UpdateConstraints();
            routes.push_back(detail::engine(w).solver.route);
            mostGroups = std::max(mostGroups, detail::engine(w).solver.groups);
            bits.emplace_back();
            for (int i = o.particles; i < w.verletcount; ++i) {
                const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
                bits.back().push_back(std::bit_cast<std::uint32_t>(v.X));
                bits.back().push_back(std::bit_cast<std::uint32_t>(v.Y));
            }
        }
        EXPECT_EQ(detail::checkRegistries(w), "");
        return bits;
    };
    World slotOrder;
    {
        WorldScope scope(slotOrder);
        auto p = Verlet::Create(900, 900, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        auto q = Verlet::Create(950, 900, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        Constraint::Create(p, q, 0.0f, 0, 0, 10.0f);
    }
    const auto expected = run(slotOrder, Offsets{2, 1});
    // every lane type of the rows' kernel, with the cuts kept from run to run and made afresh
    // every run, solved by one thread or in several groups side by side
    for (const detail::lanes::LaneSet lanes : detail::testing::laneSets()) {
        for (const bool readInSlotOrder : {false, true}) {
            for (const int threads : {1, 2, 4}) {
                SCOPED_TRACE(std::string(detail::testing::nameOf(lanes)) + " lanes" +
                             (readInSlotOrder ? ", cut afresh" : ", kept cuts") + ", " + std::to_string(threads) +
                             " threads");
                World plain;
                plain.threads = threads;
                detail::testing::forceSharingSmallStages(plain, threads > 1);
                detail::testing::forceSolverLanes(plain, lanes);
                detail::testing::forceSolverSlotOrder(plain, readInSlotOrder);
                const auto got = run(plain, Offsets{0, 0});
                ASSERT_EQ(got.size(), expected.size());
                for (std::size_t k = 0; k < got.size(); ++k) {
                    ASSERT_EQ(got[k], expected[k]) << "after change " << k;
                }
                EXPECT_EQ(plain.constraintcount, 75 * 3 - 1 - 1 - 2)
                    << "one removed, one marked, two of the particle's";
                EXPECT_EQ(plain.constraintcount + 1, slotOrder.constraintcount);
                // the rows until a removal moves a triangle's constraint away from its others (the
                // streams cannot be cut any more), then the flat array, the records while a particle
                // has gone, and the flat array again
                using detail::SolverRoute;
                const std::vector<SolverRoute> expectedRoutes = {
                    SolverRoute::Rows,    SolverRoute::Rows, SolverRoute::Rows,  SolverRoute::Rows,
                    SolverRoute::Rows,    SolverRoute::Rows, SolverRoute::Items, SolverRoute::Items,
                    SolverRoute::InOrder, SolverRoute::Items};
                EXPECT_TRUE(routes == expectedRoutes);
                EXPECT_EQ(mostGroups > 1, threads > 1) << "at most " << mostGroups << " groups";
            }
        }
    }
}

// Groups read side by side claim their particles as they meet them; a particle that comes to
// be used by two groups (the host ties the last body of the first group to the first body of
// the second) is caught however the claims interleave, and the run is cut afresh; a removal
// that moves the last constraint into the first group is caught as well. Every run gives the
// bits of the in-order route, which the second world takes throughout (it holds a constraint
// whose particle has gone).
TEST(ConstraintStreams, GroupsThatComeToShareAParticleAreCutAgain)
{
    constexpr int kBodies = 200;  // triangles: 600 constraints, up to 9 groups
    const auto build = [](World& w, bool inOrder) {
        WorldScope scope(w);
        w.iterations = 8;
        for (int t = 0; t < kBodies; ++t) {
            const float x = static_cast<float>(t % 20) * 40.0f;
            const float y = static_cast<float>(t / 20) * 40.0f;
            auto a = Verlet::Create(x, y, 2, t % 3 == 0 ? 2.0f : 1.0f, t, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            auto b = Verlet::Create(x + 15.0f, y + 2.0f, 2, 1.0f, t, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            auto c = Verlet::Create(x + 6.0f, y + 19.0f, 2, 1.0f, t, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            Constraint::Create(a, b, 1.0f, 0, 0, 10.0f);
            Constraint::Create(b, c, 1.0f, 0, 0, 12.0f);
            Constraint::Create(c, a, 1.0f, 0, 0, 14.0f);
        }
        if (inOrder) {  // the last slots: nothing moves in front of the others
            auto gone = Verlet::Create(900, 900, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            Constraint::Create(gone, Verlet::Create(910, 900, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1.0f, 0, 0,
                               10.0f);
            gone->remove();
        }
    };
    const auto bits = [](World& w) {
        std::vector<std::uint32_t> all;
        for (int i = 0; i < 3 * kBodies; ++i) {
            const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
            all.push_back(std::bit_cast<std::uint32_t>(v.X));
            all.push_back(std::bit_cast<std::uint32_t>(v.Y));
        }
        return all;
    };
    for (const int threads : {2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        World inOrder;
        World grouped;
        grouped.threads = threads;
        detail::testing::forceSharingSmallStages(grouped, true);
        build(inOrder, true);
        build(grouped, false);
        const auto step = [&](const std::function<void(World&)>& change) {
            for (World* w : {&inOrder, &grouped}) {
                WorldScope scope(*w);
                change(*w);
                UpdateConstraints();
            }
            EXPECT_EQ(bits(grouped), bits(inOrder));
        };
        step([](World&) {});
        const detail::SolverRun& run = detail::engine(grouped).solver;
        ASSERT_EQ(run.route, detail::SolverRoute::Rows);
        ASSERT_EQ(run.groups, threads);
        // the second group's first constraint, and the first group's last body's second one
        const int boundary = run.cuts[detail::kStreams];
        ASSERT_EQ(boundary % 3, 0) << "cut between bodies";
        step([boundary](World& w) {
            w.constraints[static_cast<std::size_t>(boundary - 2)]->v2 =
                w.constraints[static_cast<std::size_t>(boundary)]->v1;
        });
        EXPECT_EQ(run.route, detail::SolverRoute::Rows);
        EXPECT_EQ(run.groups, threads) << "the cuts were made afresh around the tie";
        EXPECT_NE(run.cuts[detail::kStreams], boundary);
        step([](World&) {});
        step([](World& w) { w.constraints[4]->remove(); });
        step([](World&) {});
        EXPECT_EQ(detail::checkRegistries(grouped), "");
    }
}

// ==== The check of a planned run ====

#if defined(KELVARA_VALIDATE)
struct FaultCase {
    const char* name;
    detail::RunFault fault;
    float elasticity;  // 1: the plain rows; else the flat array
    int threads;
    const char* caught;
};
constexpr FaultCase kFaultCases[] = {
    {"SharedParticleInRows", detail::RunFault::SharedParticle, 1.0f, 1, "particle [0-9]+ is used by streams 0 and 1"},
    {"SharedParticleInItems", detail::RunFault::SharedParticle, 0.5f, 1, "particle [0-9]+ is used by streams 0 and 1"},
    {"SharedParticleInGroups", detail::RunFault::SharedParticle, 1.0f, 4, "particle [0-9]+ is used by streams 0 and 1"},
    {"StalePositionInRows", detail::RunFault::StalePosition, 1.0f, 1,
     "the run's position of particle [0-9]+ .* is not its record's"},
    {"StalePositionInItems", detail::RunFault::StalePosition, 0.5f, 4,
     "the run's position of particle [0-9]+ .* is not its record's"},
    {"SwappedConstraintsInRows", detail::RunFault::SwappedConstraints, 1.0f, 4,
     "stream 0 holds as its constraint 0 one that is not slot 0's"},
    {"SwappedConstraintsInItems", detail::RunFault::SwappedConstraints, 0.5f, 1,
     "stream 0 holds as its constraint 0 one that is not slot 0's"},
};

// Pairs of particles far apart, each pair tied by one constraint.
void makePairs(int pairs, float elasticity)
{
    for (int k = 0; k < pairs; ++k) {
        auto a = Verlet::Create({.x = 20.0f * static_cast<float>(k % 40), .y = 20.0f * static_cast<float>(k / 40)});
        auto b =
            Verlet::Create({.x = 20.0f * static_cast<float>(k % 40) + 12.0f, .y = 20.0f * static_cast<float>(k / 40)});
        Constraint::Create(a, b, elasticity, 0, 0, 10.0f);
    }
}

// A validating build checks every run the solver plans on its flat arrays; a run with a fault
// planted in it stops the program, saying what is wrong.
class PlannedRunDeathTest : public ::testing::TestWithParam<FaultCase> {};
TEST_P(PlannedRunDeathTest, CatchesAFaultPlantedInTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FaultCase& c = GetParam();
    World w;
    WorldScope scope(w);
    w.threads = c.threads;
    detail::testing::forceSharingSmallStages(w, c.threads > 1);
    makePairs(400, c.elasticity);
    UpdateConstraints();  // the same run without the fault passes the check
    ASSERT_EQ(detail::engine(w).solver.route,
              c.elasticity == 1.0f ? detail::SolverRoute::Rows : detail::SolverRoute::Items);
    ASSERT_EQ(detail::engine(w).solver.groups, c.threads);
    detail::testing::plantSolverRunFault(w, c.fault);
    EXPECT_DEATH(UpdateConstraints(), c.caught);
}
INSTANTIATE_TEST_SUITE_P(Constraints, PlannedRunDeathTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });
#endif

}  // namespace
}  // namespace kelvara::testing
