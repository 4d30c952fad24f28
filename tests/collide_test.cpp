// collide_test.cpp: the pair response between two particles: filters, the solid response,
// particles removed by reactions during the pass, degenerate masses, and two physics checks.
#include <cmath>

#include <bit>
#include <cstdint>

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

// A large world without gravity or damping, so velocities stay as the contacts leave them.
class CollideTest : public KelvaraTest {
protected:
    void SetUp() override
    {
        SetBounds(-1000, -1000, 3000, 3000);
        w.gravityy = 0.0f;
        w.damping = 1.0f;
    }
    static float velocityX(const Ref<Verlet>& v) { return v->X - v->OX; }
    static float velocityY(const Ref<Verlet>& v) { return v->Y - v->OY; }
    // Every registered particle sits in the slot its index names, and no removed one is registered.
    void expectRegistryIntact()
    {
        for (int i = 0; i < w.verletcount; ++i) {
            const Ref<Verlet>& p = w.verlets[static_cast<std::size_t>(i)];
            ASSERT_EQ(w.verlets[static_cast<std::size_t>(p->index)], p) << "slot " << i;
            ASSERT_EQ(p->deleted, 0) << "slot " << i;
        }
        ASSERT_EQ(detail::checkRegistries(w), "");
    }
};

// ==== Solid response ====

TEST_F(CollideTest, RestingOverlapIsSeparatedThroughTheDisplacements)
{
    auto a = Verlet::Create({.x = 0, .id = 1});
    auto b = Verlet::Create({.x = 3, .id = 2});
    Verlet::Update();
    EXPECT_FLOAT_EQ(a->NX, -0.5f);
    EXPECT_FLOAT_EQ(b->NX, 0.5f);
    EXPECT_FLOAT_EQ(b->X - a->X, 4.0f);
    EXPECT_FLOAT_EQ(velocityX(a), 0.0f);
    EXPECT_FLOAT_EQ(velocityX(b), 0.0f);
}

TEST_F(CollideTest, PositionsChangeOnlyWhenTheDisplacementsAreApplied)
{
    auto a = Verlet::Create({.x = 0, .id = 1, .oldOffsetX = -1});  // moving right at 1
    auto b = Verlet::Create({.x = 3, .id = 2});
    const float nxBefore = a->NX;
    CollideVerlets(a, b);
    EXPECT_FLOAT_EQ(a->X, 0.0f);
    EXPECT_FLOAT_EQ(a->NX - nxBefore, -0.5f);
    EXPECT_FLOAT_EQ(a->OX, -0.5f);  // measured from where a will be: velocity 0 once applied
    EXPECT_FLOAT_EQ(b->OX, 2.5f);   // b will be at 3.5 with velocity 1
}

