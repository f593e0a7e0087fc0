#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/core/dr_api.h"
#include "engine/data/data_exports.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::MessageKind;

class StageRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(16, 10, false, 2);
        Stage::SetActive(&stage_);
        test_support::ClearMessages();
    }
    void TearDown() override {
        Stage::SetActive(nullptr);
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
    }

    StageObject* Create(int32_t type, float x = 30, float y = 30, uint32_t puid = 0) {
        StageObjectCreateInfo info;
        info.type = type;
        info.position[0] = x;
        info.position[1] = y;
        info.puid = puid;
        StageObject* object = stage_.CreateStageObject(info);
        if (object) stage_.FinishStageObjectCreation(object, true);
        return object;
    }

    std::vector<std::string> Popups() { return test_support::LeveledTexts(MessageKind::kPopup); }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
};

TEST_F(StageRegistryTest, ANewObjectTakesTheLowestFreeHandleSlot) {
    std::vector<StageObject*> markers;
    for (int i = 0; i < 6; i++) markers.push_back(Create(SO_TYPE_MARKER));
    std::vector<int32_t> slots;
    for (StageObject* marker : markers) slots.push_back(marker->handle_index);
    // Slots freed out of order are handed out again lowest first, then the table grows.
    stage_.DeleteStageObject(markers[4]);
    stage_.DeleteStageObject(markers[1]);
    stage_.DeleteStageObject(markers[3]);
    const int32_t expected[] = {slots[1], slots[3], slots[4], slots[5] + 1};
    for (int32_t slot : expected) {
        StageObject* fresh = Create(SO_TYPE_MARKER);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->handle_index, slot);
        EXPECT_EQ(stage_.GetStageObjectByHandleIndex(slot), fresh);
    }
    // A freed stage starts its table again.
    stage_.Initialize(16, 10, false, 2);
    StageObject* first = Create(SO_TYPE_MARKER);
    ASSERT_NE(first, nullptr);
    EXPECT_LT(first->handle_index, slots[1]);
}

TEST_F(StageRegistryTest, HandlesCarryIndexAndSerialAndGoStaleAfterDeletion) {
    // The base camera holds index 1 of a fresh stage.
    StageObject* first = Create(SO_TYPE_MARKER);
    ASSERT_NE(first, nullptr);
    const int32_t index = first->handle_index;
    EXPECT_EQ(stage_.GetStageObjectByHandleIndex(index), first);
    const so_handle handle = first->GetHandle();
    EXPECT_EQ(handle & 0x1FFFFu, static_cast<uint32_t>(index));
    EXPECT_EQ(handle >> 17, first->serial & 0x3FFFu);

    struct Case {
        so_handle handle;
        bool resolves;
    } cases[] = {
        {handle, true},
        {handle | 0x80000000u, true},                // bit 31 is ignored
        {handle ^ (1u << 17), false},                // another serial
        {0, false},                                  // slot 0 is never an object
        {static_cast<so_handle>(0x1FFFF), false},    // past the table
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stage_.GetStageObjectByHandle(c.handle) != nullptr, c.resolves) << std::hex << c.handle;
    }

    StageObjectHandle weak;
    weak.Set(first);
    EXPECT_EQ(weak.Get(), first);
    EXPECT_EQ(GetMarker(weak), first);
    EXPECT_EQ(GetActor(weak), nullptr);
    EXPECT_TRUE(RefersTo(weak, first));
    stage_.DeleteStageObject(first);
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_EQ(GetMarker(weak), nullptr);
    EXPECT_FALSE(RefersTo(weak, first));
    EXPECT_EQ(stage_.GetStageObjectByHandle(handle), nullptr);

    // The slot is reused; the old handle does not name the new object.
    StageObject* second = Create(SO_TYPE_MARKER);
    EXPECT_EQ(second->handle_index, index);
    EXPECT_EQ(stage_.GetStageObjectByHandle(handle), nullptr);
    EXPECT_EQ(stage_.GetStageObjectByHandle(second->GetHandle()), second);
}

