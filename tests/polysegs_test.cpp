// polysegs_test.cpp: line segments: creation with end particles, the registry, repositioning,
// turning, removal, and the swept contact of particles with segments.
#include <memory>
#include <ostream>
#include <string>

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

class PolysegsTest : public KelvaraTest {
protected:
    void SetUp() override
    {
        SetBounds(-1000, -1000, 3000, 3000);
        w.gravityy = 0.0f;
    }
};

// ==== Creation, registry, editing ====

TEST_F(PolysegsTest, CreateMakesFixedEndParticles)
{
    auto s = Polyseg::Create(/*x1=*/10, /*y1=*/20, /*x2=*/110, /*y2=*/40, /*friction=*/0.25f, /*id=*/4);
    EXPECT_FLOAT_EQ(s->X1, 10.0f);
    EXPECT_FLOAT_EQ(s->Y2, 40.0f);
    EXPECT_FLOAT_EQ(s->Friction, 0.25f);
    EXPECT_EQ(s->ID, 4);
    EXPECT_EQ(s->index, 0);
    EXPECT_EQ(s->flipped, 0);
    EXPECT_EQ(w.polysegcount, 1);
    EXPECT_EQ(w.polysegs[0], s);
    ASSERT_EQ(w.verletcount, 2);
    const struct {
        const Ref<Verlet>& end;
        float x, y;
    } kEnds[] = {{s->v1, 10, 20}, {s->v2, 110, 40}};
    for (const auto& e : kEnds) {
        const Verlet& v = *e.end;
        EXPECT_FLOAT_EQ(v.X, e.x);
        EXPECT_FLOAT_EQ(v.Y, e.y);
        EXPECT_FLOAT_EQ(v.OX, e.x);  // no motion
        EXPECT_FLOAT_EQ(v.OY, e.y);
        EXPECT_FLOAT_EQ(v.Siz, 0.0f);
        EXPECT_FLOAT_EQ(v.mass, 1.0f);
        EXPECT_EQ(v.ID, 4);
        EXPECT_EQ(v.active, 0);
        EXPECT_FLOAT_EQ(v.friccr, 0.0f);
        EXPECT_EQ(v.fluid, 0);
        EXPECT_EQ(v.ppolyseg, 1);
        EXPECT_EQ(w.verlets[static_cast<std::size_t>(v.index)], e.end);
    }
}

TEST_F(PolysegsTest, FlippedWhenSteeperThanFortyFiveDegrees)
{
    const struct {
        const char* name;
        float x1, y1, x2, y2;
        int flipped;
    } kCases[] = {
        {"horizontal", 0, 0, 10, 0, 0},     {"vertical", 5, 0, 5, 10, 1},          {"exactly 45 down", 0, 0, 10, 10, 0},
        {"exactly 45 up", 0, 10, 10, 0, 0}, {"just steeper", 0, 0, 10, 10.01f, 1}, {"steep reversed", 10, 0, 0, 30, 1},
        {"zero length", 3, 3, 3, 3, 1},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Polyseg::Create(c.x1, c.y1, c.x2, c.y2, 0, 0)->flipped, c.flipped) << c.name;
    }
}

// A radius above 5.4e8 makes maxsize pass 2^30, and the prefilter's margin of twice maxsize has
// no int: it is taken in float, so a disc that overlaps a segment is still pushed off it.
TEST_F(PolysegsTest, HugeDiscStillMeetsTheSegment)
{
    Polyseg::Create(0, 500, 800, 500, 0, 1);
    auto v = Verlet::Create({.x = 400, .y = 499, .radius = 6e8f, .id = 2});
    ASSERT_GT(w.maxsize, 1 << 30);
    CollideVerletPolysegs(v);
    EXPECT_EQ(v->Collided, 1);
    EXPECT_LT(v->Y, 499.0f);  // pushed up, off the segment (float geometry at this size is coarse)
}

TEST_F(PolysegsTest, RegistryGrowsByAHundredAtTheNinetyEighthSegment)
{
    for (int i = 1; i <= 97; ++i) {
        Polyseg::Create(0, 0, 10, 0, 0, 0);
    }
    EXPECT_EQ(w.polysegs.size(), 100u);
    Polyseg::Create(0, 0, 10, 0, 0, 0);
    EXPECT_EQ(w.polysegs.size(), 200u);
    EXPECT_EQ(w.polysegs[97]->index, 97);
    EXPECT_EQ(w.verletcount, 2 * 98);
}

