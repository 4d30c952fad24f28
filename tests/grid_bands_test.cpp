// grid_bands_test.cpp: the pair walk shared by several threads (bands of rows at once, in tiles)
// must leave every particle exactly as one walk does: over grids wide and narrow, short and
// tall, with piles that touch across every band and tile edge, at thread counts that divide
// the rows evenly and not.
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "step/testing.hpp"

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

struct ShapeCase {
    const char* name;
    int width, height, cellsize;
    int particles;
    float radius;
};
constexpr ShapeCase kShapes[] = {
    {"WideAndShort", 300, 24, 1, 2500, 0.5f},   // many tiles per band, few bands
    {"NarrowAndTall", 12, 300, 1, 2500, 0.5f},  // one tile per band, many bands
    {"FewRows", 200, 5, 2, 400, 0.9f},          // fewer rows than bands at 8 threads would need
    {"Boxes", 160, 160, 8, 2000, 2.0f},         // the demonstration's cells
    {"OddCells", 97, 131, 3, 2500, 1.3f},
};

// Discs of one radius dropped into the box from random places with random speeds; the grid's
// cells of `cellsize`; `threads` threads, every stage shared however small.
std::vector<std::uint32_t> run(const ShapeCase& c, int threads, int steps)
{
    World w;
    WorldScope scope(w);
    SetBounds(0, 0, c.width, c.height);
    Grid::Activate(c.cellsize);
    w.gravityy = 0.01f;
    SetThreads(threads);
    detail::testing::forceSharingSmallStages(w, threads != 1);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Ref<Verlet>> made;
    for (int i = 0; i < c.particles; ++i) {
        made.push_back(Verlet::Create({.x = unit(rng) * static_cast<float>(c.width),
                                       .y = unit(rng) * static_cast<float>(c.height),
                                       .radius = c.radius,
                                       .id = i,
                                       .oldOffsetX = 0.2f * (unit(rng) - 0.5f),
                                       .oldOffsetY = 0.2f * (unit(rng) - 0.5f),
                                       .friction = 0.1f}));
    }
    UpdateWorld(steps);
    std::vector<std::uint32_t> bits;
    for (const Ref<Verlet>& v : made) {
        for (const float f : {v->X, v->Y, v->OX, v->OY, v->fricap}) {
            bits.push_back(std::bit_cast<std::uint32_t>(f));
        }
    }
    return bits;
}

class GridBands : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(GridBands, EveryThreadCountGivesTheOneWalksBits)
{
    const ShapeCase& c = GetParam();
    const std::vector<std::uint32_t> one = run(c, 1, 30);
    for (const int threads : {2, 3, 4, 8}) {
        EXPECT_TRUE(run(c, threads, 30) == one) << threads << " threads";
    }
}
INSTANTIATE_TEST_SUITE_P(Shapes, GridBands, ::testing::ValuesIn(kShapes),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace kelvara::testing
