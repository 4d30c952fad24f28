// vcollisions_test.cpp: deferred particle moves: recording, applying in order, the registry's
// growth and its cut back after a busy pass.
#include "kelvara_test.hpp"

namespace kelvara::testing {
namespace {

using VcollisionsTest = KelvaraTest;

TEST_F(VcollisionsTest, CreateRecordsWithoutMoving)
{
    auto v = Verlet::Create({.x = 1, .y = 2});
    auto rec = vcollision::Create(v, 10, 20, 9, 18);
    EXPECT_EQ(rec->index, 0);
    EXPECT_EQ(rec->vindex, 0);
    EXPECT_EQ(rec->vptr, v);
    EXPECT_FLOAT_EQ(rec->x, 10.0f);
    EXPECT_FLOAT_EQ(rec->oy, 18.0f);
    EXPECT_EQ(w.vcollisioncount, 1);
    EXPECT_EQ(w.vcollisions[0], rec);
    EXPECT_FLOAT_EQ(v->X, 1.0f);
}

TEST_F(VcollisionsTest, UpdateWritesRecordsInOrderWhateverTheFlagsThenEmpties)
{
    auto v = Verlet::Create({.x = 1, .y = 2, .active = 0});
    v->setghost();
    auto other = Verlet::Create({.x = 5, .y = 5});
    vcollision::Create(v, 10, 20, 9, 18);
    vcollision::Create(other, 7, 8, 6, 7);
    vcollision::Create(v, 30, 40, 29, 38);  // the later record for v decides
    EXPECT_EQ(vcollision::update(), 0);
    EXPECT_FLOAT_EQ(v->X, 30.0f);
    EXPECT_FLOAT_EQ(v->Y, 40.0f);
    EXPECT_FLOAT_EQ(v->OX, 29.0f);
    EXPECT_FLOAT_EQ(v->OY, 38.0f);
    EXPECT_FLOAT_EQ(other->X, 7.0f);
    EXPECT_FLOAT_EQ(other->OY, 7.0f);
    EXPECT_EQ(w.vcollisioncount, 0);

    EXPECT_EQ(vcollision::update(), 0);  // nothing left: nothing moves
    EXPECT_FLOAT_EQ(v->X, 30.0f);
    EXPECT_EQ(w.vcollisioncount, 0);
}

TEST_F(VcollisionsTest, GrowsWhenFewerThanTwoSlotsAreLeft)
{
    auto v = Verlet::Create({});
    for (int i = 1; i <= 8; ++i) {
        vcollision::Create(v, 0, 0, 0, 0);
    }
    EXPECT_EQ(w.vcollisions.size(), 10u);  // two free slots are still enough here
    vcollision::Create(v, 0, 0, 0, 0);
    EXPECT_EQ(w.vcollisions.size(), 60u);
    EXPECT_EQ(w.vcollisions[8]->index, 8);
}

TEST_F(VcollisionsTest, BusyPassCutsTheArrayBackToTenSlots)
{
    auto v = Verlet::Create({});
    for (int i = 0; i < 100; ++i) {
        vcollision::Create(v, 0, 0, 0, 0);
    }
    const std::size_t grown = w.vcollisions.size();
    vcollision::update();
    EXPECT_EQ(w.vcollisions.size(), grown);  // 100 records: the array keeps its length

    for (int i = 0; i < 101; ++i) {
        vcollision::Create(v, static_cast<float>(i), 0, 0, 0);
    }
    vcollision::update();
    EXPECT_EQ(w.vcollisions.size(), 10u);
    EXPECT_FLOAT_EQ(v->X, 100.0f);
    for (int i = 0; i < 101; ++i) {
        vcollision::Create(v, 0, 0, 0, 0);
    }
    EXPECT_EQ(vcollision::clear(), 0);  // clear alone cuts back too, without moving anything
    EXPECT_EQ(w.vcollisions.size(), 10u);
    EXPECT_EQ(w.vcollisioncount, 0);
    EXPECT_FLOAT_EQ(v->X, 100.0f);
}

}  // namespace
}  // namespace kelvara::testing
