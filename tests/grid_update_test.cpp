// grid_update_test.cpp: Grid::Update, which rejects most pairs from a compact copy of the
// particles, must leave every particle, cell and link exactly as the plain pass does (Clear,
// Sort, Collisions on the cells' own arrays), bit for bit, also when a pair changes the copy:
// coinciding centres are nudged, reactions change IDs and radii and remove particles.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "rules/integrate.hpp"
#include "step/engine_state.hpp"
#include "step/testing.hpp"

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

struct SceneCase {
    const char* name;
    unsigned seed;
    int particles;
    int span;          // particles land in a square of this side, a little beyond the bounds
    int ids;           // IDs drawn from 0 .. ids - 1: few IDs make many same-ID pairs
    int stacks;        // groups of four particles at the very same point
    float fluidShare;  // share of fluid particles
    bool reactions;
    bool idRules;  // an IDALL and an exclusion
};

constexpr SceneCase kScenes[] = {
    {"SolidCloud", 11, 900, 120, 6, 0, 0.0f, false, false},
    {"CoincidingStacks", 12, 500, 90, 3, 40, 0.0f, false, false},
    {"FluidAndSolid", 13, 700, 100, 4, 10, 0.3f, false, false},
    {"Reactions", 14, 700, 100, 4, 10, 0.3f, true, false},
    {"IdRules", 15, 800, 110, 5, 10, 0.1f, false, true},
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

// One world holding the scene; both passes start from identical copies.
struct SceneWorld {
    World world;
    std::vector<Ref<Verlet>> created;  // in creation order, removed ones too

    explicit SceneWorld(const SceneCase& c)
    {
        const WorldScope scope(world);
        SetBounds(0, 0, c.span, c.span);
        Grid::Activate(8);
        std::mt19937 rng(c.seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        auto make = [&](float x, float y) {
            const bool fluid = unit(rng) < c.fluidShare;
            auto v = Verlet::Create(x, y, 1.0f + 2.5f * unit(rng), 0.5f + unit(rng), static_cast<int>(rng() % c.ids), 1,
                                    unit(rng) - 0.5f, unit(rng) - 0.5f, 0.2f * unit(rng), fluid ? 1 : 0, 5.0f, 3.0f,
                                    0.5f, 0.4f, static_cast<int>(rng() % 3));
            const float flag = unit(rng);
            if (flag < 0.08f) {
                v->deactivate();
            } else if (flag < 0.12f) {
                v->active = 2;
            } else if (flag < 0.18f) {
                v->setghost();
            }
            created.push_back(v);
        };
        const float from = -6.0f;
        const float size = static_cast<float>(c.span) + 12.0f;
        for (int i = 0; i < c.particles; ++i) {
            make(from + unit(rng) * size, from + unit(rng) * size);
        }
        for (int s = 0; s < c.stacks; ++s) {
            const float x = unit(rng) * static_cast<float>(c.span);
            const float y = unit(rng) * static_cast<float>(c.span);
            for (int k = 0; k < 4; ++k) {
                make(x, y);
            }
        }
        w().maxsize = 8;
        FLProperty::Create(1, 2, 6.0f, 4.0f, 0.3f, 0.2f);
        if (c.reactions) {
            auto templ = Verlet::Create(-500.0f, -500.0f, 3.5f, 2.0f, 9, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0, 2);
            created.push_back(templ);
            FLReaction::Create(0, 1, 0, 0, templ, nullptr);    // the first takes the template's ID and radius
            FLReaction::Create(2, 2, 0, 1, nullptr, nullptr);  // the second goes
        }
        if (c.idRules) {
            IDALL::Create(1);
            IDexc::Create(2, 3);
        }
    }

    World& w() { return world; }
};

// Everything a pass can touch, with particles named by creation index.
struct Snapshot {
    std::vector<std::uint32_t> bits;
    std::vector<int> cells;  // per cell: count, then the particles' creation indices
    int links = 0;
    int registered = 0;

    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(SceneWorld& s)
{
    Snapshot shot;
    std::unordered_map<const Verlet*, int> indexOf;
    for (std::size_t i = 0; i < s.created.size(); ++i) {
        indexOf[s.created[i].get()] = static_cast<int>(i);
    }
    for (const Ref<Verlet>& v : s.created) {
        for (const float f : {v->X, v->Y, v->OX, v->OY, v->NX, v->NY, v->fricap, v->Siz}) {
            shot.bits.push_back(std::bit_cast<std::uint32_t>(f));
        }
        for (const int i : {v->ID, v->done, v->deleted, v->active, v->ghost, v->fluid, v->index}) {
            shot.bits.push_back(static_cast<std::uint32_t>(i));
        }
        const World& w = s.w();
        const auto cell = v->GD == nullptr ? -1 : static_cast<int>(v->GD - w.grids[0].get());
        shot.bits.push_back(static_cast<std::uint32_t>(cell));
    }
    const World& w = s.w();
    for (int c = 0; c < w.gridcolumns * w.gridrows; ++c) {
        const Grid& g = *w.grids[static_cast<std::size_t>(c)];
        shot.cells.push_back(g.VIGcount);
        shot.cells.push_back(static_cast<int>(g.VIG.size()));
        for (int k = 0; k < g.VIGcount; ++k) {
            shot.cells.push_back(indexOf.at(g.VIG[static_cast<std::size_t>(k)]));
        }
    }
    shot.links = w.flconstraintcount;
    shot.registered = w.verletcount;
    return shot;
}

class GridUpdate : public KelvaraTest, public ::testing::WithParamInterface<SceneCase> {};

// The fast paths a walk can take: each lane type of the scans, with the crowded scene's paths
// (contacts on the copy, the cells' edges and the solid lane test) off and on, and the scans
// fenced at their range's end (as walks at once take them) or reading past it.
// The placing too: a sparse one (laid for the cells holding particles only, as for a grid of
// many more cells than particles) with each lane type's scans.
struct WalkPath {
    detail::lanes::LaneSet lanes;
    int crowded;
    bool fenced;
    bool sparse = false;
};

std::vector<WalkPath> walkPaths()
{
    std::vector<WalkPath> paths;
    for (const detail::lanes::LaneSet lanes : detail::testing::laneSets()) {
        for (const int crowded : {0, 1}) {
            for (const bool fenced : {false, true}) {
                paths.push_back({lanes, crowded, fenced});
            }
            paths.push_back({lanes, crowded, false, true});
        }
    }
    return paths;
}

void force(World& w, const WalkPath& path)
{
    detail::testing::forceScanLanes(w, path.lanes);
    detail::testing::forceCrowded(w, path.crowded);
    detail::testing::forceFencedScans(w, path.fenced);
    detail::testing::forceSparsePlacing(w, path.sparse ? 1 : 0);
}

std::string describe(const WalkPath& path)
{
    return std::string("scans on ") + detail::testing::nameOf(path.lanes) +
           (path.crowded != 0 ? " lanes, crowded paths" : " lanes, sparse paths") + (path.fenced ? ", fenced" : "") +
           (path.sparse ? ", sparse placing" : "");
}

void expectSameAsPlainPass(const SceneCase& c, const WalkPath& path);

TEST_P(GridUpdate, MatchesThePlainPassBitForBit)
{
    for (const WalkPath& path : walkPaths()) {
        SCOPED_TRACE(describe(path));
        expectSameAsPlainPass(GetParam(), path);
    }
}

void expectSameAsPlainPass(const SceneCase& c, const WalkPath& path)
{
    SceneWorld flat(c);
    SceneWorld plain(c);
    force(flat.w(), path);
    ASSERT_EQ(snapshot(flat), snapshot(plain));
    int contacts = 0;
    int links = 0;
    int nudged = 0;
    for (int trial = 0; trial < 25; ++trial) {
        std::vector<float> xBefore;
        for (const Ref<Verlet>& v : flat.created) {
            xBefore.push_back(v->X);
        }
        // Twice, with the turn marks cleared in between: a walk over cells a walk has filled.
        for (int pass = 0; pass < 2; ++pass) {
            {
                const WorldScope scope(flat.w());
                Grid::Update();
            }
            {
                const WorldScope scope(plain.w());
                Grid::Clear();
                Grid::Sort();
                Grid::Collisions();
            }
            if (pass == 0) {
                for (SceneWorld* s : {&flat, &plain}) {
                    for (const Ref<Verlet>& v : s->created) {
                        v->done = 0;
                    }
                }
            }
        }
        for (std::size_t i = 0; i < flat.created.size(); ++i) {
            nudged += flat.created[i]->X != xBefore[i] ? 1 : 0;  // only the coincidence nudge moves X here
        }
        const Snapshot after = snapshot(flat);
        ASSERT_EQ(after, snapshot(plain)) << "trial " << trial;
        links += after.links;
        for (const Ref<Verlet>& v : flat.created) {
            contacts += v->NX != 0.0f || v->NY != 0.0f ? 1 : 0;
        }
        // the same world step for both moves the scene on
        for (SceneWorld* s : {&flat, &plain}) {
            const WorldScope scope(s->w());
            UpdateWorld(1);
            ASSERT_EQ(detail::checkRegistries(s->w()), "");
        }
    }
    EXPECT_GT(contacts, 100) << "the scene should collide enough to mean something";
    if (c.stacks > 0) {
        EXPECT_GT(nudged, 0) << "no coinciding centres were nudged";
    }
    if (c.fluidShare > 0.0f) {
        EXPECT_GT(links, 0) << "no fluid link was made";
    }
    if (c.reactions) {
        EXPECT_LT(flat.w().verletcount, static_cast<int>(flat.created.size())) << "no reaction removed a particle";
    }
}
// The particle pass with the grid active folds its integration into the grid's placing. It
// must equal the pass as defined: integrate every particle (raising maxsize), then the grid's
// plain pass, then the collected displacements.
void expectParticlePassAsDefined(const SceneCase& c, const WalkPath& path);

void plainParticlePass(World& w)
{
    int maxsize = w.maxsize;
    for (int i = 0; i < w.verletcount; ++i) {
        Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        if (v.active != 0) {
            v.updt();
        }
        maxsize = std::max(maxsize, detail::truncatedExtent(v.Siz));
    }
    w.maxsize = maxsize;
    Grid::Clear();
    Grid::Sort();
    Grid::Collisions();
    for (int i = 0; i < w.verletcount; ++i) {
        Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        v.done = 0;
        if (v.active != 0) {
            v.X += v.NX;
            v.Y += v.NY;
        }
    }
}

TEST_P(GridUpdate, ParticlePassMatchesIntegrationThenThePlainPass)
{
    for (const WalkPath& path : walkPaths()) {
        SCOPED_TRACE(describe(path));
        expectParticlePassAsDefined(GetParam(), path);
    }
}

void expectParticlePassAsDefined(const SceneCase& c, const WalkPath& path)
{
    SceneWorld folded(c);
    SceneWorld plain(c);
    force(folded.w(), path);
    for (SceneWorld* s : {&folded, &plain}) {
        const WorldScope scope(s->w());
        // a large disc raises maxsize during the integration: the walk must already see it
        s->created.push_back(Verlet::Create(40.0f, 40.0f, 6.5f, 3.0f, 77, 1, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0));
        s->w().maxsize = 8;  // as if the disc had grown since its creation
    }
    for (int trial = 0; trial < 20; ++trial) {
        {
            const WorldScope scope(folded.w());
            Verlet::Update();
        }
        {
            const WorldScope scope(plain.w());
            plainParticlePass(plain.w());
        }
        ASSERT_EQ(snapshot(folded), snapshot(plain)) << "trial " << trial;
        ASSERT_EQ(folded.w().maxsize, plain.w().maxsize);
        // the forced path is the one taken: contacts on the copy in a crowded world without reactions
        ASSERT_EQ(detail::engine(folded.w()).grid.onCopy, path.crowded == 1 && !c.reactions);
    }
    EXPECT_GT(folded.w().maxsize, 8) << "the large disc should have raised maxsize";
}

// Pairs whose distance lies within a few float steps of their radius sum: the walk rejects
// pairs on distance in float before the exact test in double, and must leave every pair that
// can touch to the exact test, however the float roundings fall.
TEST_F(KelvaraTest, GridUpdateKeepsPairsAtTheEdgeOfContact)
{
    constexpr int kSide = 50;  // pairs per row and column, 40 pixels apart: no pair meets another
    constexpr float kSpacing = 40.0f;
    constexpr float kRadii[] = {0.5f, 1.0f, 1.3f, 2.5f, 3.7f, 4.0f};
    struct Pair {
        float ax, ay, bx, by, radiusA, radiusB;
    };
    std::vector<Pair> pairs;
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int touching = 0;
    for (int k = 0; k < kSide * kSide; ++k) {
        const float ax = 20.0f + kSpacing * static_cast<float>(k % kSide) + unit(rng);
        const float ay = 20.0f + kSpacing * static_cast<float>(k / kSide) + unit(rng);
        const float ra = kRadii[rng() % std::size(kRadii)];
        const float rb = kRadii[rng() % std::size(kRadii)];
        const float sum = ra + rb;
        const double angle = 6.283185307179586 * unit(rng);
        float bx = static_cast<float>(ax + sum * std::cos(angle));
        const float by = static_cast<float>(ay + sum * std::sin(angle));
        for (int step = static_cast<int>(rng() % 4); step > 0; --step) {  // a few float steps either way
            bx = std::nextafter(bx, (k & 1) != 0 ? 1e9f : -1e9f);
        }
        pairs.push_back(Pair{ax, ay, bx, by, ra, rb});
        const double dx = static_cast<double>(ax - bx);
        const double dy = static_cast<double>(ay - by);
        touching += static_cast<float>(std::sqrt(dx * dx + dy * dy)) < sum ? 1 : 0;
    }
    ASSERT_GT(touching, kSide * kSide / 10) << "too few pairs touch";
    ASSERT_LT(touching, kSide * kSide * 9 / 10) << "too few pairs miss";

    auto build = [&pairs](World& world, std::vector<Ref<Verlet>>& made) {
        const WorldScope scope(world);
        SetBounds(0, 0, static_cast<int>(kSpacing) * kSide + 40, static_cast<int>(kSpacing) * kSide + 40);
        Grid::Activate(8);
        int id = 0;
        for (const Pair& p : pairs) {
            made.push_back(Verlet::Create(p.ax, p.ay, p.radiusA, 1.0f, id++, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0));
            made.push_back(Verlet::Create(p.bx, p.by, p.radiusB, 1.0f, id++, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        }
        for (const Ref<Verlet>& v : made) {
            v->NX = 0.0f;  // as integration leaves them, so that a contact shows
            v->NY = 0.0f;
        }
    };
    World plain;
    std::vector<Ref<Verlet>> plainMade;
    build(plain, plainMade);
    {
        const WorldScope scope(plain);
        Grid::Clear();
        Grid::Sort();
        Grid::Collisions();
    }
    for (const WalkPath& path : walkPaths()) {
        SCOPED_TRACE(describe(path));
        World flat;
        std::vector<Ref<Verlet>> flatMade;
        build(flat, flatMade);
        force(flat, path);
        {
            const WorldScope scope(flat);
            Grid::Update();
        }
        int contacts = 0;
        for (std::size_t i = 0; i < flatMade.size(); ++i) {
            const Verlet& f = *flatMade[i];
            const Verlet& p = *plainMade[i];
            ASSERT_EQ(std::bit_cast<std::uint32_t>(f.NX), std::bit_cast<std::uint32_t>(p.NX)) << "particle " << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(f.NY), std::bit_cast<std::uint32_t>(p.NY)) << "particle " << i;
            contacts += p.NX != 0.0f || p.NY != 0.0f ? 1 : 0;
        }
        EXPECT_EQ(contacts, 2 * touching) << "each touching pair moves both its particles";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, GridUpdate, ::testing::ValuesIn(kScenes),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kelvara::testing