struct ResponseCase {
    const char* name;
    int activeB;
    float friction;
    float expectVa, expectVb;  // x velocities after the step
    float expectXa, expectXb;  // positions after the step
    float expectFricap;        // of both particles after the step
};
// a moves right at 1 and reaches x = 1, overlapping b at 3.5 by 1.5 (radius 2 each, mass 1).
constexpr ResponseCase kResponseCases[] = {
    {"EqualMassesExchangeVelocities", 1, 0.0f, 0.0f, 1.0f, 0.25f, 4.25f, 1.0f},
    {"FixedPartnerTakesNothing", 0, 0.0f, 0.0f, 0.0f, 0.25f, 3.5f, 1.0f},
    {"FrictionDampsTheExchange", 1, 0.1f, 0.1f, 0.9f, 0.25f, 4.25f, 0.9f},
};
class SolidResponse : public CollideTest, public ::testing::WithParamInterface<ResponseCase> {};
TEST_P(SolidResponse, SeparatesAndExchangesAlongTheNormal)
{
    const ResponseCase& c = GetParam();
    auto a = Verlet::Create({.x = 0, .id = 1, .oldOffsetX = -1, .friction = c.friction});
    auto b = Verlet::Create({.x = 3.5f, .id = 2, .active = c.activeB, .friction = c.friction});
    Verlet::Update();
    EXPECT_NEAR(velocityX(a), c.expectVa, 1e-6);
    EXPECT_NEAR(velocityX(b), c.expectVb, 1e-6);
    EXPECT_FLOAT_EQ(a->X, c.expectXa);  // a takes its half share of the overlap back
    EXPECT_FLOAT_EQ(b->X, c.expectXb);
    EXPECT_FLOAT_EQ(velocityY(a), 0.0f);
    EXPECT_FLOAT_EQ(a->fricap, c.expectFricap);
    EXPECT_FLOAT_EQ(b->fricap, c.expectFricap);  // a fixed particle's fricap is lowered too
}
INSTANTIATE_TEST_SUITE_P(Collide, SolidResponse, ::testing::ValuesIn(kResponseCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CollideTest, FrictionOfTwoContactsAddsUp)
{
    auto a = Verlet::Create({.x = 0, .id = 1, .friction = 0.1f});
    Verlet::Create({.x = 3, .id = 2, .friction = 0.1f});
    Verlet::Create({.x = -3, .id = 3, .friction = 0.1f});
    Verlet::Update();
    EXPECT_FLOAT_EQ(a->fricap, 0.8f);
}

TEST_F(CollideTest, HeavierParticleMovesLess)
{
    auto a = Verlet::Create({.x = 0, .mass = 1, .id = 1});
    auto b = Verlet::Create({.x = 3, .mass = 3, .id = 2});
    Verlet::Update();
    EXPECT_FLOAT_EQ(a->X, -0.75f);  // b's share 3/4 of the overlap
    EXPECT_FLOAT_EQ(b->X, 3.25f);
}

TEST_F(CollideTest, CollisionStiffnessScalesTheSeparation)
{
    w.collisionstiffness = 0.5f;
    auto a = Verlet::Create({.x = 0, .id = 1});
    auto b = Verlet::Create({.x = 3, .id = 2});
    Verlet::Update();
    EXPECT_FLOAT_EQ(b->X - a->X, 3.5f);
}

// ==== Filters ====

TEST_F(CollideTest, TouchingDiscsGetNoResponse)
{
    auto a = Verlet::Create({.x = 0, .id = 1, .friction = 0.5f});
    auto touching = Verlet::Create({.x = 4, .id = 2, .friction = 0.5f});  // dist equals the radius sum
    CollideVerlets(a, touching);
    EXPECT_FLOAT_EQ(a->fricap, 1.0f);
    EXPECT_FLOAT_EQ(touching->fricap, 1.0f);
}

TEST_F(CollideTest, CoincidingCentresNudgeTheFirstOneUnitRight)
{
    auto a = Verlet::Create({.x = 10, .y = 10, .id = 1});
    auto b = Verlet::Create({.x = 10, .y = 10, .id = 2});
    const float nxA = a->NX, nxB = b->NX;
    CollideVerlets(a, b);
    EXPECT_FLOAT_EQ(a->X, 11.0f);
    EXPECT_FLOAT_EQ(b->X, 10.0f);
    EXPECT_FLOAT_EQ(a->NX - nxA, 1.5f);  // handled as one unit apart: overlap 3, half each
    EXPECT_FLOAT_EQ(b->NX - nxB, -1.5f);
}

TEST_F(CollideTest, FixedFirstParticleIsNudgedToo)
{
    auto a = Verlet::Create({.x = 10, .y = 10, .id = 1, .active = 0});
    auto b = Verlet::Create({.x = 10, .y = 10, .id = 2});
    CollideVerlets(a, b);
    EXPECT_FLOAT_EQ(a->X, 11.0f);
}

TEST_F(CollideTest, SecondParticleMarkedDoneOrGhostIsIgnored)
{
    auto a = Verlet::Create({.x = 0, .id = 1, .friction = 0.5f});
    auto b = Verlet::Create({.x = 3, .id = 2, .friction = 0.5f});
    b->done = 1;
    CollideVerlets(a, b);
    b->done = 0;
    b->setghost();
    CollideVerlets(a, b);
    EXPECT_FLOAT_EQ(a->fricap, 1.0f);
    b->unghost();
    a->setghost();  // only the second particle's flag counts here; the passes filter the first
    CollideVerlets(a, b);
    EXPECT_FLOAT_EQ(a->fricap, 0.5f);
}

// ==== Removal by reactions during the pass ====

// Ten particles of fluid ID 1 and ten of fluid ID 2, all within reach of each other, each with
// its own collision ID. A reaction removes the first, the second or both of every 1-2 pair.
struct RemovalCase {
    const char* name;
    int removeFirst;
    int removeSecond;
    int remainingOne;
    int remainingTwo;
};
constexpr RemovalCase kRemovalCases[] = {
    {"FirstRemoved", 1, 0, 0, 10},
    {"SecondRemoved", 0, 1, 10, 0},
    {"BothRemoved", 1, 1, 0, 0},
};
class ReactionRemoval : public CollideTest, public ::testing::WithParamInterface<RemovalCase> {};
TEST_P(ReactionRemoval, RegistryStaysIntactAndNothingIsRemovedTwice)
{
    const RemovalCase& c = GetParam();
    std::vector<Ref<Verlet>> all;
    for (int i = 0; i < 20; ++i) {
        // the fluid IDs alternate through the slots
        const float x = static_cast<float>(i % 5) * 1.5f;
        const float y = static_cast<float>(i / 5) * 1.5f;
        all.push_back(Verlet::Create({.x = x, .y = y, .radius = 3.0f, .id = 100 + i, .flid = 1 + i % 2}));
    }
    FLReaction::Create(1, 2, c.removeFirst, c.removeSecond, nullptr, nullptr);
    for (int s = 0; s < 3; ++s) {
        step();
        expectRegistryIntact();
    }
    int ones = 0, twos = 0;
    for (int i = 0; i < w.verletcount; ++i) {
        (w.verlets[static_cast<std::size_t>(i)]->flid == 1 ? ones : twos) += 1;
    }
    EXPECT_EQ(ones, c.remainingOne);
    EXPECT_EQ(twos, c.remainingTwo);
    // every particle is either registered or removed: none lost from the registry unremoved
    int removed = 0;
    for (const Ref<Verlet>& p : all) {
        removed += p->deleted;
    }
    EXPECT_EQ(w.verletcount + removed, 20);
}
INSTANTIATE_TEST_SUITE_P(Collide, ReactionRemoval, ::testing::ValuesIn(kRemovalCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CollideTest, ARemovedParticleTakesNoPartInLaterRulesOrTheResponse)
{
    auto a = Verlet::Create({.x = 0, .id = 1, .friction = 0.5f, .flid = 1});
    auto b = Verlet::Create({.x = 3, .id = 2, .friction = 0.5f, .flid = 2});
    auto last = Verlet::Create({.x = 500, .id = 3});
    // the same rule twice: a second removal of b would take `last` out of the registry
    FLReaction::Create(1, 2, 0, 1, nullptr, nullptr);
    FLReaction::Create(1, 2, 0, 1, nullptr, nullptr);
    const float nxBefore = a->NX;
    CollideVerlets(a, b);
    EXPECT_EQ(b->deleted, 1);
    EXPECT_EQ(w.verletcount, 2);
    EXPECT_EQ(w.verlets[1], last);
    EXPECT_EQ(last->index, 1);
    EXPECT_FLOAT_EQ(a->NX, nxBefore);  // no solid response with a removed partner
    EXPECT_FLOAT_EQ(a->fricap, 1.0f);
    CollideVerlets(a, b);  // met again later in the step: ignored
    EXPECT_EQ(w.verletcount, 2);
}

TEST_F(CollideTest, RemovedParticleMakesNoFluidLink)
{
    auto a = Verlet::Create({.x = 0, .id = 1, .fluid = 1, .flrad = 5, .fllen = 4, .flid = 1});
    auto b = Verlet::Create({.x = 6, .id = 2, .fluid = 1, .flrad = 5, .fllen = 4, .flid = 2});
    FLReaction::Create(1, 2, 1, 0, nullptr, nullptr);  // removes the first
    CollideVerlets(a, b);
    EXPECT_EQ(a->deleted, 1);
    EXPECT_EQ(w.flconstraintcount, 0);
}

// The last particle moves into the slot of one removed during the pass; the pass meets it
// again in its vacated slot and must not give it a second turn (which would repeat its
// contacts with fixed particles).
TEST_F(CollideTest, MovedParticleHasOneTurn)
{
    Verlet::Create({.x = 0, .id = 1, .flid = 1});
    Verlet::Create({.x = 3, .id = 2, .flid = 2});  // removed by the first particle's turn
    Verlet::Create({.x = 500, .id = 3});
    auto fixed = Verlet::Create({.x = 1003, .id = 4, .active = 0});
    auto moved = Verlet::Create({.x = 1000, .id = 5});  // last: moves into slot 1
    FLReaction::Create(1, 2, 0, 1, nullptr, nullptr);
    step();
    EXPECT_EQ(moved->index, 1);
    EXPECT_FLOAT_EQ(moved->X, 999.5f);  // half the overlap of 1, once
    EXPECT_FLOAT_EQ(fixed->X, 1003.0f);
}

// A reaction during the first particle's turn removes it, and the last particle (L) moves into
// its slot, which the pass has passed. A later particle p that overlaps L must meet it once, as
// the grid offers the pair and as when the host had removed that particle before the step, not
// once in L's new slot and again in its old one.
TEST(CollideAllPairs, PairMetOnceWhenAReactionMovesTheLastParticle)
{
    enum class Way { AllPairs, Grid, RemovedBeforeTheStep };
    struct Result {
        std::uint32_t px, pLx;
    };
    const auto run = [](Way way) {
        World w;
        WorldScope scope(w);
        NullDrawLayer layer(800, 800);
        DrawLayerScope layerScope(layer);
        InitWorld();
        w.gravityy = 0.0f;
        if (way == Way::Grid) {
            Grid::Activate(8);
        }
        auto x = Verlet::Create({.x = 100, .y = 100, .radius = 4, .id = 1, .flid = 1});  // slot 0: removed
        Verlet::Create({.x = 104, .y = 100, .radius = 4, .id = 2, .flid = 2});
        auto p = Verlet::Create({.x = 400, .y = 400, .id = 3});
        auto last = Verlet::Create({.x = 403, .y = 400, .id = 4});  // overlaps p by 1
        FLReaction::Create(1, 2, 1, 0, nullptr, nullptr);
        if (way == Way::RemovedBeforeTheStep) {
            x->remove();
        }
        UpdateWorld(1);
        EXPECT_EQ(x->deleted, 1);
        EXPECT_EQ(w.verletcount, 3);
        return Result{std::bit_cast<std::uint32_t>(p->X), std::bit_cast<std::uint32_t>(last->X)};
    };
    const Result allPairs = run(Way::AllPairs);
    const Result grid = run(Way::Grid);
    const Result removedBefore = run(Way::RemovedBeforeTheStep);
    EXPECT_EQ(std::bit_cast<float>(allPairs.px), 399.5f);  // half the overlap of 1, once
    EXPECT_EQ(allPairs.px, grid.px);
    EXPECT_EQ(allPairs.pLx, grid.pLx);
    EXPECT_EQ(allPairs.px, removedBefore.px);
    EXPECT_EQ(allPairs.pLx, removedBefore.pLx);
}

// The live order after a removal, on each path. Slot 0 (fluid ID 1) removes slot 1 (fluid ID 2)
// in its turn; the last particle, a fluid one (L), moves into slot 1. The all-pairs pass walks
// the live registry, so L takes its turn next, in slot 1, and bonds with the solid particle of
// slot 2 as first (a link of kind 2: only v1 fluid); L's old slot 4 is passed over as having
// had its turn. The grid offers pairs in its cells' order, which placing laid down in registry
// order before the walk: slot 2 before L in their shared cell, so the link is (slot 2, L) of
// kind 3. Either way the link is made once and the registry stays intact.
struct LiveOrderCase {
    const char* name;
    bool grid;
    bool lFirst;  // L is the link's v1
    int kind;
};
constexpr LiveOrderCase kLiveOrderCases[] = {
    {"AllPairsGivesTheMovedParticleItsTurnInItsNewSlot", false, true, 2},
    {"GridKeepsTheCellsOrderFromPlacing", true, false, 3},
};
class LiveOrder : public KelvaraTest, public ::testing::WithParamInterface<LiveOrderCase> {};
TEST_P(LiveOrder, LinkAfterAReactionMovesTheLastParticle)
{
    const LiveOrderCase& c = GetParam();
    SetBounds(0, 0, 400, 400);
    w.gravityy = 0.0f;
    if (c.grid) {
        Grid::Activate(8);
    }
    const auto at = [](float x, float y, int id, int fluid, int flid) {
        return Verlet::Create({.x = x, .y = y, .radius = 1, .id = id, .fluid = fluid, .flrad = 5, .flid = flid});
    };
    auto first = at(100, 100, 1, 0, 1);
    auto removed = at(102, 100, 2, 0, 2);
    auto solid = at(300, 302, 3, 0, 0);
    at(50, 50, 4, 0, 0);
    auto moved = at(300, 300, 5, 1, 0);  // L
    FLReaction::Create(1, 2, 0, 1, nullptr, nullptr);
    Verlet::Update();
    EXPECT_EQ(removed->deleted, 1);
    EXPECT_EQ(first->deleted, 0);
    EXPECT_EQ(moved->index, 1);
    ASSERT_EQ(w.flconstraintcount, 1);
    const flconstraint& link = *w.flconstraints[0];
    EXPECT_EQ(link.v1, c.lFirst ? moved : solid);
    EXPECT_EQ(link.v2, c.lFirst ? solid : moved);
    EXPECT_EQ(link.v1v2flag, c.kind);
    EXPECT_EQ(detail::checkRegistries(w), "");
}
INSTANTIATE_TEST_SUITE_P(Collide, LiveOrder, ::testing::ValuesIn(kLiveOrderCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Every pair of the survivors meets once, whichever particles reactions remove mid-pass: 30
// particles within reach of each other, with fluid IDs 1, 2 and 0 in turn through the slots;
// a reaction removes every ID-2 particle at its first meeting with an ID-1 one, so the last
// particle moves now into a slot the loops have passed, now into one they have yet to reach.
// Some survivors are fixed: met by every active survivor, they meet no fixed one. A contact
// lowers each fricap by the partner's friccr, 1/1024 for a survivor and 0 for an ID-2 particle,
// so each survivor's fricap counts the survivors it met, exactly: a pair met twice (a second
// turn, a partner met in two slots) or missed shows.
TEST_F(CollideTest, AllPairsMeetsEverySurvivingPairOnceWhateverIsRemoved)
{
    std::vector<Ref<Verlet>> all;
    for (int i = 0; i < 30; ++i) {
        const float x = static_cast<float>(i % 6) * 0.5f;
        const float y = static_cast<float>(i / 6) * 0.5f;
        const int flid = i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 0;
        const int active = i % 6 == 2 ? 0 : 1;
        all.push_back(Verlet::Create({.x = x, .y = y, .radius = 40.0f, .id = 100 + i, .active = active, .flid = flid}));
        all.back()->friccr = flid == 2 ? 0.0f : 1.0f / 1024.0f;
    }
    FLReaction::Create(1, 2, 0, 1, nullptr, nullptr);
    Verlet::Update();
    ASSERT_EQ(detail::checkRegistries(w), "");
    ASSERT_EQ(w.verletcount, 20) << "every ID-2 particle is removed";
    int activeSurvivors = 0;
    for (int i = 0; i < w.verletcount; ++i) {
        activeSurvivors += w.verlets[static_cast<std::size_t>(i)]->active;
    }
    EXPECT_EQ(activeSurvivors, 15);
    for (const Ref<Verlet>& p : all) {
        if (p->deleted != 0) {
            continue;
        }
        const float met = (1.0f - p->fricap) * 1024.0f;
        EXPECT_EQ(met, static_cast<float>(p->active != 0 ? w.verletcount - 1 : activeSurvivors))
            << "the particle created " << (&p - all.data()) << "th, now in slot " << p->index;
    }
}

// ==== Degenerate masses ====

TEST_F(CollideTest, MassesSummingToZeroGiveNoResponse)
{
    for (const float massB : {0.0f, -1.0f}) {
        World fresh;
        WorldScope scope(fresh);
        fresh.damping = 1.0f;
        fresh.gravityy = 0.0f;
        SetBounds(-1000, -1000, 3000, 3000);
        const float massA = massB == 0.0f ? 0.0f : 1.0f;
        auto a = Verlet::Create({.x = 0.5f, .mass = massA, .id = 1, .oldOffsetX = -1});
        auto b = Verlet::Create({.x = 3, .mass = massB, .id = 2});
        step(3);
        EXPECT_TRUE(std::isfinite(a->X) && std::isfinite(a->OX) && std::isfinite(b->X) && std::isfinite(b->OX));
        EXPECT_FLOAT_EQ(a->X, 3.5f) << "mass " << massB;  // passes through unhindered
        EXPECT_FLOAT_EQ(b->X, 3.0f);
    }
}

// ==== Physics checks ====

// Equal frictionless particles in a head-on hit swap their velocities; momentum and energy are
// kept, also in a glancing hit.
TEST_F(CollideTest, EqualParticlesExchangeVelocitiesAndConserveMomentum)
{
    struct Case {
        float vax, vay, vbx, vby, offsetY;
    };
    for (const Case c : {Case{2, 0, -1, 0, 0}, Case{2, 0.5f, -1, 0, 1.5f}}) {
        World fresh;
        WorldScope scope(fresh);
        fresh.damping = 1.0f;
        fresh.gravityy = 0.0f;
        SetBounds(-1000, -1000, 3000, 3000);
        auto a = Verlet::Create({.x = 0, .y = 0, .id = 1});
        auto b = Verlet::Create({.x = 20, .y = c.offsetY, .id = 2});
        a->setvelocity(c.vax, c.vay);
        b->setvelocity(c.vbx, c.vby);
        const float px = c.vax + c.vbx, py = c.vay + c.vby;
        const float energy = c.vax * c.vax + c.vay * c.vay + c.vbx * c.vbx + c.vby * c.vby;
        step(20);
        EXPECT_NEAR(velocityX(a) + velocityX(b), px, 1e-4);
        EXPECT_NEAR(velocityY(a) + velocityY(b), py, 1e-4);
        const float after = velocityX(a) * velocityX(a) + velocityY(a) * velocityY(a) + velocityX(b) * velocityX(b) +
                            velocityY(b) * velocityY(b);
        EXPECT_NEAR(after, energy, 1e-3);
        EXPECT_GT(std::fabs(velocityX(a) - c.vax), 1.0f);  // they did meet
        if (c.offsetY == 0) {
            EXPECT_NEAR(velocityX(a), -1.0f, 1e-5);
            EXPECT_NEAR(velocityX(b), 2.0f, 1e-5);
        }
    }
}

}  // namespace
}  // namespace kelvara::testing