TEST_F(PolysegsTest, SetFrictionAndChangeID)
{
    auto s = Polyseg::Create(0, 0, 10, 0, 0.1f, 1);
    EXPECT_EQ(s->setfriction(0.5f), 0);
    EXPECT_FLOAT_EQ(s->Friction, 0.5f);
    EXPECT_EQ(s->ChangeID(9), 0);
    EXPECT_EQ(s->ID, 9);
    EXPECT_EQ(s->v1->ID, 9);
    EXPECT_EQ(s->v2->ID, 9);
}

TEST_F(PolysegsTest, RepositionMovesEndsWithoutVelocity)
{
    auto s = Polyseg::Create(0, 0, 10, 0, 0, 0);
    s->v1->OX = -5.0f;  // give an end some motion first
    EXPECT_EQ(s->reposition(1, 2, 3, 40), 0);
    EXPECT_FLOAT_EQ(s->X1, 1.0f);
    EXPECT_FLOAT_EQ(s->Y1, 2.0f);
    EXPECT_FLOAT_EQ(s->X2, 3.0f);
    EXPECT_FLOAT_EQ(s->Y2, 40.0f);
    EXPECT_FLOAT_EQ(s->v1->X, 1.0f);
    EXPECT_FLOAT_EQ(s->v1->OX, 1.0f);
    EXPECT_FLOAT_EQ(s->v1->OY, 2.0f);
    EXPECT_FLOAT_EQ(s->v2->Y, 40.0f);
    EXPECT_FLOAT_EQ(s->v2->OY, 40.0f);
}

TEST_F(PolysegsTest, RotateTurnsEndsAndPlacesThemTwoHundredFromTheCentre)
{
    auto s = Polyseg::Create(300, 200, 200, 300, 0, 0);
    EXPECT_EQ(RotatePolyseg(s, 90, 200, 200), 0);
    constexpr float kTol = 1e-4f;
    EXPECT_NEAR(s->X1, 200.0f, kTol);
    EXPECT_NEAR(s->Y1, 400.0f, kTol);
    EXPECT_NEAR(s->X2, 0.0f, kTol);
    EXPECT_NEAR(s->Y2, 200.0f, kTol);
    EXPECT_NEAR(s->v1->X, 200.0f, kTol);
    EXPECT_NEAR(s->v1->OY, 400.0f, kTol);
    EXPECT_FLOAT_EQ(s->v2->X, s->v2->OX);  // no velocity
    EXPECT_FLOAT_EQ(s->v2->Y, s->v2->OY);

    // the distance is 200, not the end's own: (210, 200) turned by 0 goes to (400, 200)
    auto near = Polyseg::Create(210, 200, 200, 190, 0, 0);
    RotatePolyseg(near, 0, 200, 200);
    EXPECT_NEAR(near->X1, 400.0f, kTol);
    EXPECT_NEAR(near->Y1, 200.0f, kTol);
    EXPECT_NEAR(near->X2, 200.0f, kTol);
    EXPECT_NEAR(near->Y2, 0.0f, kTol);
}

// Our choice: reposition follows Create's rule for `flipped`, so a segment turned to vertical
// or to horizontal keeps colliding.
TEST_F(PolysegsTest, TurnedSegmentKeepsColliding)
{
    auto s = Polyseg::Create(0, 100, 200, 100, 0, 1);  // horizontal, not flipped
    s->reposition(100, 0, 100, 200);                   // now vertical
    EXPECT_EQ(s->flipped, 1);
    auto v = Verlet::Create({.x = 97, .y = 50, .radius = 5});
    CollideVerletPolysegs(v);
    EXPECT_FLOAT_EQ(v->X, 95.0f);
    EXPECT_FLOAT_EQ(v->Y, 50.0f);

    s->reposition(0, 100, 200, 100);  // back to horizontal
    EXPECT_EQ(s->flipped, 0);
    v->X = 50.0f;
    v->Y = 97.0f;
    CollideVerletPolysegs(v);
    EXPECT_FLOAT_EQ(v->X, 50.0f);
    EXPECT_FLOAT_EQ(v->Y, 95.0f);

    RotatePolyseg(s, 90, 100, 100);  // horizontal through the centre turned to vertical
    EXPECT_EQ(s->flipped, 1);
}

