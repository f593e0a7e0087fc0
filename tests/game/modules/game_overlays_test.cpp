// The game core's stage-screen messages, its HUD dispatch by component name, its camera set-up
// for a level with and without an "override_cam" camera, its graphics presets and its editor
// tools.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string.h>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/ui/ui_comp.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "tests/framework/ui/ui_test_services.h"

namespace game_overlays_test {

bool g_developer = false;
bool Developer() { return g_developer; }

class GameOverlaysTest : public testing::Test {
public:
    void SetUp() override {
        g_developer = false;
        services_.Start(Developer);
        ui_test::UIServices::Files()["game_settings.xml"] =
            "<?xml version=\"1.0\"?>\n<root><array id=\"GAME_SETTINGS\"></array></root>";
        GameSettings::Instance().Load(new GloomkinSettingsCache);
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
        if (!stage_.active_camera->spatial_link) stage_.spatial_database->Add(stage_.active_camera);
    }
    void TearDown() override {
        game_.camera.camera.ClearEffects();
        for (StageObject* object : placed_) {
            if (object->spatial_link) stage_.spatial_database->Remove(object);
        }
        if (stage_.active_camera && stage_.active_camera->spatial_link)
            stage_.spatial_database->Remove(stage_.active_camera);
        if (Stage::GetActive() == &stage_) Stage::SetActive(nullptr);
        stage_.Free();
        DRI_Program = previous_;
        ClearStageDataExports(&DRI_DataExports);
        GameSettings::Instance().DeleteCache();
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        CobaltfernFramework::Instance().settings.Clear();
        services_.Stop();
    }
    StageObject* Create(int32_t type, float x, float y, float z) {
        StageObjectCreateInfo info;
        info.type = type;
        info.position[0] = x, info.position[1] = y, info.position[2] = z;
        StageObject* object = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(object, false);
        if (!object->spatial_link) stage_.spatial_database->Add(object);
        placed_.push_back(object);
        return object;
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    StageObjectAllocator allocator_;
    Stage stage_;
    std::vector<StageObject*> placed_;
    GloomkinGame game_;
};

TEST_F(GameOverlaysTest, PlayerCountMessageTakesTheValueAndOneWithoutIt) {
    struct Case {
        const char* key;
        const char* value;
        int32_t expected;
    };
    const Case cases[] = {
        {"num_players", "3", 3}, {"num_players", "", 1}, {"num_players", nullptr, 1},
        {"other", "4", 2},       {nullptr, "4", 2},
        // A count past the four slots (or below none) would index past the slot arrays.
        {"num_players", "9", 4}, {"num_players", "-3", 0},
    };
    for (const Case& c : cases) {
        game_.players.count = 2;
        game_.OnStageScreenMessage(c.key, c.value);
        EXPECT_EQ(game_.players.count, c.expected) << (c.key ? c.key : "(null)") << "=" << (c.value ? c.value : "(null)");
    }
}

TEST_F(GameOverlaysTest, CameraModeMessageSwitchesTheCamera) {
    game_.camera.camera.OnStageStart(&stage_);
    game_.OnStageScreenMessage("cam_mode", "static");
    EXPECT_EQ(game_.camera.camera.mode, GAME_CAMERA_STATIC);
}

TEST_F(GameOverlaysTest, HudElementsAreDrawnByComponentName) {
    struct Case {
        const char* name;
        int32_t player_count;
        bool developer;
        bool level_info_panel;
        GameHud::Element element;  // the element drawn, or kElementCount for none
    };
    const Case cases[] = {
        // A player's HUD is the player manager's: the game's HUD draws none of its elements.
        {"player_hud_0", 1, false, false, GameHud::kElementCount},
        {"player_hud_1", 2, false, false, GameHud::kElementCount},
        {"player_hud_7", 2, false, false, GameHud::kElementCount},
        {"player_hud_1", 1, false, false, GameHud::kElementCount},
        {"info_for_players", 1, false, false, GameHud::kPlayerInfo},
        {"bloodstones_display", 1, false, false, GameHud::kBloodstones},
        {"coin_display", 1, false, false, GameHud::kCoins},
        {"keys", 1, false, false, GameHud::kKeys},
        {"Overlays", 1, false, false, GameHud::kOverlayLayer},
        {"info", 1, false, true, GameHud::kElementCount},
        {"info", 1, true, false, GameHud::kElementCount},
        {"info", 1, true, true, GameHud::kLevelInfoDetailed},
        {"something_else", 1, true, true, GameHud::kElementCount},
    };
    for (const Case& c : cases) {
        UIComp comp;
        comp.name = c.name;
        comp.type = UICOMP_MARKER;  // the stage screen's HUD components are markers
        game_.players.count = c.player_count;
        g_developer = c.developer;
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("level_info_panel", c.level_info_panel);
        game_.hud.ClearDraws();
        game_.DrawStageScreenComponent(&comp);
        for (int element = 0; element < GameHud::kElementCount; element++) {
            EXPECT_EQ(game_.hud.draws[element], element == c.element ? 1 : 0) << c.name << " element " << element;
        }
    }
}

TEST_F(GameOverlaysTest, CameraUpdateTakesTheOverrideCameraOrTheDefaultModeAndHandsOnTheBoss) {
    SOActor* boss = static_cast<SOActor*>(Create(SO_TYPE_ACTOR, 300, 300, 0));
    boss->tags.SetTag(TagRegistry::GetTagById("BOSS"));
    game_.camera.OnGameStart();
    game_.camera.camera.mode = GAME_CAMERA_STATIC;
    game_.OnCameraUpdate(nullptr, &stage_, nullptr);
    EXPECT_EQ(game_.camera.camera.mode, GAME_CAMERA_DEFAULT);
    EXPECT_EQ(game_.camera.camera.focus.Get(), boss);

    SOCamera* level = static_cast<SOCamera*>(Create(SO_TYPE_CAMERA, 100, 100, -300));
    level->SetId("override_cam");
    level->key_values.SetKeyValueString("cam_mode", "static");
    game_.camera.camera.SetFocus(&stage_, nullptr);
    game_.OnCameraUpdate(nullptr, &stage_, nullptr);
    EXPECT_EQ(game_.camera.camera.mode, GAME_CAMERA_STATIC);
    EXPECT_EQ(game_.camera.camera.focus.Get(), boss);

    // With the stage editor open on the stage the camera is left alone.
    level->key_values.SetKeyValueString("cam_mode", "follow_target");
    game_.camera.camera.SetFocus(&stage_, nullptr);
    stage_.stage_editor_open = true;
    game_.OnCameraUpdate(nullptr, &stage_, nullptr);
    stage_.stage_editor_open = false;
    EXPECT_EQ(game_.camera.camera.mode, GAME_CAMERA_STATIC);
    EXPECT_EQ(game_.camera.camera.focus.Get(), nullptr);
}

TEST_F(GameOverlaysTest, DetailPresetsWriteTheirSettings) {
    struct Case {
        const char* level;
        float render_scale;
        bool leave_actor_decals;
        const char* particle_detail;
        int32_t shadow_level;
        bool dynamic_shadows;
    };
    const Case cases[] = {
        {"HIGH", 1.0f, true, "DEFAULT", 4, true},
        {"MEDIUM", 1.0f, true, "MEDIUM", 2, true},
        {"LOW", 0.65f, false, "LOW", 0, false},
        {"ULTRA", 1.0f, false, "unset", -1, true},
    };
    KeyValueStore& settings = CobaltfernFramework::Instance().settings;
    for (const Case& c : cases) {
        settings.Clear();
        settings.SetKeyValueFloat("render_scale", 0.5f);
        game_.ApplyDetailLevel(c.level);
        EXPECT_FLOAT_EQ(settings.GetKeyValueFloat("render_scale", 0.0f), c.render_scale) << c.level;
        EXPECT_EQ(settings.GetKeyValueBoolean("leave_actor_decals", false), c.leave_actor_decals) << c.level;
        EXPECT_STREQ(settings.GetKeyValueString("particle_effect_detail", "unset"), c.particle_detail) << c.level;
        EXPECT_EQ(settings.GetKeyValueInteger("dynamic_shadow_detail_level", -1), c.shadow_level) << c.level;
        EXPECT_EQ(settings.GetKeyValueBoolean("draw_shadows", true), !c.dynamic_shadows) << c.level;
        EXPECT_EQ(settings.GetKeyValueBoolean("draw_shadows_dynamic", false), c.dynamic_shadows) << c.level;
    }
}

TEST_F(GameOverlaysTest, EditorToolsAreTheLayoutCheckAndTheGeneratorRuns) {
    const std::vector<std::vector<std::string>> expected = {
        {"GXLayoutValidation", "Validate Layout", "Validates layout."},
        {"GXTestWithGenerator", "Test Generator", "Test layout generator."},
        {"GXTestWithGeneratorMany", "Test Generator Many", "Test layout generator many levels."},
    };
    ASSERT_EQ(GloomkinGame::kEditorToolCount, static_cast<int>(expected.size()));
    for (int i = 0; i < GloomkinGame::kEditorToolCount; i++) {
        const GloomkinGame::EditorToolText& tool = GloomkinGame::kEditorTools[i];
        EXPECT_EQ((std::vector<std::string>{tool.id, tool.title, tool.description}), expected[i]);
    }
    Stage::SetActive(&stage_);
    // The plan's pieces: one "prefab_location" marker each.
    auto pieces = [this]() {
        int32_t count = 0;
        for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_MARKER); i++) {
            if (strcmp(stage_.GetStageObject(SO_TYPE_MARKER, i)->GetId(), "prefab_location") == 0) count++;
        }
        return count;
    };
    struct Case {
        const char* id;
        int32_t runs;
        bool generated;  // the stage holds a generated plan, fitted to it; else it stays 20 x 20
    };
    const Case cases[] = {
        {"GXLayoutValidation", 0, false}, {"unknown", 0, false}, {"GXTestWithGenerator", 1, true},
        {"GXTestWithGeneratorMany", 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (stage_.active_camera && stage_.active_camera->spatial_link)
            stage_.spatial_database->Remove(stage_.active_camera);
        stage_.Initialize(20, 20, false, 2);
        EXPECT_EQ(game_.OnEditorToolClicked(c.id), c.runs);
        if (!c.generated) {
            EXPECT_EQ(stage_.width, 20);
            EXPECT_EQ(stage_.height, 20);
            EXPECT_EQ(pieces(), 0);
            continue;
        }
        // At least the minimum plan of eight pieces; each run starts on a fresh 60 x 60 stage,
        // which the plan's bounds then resize.
        EXPECT_GE(pieces(), 8);
        EXPECT_NE(stage_.width, 20);
    }
}

dr_string_list_t* FindHandMadeStages(const char* path, const char* wildcards, bool) {
    dr_string_list_t* list = new dr_string_list_t;
    list->count = 0;
    list->items = nullptr;
    if (strcmp(path, "stages/handmade/") == 0 && strcmp(wildcards, "*.*") == 0) {
        list->count = 1;
        list->items = new char*[1];
        list->items[0] = strdup("stages/handmade/crypt.xml");
    }
    return list;
}

std::string Database(const std::string& nodes) {
    return "<?xml version=\"1.0\"?>\n<root><array id=\"A\">" + nodes + "</array></root>";
}

// The databases' texts come in their order with the two item comments, nodes that block the
// localisation give nothing, affix names count only for GLOBAL and TRINKET, and a hand-made
// stage is read for its name; a database the content lacks is passed over.
TEST_F(GameOverlaysTest, LocalizedTextsAreCollectedFromTheGameDatabasesAndHandMadeStages) {
    std::map<std::string, std::string>& files = ui_test::UIServices::Files();
    files["dialogues.xml"] = Database(
        "<node id=\"a\" text=\"Hello there\"/><node id=\"b\" text=\"Not this\" block_localization=\"TRUE\"/>");
    files["tutorials.xml"] = Database("<node id=\"t\" title=\"Moving\" text=\"Walk around\"/>");
    files["items/item_types.xml"] = Database("<node id=\"sword\" name=\"Sword\" description=\"Sharp\"/>");
    files["items/affixes.xml"] = Database(
        "<node id=\"p\" slot=\"GLOBAL\" name=\"Swift\" description=\"Runs faster\"/>"
        "<node id=\"w\" slot=\"WEAPON\" name=\"of Fire\" description=\"Burns\"/>"
        "<node id=\"x\" slot=\"TRINKET\" name=\"Lucky\" description=\"More gold\" block_localization=\"1\"/>");
    files["stages/handmade/crypt.xml"] =
        "<?xml version=\"1.0\"?>\n<root><array id=\"INFO\"><node id=\"cells_width\" value=\"4\"/>"
        "<node id=\"cells_height\" value=\"4\"/><node id=\"name\" value=\"The Crypt\"/></array></root>";
    services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_FindFiles = FindHandMadeStages;
    LocalizationManager& localization = LocalizationManager::Instance();
    localization.enabled = true;

    game_.CollectLocalizedTexts();

    std::vector<std::string> rows;
    for (int i = 0; i < localization.GetEntryCount(); i++) {
        const LocalizationEntry* entry = localization.GetEntry(i);
        if (entry->source) rows.push_back(entry->source);
        else if (entry->comment && strcmp(entry->comment, "@") != 0) rows.push_back(std::string("# ") + entry->comment);
    }
    localization.enabled = false;
    localization.Shutdown();
    for (const char* path : {"dialogues.xml", "tutorials.xml", "items/item_types.xml", "items/affixes.xml",
                             "quest_stories.xml", "boss_stories.xml", "character_names.xml"}) {
        DataManager::GetProgramInstance().UnloadDatabaseByName(path);
    }
    const std::vector<std::string> expected = {
        "Hello there", "Walk around", "Moving",
        "# item type names and descriptions. don't localize strings inside {tags}", "Sword", "Sharp",
        "# perks and item affixes names and descriptions. don't localize strings inside {tags}", "Swift",
        "Runs faster", "Burns", "# Stage 'stages/handmade/crypt.xml", "The Crypt", "# Actor Types",
        "# Localizing text source quest_stories.xml - do not localize strings inside {TAGS} tags",
        "# Localizing text source boss_stories.xml - do not localize strings inside {TAGS} tags",
        "# Localizing text source character_names.xml - do not localize strings inside {TAGS} tags",
    };
    EXPECT_EQ(rows, expected);
}

}  // namespace game_overlays_test
