// spawner_test.cpp: the demonstration's box: what one SpawnBox call registers, with which
// arguments, in which order, and the order of its random draws.
#include "kelvara_test.hpp"

#include <cmath>

#include <kelvara/platform/random.hpp>
#include <demo_world.hpp>
#include <spawner.hpp>

namespace kelvara::testing {
namespace {

using platform::Rnd;
using platform::SeedRnd;

// Calls SpawnBox from known seeds and compares the particles, constraints and picture it registers
// with values worked out separately. The generator is global, so replay seeds it and repeats a
// box's draws, and a test must seed again before spawning. Most cases use the base fixture's
// world, while the first makes a new one current for each seed. The later cases turn a box by
// hand, spawn many to check ranges and indices, and run the demonstration's world to see that
// boxes keep their shape.
class SpawnerTest : public KelvaraTest {
protected:
    ImageRef block = std::make_shared<Image>();

    // The picture has a size but no pixels, so no file is needed. The world and layer are base
    // class members and already exist here.
    void SetUp() override { block->width = block->height = 30; }
};

// The seven numbers one box draws, replayed from the same seed in the documented order.
struct BoxDraws {
    int x0, y0;
    float offsetY, offsetX;
    int r, g, b;
};
// Leaves the generator just past the seventh draw. Each draw is a statement of its own because C++
// does not fix the order in which the arguments of one call are evaluated.
BoxDraws replay(std::uint64_t seed)
{
    SeedRnd(seed);
    BoxDraws d{};
    d.x0 = static_cast<int>(Rnd(50, 750));
    // The cast cuts toward zero: -57.9 becomes -57, not -58.
    d.y0 = static_cast<int>(Rnd(-100, 100));
    d.offsetY = static_cast<float>(Rnd(-14, 14));  // the y offset is drawn first
    d.offsetX = static_cast<float>(Rnd(-14, 14));
    d.r = static_cast<int>(Rnd(100, 255));
    d.g = static_cast<int>(Rnd(100, 255));
    d.b = static_cast<int>(Rnd(100, 255));
    return d;
}

TEST_F(SpawnerTest, BoxFollowsItsRandomDrawsInOrder)
{
    for (const std::uint64_t seed : {1u, 42u, 20240601u}) {
        SCOPED_TRACE(seed);
        World fresh;
        // Declared after the world it makes current, so it is destroyed first, at the end of each
        // pass. A new world per seed keeps the counts and indices below starting from zero.
        WorldScope scope(fresh);
        const BoxDraws d = replay(seed);
        ASSERT_NE(d.offsetX, d.offsetY);  // otherwise the order would not show
        // Rewinds the generator, since replay has already used this seed's first seven draws.
        SeedRnd(seed);
        demo::SpawnBox(7, block);

        ASSERT_EQ(fresh.verletcount, 4);
        const Verlet& a = *fresh.verlets[0];
        const float x = static_cast<float>(d.x0), y = static_cast<float>(d.y0 + 400);
        EXPECT_FLOAT_EQ(a.X, x);
        EXPECT_FLOAT_EQ(a.Y, y);
        EXPECT_FLOAT_EQ(a.OX, x + d.offsetX);  // parameter 7: the second offset drawn
        EXPECT_FLOAT_EQ(a.OY, y + d.offsetY);  // parameter 8: the first offset drawn
        EXPECT_FLOAT_EQ(a.friccr, 0.0001f);

        // B, C, D clockwise from A, at rest
        const float corners[3][2] = {{x + 2, y}, {x + 2, y + 2}, {x, y + 2}};
        for (int i = 1; i < 4; ++i) {
            const Verlet& v = *fresh.verlets[static_cast<std::size_t>(i)];
            EXPECT_FLOAT_EQ(v.X, corners[i - 1][0]) << "particle " << i;
            EXPECT_FLOAT_EQ(v.Y, corners[i - 1][1]) << "particle " << i;
            // Equal old and present positions mean no starting velocity, so only the first
            // particle sets out moving and the constraints have to pull the rest along.
            EXPECT_FLOAT_EQ(v.OX, v.X) << "particle " << i;
            EXPECT_FLOAT_EQ(v.OY, v.Y) << "particle " << i;
            EXPECT_FLOAT_EQ(v.friccr, 0.1f) << "particle " << i;
        }
        for (int i = 0; i < 4; ++i) {
            const Verlet& v = *fresh.verlets[static_cast<std::size_t>(i)];
            EXPECT_EQ(v.ID, 7) << "particle " << i;
            EXPECT_FLOAT_EQ(v.Siz, 2.0f);
            EXPECT_FLOAT_EQ(v.mass, 1.0f);
            EXPECT_EQ(v.active, 1);
            EXPECT_EQ(v.fluid, 0);
            EXPECT_FLOAT_EQ(v.flrad, 0.0f);
            EXPECT_EQ(v.flid, 0);
            EXPECT_EQ(v.r, d.r) << "particle " << i;
            EXPECT_EQ(v.g, d.g) << "particle " << i;
            EXPECT_EQ(v.b, d.b) << "particle " << i;
        }

        ASSERT_EQ(fresh.physicsimages.size(), 1u);
        const PhysicsImage& img = *fresh.physicsimages[0];
        EXPECT_EQ(img.image, block);
        EXPECT_EQ(img.r, d.r);
        EXPECT_EQ(img.g, d.g);
        EXPECT_EQ(img.b, d.b);
        EXPECT_FLOAT_EQ(img.alph, 1.0f);
        EXPECT_FLOAT_EQ(img.sclx, 0.2f);
        EXPECT_FLOAT_EQ(img.scly, 0.2f);
        EXPECT_EQ(img.blendmode, 3);
        // the next draw continues the sequence: exactly seven were used
        const double next = Rnd(0, 1);
        // Called only for its effect on the generator, so the result is dropped. Had SpawnBox
        // drawn an eighth number, next would be the ninth of the sequence and not match.
        replay(seed);
        EXPECT_EQ(next, Rnd(0, 1));
    }
}

TEST_F(SpawnerTest, SixConstraintsInOrderWithTheImageOnTheDiagonal)
{
    SeedRnd(3);
    demo::SpawnBox(0, block);
    ASSERT_EQ(w.constraintcount, 6);
    const Ref<Verlet>* v = w.verlets.data();  // A, B, C, D
    // The indices 0 to 3 stand for A to D. Sides are 2 long and diagonals the root of 2 * 2 + 2 *
    // 2, about 2.83; four corners make 4 * 3 / 2 = 6 pairs, so each pair is linked.
    const struct {
        int first, second;
        float length;
    } expected[] = {{0, 1, 2}, {0, 2, std::sqrt(8.0f)}, {0, 3, 2}, {1, 2, 2}, {1, 3, std::sqrt(8.0f)}, {2, 3, 2}};
    for (int i = 0; i < 6; ++i) {
        const Constraint& c = *w.constraints[static_cast<std::size_t>(i)];
        EXPECT_EQ(c.v1, v[expected[i].first]) << "constraint " << i;
        EXPECT_EQ(c.v2, v[expected[i].second]) << "constraint " << i;
        EXPECT_NEAR(c.Length, expected[i].length, 1e-6f) << "constraint " << i;
        EXPECT_FLOAT_EQ(c.Elasticity, 1.0f);
        EXPECT_FLOAT_EQ(c.breakpoint, 0.0f);
        EXPECT_EQ(c.solid, 0);
    }
    EXPECT_EQ(w.solidcount, 0);
    const PhysicsImage& img = *w.physicsimages[0];
    // Constraint 1 joins A and C. A minus C is (-2, -2), which gives -135 degrees whichever axis
    // comes first.
    EXPECT_EQ(img.c, w.constraints[1]);
    // A lies above and left of C: the diagonal's angle is -135, kept as the offset
    EXPECT_FLOAT_EQ(img.rotationoffset, -135.0f);
}

TEST_F(SpawnerTest, ImageStartsUnturnedAndTurnsWithTheBox)
{
    SeedRnd(5);
    demo::SpawnBox(0, block);
    auto drawnRotation = [this] {
        // Clearing first makes index 4 the fifth call of this draw alone; at() throws if fewer
        // were recorded.
        layer.clearCalls();
        DrawPhysicsImages();
        return layer.calls().at(4);
    };
    // The angle still equals the stored offset, so the turn is -135 + 135 = 0.
    EXPECT_EQ(drawnRotation(), (platform::DrawCall{platform::DrawCall::Kind::Rotation, {0}, {}, nullptr}));

    // turn the box by hand a quarter turn clockwise about A: C goes from below-right to below-left
    Verlet& a = *w.verlets[0];
    Verlet& c = *w.verlets[2];
    // Only C has to move, as the picture hangs on the A to C constraint. A minus C goes from (-2,
    // -2) to (2, -2), and atan2 of x over y goes from -135 to 135.
    c.X = a.X - 2;
    c.Y = a.Y + 2;
    const platform::DrawCall turned = drawnRotation();
    ASSERT_EQ(turned.kind, platform::DrawCall::Kind::Rotation);
    // -135 - 135 = -270, the same turn as 90 clockwise
    EXPECT_NEAR(turned.args[0], -270.0f, 1e-4f);
}

TEST_F(SpawnerTest, BoxesCountAndStayInsideTheSpawnArea)
{
    SeedRnd(11);
    constexpr int kBoxes = 400;
    for (int n = 0; n < kBoxes; ++n) {
        demo::SpawnBox(n, block);
    }
    EXPECT_EQ(w.verletcount, 4 * kBoxes);
    EXPECT_EQ(w.constraintcount, 6 * kBoxes);
    EXPECT_EQ(w.physicsimages.size(), static_cast<std::size_t>(kBoxes));
    // The starting values lie far outside the area, so the first particle replaces all four.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        // Integer division maps particles 4 to 7 to box 1, which holds only while each box
        // registers its four particles together.
        ASSERT_EQ(v.ID, i / 4) << "particles of box n carry ID n";
        ASSERT_EQ(v.X, std::trunc(v.X)) << "positions are whole pixels";
        minX = std::min(minX, v.X);
        maxX = std::max(maxX, v.X);
        minY = std::min(minY, v.Y);
        maxY = std::max(maxY, v.Y);
        // Each fourth particle is a box's A, the one that gets the random offsets.
        if (i % 4 == 0) {
            ASSERT_LE(std::abs(v.X - v.OX), 14.0f);
            ASSERT_LE(std::abs(v.Y - v.OY), 14.0f);
        }
    }
    // An x draw below 750 is cut to at most 749, and the right corners add 2, giving 751. In y,
    // -99.9 is cut to -99 and gives 301, while 99 + 400 + 2 gives 501.
    EXPECT_GE(minX, 50.0f);
    EXPECT_LE(maxX, 751.0f);
    EXPECT_GE(minY, 301.0f);
    EXPECT_LE(maxY, 501.0f);
    // 400 boxes spread over the area
    EXPECT_LT(minX, 100.0f);
    EXPECT_GT(maxX, 700.0f);
    for (int i = 0; i < kBoxes; ++i) {
        // With six constraints per box and the diagonal second, box 2 must hold constraint 13.
        ASSERT_EQ(w.physicsimages[static_cast<std::size_t>(i)]->c, w.constraints[static_cast<std::size_t>(6 * i + 1)]);
    }
}

TEST_F(SpawnerTest, BoxHoldsItsShapeInTheWorld)
{
    demo::setUpWorld(demo::PairSearch::AllPairs);  // the demonstration's world, every pair tested
    // Seeded after the set-up, so the boxes' draws start at the seed whatever the set-up does.
    SeedRnd(9);
    for (int n = 0; n < 20; ++n) {
        demo::SpawnBox(n, block);
        // A step after each spawn gives the boxes different ages: by the end the first has run 80
        // steps and the last 61. A failed registry check returns only from step, so the loop goes
        // on.
        step(1);
    }
    step(60);
    for (int i = 0; i < w.constraintcount; ++i) {
        const Constraint& c = *w.constraints[static_cast<std::size_t>(i)];
        // Measures the present distance between the ends; 0.05 is 2.5 percent of a side.
        const float d = std::hypot(c.v1->X - c.v2->X, c.v1->Y - c.v2->Y);
        EXPECT_NEAR(d, c.Length, 0.05f) << "constraint " << i;
    }
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        EXPECT_GE(v.X, 0.0f);
        EXPECT_LE(v.X, 800.0f);
        EXPECT_GE(v.Y, 0.0f);
        EXPECT_LE(v.Y, 800.0f);
    }
}

}  // namespace
}  // namespace kelvara::testing