TEST_F(StageRegistryTest, LookupsByIndexPUIDAndId) {
    StageObject* actor = Create(SO_TYPE_ACTOR);
    StageObject* light = Create(SO_TYPE_LIGHT);
    light->SetId("lamp");
    // Type order: LIGHT first, then ACTOR, then the base CAMERA.
    const int total = stage_.GetNumStageObjects();
    EXPECT_EQ(total, 3);
    EXPECT_EQ(stage_.GetStageObjectByIndex(0), light);
    EXPECT_EQ(stage_.GetStageObjectByIndex(1), actor);
    EXPECT_EQ(stage_.GetStageObjectByIndex(total), nullptr);
    EXPECT_EQ(stage_.GetAllStageObjects().Count(), total);
    EXPECT_EQ(stage_.GetStageObjectByPUID(actor->puid), actor);
    EXPECT_EQ(stage_.GetStageObjectByPUID(0), nullptr);
    EXPECT_EQ(stage_.GetStageObjectByTypeAndPUID(SO_TYPE_LIGHT, actor->puid), nullptr);
    EXPECT_EQ(stage_.GetStageObjectByTypeAndPUID(SO_TYPE_ACTOR, actor->puid), actor);
    EXPECT_EQ(stage_.GetStageObjectById("lamp"), light);
    EXPECT_EQ(stage_.GetStageObjectByTypeAndId(SO_TYPE_ACTOR, "lamp"), nullptr);

    // A handle resolves again through the stage by its PUID.
    StageObjectHandle weak;
    weak.Set(actor);
    weak.object = nullptr;
    weak.ResolvePUID(&stage_);
    EXPECT_EQ(weak.Get(), actor);
}

TEST_F(StageRegistryTest, DeletingAParentDeletesItsChildrenNewestFirst) {
    StageObject* parent = Create(SO_TYPE_MARKER);
    StageObject* older = Create(SO_TYPE_LIGHT);
    StageObject* newer = Create(SO_TYPE_LIGHT);
    older->SetParent(parent, true);
    newer->SetParent(parent, true);
    stage_.DeleteStageObject(parent);
    EXPECT_EQ(parent->serial, 0u);
    EXPECT_EQ(older->serial, 0u);
    EXPECT_EQ(newer->serial, 0u);
    EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_LIGHT), 0);
    // The pool hands out the object freed last first: the older child went back last.
    StageObject* next = allocator_->Allocate(SO_TYPE_LIGHT);
    EXPECT_EQ(next, older);
    allocator_->Free(next);
}

TEST_F(StageRegistryTest, DyingActorsTakeOnlyTheSlideCommand) {
    const uint16_t slide = RegisterCommandWord("death_slide_body_underground", "");
    const uint16_t other = RegisterCommandWord("open", "");
    struct Case {
        int32_t state;
        uint32_t flags;
        uint16_t word;
        bool queued;
    } cases[] = {
        {ACTOR_STATE_ALIVE, 0, other, true},
        {ACTOR_STATE_DYING, 0, other, false},
        {ACTOR_STATE_DYING, 0, slide, true},
        {ACTOR_STATE_DYING, ACTOR_FLAG_PROCESS_COMMANDS_AFTER_DEATH, other, true},
    };
    SOActor* actor = static_cast<SOActor*>(Create(SO_TYPE_ACTOR));
    ASSERT_NE(actor, nullptr);
    for (const Case& c : cases) {
        stage_.command_queue.Clear();
        actor->state = c.state;
        actor->attributes.actor_flags = c.flags;
        stage_.SendActorCommandWord(actor, c.word);
        EXPECT_EQ(stage_.command_queue.Count(), c.queued ? 1 : 0) << c.state << " " << c.word;
    }
    // Deleting the actor clears the target of its queued commands.
    stage_.DeleteStageObject(actor);
    ASSERT_EQ(stage_.command_queue.Count(), 1);
    EXPECT_EQ(stage_.command_queue[0].target, nullptr);
}

