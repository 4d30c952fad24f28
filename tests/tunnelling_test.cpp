// tunnelling_test.cpp: fast particles driven against segments of every orientation, step after
// step, never end up on the far side, also when they move more than 2 x maxsize per step.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

struct SegmentCase {
    const char* name;
    float x1, y1, x2, y2;
};
constexpr SegmentCase kSegments[] = {
    {"Horizontal", -100, 300, 700, 300}, {"Vertical", 400, -100, 400, 700}, {"FortyFiveDegrees", 0, 0, 600, 600},
    {"Steep", 100, 0, 350, 600},         {"Shallow", 0, 100, 600, 350},
};

class NoTunnelling : public KelvaraTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(NoTunnelling, FastParticlesStayOnTheirSide)
{
    const SegmentCase& c = GetParam();
    SetBounds(-2000, -2000, 5000, 5000);
    w.gravityy = 0.0f;
    Polyseg::Create(c.x1, c.y1, c.x2, c.y2, /*friction=*/0, /*id=*/1);

    const double dx = double(c.x2) - c.x1, dy = double(c.y2) - c.y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double nx = -dy / length, ny = dx / length;  // unit normal
    // signed distance of a point from the segment's line, positive on the normal's side
    auto side = [&](const Verlet& v) { return (double(v.X) - c.x1) * nx + (double(v.Y) - c.y1) * ny; };

    struct Runner {
        Ref<Verlet> v;
        double sign;  // the side it starts on
        float speed;  // per step, toward the segment
        float drift;  // per step, along the segment
    };
    std::vector<Runner> runners;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float speeds[] = {9.3f, 27.7f, 45.1f, 63.9f, 180.9f, 410.3f};
    for (int i = 0; i < 36; ++i) {
        const double t = 0.15 + 0.7 * unit(rng);  // aimed well inside the ends
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        const double start = 5.0 + 40.0 * unit(rng);
        const float x = static_cast<float>(c.x1 + t * dx + sign * start * nx);
        const float y = static_cast<float>(c.y1 + t * dy + sign * start * ny);
        // all share ID 0, so they pass each other and meet only the segment
        runners.push_back({Verlet::Create({.x = x, .y = y, .radius = 2.0f + 0.5f * static_cast<float>(i % 3)}), sign,
                           speeds[i % 6], 0.4f * (unit(rng) - 0.5f)});
    }
    ASSERT_EQ(w.maxsize, 8);  // most speeds exceed the prefilter margin of 2 x 8
    for (int s = 0; s < 150; ++s) {
        for (Runner& r : runners) {
            const double along = r.drift;
            r.v->setvelocity(static_cast<float>(-r.sign * r.speed * nx + along * dx / length),
                             static_cast<float>(-r.sign * r.speed * ny + along * dy / length));
        }
        step();
        for (std::size_t i = 0; i < runners.size(); ++i) {
            const Runner& r = runners[i];
            ASSERT_GT(r.sign * side(*r.v), 0.0) << "particle " << i << " at speed " << r.speed << " crossed at step "
                                                << s << ", now at (" << r.v->X << ", " << r.v->Y << ")";
        }
    }
    for (const Runner& r : runners) {
        EXPECT_NEAR(r.sign * side(*r.v), r.v->Siz, 0.05) << "driven particles rest against the segment";
    }
}
INSTANTIATE_TEST_SUITE_P(Segments, NoTunnelling, ::testing::ValuesIn(kSegments),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kelvara::testing
