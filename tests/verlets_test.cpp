// verlets_test.cpp: the particle record, its registry, the size bound, setters, removal and
// look-up by name.
#include <functional>
#include <tuple>

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

using VerletsTest = KelvaraTest;

// Neighbouring arguments carry different values, so two swapped in the long positional list would
// show up in the wrong fields. Beyond the arguments, the test pins what Create sets by itself and
// what it leaves at the record's defaults.
TEST_F(VerletsTest, CreateSetsEveryArgumentAndKeepsDefaults)
{
    auto v = Verlet::Create(/*x=*/10.0f, /*y=*/20.0f, /*radius=*/3.0f, /*mass=*/2.5f, /*id=*/7, /*active=*/0,
                            /*oldOffsetX=*/3.0f, /*oldOffsetY=*/-2.0f, /*friction=*/0.25f, /*fluid=*/1,
                            /*flrad=*/4.0f, /*fllen=*/5.0f, /*flflex=*/0.5f, /*flflexi=*/0.75f, /*flid=*/9);
    const Verlet& p = *v;
    EXPECT_FLOAT_EQ(p.X, 10.0f);
    EXPECT_FLOAT_EQ(p.Y, 20.0f);
    // NX and NY start at the current position, not at the old one that the offset shifts.
    EXPECT_FLOAT_EQ(p.NX, 10.0f);
    EXPECT_FLOAT_EQ(p.NY, 20.0f);
    EXPECT_FLOAT_EQ(p.OX, 13.0f);  // the offset lies on the old position: velocity (-3, 2)
    EXPECT_FLOAT_EQ(p.OY, 18.0f);
    EXPECT_FLOAT_EQ(p.Siz, 3.0f);
    EXPECT_FLOAT_EQ(p.mass, 2.5f);
    EXPECT_EQ(p.ID, 7);
    EXPECT_EQ(p.active, 0);
    EXPECT_FLOAT_EQ(p.friccr, 0.25f);
    EXPECT_EQ(p.fluid, 1);
    EXPECT_FLOAT_EQ(p.flrad, 4.0f);
    EXPECT_FLOAT_EQ(p.fllen, 5.0f);
    EXPECT_FLOAT_EQ(p.flflex, 0.5f);
    EXPECT_FLOAT_EQ(p.flflexi, 0.75f);
    EXPECT_EQ(p.flid, 9);
    // set by Create regardless of the arguments
    EXPECT_FLOAT_EQ(p.fricap, 1.0f);
    // The flag reads the other way round from its name: show() sets 1 and hide() sets 0, so a
    // particle made by Create is drawn from the start.
    EXPECT_EQ(p.hidden, 1);
    EXPECT_FLOAT_EQ(p.VX, 0.0f);
    EXPECT_EQ(p.done, 0);
    EXPECT_EQ(p.Collided, 0);
    // defaults
    EXPECT_EQ(p.deleted, 0);
    EXPECT_EQ(p.ghost, 0);
    EXPECT_EQ(p.ppolyseg, 0);
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.image, nullptr);
    EXPECT_EQ(p.GD, nullptr);
    EXPECT_FLOAT_EQ(p.alph, 1.0f);
    EXPECT_FLOAT_EQ(p.sclx, 1.0f);
    EXPECT_FLOAT_EQ(p.scly, 1.0f);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.blendmode, 3);
    // registered
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(w.verletcount, 1);
    // The particle's index and its slot must agree, since the registry finds a particle's place
    // through that index.
    EXPECT_EQ(w.verlets[0], v);
}