// Queueing one command for several actors at once leaves the queue and the actors as queueing
// it for each in turn does: the same entries, equal commands, the same stamps, the same actors
// woken, dying and deleted actors left out as one at a time.
TEST_F(StageRegistryTest, ACommandQueuedForEachActorIsQueuedAsForEachInTurn) {
    const uint16_t slide = RegisterCommandWord("death_slide_body_underground", "");
    const uint16_t other = RegisterCommandWord("open", "");
    struct Case {
        int32_t state;
        uint32_t flags;
        bool deleted;
    } cases[] = {
        {ACTOR_STATE_ALIVE, 0, false},
        {ACTOR_STATE_DYING, 0, false},
        {ACTOR_STATE_ALIVE, 0, true},
        {ACTOR_STATE_DYING, ACTOR_FLAG_PROCESS_COMMANDS_AFTER_DEATH, false},
        {ACTOR_STATE_ALIVE, 0, false},
    };
    std::vector<SOActor*> actors;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        actors.push_back(static_cast<SOActor*>(Create(SO_TYPE_ACTOR, 30.0f + 10.0f * i, 30.0f)));
        ASSERT_NE(actors.back(), nullptr);
    }
    actors.insert(actors.begin() + 2, nullptr);
    // What the queue holds, entry by entry, and which actors are awake.
    auto Record = [&]() {
        std::vector<std::string> lines;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            const Command& c = entry.command;
            lines.push_back(std::to_string(reinterpret_cast<uintptr_t>(entry.target)) + " " + c.ToString().c_str() +
                            " " + std::to_string(c.integer_value) + " " + c.text.c_str() + " " +
                            std::to_string(c.queue_time) + " " + std::to_string(entry.queue_time) + " " +
                            std::to_string(reinterpret_cast<uintptr_t>(c.object.Get())));
        }
        for (SOActor* actor : actors) lines.push_back(actor && actor->IsAwake() ? "awake" : "asleep");
        return lines;
    };
    for (uint16_t word : {other, slide}) {
        std::vector<std::string> records[2];
        for (int each = 0; each < 2; each++) {
            stage_.command_queue.Clear();
            stage_.stage_time = 1234 + word;
            int next = 0;
            for (SOActor* actor : actors) {
                if (!actor) continue;
                const Case& c = cases[next++];
                stage_.RemoveFromAwakeList(actor);
                actor->state = c.state;
                actor->attributes.actor_flags = c.flags;
            }
            Command command;
            command.InitWithCommandWord(word);
            command.integer_value = 7;
            command.text.Assign("told");
            command.object.Set(actors[0]);
            command.parameters->SetKeyValueStageObjectReference("damager", actors[1]);
            command.parameters->SetKeyValueFloat("amount", 2.5f);
            // The deleted one's serial is 0 while the command is queued.
            std::vector<std::pair<SOActor*, uint32_t>> deleted;
            next = 0;
            for (SOActor* actor : actors) {
                if (!actor || !cases[next++].deleted) continue;
                deleted.emplace_back(actor, actor->serial);
                actor->serial = 0;
            }
            if (each) {
                stage_.QueueActorCommandToEach(actors.data(), static_cast<int>(actors.size()), &command);
            } else {
                for (SOActor* actor : actors) stage_.QueueActorCommand(actor, &command);
            }
            for (const auto& [actor, serial] : deleted) actor->serial = serial;
            records[each] = Record();
        }
        EXPECT_EQ(records[0], records[1]) << "word " << word;
        // The living actors, the dying one that takes commands after death and, for the slide,
        // the other dying one.
        const size_t expected = word == slide ? 4 : 3;
        EXPECT_EQ(stage_.command_queue.Count(), static_cast<int>(expected)) << "word " << word;
    }
    stage_.command_queue.Clear();
}

TEST_F(StageRegistryTest, AnUnchangedTransformMarksNothingAndScaleStaysPositive) {
    StageObject* marker = Create(SO_TYPE_MARKER, 100, 100);
    marker->SetGlobal(false, true);
    StageChunk* chunk = stage_.GetChunk(0);
    stage_.stage_editor_open = true;
    chunk->dirty = 0;
    stage_.SetStageObjectTransform(marker, vec3_t{100, 100, 0}, 0.0f, 1.0f);
    EXPECT_EQ(chunk->dirty, 0u);
    stage_.SetStageObjectScale(marker, 0.0f);
    EXPECT_NE(chunk->dirty & CHUNK_DIRTY_OBJECTS, 0u);
    EXPECT_FLOAT_EQ(marker->transform.scale, 0.00001f);
    stage_.SetStageObjectPosition(marker, vec3_t{200, 100, 0});
    EXPECT_FLOAT_EQ(marker->transform.scale, 0.00001f);
    EXPECT_FLOAT_EQ(marker->transform.stage_position[0], 200.0f);
    stage_.stage_editor_open = false;
}

TEST_F(StageRegistryTest, DataExportsAnswerForTheActiveStage) {
    StageObject* marker = Create(SO_TYPE_MARKER);
    ASSERT_NE(DRI_DataExports.GetActiveStage, nullptr);
    EXPECT_EQ(DRI_DataExports.GetActiveStage(), static_cast<dr_stage_t*>(static_cast<SoundStage*>(&stage_)));
    EXPECT_EQ(DRI_DataExports.GetStageObjectByPUID(DRI_DataExports.GetActiveStage(), marker->puid), marker);
    EXPECT_EQ(DRI_DataExports.GetStageObjectSerial(marker), static_cast<int32_t>(marker->serial));
}

// ---- PUIDs. ----

