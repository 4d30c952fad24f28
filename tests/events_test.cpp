// events_test.cpp: what a step reports (Events()) and how long its stages took (Profile()).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

#include "kelvara_test.hpp"
#include "step/testing.hpp"

namespace kelvara::testing {
namespace {

class EventsTest : public KelvaraTest {
protected:
    void SetUp() override
    {
        SetBounds(0, 0, 400, 400);
        w.gravityy = 0.0f;
    }
};

// ==== Constraints that broke ====

TEST_F(EventsTest, TornConstraintsAreReportedInSlotOrderWithTheirStretch)
{
    // three constraints that share no particle: the first pass finds each at its full stretch
    auto holds = Constraint::Create(Verlet::Create({.x = 100, .y = 100, .id = 1, .active = 0}),
                                    Verlet::Create({.x = 100, .y = 130, .id = 1}), 1.0f, /*breakpoint=*/50, 0,
                                    /*length=*/20.0f);
    auto tears = Constraint::Create(Verlet::Create({.x = 200, .y = 100, .id = 1}),
                                    Verlet::Create({.x = 200, .y = 130, .id = 1}), 1.0f,
                                    /*breakpoint=*/5, 0, /*length=*/10.0f);
    auto tearsToo = Constraint::Create(Verlet::Create({.x = 300, .y = 100, .id = 1}),
                                       Verlet::Create({.x = 300, .y = 160, .id = 1}), 1.0f, /*breakpoint=*/5, 0,
                                       /*length=*/20.0f);
    step();
    const std::vector<ConstraintBreak>& breaks = Events().breaks;
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0].constraint, tears);
    EXPECT_EQ(breaks[1].constraint, tearsToo);
    // stretched by 20 and 40 when the first pass found them, beyond their breakpoints of 5
    EXPECT_FLOAT_EQ(breaks[0].stretch, 20.0f);
    EXPECT_FLOAT_EQ(breaks[1].stretch, 40.0f);
    EXPECT_EQ(w.constraintcount, 1);
    EXPECT_EQ(w.constraints[0], holds);
    step();
    EXPECT_TRUE(Events().breaks.empty()) << "the next step clears the last step's events";
}

// The solver's route on the records (taken when a constraint's particle has gone) reports the
// same breaks as its flat route.
TEST_F(EventsTest, BothSolverRoutesReportTheSameBreaks)
{
    auto run = [](bool onRecords) {
        World world;
        WorldScope scope(world);
        SetBounds(0, 0, 400, 400);
        world.gravityy = 0.1f;
        std::vector<Ref<Verlet>> chain;
        for (int i = 0; i < 6; ++i) {
            chain.push_back(Verlet::Create(
                {.x = 100.0f + 13.0f * static_cast<float>(i), .y = 100, .id = 1, .active = i == 0 ? 0 : 1}));
        }
        for (int i = 0; i + 1 < 6; ++i) {
            Constraint::Create(chain[i], chain[i + 1], 1.0f, /*breakpoint=*/2 + i, 0, /*length=*/10.0f);
        }
        if (onRecords) {
            auto gone = Verlet::Create({.x = 300, .y = 300, .id = 2});
            Constraint::Create(gone, Verlet::Create({.x = 310, .y = 300, .id = 2}), 1.0f, 0, 0, -1.0f);
            gone->remove();
        }
        std::vector<std::pair<int, std::uint32_t>> reported;  // the chain link's place, the stretch's bits
        for (int s = 0; s < 3; ++s) {
            UpdateWorld(1);
            for (const ConstraintBreak& b : Events().breaks) {
                for (int i = 0; i + 1 < 6; ++i) {
                    if (b.constraint->v1 == chain[i]) {
                        reported.emplace_back(i, std::bit_cast<std::uint32_t>(b.stretch));
                    }
                }
            }
        }
        return reported;
    };
    const auto flat = run(false);
    EXPECT_FALSE(flat.empty());
    EXPECT_EQ(run(true), flat);
}

