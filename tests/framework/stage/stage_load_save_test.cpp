// The stage's file entry points: the form chosen by extension, saving, prefabs and pasted
// stages (PUIDs, parents and references kept inside each copy, rotated placement).
#include <algorithm>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "engine/core/threading.h"
#include "engine/startup/services_table.h"
#include "framework/script/squirrel_manager.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace stage_load_save_test {

using test_support::MessageKind;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

// A 4 x 2 source with every cell painted, and two markers: puid 2 is the child of puid 1
// (stored before its parent), and puid 1 refers to puid 2.
const char* const kPair = PROLOG
    "<root><array id=\"INFO\"><node id=\"cells_width\" value=\"4\" /><node id=\"cells_height\" value=\"2\" />"
    "<node id=\"next_puid\" value=\"3\" /></array>"
    "<array id=\"CELLS\">"
    "<node x=\"0\" y=\"0\" type=\"rock\" /><node x=\"1\" y=\"0\" type=\"rock\" />"
    "<node x=\"2\" y=\"0\" type=\"rock\" /><node x=\"3\" y=\"0\" type=\"rock\" />"
    "<node x=\"0\" y=\"1\" type=\"rock\" /><node x=\"1\" y=\"1\" type=\"rock\" />"
    "<node x=\"2\" y=\"1\" type=\"rock\" /><node x=\"3\" y=\"1\" type=\"rock\" />"
    "</array>"
    "<array id=\"MARKER\">"
    "<node id=\"child\" puid=\"2\" parent=\"1\" x=\"40.000\" y=\"30.000\" />"
    "<node id=\"root\" puid=\"1\" x=\"30.000\" y=\"30.000\" key.STAGE_OBJECT_REFERENCE.partner=\"2\" />"
    "</array></root>";

class SaveHookDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Hook"; }
    bool OnBeforeSaveStage(Stage*, const char* path) override {
        asked.push_back(path ? path : "");
        return allow;
    }
    void OnAfterSaveStage(Stage*, const char* path) override { saved.push_back(path ? path : ""); }
    bool allow = true;
    std::vector<std::string> asked, saved;
};

class StageLoadSaveTest : public ::testing::Test {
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
        fw().console.Initialize();
        delegate_ = new SaveHookDelegate();
        fw().AddDelegate(delegate_);
        GroundTileType::Create("rock");
        Files()["prefabs/pair.xml"] = kPair;
        Stage::SetActive(&stage_);
        FillStageDataExports(&DRI_DataExports);
    }
    void TearDown() override {
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        Stage::SetActive(nullptr);
        DataManager::GetProgramInstance().UnloadDatabaseByName("prefabs/pair.xml");
        GroundTileType::DeleteAll();
        fw().DeleteDelegates();
        for (int i = 0; i < fw().console.messages.Count(); i++) delete fw().console.messages[i];
        fw().console.messages.Clear();
        if (fw().console.lock) dr->threading->DR_Threading_DestroyMutex(fw().console.lock);
        fw().console.lock = nullptr;
        fw().console.enabled = false;
        SquirrelManager::Instance().Shutdown();
    }

    static CobaltfernFramework& fw() { return CobaltfernFramework::Instance(); }
    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }
    static std::vector<std::string> Warnings() {
        std::vector<std::string> texts;
        for (int i = 0; i < fw().console.messages.Count(); i++) texts.push_back(fw().console.messages[i]->text.c_str());
        return texts;
    }
    StageObject* Marker(const char* id) { return stage_.GetStageObjectByTypeAndId(SO_TYPE_MARKER, id); }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    SaveHookDelegate* delegate_ = nullptr;
};

TEST_F(StageLoadSaveTest, LoadRefusesUnknownExtensions) {
    for (const char* path : {"stages/a.xm", ".xml", ".stage", "stages/a.png"}) {
        test_support::ClearMessages();
        EXPECT_FALSE(stage_.Load(path)) << path;
        const std::vector<std::string> popups = test_support::Texts(MessageKind::kPopup);
        ASSERT_EQ(popups.size(), 1u) << path;
        EXPECT_EQ(popups[0], "Unknown level extension '" + std::string(path) +
                                 "'. Supported extensions are xml and nut.");
        EXPECT_FALSE(stage_.initialised) << "nothing was read: " << path;
    }
}

