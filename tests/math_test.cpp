// math_test.cpp: the geometry helpers: segment crossing and its results in the world, line
// and circle, moving points off circles and away from points, ray crossings and polygons.
#include <string>
#include <vector>

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

using MathTest = KelvaraTest;

// ==== SegmentsIntersect ====

struct CrossCase {
    // The name becomes the last part of the generated test name, so it must be unique in the table
    // and use only letters, digits and underscores.
    const char* name;
    float s[8];  // x1, y1, x2, y2, x3, y3, x4, y4
    int crosses;
    // ua and ub are fractions along the first and second segment, and x, y is the point they lead
    // to. In LinesMeetBeyondSegment the lines meet at x 20 on a segment from 0 to 10, so ua is 20
    // / 10 = 2.0.
    float x, y, ua, ub;  // results left in the world
};
// Rows that expect 0 still list full results, because any pair of non-parallel lines stores its
// meeting point. Meeting exactly at an end, as with ub 0, ub 1 or ua 1 here, does not count as a
// crossing.
constexpr CrossCase kCrossCases[] = {
    {"Diagonals", {0, 0, 10, 10, 0, 10, 10, 0}, 1, 5, 5, 0.5f, 0.5f},
    // the second segment only touches the first with its own end: ub is exactly 0
    {"TouchAtEndIsNoCrossing", {0, 0, 10, 0, 5, 0, 5, 5}, 0, 5, 0, 0.5f, 0.0f},
    {"TouchAtOtherEnd", {0, 0, 10, 0, 5, 5, 5, 0}, 0, 5, 0, 0.5f, 1.0f},
    // the lines meet beyond the first segment: results still point there
    {"LinesMeetBeyondSegment", {0, 0, 10, 0, 20, -5, 20, 5}, 0, 20, 0, 2.0f, 0.5f},
    {"MeetAtFirstSegmentsEnd", {0, 0, 10, 0, 10, -5, 10, 5}, 0, 10, 0, 1.0f, 0.5f},
};

class SegmentsIntersectCases : public KelvaraTest, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(SegmentsIntersectCases, ResultAndWorldValues)
{
    const CrossCase& c = GetParam();
    EXPECT_EQ(SegmentsIntersect(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7]), c.crosses);
    EXPECT_FLOAT_EQ(w.intersectx, c.x);
    EXPECT_FLOAT_EQ(w.intersecty, c.y);
    EXPECT_FLOAT_EQ(w.intersectua, c.ua);
    EXPECT_FLOAT_EQ(w.intersectub, c.ub);
}
INSTANTIATE_TEST_SUITE_P(Segments, SegmentsIntersectCases, ::testing::ValuesIn(kCrossCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The check runs twice on purpose. Zeros in a fresh world could also come from a call that resets
// the results, so the second part starts from values that are not zero.
TEST_F(MathTest, ParallelAndDegenerateSegmentsLeaveTheResultsAlone)
{
    EXPECT_EQ(SegmentsIntersect(0, 0, 10, 0, 0, 5, 10, 5), 0);  // parallel
    EXPECT_FLOAT_EQ(w.intersectx, 0.0f);
    EXPECT_FLOAT_EQ(w.intersectua, 0.0f);

    // This crossing leaves 5, 5, 0.5 and 0.5 in the world, and the loop below compares against
    // exactly those. If it failed, the loop would prove nothing, hence ASSERT.
    ASSERT_EQ(SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0), 1);
    // In each row the cross product of the two directions is zero, either because they are
    // parallel or because one segment has no length. The point (4, 4) even lies on its partner
    // segment and still gives 0.
    const struct {
        const char* name;
        float s[8];
    } kUntouched[] = {
        {"parallel", {0, 0, 10, 0, 0, 5, 10, 5}},
        {"collinear overlapping", {0, 0, 10, 0, 5, 0, 15, 0}},
        {"zero-length first", {3, 3, 3, 3, 0, 10, 10, 0}},
        {"zero-length second", {0, 0, 10, 10, 4, 4, 4, 4}},
    };
    // Nothing restores the world between rows, so a row that wrote results would make the later
    // rows fail too. The first name reported is the one to look at.
    for (const auto& c : kUntouched) {
        EXPECT_EQ(SegmentsIntersect(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7]), 0) << c.name;
        EXPECT_FLOAT_EQ(w.intersectx, 5.0f) << c.name;
        EXPECT_FLOAT_EQ(w.intersecty, 5.0f) << c.name;
        EXPECT_FLOAT_EQ(w.intersectua, 0.5f) << c.name;
        EXPECT_FLOAT_EQ(w.intersectub, 0.5f) << c.name;
    }
}