// Every named value reaches the field the positional Create sets, and what a definition leaves
// out is a resting, active, solid particle of radius 2 and mass 1.
TEST_F(VerletsTest, CreateByDefinitionMatchesThePositionalCreate)
{
    // The same fifteen values go in twice, once by name and once by position, so that a named
    // value routed to the wrong field makes the tuples differ.
    auto named = Verlet::Create({.x = 10,
                                 .y = 20,
                                 .radius = 3,
                                 .mass = 2.5f,
                                 .id = 7,
                                 .active = 0,
                                 .oldOffsetX = 3,
                                 .oldOffsetY = -2,
                                 .friction = 0.25f,
                                 .fluid = 1,
                                 .flrad = 4,
                                 .fllen = 5,
                                 .flflex = 0.5f,
                                 .flflexi = 0.75f,
                                 .flid = 9});
    auto positional = Verlet::Create(10, 20, 3, 2.5f, 7, 0, 3, -2, 0.25f, 1, 4, 5, 0.5f, 0.75f, 9);
    auto fields = [](const Verlet& p) {
        // The tuple holds copies and compares floats exactly, which works because both particles
        // are built from the same literals. The index stays out of it, as the two particles sit in
        // different slots.
        return std::tuple(p.X, p.Y, p.OX, p.OY, p.NX, p.NY, p.Siz, p.mass, p.ID, p.active, p.friccr, p.fluid, p.flrad,
                          p.fllen, p.flflex, p.flflexi, p.flid, p.fricap, p.hidden);
    };
    EXPECT_EQ(fields(*named), fields(*positional));
    auto plain = Verlet::Create(VerletDef{});
    // The fourth particle is made inside the comparison itself. It stays registered although the
    // test keeps no handle to it, hence the count of 4 below.
    EXPECT_EQ(fields(*plain), fields(*Verlet::Create(0, 0, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
    EXPECT_EQ(w.verletcount, 4);
    EXPECT_EQ(named->index, 0);
}

TEST_F(VerletsTest, FreshRecordHoldsDefaults)
{
    // A record built without Create enters no registry and differs from a created one: hidden and
    // fricap are 0 here, while Create sets both to 1.
    const Verlet p;
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.hidden, 0);
    EXPECT_FLOAT_EQ(p.fricap, 0.0f);
    EXPECT_FLOAT_EQ(p.alph, 1.0f);
    EXPECT_EQ(p.blendmode, 3);
}

// The loop stops at 398 because that is the first count after the second growth. ASSERT is used so
// that one wrong size ends the test instead of repeating the failure for each later particle.
TEST_F(VerletsTest, RegistryGrowsByThreeHundredWhenTwoSlotsAreLeft)
{
    for (int n = 1; n <= 398; ++n) {
        Verlet::Create({.x = static_cast<float>(n)});
        // 97 particles leave three of 100 slots free. The 98th leaves two, so the array goes to
        // 400; in the same way the 398th leaves two of 400 and takes it to 700.
        const std::size_t expected = n <= 97 ? 100u : (n <= 397 ? 400u : 700u);
        ASSERT_EQ(w.verlets.size(), expected) << "after particle " << n;
        ASSERT_EQ(w.verletcount, n);
    }
    // growth keeps every particle in its slot
    for (int i = 0; i < w.verletcount; ++i) {
        ASSERT_EQ(w.verlets[static_cast<std::size_t>(i)]->index, i);
        // The first loop used its counter, starting at 1, as the x position, so the particle in
        // slot i must still have x = i + 1.
        ASSERT_FLOAT_EQ(w.verlets[static_cast<std::size_t>(i)]->X, static_cast<float>(i + 1));
    }
}

// ==== The size bound ====

struct MaxsizeCase {
    // Becomes the last part of the generated test name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    // The bound in force just before the particle is created.
    int before;
    float radius;
    float flrad;
    // The bound after Create, as a whole number with the fraction dropped.
    int expected;
};
// The extent is 2 * r + 2, with r the larger of radius and flrad, and it replaces the bound only
// when greater. Radius 12 beside flrad 10 gives 26, not 22. The fraction is dropped at the end:
// cutting 3.7 to 3 first would give 8 and leave the bound alone.
constexpr MaxsizeCase kCreateMaxsizeCases[] = {
    {"FractionalRadiusRoundsAfterDoubling", 8, 3.7f, 0.0f, 9},  // 2 * 3.7 + 2 = 9.4
    {"SmallerRadiusLeavesIt", 8, 2.0f, 0.0f, 8},                // 6 is not above 8
    {"NeverLowered", 50, 3.0f, 0.0f, 50},
    {"FluidRadiusCountsWithoutFluidFlag", 0, 1.0f, 10.0f, 22},
    {"LargerOfBothWins", 0, 12.0f, 10.0f, 26},
    {"EqualExtentLeavesIt", 9, 3.5f, 0.0f, 9},  // 9.0 is not greater than 9
};
class CreateMaxsize : public KelvaraTest, public ::testing::WithParamInterface<MaxsizeCase> {};
TEST_P(CreateMaxsize, RaisesToTruncatedExtent)
{
    const MaxsizeCase& c = GetParam();
    // Set by hand so that each case starts from its own bound, whatever the fixture left there.
    w.maxsize = c.before;
    Verlet::Create({.radius = c.radius, .flrad = c.flrad});
    EXPECT_EQ(w.maxsize, c.expected);
}
INSTANTIATE_TEST_SUITE_P(Verlets, CreateMaxsize, ::testing::ValuesIn(kCreateMaxsizeCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(VerletsTest, OnlyCreateAndFluidPropertiesRaiseMaxsize)
{
    auto v = Verlet::Create({.radius = 1.0f});
    EXPECT_EQ(w.maxsize, 4);
    v->setradius(20.0f);
    EXPECT_EQ(w.maxsize, 4);  // catches up at the next particle pass
    // 2 * 30 + 2 = 62. The small particle created next has an extent of only 4 and must not pull
    // the bound down again.
    auto big = Verlet::Create(0, 0, /*radius=*/30.0f, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const int afterBig = w.maxsize;
    EXPECT_EQ(afterBig, 62);
    auto small = Verlet::Create({.radius = 1.0f});
    // This copies radius 30 into the small particle. The bound of 62 already covers that size, so
    // it has to stay as it is.
    small->replaceproperties(big);
    EXPECT_EQ(w.maxsize, afterBig);
    small->setfluidproperties(1, /*fluidRadius=*/40.7f, 2.0f, 0.5f, 0.5f, 3);
    EXPECT_EQ(w.maxsize, 83);  // 2 * 40.7 + 2 = 83.4
}

// ==== Setters ====

struct SetterCase {
    const char* name;
    // Runs one setter, or a short sequence where the second call builds on the first or undoes it.
    std::function<void(Verlet&)> apply;
    std::function<void(const Verlet&)> check;
};
// Each case starts from the particle made in the test body: position (10, 20), old position (8,
// 21). The expected numbers follow from that. Angles are summed without wrapping, so 10 + 5 - 20
// stays at -5 and does not become 355.
const SetterCase kSetterCases[] = {
    {"SetpositionKeepsVelocity", [](Verlet& v) { v.setposition(50, -7); },
     [](const Verlet& v) {
         EXPECT_FLOAT_EQ(v.X, 50.0f);
         EXPECT_FLOAT_EQ(v.Y, -7.0f);
         // Velocity is the current position minus the old one, so the old position must move
         // along: x goes from 10 to 50 and OX from 8 to 48. Were OX left behind, the particle
         // would shoot off at the next step.
         EXPECT_FLOAT_EQ(v.X - v.OX, 2.0f);  // made with velocity (2, -1)
         EXPECT_FLOAT_EQ(v.Y - v.OY, -1.0f);
         EXPECT_FLOAT_EQ(v.NX, 10.0f);  // untouched
     }},
    {"MoveBecomesVelocity", [](Verlet& v) { v.move(3, 4); },
     [](const Verlet& v) {
         EXPECT_FLOAT_EQ(v.X, 13.0f);
         EXPECT_FLOAT_EQ(v.Y, 24.0f);
         // Only the current position moves, so the shift adds to the velocity already there: 13 -
         // 8 = 5 in x and 24 - 21 = 3 in y.
         EXPECT_FLOAT_EQ(v.X - v.OX, 5.0f);
         EXPECT_FLOAT_EQ(v.Y - v.OY, 3.0f);
     }},
    {"SetThenAddVelocity", [](Verlet& v) { v.setvelocity(2.0f, 0.0f), v.addvelocity(1.0f, 0.0f); },
     [](const Verlet& v) {
         // setvelocity replaces the starting velocity (2, -1), and addvelocity then adds to the
         // result: 2 + 1 = 3 in x, with nothing left of the -1 in y. Both work through the old
         // position, so X stays at 10.
         EXPECT_FLOAT_EQ(v.X - v.OX, 3.0f);
         EXPECT_FLOAT_EQ(v.Y - v.OY, 0.0f);
         EXPECT_FLOAT_EQ(v.X, 10.0f);
     }},
    {"HideThenShowDraws", [](Verlet& v) { v.hide(), v.show(); }, [](const Verlet& v) { EXPECT_EQ(v.hidden, 1); }},
    {"HideStopsDrawing", [](Verlet& v) { v.hide(); }, [](const Verlet& v) { EXPECT_EQ(v.hidden, 0); }},
    {"Setfriction", [](Verlet& v) { v.setfriction(0.3f); }, [](const Verlet& v) { EXPECT_FLOAT_EQ(v.friccr, 0.3f); }},
    {"Setmass", [](Verlet& v) { v.setmass(4.5f); }, [](const Verlet& v) { EXPECT_FLOAT_EQ(v.mass, 4.5f); }},
    {"Deactivate", [](Verlet& v) { v.deactivate(); }, [](const Verlet& v) { EXPECT_EQ(v.active, 0); }},
    {"DeactivateThenActivate", [](Verlet& v) { v.deactivate(), v.activate(); },
     [](const Verlet& v) { EXPECT_EQ(v.active, 1); }},
    {"Setghost", [](Verlet& v) { v.setghost(); }, [](const Verlet& v) { EXPECT_EQ(v.ghost, 1); }},
    {"SetghostThenUnghost", [](Verlet& v) { v.setghost(), v.unghost(); },
     [](const Verlet& v) { EXPECT_EQ(v.ghost, 0); }},
    {"Setradius", [](Verlet& v) { v.setradius(2.9f); }, [](const Verlet& v) { EXPECT_FLOAT_EQ(v.Siz, 2.9f); }},
    {"RotateAdds", [](Verlet& v) { v.setangle(10.0f), v.rotate(5.0f), v.rotate(-20.0f); },
     [](const Verlet& v) { EXPECT_FLOAT_EQ(v.angle, -5.0f); }},
    {"Blend", [](Verlet& v) { v.blend(4); }, [](const Verlet& v) { EXPECT_EQ(v.blendmode, 4); }},
    {"Color", [](Verlet& v) { v.color(1, 2, 3); },
     [](const Verlet& v) {
         EXPECT_EQ(v.r, 1);
         EXPECT_EQ(v.g, 2);
         EXPECT_EQ(v.b, 3);
     }},
    {"Scale", [](Verlet& v) { v.scale(2.0f, 0.5f); },
     [](const Verlet& v) {
         EXPECT_FLOAT_EQ(v.sclx, 2.0f);
         EXPECT_FLOAT_EQ(v.scly, 0.5f);
     }},
    {"Alpha", [](Verlet& v) { v.alpha(0.25f); }, [](const Verlet& v) { EXPECT_FLOAT_EQ(v.alph, 0.25f); }},
    {"Setfluidproperties", [](Verlet& v) { v.setfluidproperties(1, 3.0f, 4.0f, 0.5f, 0.25f, 6); },
     [](const Verlet& v) {
         EXPECT_EQ(v.fluid, 1);
         EXPECT_FLOAT_EQ(v.flrad, 3.0f);
         EXPECT_FLOAT_EQ(v.fllen, 4.0f);
         EXPECT_FLOAT_EQ(v.flflex, 0.5f);
         EXPECT_FLOAT_EQ(v.flflexi, 0.25f);
         EXPECT_EQ(v.flid, 6);
     }},
};
class VerletSetter : public KelvaraTest, public ::testing::WithParamInterface<SetterCase> {};
TEST_P(VerletSetter, ChangesOnlyItsFields)
{
    // The offsets are added to the position to give the old one, (8, 21), so a negative offset
    // means a positive velocity.
    auto v = Verlet::Create({.x = 10.0f, .y = 20.0f, .oldOffsetX = -2.0f, .oldOffsetY = 1.0f});  // velocity (2, -1)
    GetParam().apply(*v);
    GetParam().check(*v);
}
INSTANTIATE_TEST_SUITE_P(Verlets, VerletSetter, ::testing::ValuesIn(kSetterCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(VerletsTest, AttachimageStoresTheHandle)
{
    auto v = Verlet::Create({});
    auto img = std::make_shared<Image>();
    v->attachimage(img);
    // The pointers are compared, so the particle must share this very image and not hold a copy of
    // it.
    EXPECT_EQ(v->image, img);
}

// The source gets telling values in fields that are copied and in some that are not, and the
// target gets state of its own. A field copied by mistake, or forgotten, therefore changes a
// checked value.
TEST_F(VerletsTest, ReplacepropertiesCopiesExactlyTheBodyFilterDrawingAndFluidFields)
{
    auto source = Verlet::Create(100, 200, /*radius=*/5, /*mass=*/6, /*id=*/7, /*active=*/0, 1, 1, /*friction=*/0.4f,
                                 /*fluid=*/1, 8, 9, 0.1f, 0.2f, /*flid=*/11);
    Verlet& s = *source;
    s.fricap = 0.3f;
    s.hidden = 0;
    s.ghost = 1;
    s.image = std::make_shared<Image>();
    s.angle = 12;
    s.alph = 0.5f;
    s.sclx = 2;
    s.scly = 3;
    s.color(1, 2, 3);
    s.blendmode = 5;
    // The name, ppolyseg and fricacx are set on the source only to prove that they stay behind.
    s.name = "source";
    s.ppolyseg = 1;
    s.fricacx = 13;

    auto target = Verlet::Create({.x = 1, .y = 2, .oldOffsetX = -1, .oldOffsetY = 0});
    Verlet& t = *target;
    // Name, working state and velocity belong to the target itself and must survive the call with
    // these values.
    t.name = "target";
    t.NX = 4;
    t.ncnt = 5;
    t.Collided = 1;
    t.done = 1;
    t.VX = 6;
    t.replaceproperties(source);

    EXPECT_FLOAT_EQ(t.Siz, 5);
    EXPECT_EQ(t.ID, 7);
    EXPECT_FLOAT_EQ(t.mass, 6);
    EXPECT_EQ(t.active, 0);
    EXPECT_FLOAT_EQ(t.fricap, 0.3f);
    EXPECT_FLOAT_EQ(t.friccr, 0.4f);
    EXPECT_EQ(t.hidden, 0);
    EXPECT_EQ(t.ghost, 1);
    EXPECT_EQ(t.image, s.image);
    EXPECT_FLOAT_EQ(t.angle, 12);
    EXPECT_FLOAT_EQ(t.alph, 0.5f);
    EXPECT_FLOAT_EQ(t.sclx, 2);
    EXPECT_FLOAT_EQ(t.scly, 3);
    EXPECT_EQ(t.r, 1);
    EXPECT_EQ(t.g, 2);
    EXPECT_EQ(t.b, 3);
    EXPECT_EQ(t.blendmode, 5);
    EXPECT_EQ(t.fluid, 1);
    EXPECT_FLOAT_EQ(t.flrad, 8);
    EXPECT_FLOAT_EQ(t.fllen, 9);
    EXPECT_FLOAT_EQ(t.flflex, 0.1f);
    EXPECT_FLOAT_EQ(t.flflexi, 0.2f);
    EXPECT_EQ(t.flid, 11);
    // a solid particle became fluid in place, at its own position and velocity
    EXPECT_FLOAT_EQ(t.X, 1);
    EXPECT_FLOAT_EQ(t.Y, 2);
    EXPECT_FLOAT_EQ(t.OX, 0);
    EXPECT_FLOAT_EQ(t.NX, 4);
    EXPECT_FLOAT_EQ(t.VX, 6);
    EXPECT_EQ(t.name, "target");
    // The source holds slot 0. If the index were copied too, two particles would claim that slot,
    // and removing the target would hit the wrong entry.
    EXPECT_EQ(t.index, 1);
    EXPECT_EQ(t.deleted, 0);
    EXPECT_EQ(t.ncnt, 5);
    EXPECT_EQ(t.Collided, 1);
    EXPECT_EQ(t.done, 1);
    EXPECT_EQ(t.ppolyseg, 0);
    EXPECT_FLOAT_EQ(t.fricacx, 0);
}

// ==== Removal ====

class VerletRemoval : public KelvaraTest {
protected:
    // The test's own handles keep removed particles alive, so their marks and indices can still be
    // read afterwards.
    std::vector<Ref<Verlet>> five;
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i) {
            five.push_back(Verlet::Create({.x = static_cast<float>(i)}));
        }
    }
    // Checks the link both ways: each slot names the expected particle, and that particle's index
    // names the slot. Slots at or past the count are not compared here, since they may still hold
    // old references.
    void expectRegistered(const std::vector<Ref<Verlet>>& order)
    {
        // A wrong count ends this helper before the loop compares slots, but the calling test
        // carries on.
        ASSERT_EQ(w.verletcount, static_cast<int>(order.size()));
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(w.verlets[i], order[i]) << "slot " << i;
            EXPECT_EQ(order[i]->index, static_cast<int>(i));
        }
        EXPECT_EQ(detail::checkRegistries(w), "");
    }
};

TEST_F(VerletRemoval, LastParticleTakesTheFreedSlot)
{
    // The gap is filled by moving the last particle, not by shifting the rest: five[4] goes from
    // slot 4 to slot 3 and its index changes with it. Order in the registry is therefore not kept,
    // and an index held elsewhere can go stale.
    five[3]->remove();
    expectRegistered({five[0], five[1], five[2], five[4]});
    EXPECT_EQ(five[3]->deleted, 1);
    // Slot 3 now belongs to five[4], so the index of a removed particle must no longer be used to
    // reach the registry.
    EXPECT_EQ(five[3]->index, 3);      // keeps its old index
    EXPECT_EQ(w.verlets[4], five[4]);  // the vacated slot keeps its reference until overwritten
    auto next = Verlet::Create({});
    EXPECT_EQ(w.verlets[4], next);
}

TEST_F(VerletRemoval, RemovingTheLastChangesOnlyCountAndMark)
{
    // There is nothing to move, so the slot goes on naming the removed particle; only the count
    // puts it outside the registry.
    five[4]->remove();
    expectRegistered({five[0], five[1], five[2], five[3]});
    EXPECT_EQ(five[4]->deleted, 1);
    EXPECT_EQ(w.verlets[4], five[4]);
}

TEST_F(VerletRemoval, RepeatedRemovalLeavesTheRegistryAlone)
{
    five[1]->remove();  // five[4] moves into slot 1
    five[1]->remove();  // would take five[4] out again if it were not ignored
    expectRegistered({five[0], five[4], five[2], five[3]});
    // Here the particle is last, at slot 3 of four, and its vacated slot still names it. Comparing
    // the slot with the particle would not be enough to stop the second call, which would then
    // take the count from 3 to 2.
    five[3]->remove();
    five[3]->remove();
    expectRegistered({five[0], five[4], five[2]});
}

TEST_F(VerletRemoval, UnregisteredParticleIsIgnored)
{
    auto stray = std::make_shared<Verlet>();  // never registered; index 0 names another particle's slot
    stray->remove();
    // An ignored call leaves no mark either, and five[0], which really owns slot 0, stays
    // registered.
    EXPECT_EQ(stray->deleted, 0);
    expectRegistered(five);
}

TEST_F(VerletRemoval, RemovedParticleStaysAliveUntilTheStepEnds)
{
    // A weak pointer observes the particle's lifetime without prolonging it.
    std::weak_ptr<Verlet> watch = five[2];
    Verlet* raw = five[2].get();
    five[2].reset();  // now only the registry holds it
    // five[4] takes over slot 2, so the slot no longer holds the removed particle. It must be kept
    // alive in some other way until the step ends, or the raw pointer would dangle right here.
    raw->remove();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(raw->deleted, 1);
    // After this step the raw pointer must not be followed any more; only the weak pointer can
    // still be asked.
    step();
    EXPECT_TRUE(watch.expired());
}

// ==== Look-up by name ====

TEST_F(VerletsTest, FindVerletByExactName)
{
    EXPECT_EQ(FindVerlet(""), nullptr);  // empty registry
    auto a = Verlet::Create({});
    auto b = Verlet::Create({});
    auto c = Verlet::Create({});
    EXPECT_EQ(FindVerlet(""), a);  // every name defaults to the empty string
    b->name = "ball";
    c->name = "ball";
    a->name = "Ball";
    // Both b in slot 1 and c in slot 2 bear this name, and the search settles on the lower slot,
    // not on the latest particle to be named.
    EXPECT_EQ(FindVerlet("ball"), b);  // the lower slot of two
    EXPECT_EQ(FindVerlet("Ball"), a);  // case-sensitive
    EXPECT_EQ(FindVerlet("bal"), nullptr);
    EXPECT_EQ(FindVerlet("balls"), nullptr);
    // Filling the gap can change which of several particles with the same name is found, because
    // the match depends on slot order.
    b->remove();  // c moves into slot 1, b is no longer found
    EXPECT_EQ(FindVerlet("ball"), c);
}

}  // namespace
}  // namespace kelvara::testing