TEST_F(StageLoadSaveTest, SaveChoosesTheFormByExtensionAndAsksTheHook) {
    stage_.Initialize(4, 4, false, 2);
    EXPECT_FALSE(stage_.Save("stages/a.txt", false));
    EXPECT_EQ(Warnings().back(), "Unknown save format for stage 'stages/a.txt'.");

    EXPECT_TRUE(stage_.Save("stages/b.stage", false));
    EXPECT_TRUE(Files().count("stages/b.stage"));
    EXPECT_TRUE(stage_.Save("stages/b.xml", false));
    EXPECT_TRUE(Files().count("stages/b.xml"));
    EXPECT_EQ(delegate_->saved, std::vector<std::string>({"stages/b.stage", "stages/b.xml"}));

    delegate_->allow = false;
    EXPECT_FALSE(stage_.Save("stages/c.stage", false)) << "the hook cancels";
    EXPECT_FALSE(Files().count("stages/c.stage"));
    EXPECT_TRUE(stage_.Save("stages/c.stage", true)) << "unless it is skipped";
    EXPECT_EQ(delegate_->asked,
              std::vector<std::string>({"stages/a.txt", "stages/b.stage", "stages/b.xml", "stages/c.stage"}));

    // What was written reads back in either form.
    for (const char* path : {"stages/b.stage", "stages/b.xml"}) {
        stage_.Free();
        EXPECT_TRUE(stage_.Load(path)) << path;
        EXPECT_EQ(stage_.width, 4) << path;
    }

    stage_.Initialize(40, 40, true, 2);
    EXPECT_FALSE(stage_.Save("stages/big/index.stage", true));
    EXPECT_EQ(Warnings().back(),
              "Multichunk stages need to be saved as index.xml in separate folder such as stages/mystage/index.xml.");
    EXPECT_FALSE(Files().count("stages/big/index.stage"));
}

TEST_F(StageLoadSaveTest, PrefabReturnsTheRootOfItsFirstObject) {
    stage_.Initialize(10, 10, false, 2);
    StageObject* root = stage_.LoadPrefab("prefabs/pair.xml", 300.0f, 300.0f, 0.0f);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->id.c_str(), "root") << "the first object read is the child; its root is returned";
    EXPECT_EQ(root->GetParent(), nullptr);

    EXPECT_EQ(stage_.LoadPrefab("prefabs/pair.png", 0, 0, 0), nullptr);
    EXPECT_EQ(Warnings().back(), "Unknown prefab format in file 'prefabs/pair.png'");
    EXPECT_EQ(stage_.LoadPrefab(nullptr, 0, 0, 0), nullptr);
}

TEST_F(StageLoadSaveTest, TwoPastesGetFollowingPUIDsWithReferencesInsideEachCopy) {
    stage_.Initialize(10, 10, false, 2);
    const bool switches[8] = {true, true, true, false, true, true, true, false};
    stage_.PasteStageFile("prefabs/pair.xml", switches, false, 0.0f, 0.0f, 0.0f);
    stage_.PasteStageFile("prefabs/pair.xml", switches, false, 300.0f, 0.0f, 0.0f);
    ASSERT_EQ(stage_.GetStageObjectCount(SO_TYPE_MARKER), 4);

    std::vector<uint32_t> puids;
    for (int i = 0; i < 4; i++) puids.push_back(stage_.GetStageObject(SO_TYPE_MARKER, i)->puid);
    std::sort(puids.begin(), puids.end());
    EXPECT_EQ(puids, (std::vector<uint32_t>{1, 2, 3, 4}));

    for (int i = 0; i < 4; i++) {
        StageObject* object = stage_.GetStageObject(SO_TYPE_MARKER, i);
        if (strcmp(object->id.c_str(), "root") != 0) continue;
        KeyValueStageObjectReference* partner = object->key_values.FindKeyValueStageObjectReference("partner");
        ASSERT_NE(partner, nullptr);
        StageObject* child = static_cast<StageObject*>(partner->GetStageObject());
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetParent(), object) << "the reference and the parent stay inside the copy";
        EXPECT_STREQ(child->id.c_str(), "child");
    }

    // A multichunk index is not pasted.
    stage_.PasteStageFile("stages/big/index.xml", switches, false, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(stage_.GetStageObjectCount(SO_TYPE_MARKER), 4);
}

TEST_F(StageLoadSaveTest, ARotatedPasteCoversTheTurnedCells) {
    stage_.Initialize(6, 6, false, 2);
    const bool switches[8] = {true, true, true, false, true, true, true, false};
    stage_.PasteStageFile("prefabs/pair.xml", switches, false, 0.0f, 0.0f, 3.14159265f / 2.0f);
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 6; x++) {
            StageCell* cell = stage_.GetCell(x, y);
            ASSERT_NE(cell, nullptr);
            const bool covered = x <= 1 && y <= 3;
            EXPECT_EQ(cell->tile_type != nullptr, covered) << x << "," << y;
        }
    }
}

}  // namespace stage_load_save_test