TEST_F(StageRegistryTest, AFreshStageIssuesIdsInOrder) {
    // The base camera holds the first temporary id.
    EXPECT_EQ(stage_.base_camera->puid, 0x20000000u);
    PUIDManager& ids = stage_.puid_manager;
    EXPECT_EQ(ids.NewPUID(PUID_RANGE_PERMANENT), 1u);
    EXPECT_EQ(ids.NewPUID(PUID_RANGE_PERMANENT), 2u);
    EXPECT_EQ(ids.NewPUID(PUID_RANGE_TEMPORARY), 0x20000001u);

    struct ReleaseCase {
        uint32_t released;
        uint32_t counter_after;
    } releases[] = {{1, 3}, {2, 2}, {0xF0000000u, 2}};
    for (const ReleaseCase& c : releases) {
        ids.ReleasePUID(c.released);
        EXPECT_EQ(ids.GetNextPUID(PUID_RANGE_PERMANENT), c.counter_after) << c.released;
    }

    struct RangeCase {
        uint32_t puid;
        bool permanent, temporary;
    } ranges[] = {{0, false, false},           {1, true, false},           {0x1FFFFFFF, true, false},
                  {0x20000000, false, true},   {0xEFFFFFFE, false, true}, {0xEFFFFFFF, false, false}};
    for (const RangeCase& c : ranges) {
        EXPECT_EQ(PUIDManager::IsPUIDInRange(c.puid, PUID_RANGE_PERMANENT), c.permanent) << c.puid;
        EXPECT_EQ(PUIDManager::IsPUIDInRange(c.puid, PUID_RANGE_TEMPORARY), c.temporary) << c.puid;
    }
}

TEST_F(StageRegistryTest, AnOverflowingCounterSkipsIdsInUse) {
    StageObject* one = Create(SO_TYPE_MARKER, 30, 30, 1);
    StageObject* two = Create(SO_TYPE_MARKER, 30, 30, 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    stage_.puid_manager.next[PUID_RANGE_PERMANENT] = 0x20000000u;
    test_support::ClearMessages();
    EXPECT_EQ(stage_.puid_manager.NewPUID(PUID_RANGE_PERMANENT), 3u);
    EXPECT_EQ(Popups(), std::vector<std::string>{"2 SO PUID overflow."});

    stage_.puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, 0x20000000u);
    EXPECT_EQ(stage_.puid_manager.GetNextPUID(PUID_RANGE_PERMANENT), 1u);
    stage_.puid_manager.SetNextPUID(PUID_RANGE_TEMPORARY, 0xEFFFFFFFu);
    EXPECT_EQ(stage_.puid_manager.GetNextPUID(PUID_RANGE_TEMPORARY), 0x20000000u);
}

TEST_F(StageRegistryTest, RenumberingLetsPropsKeepTheirIdsWithoutDuplicates) {
    std::vector<StageObject*> objects;
    for (int i = 0; i < 4; i++) objects.push_back(Create(SO_TYPE_MARKER, 30, 30, 100 + i));
    // A prop keeps id 3, which is another object's handle index.
    SOActor* prop = static_cast<SOActor*>(Create(SO_TYPE_ACTOR, 30, 30, 3));
    prop->attributes.actor_flags |= ACTOR_FLAG_PROP;
    StageObject* referrer = objects[0];
    KeyValueStageObjectReference* reference = new KeyValueStageObjectReference("target", objects[1]);
    reference->handle.Set(objects[1]);
    referrer->key_values.AddKeyValue(reference);

    stage_.puid_manager.RenumberForSave();

    EXPECT_EQ(prop->puid, 3u);
    std::vector<uint32_t> seen;
    for (StageObject* object : stage_.GetAllStageObjects()) {
        for (uint32_t id : seen) EXPECT_NE(id, object->puid);
        seen.push_back(object->puid);
        EXPECT_EQ(stage_.GetStageObjectByPUID(object->puid), object);
    }
    EXPECT_EQ(reference->handle.puid, objects[1]->puid);
    // The counter lies above every id in use.
    uint32_t highest = 0;
    for (uint32_t id : seen) {
        if (PUIDManager::IsPUIDInRange(id, PUID_RANGE_PERMANENT) && id > highest) highest = id;
    }
    EXPECT_EQ(stage_.puid_manager.GetNextPUID(PUID_RANGE_PERMANENT), highest + 1);
}

