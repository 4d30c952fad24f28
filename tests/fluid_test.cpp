// fluid_test.cpp: fluid properties and reactions, the fluid links of one step, and how the
// pair test bonds fluid particles.
#include <cmath>

#include "rules/pair_test.hpp"

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

// Tests the fluid rules through the current world: particles, properties and reactions are
// registered by Create, then a single pair test, a direct reaction or a whole step runs, and
// masses, positions and links are read back. A pair test applies the matching reactions first and
// then may record a link in the world's registry. flconstraint::update resolves the recorded links
// in three passes and empties the registry, so tests that inspect a link do so before update or
// step runs. Masses copied from templates show which reaction fired, and fricap shows whether a
// pair got the solid response.
float distance(const Verlet& a, const Verlet& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// Without gravity and with damping at 1, a particle at rest stays put, so any change of position
// comes from the link or pair rule under test. The bounds reach well below zero because cases
// place particles at 0 and at negative coordinates.
class FluidTest : public KelvaraTest {
protected:
    void SetUp() override
    {
        SetBounds(-1000, -1000, 3000, 3000);
        w.gravityy = 0.0f;
        w.damping = 1.0f;
    }
    // An unregistered template whose mass marks the particles it is copied into.
    static Ref<Verlet> marker(float mass, int flid = 0)
    {
        // Made without Create, so it takes no slot in the world's registry and cannot disturb
        // tests that look at slots or run a step.
        auto t = std::make_shared<Verlet>();
        t->mass = mass;
        // The reaction copies this too: a particle that takes a marker without a flid ends up with
        // fluid ID 0, which decides which later rules match it.
        t->flid = flid;
        t->Siz = 2.0f;
        return t;
    }
};

// ==== Properties ====

TEST_F(FluidTest, PropertyStoresPairValuesDoubled)
{
    // Built directly rather than by Create, so it stays out of w.flproperties; the size of 2
    // checked below counts p and q alone.
    const FLProperty blank;
    EXPECT_FLOAT_EQ(blank.frad, 0.0f);
    EXPECT_EQ(blank.flid1, 0);
    auto p = FLProperty::Create(2, 5, /*radius=*/3.0f, /*length=*/1.5f, 0.25f, 0.75f);
    // Create takes values per particle and stores them for a pair: radius 3 becomes a bonding
    // distance of 6, length 1.5 a rest length of 3. The getters halve them again, while the two
    // stiffnesses are kept as given.
    EXPECT_FLOAT_EQ(p->frad, 6.0f);
    EXPECT_FLOAT_EQ(p->flen, 3.0f);
    EXPECT_FLOAT_EQ(p->getradius(), 3.0f);
    EXPECT_FLOAT_EQ(p->getlength(), 1.5f);
    EXPECT_FLOAT_EQ(p->fflex, 0.25f);
    EXPECT_FLOAT_EQ(p->fflexi, 0.75f);
    EXPECT_EQ(p->flid1, 2);
    EXPECT_EQ(p->flid2, 5);
    auto q = FLProperty::Create(1, 1, 1, 1, 1, 1);
    // set doubles just as Create does, so radius 4 is stored as 8.
    p->set(7, 8, 4.0f, 2.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(p->frad, 8.0f);
    EXPECT_EQ(p->flid1, 7);
    ASSERT_EQ(w.flproperties.size(), 2u);
    EXPECT_EQ(w.flproperties[0], p);  // set keeps its place
    p->remove();
    ASSERT_EQ(w.flproperties.size(), 1u);
    EXPECT_EQ(w.flproperties[0], q);
    // Removing a property twice must change nothing; a second removal that trusted the old place
    // would take out q, which now sits in slot 0.
    p->remove();
    EXPECT_EQ(w.flproperties.size(), 1u);
}

// ==== Reactions ====

struct ReactCase {
    const char* name;
    // Only the value 1 removes a particle; 2 counts as no removal, so the template is still
    // applied.
    int v1delt, v2delt;
    // False passes a null template, which leaves that particle's values alone. A removed particle
    // skips its template even when one is given.
    bool firstTemplate, secondTemplate;
    int firstDeleted, secondDeleted;
    float firstMass, secondMass;  // 1 unchanged, 41 / 42 from the templates
};
constexpr ReactCase kReactCases[] = {
    {"RemoveFirstSkipsItsTemplate", 1, 0, true, true, 1, 0, 1, 42},
    {"RemoveBoth", 1, 1, true, true, 1, 1, 1, 1},
    {"RemoveSecondCopiesFirst", 0, 1, true, true, 0, 1, 41, 1},
    {"CopyBoth", 0, 0, true, true, 0, 0, 41, 42},
    {"NothingToDo", 0, 0, false, false, 0, 0, 1, 1},
    {"OnlyOneMeansRemove", 2, 2, true, false, 0, 0, 41, 1},
    {"RemoveFirstOnly", 1, 0, false, false, 1, 0, 1, 1},
};
class FluidReact : public FluidTest, public ::testing::WithParamInterface<ReactCase> {};
TEST_P(FluidReact, AppliesRemovalsAndTemplates)
{
    const ReactCase& c = GetParam();
    auto first = Verlet::Create({});
    auto second = Verlet::Create({.x = 10});
    // The rule names fluid IDs 1 and 2 although both particles have fluid ID 0: react applies the
    // rule it is given, and matching IDs is left to the pair test.
    auto rule = FLReaction::Create(1, 2, c.v1delt, c.v2delt, c.firstTemplate ? marker(41) : nullptr,
                                   c.secondTemplate ? marker(42) : nullptr);
    FLReaction::react(first, second, rule);
    EXPECT_EQ(first->deleted, c.firstDeleted);
    EXPECT_EQ(second->deleted, c.secondDeleted);
    EXPECT_FLOAT_EQ(first->mass, c.firstMass);
    EXPECT_FLOAT_EQ(second->mass, c.secondMass);
    // An empty string means the registries are still consistent after the removals, which move
    // other particles into the freed slots.
    EXPECT_EQ(detail::checkRegistries(w), "");
}
INSTANTIATE_TEST_SUITE_P(Fluid, FluidReact, ::testing::ValuesIn(kReactCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FluidTest, ReactionRemovesTheFirstThenTheSecond)
{
    auto first = Verlet::Create({});
    auto second = Verlet::Create({});
    auto x = Verlet::Create({});
    auto y = Verlet::Create({});
    // The order shows because the last particle fills a freed slot. Removing second before first
    // would leave x in slot 0 and y in slot 1 instead.
    FLReaction::react(first, second, FLReaction::Create(0, 0, 1, 1, nullptr, nullptr));
    // first out: y takes slot 0; then second out: x takes slot 1
    EXPECT_EQ(w.verlets[0], y);
    EXPECT_EQ(w.verlets[1], x);
}

TEST_F(FluidTest, ReactionRemovesTheOtherParticleWhicheverComesFirst)
{
    for (const bool oneFirst : {true, false}) {
        // Each round needs its own world, since the rule and particles of the round before would
        // otherwise still be registered. The scope makes it the one that Create and CollideVerlets
        // work on.
        World fresh;
        WorldScope scope(fresh);
        FLReaction::Create(1, 2, 0, 1, nullptr, nullptr);
        auto one = Verlet::Create({.x = 0, .id = 1, .flid = 1});
        auto two = Verlet::Create({.x = 3, .id = 2, .flid = 2});
        // The removal flag belongs to the fluid ID, not to the argument position: the rule removes
        // the particle of fluid ID 2 in both orders.
        oneFirst ? CollideVerlets(one, two) : CollideVerlets(two, one);
        EXPECT_EQ(one->deleted, 0) << oneFirst;
        EXPECT_EQ(two->deleted, 1) << oneFirst;
    }
}

TEST_F(FluidTest, ReactionsFireInListOrderWithFluidIdsReadAfresh)
{
    auto a = Verlet::Create({.x = 0, .id = 1, .flid = 1});
    auto b = Verlet::Create({.x = 3, .id = 2, .flid = 2});
    FLReaction::Create(1, 7, 0, 0, nullptr, marker(99));     // not yet: b is still of fluid ID 2
    FLReaction::Create(1, 2, 0, 0, nullptr, marker(42, 7));  // b becomes fluid ID 7
    FLReaction::Create(1, 7, 0, 0, nullptr, marker(43, 7));  // and so this one fires as well
    // One pass over the rules: the first finds b at ID 2 and is skipped, the second sets mass 42
    // and ID 7, the third then matches and sets 43. IDs read once before the loop would leave the
    // mass at 42.
    CollideVerlets(a, b);
    EXPECT_EQ(b->flid, 7);
    EXPECT_FLOAT_EQ(b->mass, 43.0f);
}

TEST_F(FluidTest, RuleWithEqualIdsFiresOncePerPairFirstParticleFirst)
{
    auto a = Verlet::Create({.x = 0, .id = 1});
    auto b = Verlet::Create({.x = 5, .id = 2});  // not touching, no fluid: the rule still fires
    FLReaction::Create(0, 0, 0, 0, marker(41), marker(42));
    CollideVerlets(a, b);
    // Had the rule fired a second time with the particles swapped, a would have ended at 42 and b
    // at 41.
    EXPECT_FLOAT_EQ(a->mass, 41.0f);
    EXPECT_FLOAT_EQ(b->mass, 42.0f);
}

TEST_F(FluidTest, ReactionsReachExactlyToTheMaxsizeBox)
{
    struct Case {
        float dx, dy;
        bool fires;
    };
    // The reach is tested per axis and excludes the limit: with maxsize 6, an offset of 5.5 fires
    // and 6 does not. The offset (-5.5, 5.5) fires although it is about 7.8 away, so the area is a
    // box and not a circle.
    for (const Case c : {Case{5.5f, 0, true}, Case{6, 0, false}, Case{-5.5f, 5.5f, true}, Case{0, -6, false}}) {
        World fresh;
        WorldScope scope(fresh);
        FLReaction::Create(0, 0, 0, 0, nullptr, marker(42));
        auto a = Verlet::Create({.x = 0, .y = 0, .id = 1});
        auto b = Verlet::Create({.x = c.dx, .y = c.dy, .id = 2});
        ASSERT_EQ(fresh.maxsize, 6);
        CollideVerlets(a, b);
        EXPECT_EQ(b->mass == 42.0f, c.fires) << c.dx << ", " << c.dy;
    }
}

// ==== Links ====

TEST_F(FluidTest, LinkRegistryGrowsByTwoHundred)
{
    auto a = Verlet::Create({.mass = 2});
    auto b = Verlet::Create({.x = 5, .mass = 3});
    auto link = flconstraint::Create(a, b, 4.0f, 0.5f, 0.25f, 2);
    EXPECT_EQ(link->index, 0);
    EXPECT_FLOAT_EQ(link->length, 4.0f);
    EXPECT_FLOAT_EQ(link->elasticity, 0.5f);
    EXPECT_FLOAT_EQ(link->elasticityi, 0.25f);
    EXPECT_EQ(link->v1, a);
    EXPECT_EQ(link->v2, b);
    EXPECT_EQ(link->v1v2flag, 2);
    EXPECT_FLOAT_EQ(link->mass, 5.0f);
    // The registry grows by 200 as soon as a single free slot is left: the 9th link takes the size
    // from 10 to 210, the 209th from 210 to 410.
    for (int n = 2; n <= 209; ++n) {
        flconstraint::Create(a, b, 4.0f, 0.5f, 0.25f, 1);
        const std::size_t expected = n < 9 ? 10u : (n < 209 ? 210u : 410u);
        ASSERT_EQ(w.flconstraints.size(), expected) << "after link " << n;
    }
    EXPECT_EQ(w.flconstraintcount, 209);
    flconstraint::update();
    EXPECT_EQ(w.flconstraintcount, 0);
    EXPECT_EQ(w.flconstraints.size(), 410u);  // never shrinks
}

TEST_F(FluidTest, UpdateDropsEveryLinkWhateverItsKind)
{
    for (int n = 1; n <= 12; ++n) {
        World fresh;
        WorldScope scope(fresh);
        auto a = Verlet::Create({.x = 0});
        auto b = Verlet::Create({.x = 0});  // coinciding: skipped
        auto c = Verlet::Create({.x = 20});
        for (int i = 0; i < n; ++i) {
            // The mix covers links that cannot be resolved: i = 0 joins c to itself, i = 1 joins
            // the coinciding a and b, and kinds 0 and 4 occur too. Up to 12 links also cross the
            // registry's first growth at the 9th.
            flconstraint::Create(i % 2 ? a : c, i % 3 ? b : c, 5.0f, 1.0f, 1.0f, i % 5);  // kinds 0..4
        }
        flconstraint::update();
        EXPECT_EQ(fresh.flconstraintcount, 0) << n << " links";
        EXPECT_EQ(detail::checkRegistries(fresh), "");
    }
}

struct LinkCase {
    const char* name;
    float length;
    // Stiffness for a link longer than its rest length, then for one shorter. Most cases set the
    // second to 0, so picking the wrong one would leave a stretched pair where it was.
    float elasticity, elasticityi;
    float massA, massB;
    int activeA;
    int kind;
    float startB;            // a at 0, b at startB
    float expectA, expectB;  // after the three passes
};
// Each pass moves the pair by the error times the stiffness, shared by the other particle's part
// of the total mass. In LighterMovesMore the error is 2 and the masses 1 and 3, so a moves 2 * 3/4
// = 1.5 and b 0.5. A fixed particle's share is not handed to the other, which is why b needs
// several passes there.
constexpr LinkCase kLinkCases[] = {
    {"StretchedCorrectedInOnePass", 8, 1, 0, 1, 1, 1, 1, 10, 1, 9},
    {"CompressedUsesTheOtherStiffness", 10, 1, 0.5f, 1, 1, 1, 1, 8, -0.875f, 8.875f},  // 9, 9.5, 9.75
    {"FixedFirstLeavesTheSecondItsShare", 8, 1, 0, 1, 1, 0, 1, 10, 0, 8.25f},          // 9, 8.5, 8.25
    {"LighterMovesMore", 8, 1, 0, 1, 3, 1, 3, 10, 1.5f, 9.5f},
    {"KindTwoAndThreeAlike", 8, 1, 0, 1, 1, 1, 3, 10, 1, 9},
    {"OtherKindIgnored", 8, 1, 0, 1, 1, 1, 4, 10, 0, 10},
    {"MassesSummingToZeroIgnored", 8, 1, 0, 0, 0, 1, 1, 10, 0, 10},
};
class FluidLink : public FluidTest, public ::testing::WithParamInterface<LinkCase> {};
TEST_P(FluidLink, ThreePassesTowardTheRestLength)
{
    const LinkCase& c = GetParam();
    auto a = Verlet::Create({.x = 0, .y = 3, .mass = c.massA, .active = c.activeA});
    auto b = Verlet::Create({.x = c.startB, .y = 3, .mass = c.massB});
    flconstraint::Create(a, b, c.length, c.elasticity, c.elasticityi, c.kind);
    flconstraint::update();
    EXPECT_NEAR(a->X, c.expectA, 1e-5);
    EXPECT_NEAR(b->X, c.expectB, 1e-5);
    EXPECT_FLOAT_EQ(a->Y, 3);
    EXPECT_FLOAT_EQ(b->OX, c.startB);  // only positions move
}
INSTANTIATE_TEST_SUITE_P(Fluid, FluidLink, ::testing::ValuesIn(kLinkCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FluidTest, LinkToARemovedParticleIsNotResolved)
{
    auto a = Verlet::Create({.x = 0});
    auto b = Verlet::Create({.x = 10});
    flconstraint::Create(a, b, 8.0f, 1.0f, 1.0f, 1);
    a->remove();  // as a reaction later in the same step would
    flconstraint::update();
    // The link is 2 too long at full stiffness, so b would have moved if the link had been
    // resolved against the removed particle.
    EXPECT_FLOAT_EQ(b->X, 10.0f);
    EXPECT_EQ(w.flconstraintcount, 0);
}

// ==== Bonding in the pair test ====

struct BondCase {
    const char* name;
    VerletDef a, b;
    bool property;  // a property for fluid IDs (1, 1) with radius 4 (pair distance 8), length 3
    bool linked;
    float length, elasticity, elasticityi;
    int kind;
};
// Paired with kFluidB, the reach is 5 + 5 = 10 and the rest length 4 + 4 = 8, while the
// stiffnesses are averaged: (0.5 + 0.3) / 2 = 0.4 and (0.2 + 0.4) / 2 = 0.3.
constexpr VerletDef kFluidA{
    .x = 0, .id = 1, .fluid = 1, .flrad = 5, .fllen = 4, .flflex = 0.5f, .flflexi = 0.2f, .flid = 1};
constexpr VerletDef kFluidB{
    .x = 9, .id = 2, .fluid = 1, .flrad = 5, .fllen = 4, .flflex = 0.3f, .flflexi = 0.4f, .flid = 1};
// A radius of 6 makes two particles 10.5 apart overlap as solids while out of bonding reach, so
// that case also shows that fluid pairs get no solid response.
constexpr VerletDef fluidAt(VerletDef v, float x, float radius = 2)
{
    v.x = x;
    v.radius = radius;
    return v;
}
// Against a solid, the solid's radius stands in for the second fluid value: with radius 4 the
// reach is 3 + 4 = 7 and the rest length 2 + 4 = 6. The stiffnesses are the fluid's own.
constexpr VerletDef kSmallFluid{.x = 0, .id = 1, .fluid = 1, .flrad = 3, .fllen = 2, .flflex = 0.6f, .flflexi = 0.7f};
constexpr VerletDef solidAt(float x) { return {.x = x, .radius = 4, .id = 2}; }
// The last number is the link's kind: 1 for two fluids, 2 when only the first particle is fluid, 3
// when only the second is. The limit of the reach still bonds, as at distance 10. A matching
// property replaces the particles' own values, so its pair distance of 8 refuses a pair 9 apart.
const BondCase kBondCases[] = {
    {"BothFluidOwnValues", kFluidA, kFluidB, false, true, 8, 0.4f, 0.3f, 1},
    {"BothFluidAtTheSumOfRadii", kFluidA, fluidAt(kFluidB, 10), false, true, 8, 0.4f, 0.3f, 1},
    {"BothFluidBeyondReach", fluidAt(kFluidA, 0, 6), fluidAt(kFluidB, 10.5f, 6), false, false, 0, 0, 0, 0},
    {"PropertyNarrowsTheReach", kFluidA, kFluidB, true, false, 0, 0, 0, 0},
    {"PropertyValuesWithinItsReach", kFluidA, fluidAt(kFluidB, 8), true, true, 6, 0.5f, 0.25f, 1},
    {"FluidFirstAgainstSolid", kSmallFluid, solidAt(6), false, true, 6, 0.6f, 0.7f, 2},
    {"FluidFirstAgainstSolidBeyondReach", kSmallFluid, solidAt(7.5f), false, false, 0, 0, 0, 0},
    {"SolidFirstAgainstFluid", solidAt(-6), kSmallFluid, false, true, 6, 0.6f, 0.7f, 3},
};
class FluidBond : public FluidTest, public ::testing::WithParamInterface<BondCase> {};
TEST_P(FluidBond, LinksInsteadOfColliding)
{
    const BondCase& c = GetParam();
    if (c.property) {
        FLProperty::Create(1, 1, /*radius=*/4, /*length=*/3, 0.5f, 0.25f);
    }
    auto a = Verlet::Create(c.a);
    auto b = Verlet::Create(c.b);
    a->friccr = b->friccr = 0.5f;  // a solid response would show in fricap
    CollideVerlets(a, b);
    EXPECT_FLOAT_EQ(a->fricap, 1.0f);
    EXPECT_FLOAT_EQ(b->fricap, 1.0f);
    // Must stop the test on a mismatch, because the checks below read slot 0.
    ASSERT_EQ(w.flconstraintcount, c.linked ? 1 : 0);
    if (c.linked) {
        const flconstraint& link = *w.flconstraints[0];
        EXPECT_EQ(link.v1, a);
        EXPECT_EQ(link.v2, b);
        EXPECT_FLOAT_EQ(link.length, c.length);
        EXPECT_FLOAT_EQ(link.elasticity, c.elasticity);
        EXPECT_FLOAT_EQ(link.elasticityi, c.elasticityi);
        EXPECT_EQ(link.v1v2flag, c.kind);
    }
}
INSTANTIATE_TEST_SUITE_P(Fluid, FluidBond, ::testing::ValuesIn(kBondCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FluidTest, LastMatchingPropertyWinsInEitherOrder)
{
    FLProperty::Create(5, 2, /*radius=*/10, 1, 0.1f, 0.1f);
    FLProperty::Create(2, 5, /*radius=*/10, 2, 0.2f, 0.2f);
    FLProperty::Create(2, 6, /*radius=*/10, 3, 0.3f, 0.3f);
    auto a = Verlet::Create({.x = 0, .id = 1, .fluid = 1, .flid = 2});
    auto b = Verlet::Create({.x = 5, .id = 2, .fluid = 1, .flid = 5});
    CollideVerlets(b, a);
    ASSERT_EQ(w.flconstraintcount, 1);
    // The second property gives 2 * 2 = 4. The first would give 2, and the third, though
    // registered last, would give 6 but does not match fluid ID 5.
    EXPECT_FLOAT_EQ(w.flconstraints[0]->length, 4.0f);
}

TEST_F(FluidTest, SegmentEndNeverBondsAndGetsTheSolidResponse)
{
    auto fluid = Verlet::Create({.x = 0, .id = 1, .friction = 0.5f, .fluid = 1, .flrad = 5, .fllen = 4});
    auto end = Verlet::Create({.x = 3, .id = 2, .friction = 0.5f, .fluid = 1, .flrad = 5});
    // Marks the particle as a segment's end. Without it this pair would bond, being two fluids 3
    // apart with a reach of 10.
    end->ppolyseg = 1;
    CollideVerlets(fluid, end);
    EXPECT_EQ(w.flconstraintcount, 0);
    EXPECT_FLOAT_EQ(fluid->fricap, 0.5f);
}

// The fluid flags are taken before the reactions; sizes and fluid values after them.
TEST_F(FluidTest, BondUsesValuesAsTheReactionsLeftThem)
{
    auto template5 = marker(1.0f, 9);
    template5->Siz = 5.0f;
    template5->fluid = 1;
    template5->flrad = 1.0f;
    FLReaction::Create(1, 2, 0, 0, nullptr, template5);
    auto a = Verlet::Create({.x = 0, .id = 1, .fluid = 1, .flrad = 3, .fllen = 2, .flid = 1});
    auto b = Verlet::Create({.x = 7.5f, .id = 2, .flid = 2});  // radius 2: out of a's reach before the reaction
    // The pair is 7.5 apart and must lie inside the maxsize box, or the reaction would not fire at
    // all.
    w.maxsize = 20;
    CollideVerlets(a, b);
    // With b's old radius the reach is 3 + 2 = 5, short of 7.5; with the copied radius of 5 it is
    // 8, so a link proves that the size was read after the reaction.
    ASSERT_EQ(w.flconstraintcount, 1);
    EXPECT_EQ(w.flconstraints[0]->v1v2flag, 2);         // b counted as solid, as it was before
    EXPECT_FLOAT_EQ(w.flconstraints[0]->length, 7.0f);  // b's new radius plus a's link length
}

TEST_F(FluidTest, PassesLinkRegisteredParticlesByTheirRegistryReferences)
{
    auto a = Verlet::Create({.x = 0, .id = 1, .fluid = 1, .flrad = 5, .fllen = 4});
    auto b = Verlet::Create({.x = 9, .id = 2, .fluid = 1, .flrad = 5, .fllen = 4});
    w.maxsize = 20;
    // The call gets plain references, yet the link has to hold Refs, so these must lead back to
    // the registered particles.
    detail::collideVerlets(w, *a, *b);  // as the passes test pairs: on the records, without references
    ASSERT_EQ(w.flconstraintcount, 1);
    EXPECT_EQ(w.flconstraints[0]->v1, a);
    EXPECT_EQ(w.flconstraints[0]->v2, b);
}

TEST_F(FluidTest, FluidPairIsPulledToItsRestLengthWithinTheStep)
{
    auto a = Verlet::Create({.x = 0, .id = 1, .fluid = 1, .flrad = 5, .fllen = 4, .flflex = 1, .flflexi = 1});
    auto b = Verlet::Create({.x = 9, .id = 2, .fluid = 1, .flrad = 5, .fllen = 4, .flflex = 1, .flflexi = 1});
    w.maxsize = 20;
    step();
    // The pair starts 9 apart with a rest length of 4 + 4 = 8; at full stiffness the first pass
    // closes the gap and the others find nothing left to correct.
    EXPECT_NEAR(distance(*a, *b), 8.0f, 1e-5);
    EXPECT_EQ(w.flconstraintcount, 0);  // made and dropped in the same step
    auto c = Verlet::Create({.x = 100, .radius = 3, .id = 3, .fluid = 1, .flrad = 0.5f, .fllen = 1});
    auto d = Verlet::Create({.x = 102, .radius = 3, .id = 4, .fluid = 1, .flrad = 0.5f, .fllen = 1});
    step();  // overlapping fluid particles out of each other's reach: no solid response either
    // Radii of 3 overlap at distance 2, but the bonding reach is only 0.5 + 0.5 = 1: no link pulls
    // the pair and no collision pushes it apart.
    EXPECT_FLOAT_EQ(d->X - c->X, 2.0f);
}

}  // namespace
}  // namespace kelvara::testing
