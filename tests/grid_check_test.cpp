// grid_check_test.cpp: the grid copy's check, which validating builds run after every placing.
// A fault planted in the copy (a test's switch) must stop the step with what is wrong; the
// same scene without a fault steps on. Every other test's step runs the check on a sound copy.
#include <string>

#include "step/testing.hpp"

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

struct FaultCase {
    const char* name;
    detail::CopyFault fault;
    const char* message;  // what the check says, as a regular expression
};
constexpr FaultCase kFaults[] = {
    {"StartsOutOfOrder", detail::CopyFault::StartsOutOfOrder, "grid copy: (cell starts out of order|the cell starts)"},
    {"RunDiffers", detail::CopyFault::RunDiffers, "grid copy: cell [0-9]+'s run differs from its particles"},
    {"EntryDiffers", detail::CopyFault::EntryDiffers, "grid copy: entry 0 differs from its record"},
    {"BodyDiffers", detail::CopyFault::BodyDiffers, "grid copy: the contact body of entry 0 differs"},
};

// Solid particles in piles (so the walk takes its contacts on the copy), on the grid.
[[maybe_unused]] void buildPiles(World& w)
{
    SetBounds(0, 0, 200, 200);
    Grid::Activate(8);
    w.gravityy = 0.0f;
    for (int i = 0; i < 400; ++i) {
        Verlet::Create(
            {.x = 20.0f + static_cast<float>(i % 20) * 3.0f, .y = 20.0f + static_cast<float>(i / 20) * 3.0f, .id = i});
    }
    detail::testing::forceCrowded(w, 1);
}

class GridCopyCheck : public KelvaraTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(GridCopyCheck, CatchesAPlantedFaultOnEveryGridPath)
{
#if !defined(KELVARA_VALIDATE)
    GTEST_SKIP() << "the copy is checked in validating builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FaultCase& c = GetParam();
    buildPiles(w);
    UpdateWorld(1);  // a sound copy: the check passes
    detail::testing::plantGridCopyFault(w, c.fault);
    EXPECT_DEATH(UpdateWorld(1), c.message) << "the particle stage";
    if (c.fault != detail::CopyFault::BodyDiffers) {  // Grid::Update takes no contacts on the copy
        EXPECT_DEATH(Grid::Update(), c.message) << "Grid::Update";
    }
    detail::testing::plantGridCopyFault(w, detail::CopyFault::None);
    UpdateWorld(1);
    EXPECT_EQ(w.verletcount, 400);
#endif
}
INSTANTIATE_TEST_SUITE_P(Faults, GridCopyCheck, ::testing::ValuesIn(kFaults),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace kelvara::testing
