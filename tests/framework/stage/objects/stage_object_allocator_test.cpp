#include "framework/stage/objects/stage_object_allocator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "tests/support/test_engine.h"

namespace {

class StageObjectAllocatorTest : public ::testing::Test {
protected:
    test_support::TestEngine engine_;
    StageObjectAllocator allocator_;
};

TEST_F(StageObjectAllocatorTest, PoolsHoldTheirCapacityOfTheirKind) {
    const int capacities[] = {0, 512, 512, 16384, 128, 8192, 256, 32};
    for (int type = 1; type <= 7; type++) {
        EXPECT_EQ(allocator_.GetFreeCount(type), capacities[type]) << type;
        StageObject* object = allocator_.Allocate(type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->type, type);
        allocator_.Free(object);
    }
    EXPECT_EQ(StageObjectAllocator::Instance(), &allocator_);
}

// A pool is built the first time its type is taken, whole and alone: a new allocator holds no
// object yet, and the first camera builds the cameras (all 32 free but the one taken) only.
TEST_F(StageObjectAllocatorTest, EachPoolIsBuiltByTheFirstAllocationOfItsType) {
    for (int type = 1; type <= 7; type++) {
        EXPECT_FALSE(allocator_.IsPoolBuilt(type)) << type;
        EXPECT_EQ(allocator_.GetFreeCount(type), StageObjectAllocator::GetCapacity(type)) << type;
    }
    EXPECT_EQ(allocator_.Allocate(0), nullptr);
    EXPECT_EQ(allocator_.Allocate(8), nullptr);
    for (int type = 1; type <= 7; type++) EXPECT_FALSE(allocator_.IsPoolBuilt(type)) << type;

    StageObject* camera = allocator_.Allocate(SO_TYPE_CAMERA);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->serial, 1u);
    for (int type = 1; type <= 7; type++) EXPECT_EQ(allocator_.IsPoolBuilt(type), type == SO_TYPE_CAMERA) << type;
    EXPECT_EQ(allocator_.GetFreeCount(SO_TYPE_CAMERA), 31);
    EXPECT_EQ(allocator_.GetFreeCount(SO_TYPE_ACTOR), 16384);

    StageObject* actor = allocator_.Allocate(SO_TYPE_ACTOR);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->serial, 2u);
    EXPECT_TRUE(allocator_.IsPoolBuilt(SO_TYPE_ACTOR));
    EXPECT_EQ(allocator_.GetFreeCount(SO_TYPE_ACTOR), 16383);
    allocator_.Free(actor);
    allocator_.Free(camera);
    EXPECT_EQ(allocator_.GetFreeCount(SO_TYPE_CAMERA), 32);
}

// The actor and camera kinds come from the areas that define them: a type whose kind is not
// registered builds no pool and allocates nothing, and the next allocator builds the pool once
// the kind is back.
TEST_F(StageObjectAllocatorTest, ATypeWithoutARegisteredKindAllocatesNothing) {
    RegisterStageObjectKind(SO_TYPE_CAMERA, StageObjectKind());
    EXPECT_EQ(allocator_.Allocate(SO_TYPE_CAMERA), nullptr);
    EXPECT_TRUE(allocator_.IsPoolBuilt(SO_TYPE_CAMERA));
    EXPECT_EQ(allocator_.GetFreeCount(SO_TYPE_CAMERA), 0);
    RegisterStageObjectKind(SO_TYPE_CAMERA, StageObjectKindOf<SOCamera>());
    StageObjectAllocator next;
    StageObject* camera = next.Allocate(SO_TYPE_CAMERA);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->type, SO_TYPE_CAMERA);
    next.Free(camera);
}

TEST_F(StageObjectAllocatorTest, TheThirtyThirdCameraIsNullWithAWarning) {
    CobaltfernConsole& console = CobaltfernFramework::Instance().console;
    console.Initialize();
    std::set<StageObject*> cameras;
    for (int i = 0; i < 32; i++) cameras.insert(allocator_.Allocate(SO_TYPE_CAMERA));
    EXPECT_EQ(cameras.size(), 32u);
    EXPECT_EQ(cameras.count(nullptr), 0u);
    EXPECT_EQ(console.messages.Count(), 0);
    EXPECT_EQ(allocator_.Allocate(SO_TYPE_CAMERA), nullptr);
    ASSERT_EQ(console.messages.Count(), 1);
    EXPECT_STREQ(console.messages[0]->text.c_str(), "Out of free Stage Objects of type CAMERA. Maximum is 32.");
    EXPECT_EQ(console.messages[0]->level, 1);
    // Other types are not affected; one camera back makes one available.
    EXPECT_NE(allocator_.Allocate(SO_TYPE_LIGHT), nullptr);
    allocator_.Free(*cameras.begin());
    EXPECT_NE(allocator_.Allocate(SO_TYPE_CAMERA), nullptr);
}