TEST_F(StageRegistryTest, RenumberingGivesHandleIndexes) {
    // Handle indexes 1 (base camera), 2, 3; deleting 3 and adding two more gives 3 and 4.
    StageObject* a = Create(SO_TYPE_MARKER, 30, 30, 50);
    StageObject* b = Create(SO_TYPE_MARKER, 30, 30, 60);
    StageObject* c = Create(SO_TYPE_MARKER, 30, 30, 70);
    stage_.DeleteStageObject(b);
    stage_.puid_manager.RenumberForSave();
    EXPECT_EQ(a->puid, static_cast<uint32_t>(a->handle_index));
    EXPECT_EQ(c->puid, static_cast<uint32_t>(c->handle_index));
    EXPECT_EQ(stage_.puid_manager.GetNextPUID(PUID_RANGE_PERMANENT), static_cast<uint32_t>(c->handle_index + 1));
}

TEST_F(StageRegistryTest, IdsIssuedWhileAnotherThreadMovesObjectsStayUnique) {
    // The framework's stage-object lock, as start-up makes it.
    dr_mutex_t*& lock = Stage::object_lock;
    lock = dr->threading->DR_Threading_CreateMutex("StageObjectPUIDs");
    StageObject* moving = Create(SO_TYPE_MARKER, 30, 30, 500);
    std::vector<uint32_t> issued;
    std::thread loader([this, &issued] {
        for (int i = 0; i < 2000; i++) {
            issued.push_back(stage_.puid_manager.NewPUID(PUID_RANGE_TEMPORARY));
            stage_.GetStageObjectByPUID(500);
        }
    });
    for (int i = 0; i < 2000; i++) stage_.puid_manager.SetPersistentUniqueId(moving, i % 2 ? 500 : 501);
    loader.join();
    EXPECT_EQ(std::set<uint32_t>(issued.begin(), issued.end()).size(), issued.size());
    EXPECT_EQ(stage_.GetStageObjectByPUID(500), moving);
    EXPECT_EQ(stage_.GetStageObjectByPUID(501), nullptr);
    stage_.Free();
    dr->threading->DR_Threading_DestroyMutex(lock);
    lock = nullptr;
}

class MultichunkPUIDTest : public StageRegistryTest {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        stage_.Initialize(60, 40, true, 2);  // 3 x 2 chunks
        test_support::ClearMessages();
    }
    void TearDown() override { stage_.Free(); }
};

TEST_F(MultichunkPUIDTest, ChunkRangesAndTheCounterAboveThem) {
    EXPECT_EQ(stage_.puid_manager.NewPUID(PUID_RANGE_PERMANENT), 14000u);
    EXPECT_EQ(stage_.puid_manager.FindFreePUIDInChunk(4), 8001u);
    struct Case {
        uint32_t puid;
        int32_t chunk;
        bool inside;
    } cases[] = {{8000, 4, true}, {9999, 4, true}, {10000, 4, false}, {7999, 4, false}, {0, 0, true}};
    for (const Case& c : cases) EXPECT_EQ(PUIDManager::IsPUIDInChunkRange(c.puid, c.chunk), c.inside) << c.puid;
}

TEST_F(MultichunkPUIDTest, AFullChunkRangeKeepsTheOldIdAndReportsIt) {
    StageChunk* chunk = stage_.GetChunk(4);
    // Fill offsets 1..1999 of chunk 4 with stand-in entries.
    std::vector<StageObject*> fillers;
    for (uint32_t offset = 1; offset < 2000; offset++) {
        StageObject* filler = allocator_->Allocate(SO_TYPE_DECAL);
        ASSERT_NE(filler, nullptr);
        filler->puid = 8000 + offset;
        chunk->objects[SO_TYPE_DECAL].Add(filler);
        fillers.push_back(filler);
    }
    EXPECT_EQ(stage_.puid_manager.FindFreePUIDInChunk(4), 0u);
    StageObject* marker = Create(SO_TYPE_MARKER, 30, 30, 14005);
    marker->chunk_index = 4;
    test_support::ClearMessages();
    EXPECT_FALSE(stage_.puid_manager.EnsureChunkPUID(marker));
    EXPECT_EQ(marker->puid, 14005u);
    EXPECT_EQ(Popups().size(), 1u);
    marker->chunk_index = -1;
    chunk->objects[SO_TYPE_DECAL].Clear();
    for (StageObject* filler : fillers) allocator_->Free(filler);

    // With room the object moves into the range and stays findable by its new id.
    marker->chunk_index = 4;
    EXPECT_TRUE(stage_.puid_manager.EnsureChunkPUID(marker));
    EXPECT_EQ(marker->puid, 8001u);
    EXPECT_EQ(stage_.GetStageObjectByPUID(8001), marker);
    EXPECT_EQ(stage_.GetStageObjectByPUID(14005), nullptr);
    marker->chunk_index = -1;
}

}  // namespace