// Ropes hanging from pins, stretched so that some links tear at once and others later: the
// same breaks, in the same order and with the same stretch bits, on one thread with the cuts
// kept or made afresh every run, in groups on several threads, and on the records (a
// constraint whose particle has gone sends every run there).
TEST_F(EventsTest, BreaksAreTheSameOnEveryRouteAndThreadCount)
{
    struct Way {
        const char* name;
        int threads;
        bool freshCuts;
        bool onRecords;
    };
    constexpr int kRopes = 48;
    constexpr int kLinks = 8;
    auto run = [](const Way& way) {
        World world;
        WorldScope scope(world);
        SetBounds(0, 0, 800, 800);
        world.gravityy = 0.3f;
        world.threads = way.threads;
        detail::testing::forceSharingSmallStages(world, way.threads > 1);
        detail::testing::forceSolverSlotOrder(world, way.freshCuts);
        std::vector<Ref<Constraint>> links;
        for (int r = 0; r < kRopes; ++r) {
            const float x = 20.0f + 15.0f * static_cast<float>(r);
            Ref<Verlet> previous = Verlet::Create({.x = x, .y = 20, .id = r + 1, .active = 0});
            for (int k = 1; k <= kLinks; ++k) {
                auto next = Verlet::Create({.x = x, .y = 20.0f + 10.0f * static_cast<float>(k), .id = r + 1});
                const int breakpoint = 2 + (r + k) % 6;  // rest length 8, pulled to 10 and by gravity
                links.push_back(Constraint::Create(previous, next, 1.0f, breakpoint, 0, /*length=*/8.0f));
                previous = next;
            }
        }
        links[100]->setremove = 1;  // the host's mark: leaves, but is not reported
        if (way.onRecords) {
            auto gone = Verlet::Create({.x = 700, .y = 700, .id = 99});
            Constraint::Create(gone, Verlet::Create({.x = 710, .y = 700, .id = 99}), 1.0f, 0, 0, -1.0f);
            gone->remove();
        }
        std::vector<std::pair<std::size_t, std::uint32_t>> reported;  // the link's place, the stretch's bits
        int groups = 0;
        for (int s = 0; s < 12; ++s) {
            UpdateWorld(1);
            groups = std::max(groups, detail::engine(world).solver.groups);
            for (const ConstraintBreak& b : Events().breaks) {
                const auto at = std::find(links.begin(), links.end(), b.constraint);
                reported.emplace_back(static_cast<std::size_t>(at - links.begin()),
                                      std::bit_cast<std::uint32_t>(b.stretch));
            }
        }
        return std::pair{reported, groups};
    };
    constexpr Way kWays[] = {
        {"one thread, kept cuts", 1, false, false},
        {"one thread, fresh cuts", 1, true, false},
        {"2 threads", 2, false, false},
        {"4 threads", 4, false, false},
        {"4 threads, fresh cuts", 4, true, false},
        {"on the records", 1, false, true},
    };
    const auto expected = run(kWays[0]).first;
    ASSERT_GT(expected.size(), 20u);
    EXPECT_LT(expected.size(), static_cast<std::size_t>(kRopes * kLinks) / 2) << "some links hold";
    EXPECT_TRUE(std::none_of(expected.begin(), expected.end(), [](const auto& b) { return b.first == 100; }))
        << "the host's mark is not a break";
    for (const Way& way : kWays) {
        const auto [reported, groups] = run(way);
        EXPECT_EQ(reported, expected) << way.name;
        EXPECT_EQ(groups > 1, way.threads > 1) << way.name << ": at most " << groups << " groups";
    }
}

// ==== Contacts with solid constraints and segments ====

TEST_F(EventsTest, WallContactsNameTheWallTheParticleAndWhereItWasPut)
{
    auto left = Verlet::Create({.x = 50, .y = 200, .id = 1, .active = 0});
    auto right = Verlet::Create({.x = 350, .y = 200, .id = 1, .active = 0});
    auto wall = Constraint::Create(left, right, 1.0f, 0, /*solid=*/1, -1.0f);
    auto ball = Verlet::Create({.x = 200, .y = 195, .id = 2, .oldOffsetY = -10});  // falls 10 a step
    auto far = Verlet::Create({.x = 200, .y = 50, .id = 3});
    step();
    const std::vector<WallContact>& contacts = Events().wallContacts;
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].wall, wall);
    EXPECT_EQ(contacts[0].particle, ball);
    EXPECT_FLOAT_EQ(contacts[0].x, ball->X);  // nothing moves it after the wall stage
    EXPECT_FLOAT_EQ(contacts[0].y, ball->Y);
}