TEST_F(StageObjectAllocatorTest, ReuseIsLastInFirstOutWithALargerSerial) {
    StageObject* light = allocator_.Allocate(SO_TYPE_LIGHT);
    ASSERT_NE(light, nullptr);
    // The first object taken is the last of the block.
    StageObject* second = allocator_.Allocate(SO_TYPE_LIGHT);
    EXPECT_EQ(reinterpret_cast<char*>(light) - reinterpret_cast<char*>(second), static_cast<long>(sizeof(SOLight)));
    const uint32_t serial = light->serial;
    EXPECT_GT(serial, 0u);
    light->puid = 77;
    light->SetFlag(SO_FLAG_GAME_STARTED, true);
    SpatialDatabaseLink* gone = reinterpret_cast<SpatialDatabaseLink*>(light);  // any stale address
    light->spatial_link = gone;
    allocator_.Free(light);
    EXPECT_EQ(light->serial, 0u);
    EXPECT_EQ(light->puid, 0u);
    EXPECT_FALSE(light->HasFlag(SO_FLAG_GAME_STARTED));
    StageObject* again = allocator_.Allocate(SO_TYPE_LIGHT);
    EXPECT_EQ(again, light);
    EXPECT_GT(again->serial, serial);
    EXPECT_EQ(again->spatial_link, nullptr);  // in no spatial database until its stage adds it
    EXPECT_EQ(again->persistency_state, SO_PERSISTENCY_RESOLVED_ALIVE);
    EXPECT_TRUE(again->IsGlobal());
    EXPECT_TRUE(again->HasFlag(SO_FLAG_ENABLED | SO_FLAG_ACTIVE | SO_FLAG_SAVED | SO_FLAG_DELETABLE));
}

TEST_F(StageObjectAllocatorTest, ResetPutsThePoolsBackAsBuiltAndWithdrawLeavesNoInstance) {
    StageObject* first = allocator_.Allocate(SO_TYPE_LIGHT);
    StageObject* kept = allocator_.Allocate(SO_TYPE_LIGHT);
    ASSERT_TRUE(first && kept);
    kept->puid = 77;
    kept->SetFlag(SO_FLAG_GAME_STARTED, true);
    allocator_.Free(first);
    allocator_.SetNextSerial(500);
    allocator_.Withdraw();
    EXPECT_EQ(StageObjectAllocator::Instance(), nullptr);

    allocator_.Reset();
    EXPECT_EQ(StageObjectAllocator::Instance(), &allocator_);
    // The object still taken is built again: free, and with nothing of its use left.
    EXPECT_EQ(kept->serial, 0u);
    EXPECT_EQ(kept->puid, 0u);
    EXPECT_FALSE(kept->HasFlag(SO_FLAG_GAME_STARTED));
    for (int type = 1; type <= 7; type++) {
        EXPECT_EQ(allocator_.GetFreeCount(type), StageObjectAllocator::GetCapacity(type)) << type;
    }
    // Objects come out in the order of a new allocator, serials from 1.
    EXPECT_EQ(allocator_.Allocate(SO_TYPE_LIGHT), first);
    EXPECT_EQ(first->serial, 1u);
    EXPECT_EQ(allocator_.Allocate(SO_TYPE_LIGHT), kept);
    EXPECT_EQ(kept->serial, 2u);
}

TEST_F(StageObjectAllocatorTest, SerialsWrapAfterTheLastOne) {
    allocator_.SetNextSerial(0x40000000u);
    StageObject* last = allocator_.Allocate(SO_TYPE_MARKER);
    StageObject* wrapped = allocator_.Allocate(SO_TYPE_MARKER);
    ASSERT_TRUE(last && wrapped);
    EXPECT_EQ(last->serial, 0x40000000u);
    EXPECT_EQ(wrapped->serial, 1u);
    EXPECT_EQ(allocator_.GetNextSerial(), 2u);
}

TEST_F(StageObjectAllocatorTest, ASecondFreeDoesNotHandTheSlotOutTwice) {
    StageObject* marker = allocator_.Allocate(SO_TYPE_MARKER);
    ASSERT_NE(marker, nullptr);
    allocator_.Free(marker);
    allocator_.Free(marker);
    EXPECT_EQ(allocator_.GetFreeCount(SO_TYPE_MARKER), 512);
    StageObject* first = allocator_.Allocate(SO_TYPE_MARKER);
    StageObject* second = allocator_.Allocate(SO_TYPE_MARKER);
    EXPECT_NE(first, second);
    EXPECT_NE(second->serial, 0u);
}

TEST_F(StageObjectAllocatorTest, ForeignAndInvalidObjectsAreIgnored) {
    SOLight outside;  // not from a pool
    outside.serial = 5;
    StageObject typeless;
    StageObject* inside = allocator_.Allocate(SO_TYPE_LIGHT);
    ASSERT_NE(inside, nullptr);
    inside->type = SO_TYPE_MARKER;  // claims a pool it does not lie in
    allocator_.Free(nullptr);
    allocator_.Free(&outside);
    allocator_.Free(&typeless);
    allocator_.Free(inside);
    EXPECT_EQ(allocator_.GetFreeCount(SO_TYPE_LIGHT), 511);
    EXPECT_EQ(allocator_.GetFreeCount(SO_TYPE_MARKER), 512);
    EXPECT_EQ(outside.serial, 5u);
    EXPECT_EQ(allocator_.Allocate(0), nullptr);
    EXPECT_EQ(allocator_.Allocate(8), nullptr);
    inside->type = SO_TYPE_LIGHT;
}

// Loading threads take and give back objects while the main thread does the same.
TEST_F(StageObjectAllocatorTest, ThreadsNeverShareAnObject) {
    const int kThreads = 4, kEach = 100;
    std::vector<std::vector<StageObject*>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([this, t, &taken] {
            for (int round = 0; round < 3; round++) {
                for (int i = 0; i < kEach; i++) taken[t].push_back(allocator_.Allocate(SO_TYPE_MARKER));
                if (round < 2) {
                    for (StageObject* object : taken[t]) allocator_.Free(object);
                    taken[t].clear();
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<StageObject*> distinct;
    std::set<uint32_t> serials;
    for (const std::vector<StageObject*>& list : taken) {
        for (StageObject* object : list) {
            ASSERT_NE(object, nullptr);
            distinct.insert(object);
            serials.insert(object->serial);
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(serials.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(allocator_.GetFreeCount(SO_TYPE_MARKER), 512 - kThreads * kEach);
}

}  // namespace