TEST_F(MathTest, SegmentResultsGoToTheCurrentWorld)
{
    World other;
    {
        // The scope makes the other world current until the closing brace, so the call writes
        // there. The fixture's own world must keep its initial 0.
        WorldScope scope(other);
        SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0);
    }
    EXPECT_FLOAT_EQ(other.intersectx, 5.0f);
    EXPECT_FLOAT_EQ(w.intersectx, 0.0f);
}

// ==== LineCircleIntersections ====

struct LineCircleCase {
    const char* name;
    // The two points only fix the direction and position of an endless line. In
    // LineBeyondTheGivenPoints they span x 0 to 1, yet the circle around x 50 is hit at 52 and 48.
    Point p1, p2, centre;
    float radius;
    // The order matters, since points are compared index by index and the one with the larger x
    // comes first.
    std::vector<Point> expected;
};
// In the first row the centre is 3 from the line and the radius is 5, so half the chord is sqrt(25
// - 9) = 4 and the points lie at 5 + 4 and 5 - 4. A distance equal to the radius gives one point,
// and a larger one gives none.
const LineCircleCase kLineCircleCases[] = {
    {"TwoPointsLargerXFirst", {0, 0}, {10, 0}, {5, 3}, 5, {{9, 0}, {1, 0}}},
    {"TangentGivesOnePoint", {0, 0}, {10, 0}, {5, 5}, 5, {{5, 0}}},
    {"MissGivesNone", {0, 0}, {10, 0}, {5, 6}, 5, {}},
    {"LineBeyondTheGivenPoints", {0, 0}, {1, 0}, {50, 0}, 2, {{52, 0}, {48, 0}}},
    {"SlopedLine", {0, 0}, {10, 10}, {0, 0}, 5, {{3.5355339f, 3.5355339f}, {-3.5355339f, -3.5355339f}}},
    // no slope form: never two points, whatever the circle
    {"VerticalLineGivesNone", {5, 0}, {5, 10}, {5, 5}, 3, {}},
    {"VerticalLineFarFromCircle", {5, 0}, {5, 10}, {50, 5}, 3000, {}},
    {"CoincidentPointsGiveNone", {5, 5}, {5, 5}, {5, 5}, 3, {}},
};

class LineCircleCases : public KelvaraTest, public ::testing::WithParamInterface<LineCircleCase> {};

TEST_P(LineCircleCases, Points)
{
    const LineCircleCase& c = GetParam();
    const std::vector<Point> got = LineCircleIntersections(c.p1, c.p2, c.centre, c.radius);
    // The loop indexes the expected points by the size of the result, so unequal sizes have to
    // stop the test here.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i][0], c.expected[i][0], 1e-5) << "point " << i;
        EXPECT_NEAR(got[i][1], c.expected[i][1], 1e-5) << "point " << i;
    }
}
INSTANTIATE_TEST_SUITE_P(Lines, LineCircleCases, ::testing::ValuesIn(kLineCircleCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(MathTest, LineCirclePointsOnAnAxisAreExact)
{
    // This repeats the first table row with a tighter check: EXPECT_FLOAT_EQ allows four units in
    // the last place, where the table test accepts 1e-5.
    const std::vector<Point> got = LineCircleIntersections({0, 0}, {10, 0}, {5, 3}, 5);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[0][0], 9.0f);
    EXPECT_FLOAT_EQ(got[1][0], 1.0f);
    EXPECT_FLOAT_EQ(got[0][1], 0.0f);
}

// ==== PushOutOfCircle and PointAwayFrom ====

struct MoveCase {
    const char* name;
    float a[5];  // PushOutOfCircle: cx, cy, px, py, radius; PointAwayFrom: x, y, fromx, fromy, distance
    Point expected;
};
// In the first row the point is 5 from the centre and the radius is 10, so its offset (3, 4)
// doubles to (6, 8). A point at the centre has no direction to move in and stays.
constexpr MoveCase kPushCases[] = {
    {"InsideGoesToTheEdge", {0, 0, 3, 4, 10}, {6, 8}}, {"OnTheCircleStays", {0, 0, 3, 4, 5}, {3, 4}},
    {"OutsideStays", {0, 0, 3, 4, 4}, {3, 4}},         {"AtTheCentreStays", {0, 0, 0, 0, 5}, {0, 0}},
    {"AwayFromOrigin", {10, 20, 10, 17, 5}, {10, 15}},
};
// The result starts at the base and steps away from the second point. For base (0, 0) and from (3,
// 4) the unit direction is (-0.6, -0.8), and 10 times that is (-6, -8). A negative distance steps
// towards the second point and may pass it.
constexpr MoveCase kAwayCases[] = {
    {"BeyondTheBase", {0, 0, 3, 4, 10}, {-6, -8}},
    {"CoincidentGivesFrom", {1, 1, 1, 1, 5}, {1, 1}},
    {"ZeroDistanceStaysAtBase", {2, 0, 0, 0, 0}, {2, 0}},
    {"NegativeDistanceGoesBack", {2, 0, 0, 0, -5}, {-3, 0}},
};

TEST_F(MathTest, PushOutOfCircleCases)
{
    for (const MoveCase& c : kPushCases) {
        const Point got = PushOutOfCircle(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]);
        EXPECT_FLOAT_EQ(got[0], c.expected[0]) << c.name;
        EXPECT_FLOAT_EQ(got[1], c.expected[1]) << c.name;
    }
}

