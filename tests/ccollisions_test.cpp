// ccollisions_test.cpp: particles against solid constraints: the extended path, the contact
// point from the masses and motions, the lever factors, degenerate masses, the drawings, and
// the contact records with their registry.
#include <cmath>
#include <string>
#include <vector>

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

using platform::DrawCall;

class CcollisionsTest : public KelvaraTest {
protected:
    void SetUp() override { layer.clearCalls(); }

    // A solid constraint between two resting particles of IDs 1 and 2.
    Ref<Constraint> makeSolid(float ax, float ay, float bx, float by, float massA = 1.0f, float massB = 1.0f)
    {
        auto a = Verlet::Create({.x = ax, .y = ay, .mass = massA, .id = 1});
        auto b = Verlet::Create({.x = bx, .y = by, .mass = massB, .id = 2});
        return Constraint::Create(a, b, /*elasticity=*/1.0f, /*breakpoint=*/0, /*solid=*/1, /*length=*/-1.0f);
    }
    // A particle of ID 0 that moved from (ox, oy) to (x, y) in this step.
    Ref<Verlet> makeMover(float ox, float oy, float x, float y, float mass = 1.0f)
    {
        return Verlet::Create({.x = x, .y = y, .mass = mass, .id = 0, .oldOffsetX = ox - x, .oldOffsetY = oy - y});
    }
    const std::vector<DrawCall>& drawn() const { return layer.calls(); }
};

// ==== One contact ====

struct ContactCase {
    const char* name;
    float ax, ay, bx, by;  // the constraint's ends, at rest
    float massA, massB, massP;
    float pox, poy, px, py;  // the particle's old and current position
    float cx, cy;            // expected contact point: where the particle goes
    float newAx, newAy, newBx, newBy;
};
constexpr float kThird = 10.0f / 3.0f;
const ContactCase kContactCases[] = {
    // stopping 1.5 short: the path reaches 2 beyond the particle and crosses
    {"StopsShortOfTheConstraint", 0, 100, 200, 100, 1, 1, 1, 100, 90, 100, 98.5f, 100, 99.5f, 0, 99.5f, 200, 99.5f},
    // the same moving right toward a vertical constraint: the path reaches 2 beyond in x too
    {"StopsShortOfAVerticalConstraint", 100, 0, 100, 200, 1, 1, 1, 90, 100, 98.5f, 100, 99.5f, 100, 99.5f, 0, 99.5f,
     200},
    // a third of the way from the crossing to the particle; both ends move by the shift
    {"MiddleCrossing", 0, 100, 200, 100, 1, 1, 1, 100, 90, 100, 110, 100, 100 + kThird, 0, 100 + kThird, 200,
     100 + kThird},
    // a quarter of the way from A: A moves three times the shift, B a third of it
    {"QuarterFromA", 0, 100, 200, 100, 1, 1, 1, 50, 90, 50, 110, 50, 100 + kThird, 0, 110, 200, 100 + kThird / 3},
    // a vertical constraint measures the lever along y
    {"Vertical", 100, 0, 100, 200, 1, 1, 1, 90, 50, 110, 50, 100 + kThird, 50, 110, 0, 100 + kThird / 3, 200},
    // A twice as heavy: M = 4, shift 2.5; A moves by half of it, B by twice
    {"HeavierA", 0, 100, 200, 100, 2, 1, 1, 100, 90, 100, 110, 100, 102.5f, 0, 101.25f, 200, 105},
    // our choice for degenerate masses: an end of mass 0 follows with ratio 1 ...
    {"MasslessA", 0, 100, 200, 100, 0, 1, 1, 100, 90, 100, 110, 100, 105, 0, 105, 200, 100},
    {"MasslessEnds", 0, 100, 200, 100, 0, 0, 1, 100, 90, 100, 110, 100, 110, 0, 110, 200, 110},
    // ... and three masses adding up to 0 weigh equally
    {"AllMassless", 0, 100, 200, 100, 0, 0, 0, 100, 90, 100, 110, 100, 100 + kThird, 0, 100 + kThird, 200,
     100 + kThird},
    {"MassesSumToZero", 0, 100, 200, 100, 1, 1, -2, 100, 90, 100, 110, 100, 100 + kThird, 0, 100 + kThird, 200,
     100 + kThird},
};