// ==== Removal ====

TEST_F(PolysegsTest, RemovalMovesTheLastSegmentIntoTheFreedSlot)
{
    auto a = Polyseg::Create(0, 0, 10, 0, 0, 1);
    auto b = Polyseg::Create(0, 0, 10, 0, 0, 2);
    auto c = Polyseg::Create(0, 0, 10, 0, 0, 3);
    EXPECT_EQ(a->remove(), 0);
    EXPECT_EQ(w.polysegcount, 2);
    EXPECT_EQ(w.polysegs[0], c);
    EXPECT_EQ(c->index, 0);
    EXPECT_EQ(w.polysegs[1], b);
    EXPECT_EQ(w.polysegs[2], nullptr);
    EXPECT_FLOAT_EQ(a->X2, 10.0f);  // the removed segment's fields stay

    a->remove();  // repeated: ignored, though its index now names c's slot
    b->remove();
    b->remove();
    EXPECT_EQ(w.polysegcount, 1);
    EXPECT_EQ(w.polysegs[0], c);
    EXPECT_EQ(w.polysegs[1], nullptr);
    EXPECT_EQ(detail::checkRegistries(w), "");
}

// Our choice: the end particles go with the segment.
TEST_F(PolysegsTest, RemovalTakesTheEndParticlesAlong)
{
    auto s = Polyseg::Create(0, 100, 200, 100, 0, 1);
    auto v = Verlet::Create({.x = 0, .y = 103, .radius = 5});  // overlaps the first end particle
    s->remove();
    EXPECT_EQ(w.polysegcount, 0);
    EXPECT_EQ(w.polysegs[0], nullptr);
    EXPECT_EQ(s->v1->deleted, 1);
    EXPECT_EQ(s->v2->deleted, 1);
    ASSERT_EQ(w.verletcount, 1);
    EXPECT_EQ(w.verlets[0], v);
    EXPECT_EQ(v->index, 0);

    step(3);  // nothing is left that pushes the particle
    EXPECT_FLOAT_EQ(v->X, 0.0f);
    EXPECT_FLOAT_EQ(v->Y, 103.0f);
    EXPECT_EQ(v->Collided, 0);
}

TEST_F(PolysegsTest, RemovingASegmentHeldOnlyByTheRegistry)
{
    Polyseg::Create(0, 0, 10, 0, 0, 1);
    Polyseg::Create(0, 0, 10, 0, 0, 2);
    w.polysegs[0]->remove();  // no other reference exists while it runs
    EXPECT_EQ(w.polysegcount, 1);
    EXPECT_EQ(w.polysegs[0]->ID, 2);
    EXPECT_EQ(w.verletcount, 2);
}

// ==== Contact ====

// A horizontal segment (0, 100)-(200, 100), friction 0.1, ID 1, and a particle of radius 5,
// friction 0.05, ID 0, with maxsize 8.
struct HorizontalCase {
    const char* name;
    float x, y, ox, oy;
    float radius;
    float endX, endY;
    bool contact;
};
constexpr HorizontalCase kHorizontalCases[] = {
    {"PushedOut", 50, 97, 50, 96, 5, 50, 95, true},
    {"CrossingPutBack", 50, 110, 50, 90, 5, 50, 95, true},
    {"CrossingFromBelowPutBack", 50, 90, 50, 110, 5, 50, 105, true},
    {"TooFar", 50, 80, 50, 79, 5, 50, 80, false},
    {"FootBeyondTheEnd", 203, 97, 203, 97, 5, 203, 97, false},
    {"FootExactlyAtTheEnd", 200, 97, 200, 97, 5, 200, 95, true},
    {"FootExactlyAtTheFirstEnd", 0, 97, 0, 97, 5, 0, 95, true},
    {"OnTheLineAtRest", 50, 100, 50, 100, 5, 50, 100, true},
    {"ArrivedOnTheLine", 50, 100, 50, 96, 5, 50, 100, true},
    {"ZeroRadiusCrossingEndsOnTheLine", 50, 110, 50, 90, 0, 50, 100, true},
    {"BigParticleOutsideThePrefilter", 50, 84, 50, 84, 20, 50, 84, false},
    {"BigParticleInsideThePrefilter", 50, 84.5f, 50, 84.5f, 20, 50, 80, true},
};