TEST_F(MathTest, PointAwayFromCases)
{
    for (const MoveCase& c : kAwayCases) {
        const Point got = PointAwayFrom(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]);
        EXPECT_FLOAT_EQ(got[0], c.expected[0]) << c.name;
        EXPECT_FLOAT_EQ(got[1], c.expected[1]) << c.name;
    }
}

// ==== EdgeCrossesRay and PointInPolygon ====

TEST_F(MathTest, EdgeCrossesRayCases)
{
    // The ray runs right from (px, py), and the edge must meet it strictly beyond px. Both ends of
    // an edge count, so two edges sharing a corner at height py can each report a crossing.
    const struct {
        const char* name;
        float a[6];  // x1, y1, x2, y2, px, py
        int expected;
    } kCases[] = {
        {"crossing to the right", {10, 0, 10, 10, 5, 5}, 1},
        {"crossing to the left", {10, 0, 10, 10, 15, 5}, 0},
        {"crossing exactly at px", {10, 0, 10, 10, 10, 5}, 0},
        {"horizontal edge through the point", {0, 5, 10, 5, 3, 5}, 0},
        {"lower end at py counts", {10, 5, 10, 10, 0, 5}, 1},
        {"upper end at py counts", {10, 0, 10, 5, 0, 5}, 1},
        {"reversed direction", {10, 10, 20, 0, 0, 5}, 1},
        {"above the edge", {10, 0, 10, 10, 0, 11}, 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(EdgeCrossesRay(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]), c.expected) << c.name;
    }
}

TEST_F(MathTest, PointInSquare)
{
    // Points are flat x, y pairs and the first is not repeated, so the side from (0, 10) to (0, 0)
    // is implied. Without it (-5, 5) would cross only the right side and count as inside.
    const std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10};
    const struct {
        float x, y;
        int inside;
    } kCases[] = {
        {5, 5, 1},  {15, 5, 0}, {-5, 5, 0}, {-5, 0, 0}, {5, 0, 1},  // bottom side counts as inside
        {5, 10, 1},                                                 // top side
        {0, 5, 1},                                                  // left side
        {10, 5, 0},                                                 // right side counts as outside
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(PointInPolygon(c.x, c.y, square), c.inside) << "(" << c.x << ", " << c.y << ")";
    }
}

TEST_F(MathTest, ShortPolygonArrays)
{
    EXPECT_EQ(PointInPolygon(0, 0, {}), 0);
    EXPECT_EQ(PointInPolygon(-1, 0, {0, -5, 0}), 0);  // fewer than four floats
    // four floats: a single edge from (0, 0) to (10, 10) and no closing edge
    const std::vector<float> edge = {0, 0, 10, 10};
    // The edge reaches height 5 at x 5, which is right of 0 but left of 6. A closing edge would be
    // crossed as well and make the count even, so the 1 shows there is none.
    EXPECT_EQ(PointInPolygon(0, 5, edge), 1);
    EXPECT_EQ(PointInPolygon(6, 5, edge), 0);
}

TEST_F(MathTest, PointInConcavePolygon)
{
    // a U open at the top: the notch between x 4 and 6 above y 4 is outside
    const std::vector<float> u = {0, 0, 10, 0, 10, 10, 6, 10, 6, 4, 4, 4, 4, 10, 0, 10};
    // At height 7 the ray from x 2 crosses the sides at 4, 6 and 10, an odd number, so it is
    // inside. From x 5 it crosses only 6 and 10, which is even and means outside.
    EXPECT_EQ(PointInPolygon(2, 7, u), 1);
    EXPECT_EQ(PointInPolygon(8, 7, u), 1);
    EXPECT_EQ(PointInPolygon(5, 7, u), 0);
    EXPECT_EQ(PointInPolygon(5, 2, u), 1);
}

}  // namespace
}  // namespace kelvara::testing