class SolidContact : public CcollisionsTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(SolidContact, MovesAllThreeAndDrawsTheContact)
{
    const ContactCase& c = GetParam();
    auto solid = makeSolid(c.ax, c.ay, c.bx, c.by, c.massA, c.massB);
    auto p = makeMover(c.pox, c.poy, c.px, c.py, c.massP);
    EXPECT_EQ(CollideConstraints(), 0);
    constexpr float kTol = 1e-4f;
    const Verlet& a = *solid->v1;
    const Verlet& b = *solid->v2;
    for (float value : {p->X, p->Y, a.X, a.Y, b.X, b.Y}) {
        ASSERT_TRUE(std::isfinite(value));
    }
    EXPECT_NEAR(p->X, c.cx, kTol);
    EXPECT_NEAR(p->Y, c.cy, kTol);
    EXPECT_NEAR(a.X, c.newAx, kTol);
    EXPECT_NEAR(a.Y, c.newAy, kTol);
    EXPECT_NEAR(b.X, c.newBx, kTol);
    EXPECT_NEAR(b.Y, c.newBy, kTol);
    // each old position is where the particle was when the contact was found
    EXPECT_FLOAT_EQ(p->OX, c.px);
    EXPECT_FLOAT_EQ(p->OY, c.py);
    EXPECT_FLOAT_EQ(a.OX, c.ax);
    EXPECT_FLOAT_EQ(a.OY, c.ay);
    EXPECT_FLOAT_EQ(b.OY, c.by);
    ASSERT_EQ(drawn().size(), 1u);
    const DrawCall& oval = drawn()[0];
    EXPECT_EQ(oval.kind, DrawCall::Kind::Oval);
    ASSERT_EQ(oval.args.size(), 4u);
    EXPECT_NEAR(oval.args[0], c.cx - 4, kTol);
    EXPECT_NEAR(oval.args[1], c.cy - 4, kTol);
    EXPECT_FLOAT_EQ(oval.args[2], 8.0f);
    EXPECT_FLOAT_EQ(oval.args[3], 8.0f);
    EXPECT_EQ(w.ccollisioncount, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, SolidContact, ::testing::ValuesIn(kContactCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(CcollisionsTest, MovingEndsCarryTheContactPoint)
{
    auto solid = makeSolid(0, 100, 200, 100);
    solid->v1->OY = 99.0f;  // both ends moving down by 1
    solid->v2->OY = 99.0f;
    auto p = makeMover(100, 90, 100, 110);
    CollideConstraints();
    EXPECT_NEAR(p->Y, 104.0f, 1e-4);  // 100 + 10/3 + 1/3 + 1/3
    EXPECT_NEAR(solid->v1->Y, 104.0f, 1e-4);
    EXPECT_FLOAT_EQ(solid->v1->OY, 100.0f);
}

// ==== No contact ====

TEST_F(CcollisionsTest, NothingHappensWithoutACrossing)
{
    const struct {
        const char* name;
        float pox, poy, px, py;
        int particleID;
        int solid;
    } kCases[] = {
        {"stopping 2.5 short", 100, 90, 100, 97.5f, 0, 1},
        {"at rest", 100, 99, 100, 99, 0, 1},
        {"moving along the line", -50, 100, 50, 100, 0, 1},
        {"crossing beyond the end", 250, 90, 250, 110, 0, 1},
        {"sharing an end's ID", 100, 90, 100, 110, 2, 1},
        {"crossing a constraint that is not solid", 100, 90, 100, 110, 0, 0},
    };
    for (const auto& c : kCases) {
        World fresh;
        WorldScope scope(fresh);
        layer.clearCalls();
        auto a = Verlet::Create({.x = 0, .y = 100, .id = 1});
        auto b = Verlet::Create({.x = 200, .y = 100, .id = 2});
        Constraint::Create(a, b, 1.0f, 0, c.solid, -1.0f);
        auto p = Verlet::Create(
            {.x = c.px, .y = c.py, .id = c.particleID, .oldOffsetX = c.pox - c.px, .oldOffsetY = c.poy - c.py});
        CollideConstraints();
        EXPECT_FLOAT_EQ(p->X, c.px) << c.name;
        EXPECT_FLOAT_EQ(p->Y, c.py) << c.name;
        EXPECT_FLOAT_EQ(p->OY, c.poy) << c.name;
        EXPECT_FLOAT_EQ(a->Y, 100.0f) << c.name;
        EXPECT_TRUE(drawn().empty()) << c.name;
    }
}

TEST_F(CcollisionsTest, OldPositionInsideTheSweptQuadrilateralIsDrawn)
{
    // the constraint moved up from y 100 to y 90 and passed a resting particle at y 95
    auto solid = makeSolid(0, 90, 200, 90);
    solid->v1->OY = 100.0f;
    solid->v2->OY = 100.0f;
    auto inside = makeMover(100, 95, 100, 95);
    auto outside = makeMover(300, 95, 300, 95);
    CollideConstraints();
    const std::vector<DrawCall> expected = {{DrawCall::Kind::Polygon, {0, 90, 0, 100, 200, 100, 200, 90}, "", nullptr}};
    EXPECT_EQ(drawn(), expected);
    EXPECT_FLOAT_EQ(inside->Y, 95.0f);  // nothing else happens
    EXPECT_FLOAT_EQ(solid->v1->Y, 90.0f);
}

TEST_F(CcollisionsTest, DrawsInWorldCoordinatesWithTheCurrentState)
{
    w.camx = 50.0f;
    w.zoomx = 2.0f;
    w.zoomy = 2.0f;
    layer.setColor(10, 20, 30);
    layer.clearCalls();
    makeSolid(0, 100, 200, 100);
    makeMover(100, 90, 100, 110);
    CollideConstraints();
    ASSERT_EQ(drawn().size(), 1u);  // no change of colour, alpha, blend, rotation or scale
    EXPECT_EQ(drawn()[0].kind, DrawCall::Kind::Oval);
    EXPECT_FLOAT_EQ(drawn()[0].args[0], 96.0f);
}

TEST_F(CcollisionsTest, LastOfTwoContactsDecides)
{
    auto upper = makeSolid(0, 100, 200, 100);
    auto lower = makeSolid(0, 104, 200, 104);
    auto p = makeMover(100, 90, 100, 110);
    CollideConstraints();
    EXPECT_NEAR(p->Y, 106.0f, 1e-4);  // 104 + (110 - 104) / 3, from the second record
    EXPECT_FLOAT_EQ(p->OY, 110.0f);   // both records hold the same old position
    EXPECT_NEAR(upper->v1->Y, 100 + kThird, 1e-4);
    EXPECT_EQ(drawn().size(), 2u);
}

// ==== Records and their registry ====

TEST_F(CcollisionsTest, BusyPassCutsTheRegistryBack)
{
    const struct {
        int contacts;
        std::size_t slotsAfter;
    } kCases[] = {{100, 150}, {101, 10}};
    for (const auto& c : kCases) {
        World fresh;
        WorldScope scope(fresh);
        makeSolid(0, 100, 1000, 100);
        for (int i = 0; i < c.contacts; ++i) {
            const float x = 5.0f + 9.0f * static_cast<float>(i);
            makeMover(x, 90, x, 110);
        }
        CollideConstraints();
        EXPECT_EQ(fresh.ccollisioncount, 0) << c.contacts;
        EXPECT_EQ(fresh.ccollisions.size(), c.slotsAfter) << c.contacts;
        EXPECT_NEAR(fresh.verlets[2]->Y, 100 + kThird * 1.0f, 0.5) << "the contacts were applied";
    }
}

TEST_F(CcollisionsTest, CreateRecordsWhereTheParticlesAreNow)
{
    auto solid = makeSolid(1, 2, 3, 4);
    auto p = Verlet::Create({.x = 5, .y = 6, .active = 0});
    auto rec = ccollide::Create(solid, p, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(rec->c, solid);
    EXPECT_EQ(rec->v, p);
    EXPECT_FLOAT_EQ(rec->ocv1x, 1.0f);
    EXPECT_FLOAT_EQ(rec->ocv1y, 2.0f);
    EXPECT_FLOAT_EQ(rec->ocv2x, 3.0f);
    EXPECT_FLOAT_EQ(rec->ocv2y, 4.0f);
    EXPECT_FLOAT_EQ(rec->ovx, 5.0f);
    EXPECT_FLOAT_EQ(rec->ovy, 6.0f);
    EXPECT_EQ(w.ccollisioncount, 1);
    EXPECT_FLOAT_EQ(p->X, 5.0f);  // nothing moves yet

    EXPECT_EQ(ccollide::update(), 0);  // moves even a fixed particle
    EXPECT_FLOAT_EQ(solid->v1->X, 11.0f);
    EXPECT_FLOAT_EQ(solid->v1->OX, 1.0f);
    EXPECT_FLOAT_EQ(solid->v2->Y, 14.0f);
    EXPECT_FLOAT_EQ(solid->v2->OY, 4.0f);
    EXPECT_FLOAT_EQ(p->X, 15.0f);
    EXPECT_FLOAT_EQ(p->Y, 16.0f);
    EXPECT_FLOAT_EQ(p->OX, 5.0f);
    EXPECT_EQ(w.ccollisioncount, 0);
}

TEST_F(CcollisionsTest, RegistryGrowsAtTheNinetyEighthRecord)
{
    auto solid = makeSolid(0, 0, 10, 0);
    auto p = Verlet::Create({});
    for (int i = 1; i <= 97; ++i) {
        ccollide::Create(solid, p, 0, 0, 0, 0, 0, 0);
    }
    EXPECT_EQ(w.ccollisions.size(), 100u);
    ccollide::Create(solid, p, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(w.ccollisions.size(), 150u);
    EXPECT_EQ(ccollide::clear(), 0);  // 98 records: not cut back
    EXPECT_EQ(w.ccollisions.size(), 150u);
    EXPECT_EQ(w.ccollisioncount, 0);
}

}  // namespace
}  // namespace kelvara::testing
