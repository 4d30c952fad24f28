// collisionareas_test.cpp: area records: creation by kind, resizing, the registry's growth and removal.
#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

using CollisionAreasTest = KelvaraTest;

TEST_F(CollisionAreasTest, CircleTakesOnlyTheFirstSize)
{
    // The two sizes differ so that a mix-up would show: a circle puts 5 in its radius, and the 7
    // reaches none of its fields.
    auto a = CollisionArea::Create(/*typ=*/1, /*x=*/10, /*y=*/20, /*id=*/3, /*size1=*/5, /*size2=*/7);
    EXPECT_EQ(a->typ, 1);
    EXPECT_FLOAT_EQ(a->x, 10.0f);
    EXPECT_FLOAT_EQ(a->y, 20.0f);
    EXPECT_FLOAT_EQ(a->radius, 5.0f);
    EXPECT_FLOAT_EQ(a->xlen, 0.0f);
    EXPECT_FLOAT_EQ(a->ylen, 0.0f);
    EXPECT_EQ(a->ID, 3);
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(w.collisionareacount, 1);
    EXPECT_EQ(w.collisionareas[0], a);
}

TEST_F(CollisionAreasTest, EveryOtherKindIsABox)
{
    // Only typ 1 makes a circle. Zero and negative values are accepted too and give a box, so
    // creation does not reject unknown kinds.
    for (int typ : {2, 0, -4}) {
        auto a = CollisionArea::Create(typ, 0, 0, 0, 4, 6);
        EXPECT_FLOAT_EQ(a->xlen, 4.0f) << "typ " << typ;
        EXPECT_FLOAT_EQ(a->ylen, 6.0f) << "typ " << typ;
        EXPECT_FLOAT_EQ(a->radius, 0.0f) << "typ " << typ;
    }
}

TEST_F(CollisionAreasTest, ResizeSetsAllThreeSizesWhateverTheKind)
{
    for (int typ : {1, 2}) {
        auto a = CollisionArea::Create(typ, 0, 0, 0, 1, 2);
        // The first size goes to both xlen and radius, so even a circle, whose lengths started at
        // 0, ends up with 8, 9 and 8.
        EXPECT_EQ(a->resize(8, 9), 0);
        EXPECT_FLOAT_EQ(a->xlen, 8.0f);
        EXPECT_FLOAT_EQ(a->ylen, 9.0f);
        EXPECT_FLOAT_EQ(a->radius, 8.0f);
    }
}

TEST_F(CollisionAreasTest, RegistryGrowsByTenWhenTwoSlotsAreLeft)
{
    for (int i = 1; i <= 7; ++i) {
        CollisionArea::Create(1, 0, 0, 0, 1, 0);
    }
    // Seven areas leave three slots free, one more than the threshold, so the registry still has
    // its first ten.
    EXPECT_EQ(w.collisionareas.size(), 10u);
    CollisionArea::Create(1, 0, 0, 0, 1, 0);  // the 8th leaves two free slots
    EXPECT_EQ(w.collisionareas.size(), 20u);
    // Growth must keep each area in its slot, because removal finds the slot through index.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(w.collisionareas[static_cast<std::size_t>(i)]->index, i);
    }
}

TEST_F(CollisionAreasTest, RemovalMovesTheLastIntoTheFreedSlot)
{
    auto a = CollisionArea::Create(1, 0, 0, 1, 1, 0);
    auto b = CollisionArea::Create(1, 0, 0, 2, 1, 0);
    auto c = CollisionArea::Create(1, 0, 0, 3, 1, 0);
    // Slot order is not preserved: a, b, c becomes c, b, and c's index must change from 2 to 0
    // along with the move.
    EXPECT_EQ(a->remove(), 0);
    EXPECT_EQ(w.collisionareacount, 2);
    EXPECT_EQ(w.collisionareas[0], c);
    EXPECT_EQ(c->index, 0);
    EXPECT_EQ(w.collisionareas[1], b);
    EXPECT_EQ(w.collisionareas[2], nullptr);
    EXPECT_EQ(a->ID, 1);  // the removed area's own fields stay

    b->remove();  // the last one: only its slot is emptied
    EXPECT_EQ(w.collisionareacount, 1);
    EXPECT_EQ(w.collisionareas[0], c);
    EXPECT_EQ(w.collisionareas[1], nullptr);
    EXPECT_EQ(detail::checkRegistries(w), "");
}

TEST_F(CollisionAreasTest, RepeatedRemovalIsIgnored)
{
    auto a = CollisionArea::Create(1, 0, 0, 1, 1, 0);
    auto b = CollisionArea::Create(1, 0, 0, 2, 1, 0);
    auto c = CollisionArea::Create(1, 0, 0, 3, 1, 0);
    a->remove();  // c takes slot 0, index 0, the index a still holds
    // Trusting the stale index 0 here would evict c, which is still registered.
    a->remove();
    b->remove();
    b->remove();
    EXPECT_EQ(w.collisionareacount, 1);
    EXPECT_EQ(w.collisionareas[0], c);
    EXPECT_EQ(c->index, 0);
    EXPECT_EQ(detail::checkRegistries(w), "");
}

TEST_F(CollisionAreasTest, RemovingAnAreaHeldOnlyByTheRegistry)
{
    CollisionArea::Create(1, 0, 0, 1, 1, 0);
    CollisionArea::Create(1, 0, 0, 2, 1, 0);
    // Overwriting slot 0 with the last area drops the final reference to the one whose method is
    // running, so remove() has to keep its own object alive until it returns.
    w.collisionareas[0]->remove();  // no other reference exists while it runs
    EXPECT_EQ(w.collisionareacount, 1);
    EXPECT_EQ(w.collisionareas[0]->ID, 2);
}

}  // namespace
}  // namespace kelvara::testing