class HorizontalSegment : public PolysegsTest, public ::testing::WithParamInterface<HorizontalCase> {};

TEST_P(HorizontalSegment, Contact)
{
    const HorizontalCase& c = GetParam();
    Polyseg::Create(0, 100, 200, 100, /*friction=*/0.1f, /*id=*/1);
    auto v = Verlet::Create({.x = c.x,
                             .y = c.y,
                             .radius = c.radius,
                             .oldOffsetX = c.ox - c.x,
                             .oldOffsetY = c.oy - c.y,
                             .friction = 0.05f});
    w.maxsize = 8;
    EXPECT_EQ(CollideVerletPolysegs(v), 0);
    EXPECT_FLOAT_EQ(v->X, c.endX);
    EXPECT_FLOAT_EQ(v->Y, c.endY);
    EXPECT_FLOAT_EQ(v->OX, c.ox);  // the old position is never touched
    EXPECT_FLOAT_EQ(v->OY, c.oy);
    EXPECT_FLOAT_EQ(v->fricap, c.contact ? 0.85f : 1.0f);
    EXPECT_EQ(v->Collided, c.contact ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, HorizontalSegment, ::testing::ValuesIn(kHorizontalCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PolysegsTest, IDRulesSkipTheSegment)
{
    auto s = Polyseg::Create(0, 100, 200, 100, 0.1f, 1);
    auto same = Verlet::Create({.x = 50, .y = 97, .radius = 5, .id = 1});
    AddIDALL(1);  // the IDALL exception does not apply to segments
    CollideVerletPolysegs(same);
    EXPECT_FLOAT_EQ(same->Y, 97.0f);
    EXPECT_EQ(same->Collided, 0);

    auto other = Verlet::Create({.x = 50, .y = 97, .radius = 5, .id = 0});
    auto exclusion = AddIDExclusion(0, 1);
    CollideVerletPolysegs(other);
    EXPECT_FLOAT_EQ(other->Y, 97.0f);
    exclusion->remove();
    s->ChangeID(2);
    AddIDExclusion(2, 2);  // excludes only 2 with 2
    CollideVerletPolysegs(other);
    EXPECT_FLOAT_EQ(other->Y, 95.0f);
}

struct SlopedCase {
    const char* name;
    float x1, y1, x2, y2;
    int flipped;
    float x, y, ox, oy;
    float endX, endY;
};
const SlopedCase kSlopedCases[] = {
    {"VerticalPushedOut", 100, 0, 100, 200, 1, 97, 50, 97, 50, 95, 50},
    {"VerticalCrossing", 100, 0, 100, 200, 1, 110, 50, 90, 50, 95, 50},
    // about 3.54 from the line: moved along the perpendicular to 5, by 1.04 on each axis
    {"FortyFiveDegrees", 0, 0, 200, 200, 0, 100, 95, 100, 95, 101.035534f, 93.964466f},
    // about 1.79 from the line: moved by 2.87 in x and -1.44 in y
    {"Steep", 0, 0, 100, 200, 1, 52, 100, 52, 100, 54.871978f, 98.564011f},
};

// A failing case is named in the message, not shown as its bytes.
void PrintTo(const SlopedCase& c, std::ostream* os) { *os << c.name; }

class SlopedSegment : public PolysegsTest, public ::testing::WithParamInterface<SlopedCase> {};

TEST_P(SlopedSegment, Contact)
{
    const SlopedCase& c = GetParam();
    auto s = Polyseg::Create(c.x1, c.y1, c.x2, c.y2, 0, 1);
    EXPECT_EQ(s->flipped, c.flipped);
    auto v = Verlet::Create({.x = c.x, .y = c.y, .radius = 5, .oldOffsetX = c.ox - c.x, .oldOffsetY = c.oy - c.y});
    w.maxsize = 8;
    CollideVerletPolysegs(v);
    EXPECT_NEAR(v->X, c.endX, 1e-3) << "tolerance 1e-3";
    EXPECT_NEAR(v->Y, c.endY, 1e-3) << "tolerance 1e-3";
    EXPECT_EQ(v->Collided, 1);
}
INSTANTIATE_TEST_SUITE_P(Cases, SlopedSegment, ::testing::ValuesIn(kSlopedCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PolysegsTest, ContactsFollowEachOtherInSlotOrder)
{
    // The first segment pushes the particle up to 95, which brings it within reach of the
    // second (at 92), which pushes it back down to 97: each contact sees the last one's result,
    // and the friction is taken twice.
    Polyseg::Create(0, 100, 200, 100, 0.1f, 1);
    Polyseg::Create(0, 92, 200, 92, 0.2f, 1);
    auto v = Verlet::Create({.x = 50, .y = 97, .radius = 5, .friction = 0.05f});
    CollideVerletPolysegs(v);
    EXPECT_FLOAT_EQ(v->Y, 97.0f);
    EXPECT_NEAR(v->fricap, 1.0f - 0.1f - 0.05f - 0.2f - 0.05f, 1e-6);
    EXPECT_EQ(v->Collided, 1);
}

// Our own mend: the prefilter looks at the box of the whole path, so a particle that moved
// far past a segment in one step is still put back.
TEST_F(PolysegsTest, FarMovePastASegmentIsCaught)
{
    Polyseg::Create(0, 100, 200, 100, 0, 1);
    auto v = Verlet::Create({.x = 50, .y = 300, .radius = 5, .oldOffsetY = -300});  // from (50, 0) to (50, 300)
    w.maxsize = 8;
    CollideVerletPolysegs(v);
    EXPECT_FLOAT_EQ(v->X, 50.0f);
    EXPECT_FLOAT_EQ(v->Y, 95.0f);
}

TEST_F(PolysegsTest, PassBoundsActiveParticlesAndSkipsGhostsAndFixed)
{
    SetBounds(0, 0, 800, 800);
    Polyseg::Create(0, 100, 200, 100, 0, 1);
    auto active = Verlet::Create({.x = 50, .y = 97, .radius = 5});
    auto ghost = Verlet::Create({.x = 60, .y = 97, .radius = 5});
    ghost->setghost();
    auto fixed = Verlet::Create({.x = 70, .y = 97, .radius = 5, .active = 0});
    auto outside = Verlet::Create({.x = -3, .y = 300, .radius = 5});
    auto ghostOutside = Verlet::Create({.x = 900, .y = 300, .radius = 5});
    ghostOutside->setghost();
    auto fixedOutside = Verlet::Create({.x = -30, .y = 300, .radius = 5, .active = 0});
    EXPECT_EQ(CollidePolysegs(), 0);
    EXPECT_FLOAT_EQ(active->Y, 95.0f);
    EXPECT_FLOAT_EQ(ghost->Y, 97.0f);  // ghosts pass through segments
    EXPECT_FLOAT_EQ(fixed->Y, 97.0f);
    EXPECT_FLOAT_EQ(outside->X, 5.0f);         // bounds
    EXPECT_FLOAT_EQ(ghostOutside->X, 795.0f);  // ghosts stay inside the bounds
    EXPECT_FLOAT_EQ(fixedOutside->X, -30.0f);  // fixed particles get neither
}

TEST_F(PolysegsTest, WorldStepStopsAFallingParticleOnASegment)
{
    Polyseg::Create(0, 100, 200, 100, 0, 1);
    auto v = Verlet::Create({.x = 50, .y = 60, .radius = 5, .oldOffsetY = -4});  // falling at 4 per step
    for (int i = 0; i < 30; ++i) {
        step();
        ASSERT_LE(v->Y, 95.0f) << "step " << i;
    }
    EXPECT_NEAR(v->Y, 95.0f, 1e-3);  // resting on the segment
    EXPECT_FLOAT_EQ(v->X, 50.0f);
}

}  // namespace
}  // namespace kelvara::testing
