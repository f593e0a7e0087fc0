// The stage editor's selection on a real stage: what adding refuses, removing keeps the order
// of the rest, entries of deleted objects read as none, the type, include and exclude filters
// and the reset on entering the editor.
#include "framework/editor/stage_editor_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/startup/services_table.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace stage_editor_selection_test {

using stage_editor_test::Ids;

class StageEditorSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        test_support::ResetMemoryFiles();
        test_support::ClearMessages();
        engine_.Fill(DRI_FillServicesTable)
            .Set(&dr_api_t::DR_Popup, test_support::RecordPopup)
            .Set(&dr_api_t::DR_Log, test_support::RecordLog)
            .Set(&dr_api_t::DR_DebugPrint, test_support::RecordDebugPrint);
        test_support::InstallMemoryFiles(engine_.Patch(&dr_api_t::fs));
        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
        Stage::SetActive(&stage_);
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(8, 8, false, 2);
    }
    void TearDown() override {
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        Stage::SetActive(nullptr);
        SquirrelManager::Instance().Shutdown();
    }

    StageObject* Add(int32_t type, const char* id) { return stage_editor_test::AddDeletable(stage_, type, id); }
    Ids Selected() const {
        Ids ids;
        for (int i = 0; i < selection_.Count(); i++) {
            StageObject* object = selection_.Get(i);
            ids.push_back(object ? object->GetId() : "(gone)");
        }
        return ids;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    StageEditorSelection selection_;
};

TEST_F(StageEditorSelectionTest, AddingRefusesRepeatsTheStageCameraAndUnselectableObjects) {
    StageObject* a = Add(SO_TYPE_MARKER, "a");
    StageObject* b = Add(SO_TYPE_LIGHT, "b");
    SODecal* ground = static_cast<SODecal*>(Add(SO_TYPE_DECAL, "ground"));
    ASSERT_TRUE(a && b && ground);
    ground->ground_following = 1;  // follows the ground: picked with it, never on its own
    StageObject* placed_camera = Add(SO_TYPE_CAMERA, "placed");

    struct Case {
        const char* what;
        StageObject* object;
        Ids after;
    };
    const Case cases[] = {
        {"first", a, {"a"}},
        {"second", b, {"a", "b"}},
        {"again", a, {"a", "b"}},
        {"null", nullptr, {"a", "b"}},
        {"stage camera", stage_.base_camera, {"a", "b"}},
        {"unselectable", ground, {"a", "b"}},
        {"placed camera", placed_camera, {"a", "b", "placed"}},
    };
    for (const Case& c : cases) {
        selection_.Add(c.object);
        EXPECT_EQ(Selected(), c.after) << c.what;
    }
    EXPECT_TRUE(selection_.Contains(b));
    EXPECT_FALSE(selection_.Contains(ground));
}

TEST_F(StageEditorSelectionTest, RemovingClosesTheGapAndDeletedObjectsReadAsNone) {
    std::vector<StageObject*> objects;
    for (const char* id : {"a", "b", "c", "d", "e"}) objects.push_back(Add(SO_TYPE_MARKER, id));
    for (StageObject* object : objects) selection_.Add(object);
    selection_.Remove(objects[1]);
    selection_.Remove(objects[1]);  // no longer there: nothing changes
    EXPECT_EQ(Selected(), (Ids{"a", "c", "d", "e"}));

    stage_.DeleteStageObject(objects[3]);
    EXPECT_EQ(Selected(), (Ids{"a", "c", "(gone)", "e"}));
    EXPECT_EQ(selection_.Get(4), nullptr);
    EXPECT_EQ(selection_.Get(-1), nullptr);

    // A new object in the deleted one's pool slot is not the selected one.
    StageObject* reused = Add(SO_TYPE_MARKER, "new");
    EXPECT_FALSE(selection_.Contains(reused));

    selection_.mode = 3;
    selection_.hovered.Set(objects[0]);
    selection_.Reset();
    EXPECT_TRUE(selection_.IsEmpty());
    EXPECT_EQ(selection_.mode, 0);
    EXPECT_EQ(GetStageObject(selection_.hovered), nullptr);
}

TEST_F(StageEditorSelectionTest, FiltersLimitByTypeAndByTheIncludeAndExcludeTexts) {
    StageObject* door = Add(SO_TYPE_MARKER, "door_north");
    StageObject* gate = Add(SO_TYPE_MARKER, "gate");
    StageObject* lamp = Add(SO_TYPE_LIGHT, "lamp_door");

    struct Case {
        bool lights_on;
        const char* include;
        const char* exclude;
        bool door, gate, lamp;
    };
    const Case cases[] = {
        {true, "", "", true, true, true},
        {false, "", "", true, true, false},
        {true, "door", "", true, false, true},
        {true, "", "door", false, true, false},
        {true, "door", "north", false, false, true},
        {true, "light", "", false, false, true},  // the type name counts as text
    };
    for (const Case& c : cases) {
        selection_.type_filters[SO_TYPE_LIGHT] = c.lights_on;
        selection_.include_filter = c.include;
        selection_.exclude_filter = c.exclude;
        const std::string what = std::string(c.include) + "/" + c.exclude + (c.lights_on ? "" : " lights off");
        EXPECT_EQ(selection_.PassesFilters(door), c.door) << what;
        EXPECT_EQ(selection_.PassesFilters(gate), c.gate) << what;
        EXPECT_EQ(selection_.PassesFilters(lamp), c.lamp) << what;
    }
    EXPECT_FALSE(selection_.PassesFilters(nullptr));
}

}  // namespace stage_editor_selection_test
