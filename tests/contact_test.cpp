// contact_test.cpp: the solid response of two touching particles, held bit for bit to its
// formulas spelled out plainly (every division taken), over masses that take its shortcuts
// and masses that do not.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "rules/pair_contact.hpp"

namespace kelvara::testing {
namespace {

// Compares detail::solidResponse with plainResponse on equal copies of two bodies, since both
// rewrite the bodies in place. Each mass pair runs 2000 trials of random positions, velocities and
// friction from a fixed seed, and expectSameBits then checks the written fields of both bodies.
// Because bits are compared, the order of operations and the float or double type of each step in
// plainResponse are part of the expected result.
struct Body {
    float X;
    float Y;
    float OX;
    float OY;
    float NX = 0.0f;
    float NY = 0.0f;
    float fricap = 1.0f;
    float mass;
    float friccr;
    int active = 1;
};

// The response with every quotient computed as written: nothing shared, nothing skipped.
void plainResponse(double stiffness, Body& a, Body& b, float dx, float dy, float dist, float radiusSum)
{
    const float massSum = a.mass + b.mass;
    if (massSum == 0.0f) {
        return;
    }
    // The normal points from a to b and is divided in double: dx -3, dy -4, dist 5 give (0.6,
    // 0.8).
    const double nx = -static_cast<double>(dx) / dist;
    const double ny = -static_cast<double>(dy) / dist;
    const float vax = a.X - a.OX;
    const float vay = a.Y - a.OY;
    const float vbx = b.X - b.OX;
    const float vby = b.Y - b.OY;
    // Narrowing to float here is part of the formula; keeping the double would change later bits.
    const float an = static_cast<float>(vax * nx + vay * ny);
    const float bn = static_cast<float>(vbx * nx + vby * ny);
    // Friction is charged even to a body that is not active.
    a.fricap -= b.friccr;
    b.fricap -= a.friccr;
    // Each body is shifted by the other's share: masses 1 and 3 give ka 0.5 and kb 1.5, so the
    // lighter a moves further.
    const float ka = 2.0f * a.mass / massSum;
    const float kb = 2.0f * b.mass / massSum;
    const double impulse = 2.0 * (static_cast<double>(an) - static_cast<double>(bn)) / massSum;
    // Overlap makes pen negative: dist 1.5 against radiusSum 2 gives -0.5, so subtracting px moves
    // a away from b.
    const float pen = dist - radiusSum;
    const float px = pen * (dx / dist);
    const float py = pen * (dy / dist);
    if (a.active == 1) {
        const double j = impulse * b.mass * (1.0 - static_cast<double>(b.friccr));
        const double qx = a.X - px * static_cast<double>(kb) * stiffness * 0.5;
        const double qy = a.Y - py * static_cast<double>(kb) * stiffness * 0.5;
        // X itself stays unchanged; the shift accumulates in NX, while OX is set so that the
        // corrected position minus OX is the new velocity.
        a.NX = static_cast<float>(a.NX + (qx - a.X));
        a.NY = static_cast<float>(a.NY + (qy - a.Y));
        a.OX = static_cast<float>(qx - (vax - j * nx));
        a.OY = static_cast<float>(qy - (vay - j * ny));
    }
    if (b.active == 1) {
        const double j = impulse * a.mass * (1.0 - static_cast<double>(a.friccr));
        const double qx = b.X + px * static_cast<double>(ka) * stiffness * 0.5;
        const double qy = b.Y + py * static_cast<double>(ka) * stiffness * 0.5;
        b.NX = static_cast<float>(b.NX + (qx - b.X));
        b.NY = static_cast<float>(b.NY + (qy - b.Y));
        b.OX = static_cast<float>(qx - (vbx + j * nx));
        b.OY = static_cast<float>(qy - (vby + j * ny));
    }
}

void expectSameBits(const Body& fast, const Body& plain, int trial)
{
    // Both arrays need the same order, as k pairs their entries and names the value in a failure.
    const float fastValues[] = {fast.OX, fast.OY, fast.NX, fast.NY, fast.fricap};
    const float plainValues[] = {plain.OX, plain.OY, plain.NX, plain.NY, plain.fricap};
    for (int k = 0; k < 5; ++k) {
        // Comparing bits tells -0 from +0 and lets identical NaNs match, which overflowing or
        // infinite masses can produce.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fastValues[k]), std::bit_cast<std::uint32_t>(plainValues[k]))
            << "value " << k << " in trial " << trial << ": " << fastValues[k] << " against " << plainValues[k];
    }
}

struct MassCase {
    const char* name;
    float massA;
    float massB;
};

// Equal masses and sums that are powers of two take the shortcuts; the rest must not.
const MassCase kMassCases[] = {
    {"UnitMasses", 1.0f, 1.0f},
    {"EqualMassesSumNotAPowerOfTwo", 3.0f, 3.0f},
    {"UnequalMasses", 1.0f, 3.0f},
    {"UnequalMassesSumAPowerOfTwo", 3.0f, 5.0f},
    {"NegativeMassSumOne", 2.0f, -1.0f},
    {"NegativeEqualMasses", -1.0f, -1.0f},
    {"OneMassZero", 0.0f, 2.0f},
    {"TinyEqualMasses", 1.0e-40f, 1.0e-40f},
    {"HugeEqualMasses", 0x1p126f, 0x1p126f},
    {"EqualMassesSumOverflows", FLT_MAX, FLT_MAX},
    {"InfiniteMass", INFINITY, 1.0f},
};

class SolidResponse : public ::testing::TestWithParam<MassCase> {};

TEST_P(SolidResponse, MatchesThePlainFormulasBitForBit)
{
    const MassCase& m = GetParam();
    // Reseeding per mass case, with draws that depend only on the trial number, gives all cases
    // the same geometry.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<float> position(-50.0f, 50.0f);
    std::uniform_real_distribution<float> step(-3.0f, 3.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 2000; ++trial) {
        Body a{position(random), position(random), 0, 0, 0, 0, 1.0f, m.massA, unit(random) * 0.5f};
        a.OX = a.X + step(random);
        a.OY = a.Y + step(random);
        // b within touching distance of a, at times on one axis, to reach zero components
        float dx = step(random);
        float dy = trial % 7 == 0 ? 0.0f : step(random);
        if (trial % 11 == 0) {
            dx = 0.0f;
        }
        // Trials divisible by both 7 and 11, such as 0 and 77, would otherwise put both bodies on
        // one spot.
        if (dx == 0.0f && dy == 0.0f) {
            dy = 0.5f;
        }
        Body b{a.X - dx, a.Y - dy, 0, 0, 0, 0, 1.0f, m.massB, unit(random) * 0.5f};
        b.OX = b.X + step(random);
        b.OY = b.Y + step(random);
        b.active = trial % 5 == 0 ? 0 : 1;
        // Taken again from the stored positions, because a.X - dx was rounded and may no longer
        // differ by exactly dx.
        const float ddx = a.X - b.X;
        const float ddy = a.Y - b.Y;
        const auto dist =
            static_cast<float>(std::sqrt(static_cast<double>(ddx) * ddx + static_cast<double>(ddy) * ddy));
        ASSERT_GT(dist, 0.0f);
        // The radii exceed the distance by at least about 0.1, so the bodies overlap.
        const float radiusSum = dist + 0.1f + unit(random) * 3.0f;
        const double stiffness = trial % 3 == 0 ? 1.0 : 0.75;
        Body fastA = a, fastB = b, plainA = a, plainB = b;
        detail::solidResponse(stiffness, fastA, fastB, ddx, ddy, dist, radiusSum);
        plainResponse(stiffness, plainA, plainB, ddx, ddy, dist, radiusSum);
        expectSameBits(fastA, plainA, trial);
        expectSameBits(fastB, plainB, trial);
    }
}

// The case name ends the test's name, so it must be unique and use only characters GoogleTest
// accepts.
INSTANTIATE_TEST_SUITE_P(Masses, SolidResponse, ::testing::ValuesIn(kMassCases),
                         [](const ::testing::TestParamInfo<MassCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kelvara::testing