TEST_F(EventsTest, SegmentContactsComeByParticleThenBySegment)
{
    auto floor = Polyseg::Create(0, 300, 400, 300, 0.0f, /*id=*/9);
    auto ramp = Polyseg::Create(250, 250, 400, 320, 0.0f, /*id=*/9);
    auto first = Verlet::Create({.x = 100, .y = 297, .radius = 4, .id = 1});   // on the floor
    auto second = Verlet::Create({.x = 300, .y = 275, .radius = 4, .id = 1});  // on the ramp
    step();
    const std::vector<SegmentContact>& contacts = Events().segmentContacts;
    ASSERT_GE(contacts.size(), 2u);
    EXPECT_EQ(contacts.front().particle, first);
    EXPECT_EQ(contacts.front().segment, floor);
    EXPECT_EQ(contacts.back().particle, second);
    EXPECT_EQ(contacts.back().segment, ramp);
    EXPECT_FLOAT_EQ(contacts.front().y, first->Y);
    for (const SegmentContact& c : contacts) {
        EXPECT_EQ(c.particle->Collided, 1) << "every reported particle touched a segment";
    }
}

// ==== Fluids ====

TEST_F(EventsTest, LavaMeetingWaterReportsTheReactionAndWhatBecameOfEach)
{
    constexpr int kWater = 1;
    constexpr int kLava = 2;
    auto stone = Verlet::Create(0, 0, 3, 2, 7, 1, 0, 0, 0.5f, 0, 0, 0, 0, 0, /*flid=*/3);
    auto boils = FLReaction::Create(kWater, kLava, /*v1delt=*/1, /*v2delt=*/0, nullptr, stone);
    stone->remove();  // a template only (never registered again)
    auto lava = Verlet::Create({.x = 100, .y = 100, .radius = 3, .id = 1, .fluid = 1, .flrad = 5, .flid = kLava});
    auto water = Verlet::Create({.x = 103, .y = 100, .radius = 3, .id = 2, .fluid = 1, .flrad = 5, .flid = kWater});
    step();
    const std::vector<ReactionEvent>& reactions = Events().reactions;
    ASSERT_EQ(reactions.size(), 1u);
    EXPECT_EQ(reactions[0].reaction, boils);
    EXPECT_EQ(reactions[0].first, water);
    EXPECT_EQ(reactions[0].second, lava);
    EXPECT_EQ(reactions[0].firstOutcome, ReactionOutcome::Removed);
    EXPECT_EQ(reactions[0].secondOutcome, ReactionOutcome::Changed);
    EXPECT_EQ(water->deleted, 1);
    EXPECT_EQ(lava->flid, 3);
}

TEST_F(EventsTest, LinksAreCountedByPairOfFluidIds)
{
    // three of fluid 4 in a row, each within bonding distance of the next, and one of fluid 3
    for (int i = 0; i < 3; ++i) {
        Verlet::Create({.x = 100.0f + 4.0f * static_cast<float>(i),
                        .y = 100,
                        .radius = 2,
                        .id = 10 + i,
                        .fluid = 1,
                        .flrad = 2.5f,
                        .fllen = 2,
                        .flid = 4});
    }
    Verlet::Create({.x = 96, .y = 100, .radius = 2, .id = 20, .fluid = 1, .flrad = 2.5f, .fllen = 2, .flid = 3});
    step();
    const std::vector<LinkCount>& links = Events().links;
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].flid1, 3);
    EXPECT_EQ(links[0].flid2, 4);
    EXPECT_EQ(links[0].links, 1);
    EXPECT_EQ(links[1].flid1, 4);
    EXPECT_EQ(links[1].flid2, 4);
    EXPECT_EQ(links[1].links, 2);
}

// ==== Pair contacts, switches, threads ====

