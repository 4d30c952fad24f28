// id_test.cpp: collision-ID rule records, their lists, and the rules as the particle pair
// test applies them.
#include <utility>

#include "rules/id_rules.hpp"

#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

using IdTest = KelvaraTest;

// The static Create and the free Add function append to the same list, so mixing them still gives
// creation order.
TEST_F(IdTest, RecordsAreListedInCreationOrder)
{
    auto e1 = IDexc::Create(1, 2);
    auto e2 = AddIDExclusion(3, 4);
    auto a1 = IDALL::Create(7);
    auto a2 = AddIDALL(8);
    ASSERT_EQ(w.idexclusions.size(), 2u);
    EXPECT_EQ(w.idexclusions[0], e1);
    EXPECT_EQ(w.idexclusions[1], e2);
    EXPECT_EQ(e2->id1, 3);
    EXPECT_EQ(e2->id2, 4);
    ASSERT_EQ(w.idalls.size(), 2u);
    EXPECT_EQ(w.idalls[0], a1);
    EXPECT_EQ(w.idalls[1], a2);
    EXPECT_EQ(a2->ID, 8);
}

// e1 and e2 hold equal ids, so a removal that compared ids would take out e1, the first match.
// Finding e1 still at index 0 shows that the record itself is matched.
TEST_F(IdTest, RemoveTakesOutOnlyThatRecord)
{
    auto e1 = AddIDExclusion(1, 2);
    auto e2 = AddIDExclusion(1, 2);  // the same pair twice is allowed
    auto e3 = AddIDExclusion(5, 6);
    e2->remove();
    ASSERT_EQ(w.idexclusions.size(), 2u);
    EXPECT_EQ(w.idexclusions[0], e1);
    EXPECT_EQ(w.idexclusions[1], e3);
    e2->remove();  // not listed any more: nothing changes
    EXPECT_EQ(w.idexclusions.size(), 2u);
    const IDexc fresh;
    EXPECT_EQ(fresh.id1, 0);
    EXPECT_EQ(fresh.id2, 0);
}

// A pair is excluded when both of its ids belong to one rule. With the rule 3-7 that covers 3-3
// and 7-7 as well, while 3-4 passes because 4 is no member.
TEST_F(IdTest, ExclusionTestIsSymmetricAndCoversBothMembers)
{
    AddIDExclusion(3, 7);
    const std::pair<int, int> excluded[] = {{3, 7}, {7, 3}, {3, 3}, {7, 7}};
    for (const auto& [p, q] : excluded) {
        EXPECT_TRUE(detail::idPairExcluded(w, p, q)) << p << "-" << q;
    }
    const std::pair<int, int> allowed[] = {{3, 4}, {4, 7}, {0, 0}, {4, 4}};
    for (const auto& [p, q] : allowed) {
        EXPECT_FALSE(detail::idPairExcluded(w, p, q)) << p << "-" << q;
    }
    // An exclusion does not list its ids as self-colliding; particles sharing id 3 may collide
    // only once AddIDALL has listed it.
    EXPECT_FALSE(detail::idSharesCollide(w, 3));
    AddIDALL(3);
    EXPECT_TRUE(detail::idSharesCollide(w, 3));
}

// Two overlapping particles with friction: a pair that collides lowers the first one's fricap.
struct RuleCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<int> alls;
    std::vector<std::pair<int, int>> exclusions;
    int idA, idB;
    bool collides;
};
// An exclusion beats a listing: with 1 listed and 1-2 excluded, the pair 1-1 is still stopped.
// Without an exclusion, differing ids collide and a shared id needs its own listing, zero
// included.
const RuleCase kRuleCases[] = {
    {"DifferentIdsCollide", {}, {}, 1, 2, true},
    {"SharedIdDoesNot", {}, {}, 3, 3, false},
    {"SharedZeroDoesNot", {}, {}, 0, 0, false},
    {"ListedSharedIdCollides", {7}, {}, 7, 7, true},
    {"OtherListedIdDoesNotHelp", {8}, {}, 7, 7, false},
    {"ExclusionStopsThePair", {}, {{1, 2}}, 1, 2, false},
    {"ExclusionStopsEitherOrder", {}, {{1, 2}}, 2, 1, false},
    {"ExclusionWithOtherIdStillCollides", {}, {{1, 2}}, 1, 3, true},
    {"ExclusionStopsItsMembersWithThemselves", {1, 2}, {{1, 2}}, 2, 2, false},
    {"ExclusionOverridesListedId", {1}, {{1, 2}}, 1, 1, false},
    {"SelfExclusionStopsOnlyThatId", {3}, {{3, 3}}, 3, 4, true},
    {"SelfExclusion", {3}, {{3, 3}}, 3, 3, false},
};
class IdRule : public KelvaraTest, public ::testing::WithParamInterface<RuleCase> {};
TEST_P(IdRule, DecidesWhetherParticlesCollide)
{
    const RuleCase& c = GetParam();
    for (const int id : c.alls) {
        AddIDALL(id);
    }
    for (const auto& [p, q] : c.exclusions) {
        AddIDExclusion(p, q);
    }
    auto a = Verlet::Create({.x = 0, .id = c.idA, .friction = 0.5f});
    auto b = Verlet::Create({.x = 3, .id = c.idB, .friction = 0.5f});
    CollideVerlets(a, b);
    // The cap stays at 1 when the pair is filtered out and takes the friction of 0.5 when it
    // collides.
    EXPECT_FLOAT_EQ(a->fricap, c.collides ? 0.5f : 1.0f);
}
INSTANTIATE_TEST_SUITE_P(Id, IdRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The rules are consulted on each call, so a removal counts from the next one. Friction is set on
// a alone, and it shows in b's cap.
TEST_F(IdTest, RemovedExclusionLetsThePairCollideAgain)
{
    auto e = AddIDExclusion(1, 2);
    auto a = Verlet::Create({.x = 0, .id = 1, .friction = 0.5f});
    auto b = Verlet::Create({.x = 3, .id = 2});
    CollideVerlets(a, b);
    EXPECT_FLOAT_EQ(a->fricap, 1.0f);
    e->remove();
    CollideVerlets(a, b);
    EXPECT_FLOAT_EQ(b->fricap, 0.5f);
}

// The particles are 30 apart and do not touch, so a changed mass can come only from the reaction.
// It must wait for the id rules: the shared id 5 blocks it until listed.
TEST_F(IdTest, FilteredPairFiresNoReaction)
{
    auto marker = std::make_shared<Verlet>();
    marker->mass = 42.0f;
    FLReaction::Create(0, 0, 0, 0, nullptr, marker);  // turns the second particle of any pair into the marker
    auto a = Verlet::Create({.x = 0, .id = 5});
    auto b = Verlet::Create({.x = 30, .id = 5});  // far apart but inside the pair box
    w.maxsize = 40;
    CollideVerlets(a, b);
    EXPECT_FLOAT_EQ(b->mass, 1.0f);
    AddIDALL(5);
    CollideVerlets(a, b);
    // The same particle object is read before and after, so the reaction writes the marker's mass
    // into b and does not just swap a list entry.
    EXPECT_FLOAT_EQ(b->mass, 42.0f);
}

}  // namespace
}  // namespace kelvara::testing