// A heap of overlapping solid particles on a segment: the same events on one thread and on
// four, with the grid and without (which are different passes, so each is held to itself).
TEST_F(EventsTest, EventsAreTheSameAtEveryThreadCount)
{
    struct Run {
        long long pairContacts = 0;
        std::size_t segmentContacts = 0;
        bool operator==(const Run&) const = default;
    };
    auto run = [](bool grid, int threads) {
        World world;
        WorldScope scope(world);
        SetBounds(0, 0, 400, 400);
        world.threads = threads;
        detail::testing::forceSharingSmallStages(world, threads > 1);
        Polyseg::Create(0, 380, 400, 390, 0.0f, /*id=*/9);
        for (int i = 0; i < 400; ++i) {
            Verlet::Create({.x = 20.0f + 7.0f * static_cast<float>(i % 50),
                            .y = 300.0f + 7.0f * static_cast<float>(i / 50),
                            .radius = 4,
                            .id = i + 1});
        }
        if (grid) {
            Grid::Activate(8);
        }
        Run out;
        for (int s = 0; s < 20; ++s) {
            UpdateWorld(1);
            out.pairContacts += Events().pairContacts;
            out.segmentContacts += Events().segmentContacts.size();
        }
        return out;
    };
    for (const bool grid : {false, true}) {
        const Run one = run(grid, 1);
        EXPECT_GT(one.pairContacts, 0);
        EXPECT_GT(one.segmentContacts, 0u);
        EXPECT_EQ(run(grid, 4), one) << (grid ? "with" : "without") << " the grid";
    }
}

TEST_F(EventsTest, AWorldThatReportsNothingLeavesTheEventsEmpty)
{
    auto a = Verlet::Create({.x = 100, .y = 100, .radius = 4, .id = 1});
    auto b = Verlet::Create({.x = 104, .y = 100, .radius = 4, .id = 2});
    step();
    EXPECT_EQ(Events().pairContacts, 1);
    ReportEvents(0);
    a->setposition(200, 200);
    b->setposition(203, 200);
    step();
    EXPECT_EQ(Events().pairContacts, 0);
    EXPECT_EQ(w.reportevents, 0);
}

// ==== The profile ====

TEST_F(EventsTest, ProfileTimesEachStepAndSumsThem)
{
    Verlet::Create({.x = 100, .y = 100});
    step(3);
    const StepProfile& p = Profile();
    EXPECT_EQ(p.steps, 3);
    const StageTimes& last = p.last;
    for (const double t : {last.particles, last.constraints, last.segments, last.walls, last.links}) {
        EXPECT_GE(t, 0.0);
    }
    // each stage is timed inside its step
    EXPECT_GE(last.step, last.particles + last.constraints + last.segments + last.walls + last.links);
    EXPECT_GE(p.total.step, last.step);
    EXPECT_GE(p.total.particles, last.particles);
    ResetProfile();
    EXPECT_EQ(Profile().steps, 0);
    EXPECT_EQ(Profile().total.step, 0.0);
    EXPECT_EQ(Profile().last.step, last.step) << "the last step's times stay";
}

TEST_F(EventsTest, AStageCalledByTheHostIsTimedButCountsNoStep)
{
    Verlet::Create({.x = 100, .y = 100});
    UpdateConstraints();
    EXPECT_EQ(Profile().steps, 0);
    EXPECT_EQ(Profile().total.step, 0.0);
    EXPECT_GE(Profile().total.constraints, 0.0);
    EXPECT_EQ(&Profile(w), &Profile());
}

// ==== Work on the world's threads reaches the world explicitly ====

#if !defined(NDEBUG) || defined(KELVARA_VALIDATE)
TEST(WorkerWorldDeathTest, AWorkerThatAsksForTheCurrentWorldFailsLoudly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            World stepped;
            // both tasks wait for each other, so the worker takes one of them
            std::atomic<int> started{0};
            auto askOnWorkers = [&started](int) {
                started.fetch_add(1);
                while (started.load() < 2) {}
                (void)world();
            };
            detail::engine(stepped).workers.run(2, 2, askOnWorkers);
        },
        "worker thread asked for the current world");
}
#endif

}  // namespace
}  // namespace kelvara::testing
