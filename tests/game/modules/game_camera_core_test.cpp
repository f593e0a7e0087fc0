// The game's camera calls: the draw hook draws the camera overlays except in cinema mode, the
// camera blend rate lives in the settings cache, "cam_mode" switches the mode, and a level's
// "override_cam" camera or the default view is chosen with the boss focus; the mouse aims at
// the stage's ground under the pointer.
#include <gtest/gtest.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/program.h"
#include "engine/data/data_exports.h"
#include "engine/data/data_manager.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "tests/framework/ui/ui_test_services.h"

namespace game_camera_core_test {

int g_quads = 0;
void CountQuad(dr_bitmap_t*, const dr_batch_vertex_t*) { g_quads++; }

class GameCameraCoreTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        dr->graphics->DR_Graphics_DrawBitmapQuad = CountQuad;
        g_quads = 0;
        ui_test::UIServices::Files()["game_settings.xml"] =
            "<?xml version=\"1.0\"?>\n<root><array id=\"GAME_SETTINGS\">"
            "<node id=\"CAMERA_DEFAULT_DISTANCE\" value=\"500\"/></array></root>";
        GameSettings::Instance().Load(new GloomkinSettingsCache);
        cache_ = dynamic_cast<GloomkinSettingsCache*>(GameSettings::Instance().GetSettingsCache());
        ASSERT_NE(cache_, nullptr);
    }
    void TearDown() override {
        core_.camera.ClearEffects();
        GameSettings::Instance().DeleteCache();
        // The settings file read here must not stay cached for later tests.
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        CobaltfernFramework::Instance().settings.Clear();
        services_.Stop();
    }
    ui_test::UIServices services_;
    GloomkinSettingsCache* cache_ = nullptr;
    GameCameraCore core_;
};

TEST_F(GameCameraCoreTest, DrawHookSkipsTheOverlaysInCinemaMode) {
    dr_bitmap_t* bitmap = reinterpret_cast<dr_bitmap_t*>(0x10);
    core_.camera.AddOverlay(bitmap, false, false, 1.0f, 1.0f);
    core_.camera.AddOverlay(reinterpret_cast<dr_bitmap_t*>(0x20), false, false, 1.0f, 1.0f);
    core_.DrawAfterStage();
    EXPECT_EQ(g_quads, 2);
    cache_->cinema_mode = true;
    core_.DrawAfterStage();
    EXPECT_EQ(g_quads, 2);
}

TEST_F(GameCameraCoreTest, SettingsAndMessagesReachTheCamera) {
    core_.OnGameStart();
    EXPECT_EQ(core_.camera.default_distance, 500.0f);
    // The blend rate is the settings cache's.
    cache_->camera_blend_rate = 4.0f;
    EXPECT_EQ(core_.camera.GetHost()->GetCameraBlendRate(), 4.0f);
    core_.camera.GetHost()->SetCameraBlendRate(2.5f);
    EXPECT_EQ(cache_->camera_blend_rate, 2.5f);
    // Only "cam_mode" switches the mode.
    core_.OnScreenMessage("other", "static");
    EXPECT_EQ(core_.camera.mode, GAME_CAMERA_DEFAULT);
    core_.OnScreenMessage("cam_mode", "static");
    EXPECT_EQ(core_.camera.mode, GAME_CAMERA_STATIC);
}

TEST_F(GameCameraCoreTest, TheGameDelegateHandsItsHooksToTheGameCamera) {
    GameCamera& camera = GameCameraCore::Instance().camera;
    GloomkinCobaltfernDelegate game;
    camera.AddOverlay(reinterpret_cast<dr_bitmap_t*>(0x10), false, false, 1.0f, 1.0f);
    game.DrawAfterStage(nullptr);
    EXPECT_EQ(g_quads, 1);
    game.OnStageScreenMessage("cam_mode", "follow_target");
    EXPECT_EQ(camera.mode, GAME_CAMERA_FOLLOW_TARGET);
    camera.SetMode("default", nullptr);
    camera.ClearEffects();
}

class GameCameraCoreStageTest : public GameCameraCoreTest {
public:
    void SetUp() override {
        GameCameraCoreTest::SetUp();
        if (HasFatalFailure()) return;
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
        if (!stage_.active_camera->spatial_link) stage_.spatial_database->Add(stage_.active_camera);
    }
    void TearDown() override {
        for (StageObject* object : placed_) {
            if (object->spatial_link) stage_.spatial_database->Remove(object);
        }
        if (stage_.active_camera && stage_.active_camera->spatial_link)
            stage_.spatial_database->Remove(stage_.active_camera);
        stage_.Free();
        DRI_Program = previous_;
        ClearStageDataExports(&DRI_DataExports);
        GameCameraCoreTest::TearDown();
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
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    StageObjectAllocator allocator_;
    Stage stage_;
    std::vector<StageObject*> placed_;
};

TEST_F(GameCameraCoreStageTest, LevelStartChoosesTheOverrideCameraAndFindsTheBoss) {
    SOActor* boss = static_cast<SOActor*>(Create(SO_TYPE_ACTOR, 300, 300, 0));
    boss->tags.SetTag(TagRegistry::GetTagById("BOSS"));
    core_.OnGameStart();
    // Without an "override_cam": the default view, the boss handed back for the focus.
    SOActor* target = nullptr;
    core_.OnStageViewSetup(&stage_, &target);
    EXPECT_EQ(core_.camera.mode, GAME_CAMERA_DEFAULT);
    EXPECT_TRUE(core_.camera.boss_present);
    EXPECT_EQ(target, boss);
    // With one: its mode.
    SOCamera* level = static_cast<SOCamera*>(Create(SO_TYPE_CAMERA, 100, 100, -300));
    level->SetId("override_cam");
    level->key_values.SetKeyValueString("cam_mode", "static");
    target = nullptr;
    core_.OnStageViewSetup(&stage_, &target);
    EXPECT_EQ(core_.camera.mode, GAME_CAMERA_STATIC);
    EXPECT_EQ(target, boss);
    // Nothing while the stage editor is open on the stage.
    level->key_values.SetKeyValueString("cam_mode", "follow_target");
    stage_.stage_editor_open = true;
    core_.OnStageViewSetup(&stage_);
    EXPECT_EQ(core_.camera.mode, GAME_CAMERA_STATIC);
    stage_.stage_editor_open = false;
}

TEST_F(GameCameraCoreStageTest, AimingWithTheMousePointsFromTheActorToTheGroundUnderThePointer) {
    // The base camera looks from (0, 0, -1600) at (0, -100, 0): the pointer at the centre of
    // the 800 x 600 screen lies over that ground point.
    ControllerButtons& buttons = ControllerButtons::Global();
    buttons.Initialize(4);
    buttons.SetPlayerDevices(0, ControllerButtons::WASDMOUSE, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
    CobaltfernFramework::Instance().settings.SetKeyValueBoolean("mouseaim_dash", true);
    ScreenManager& screens = ScreenManager::Instance();
    const float saved_x = screens.mouse_x, saved_y = screens.mouse_y;
    screens.mouse_x = 400.0f;
    screens.mouse_y = 300.0f;
    const struct {
        float actor_x, actor_y;
        float x, y;
    } rows[] = {{0, -300, 0, 1}, {-200, -100, 1, 0}, {300, -100, -1, 0}, {0, 200, 0, -1}};
    for (const auto& row : rows) {
        SOActor* actor = static_cast<SOActor*>(Create(SO_TYPE_ACTOR, row.actor_x, row.actor_y, 0));
        const dr_vector2_t d = GetPlayerDashDirection(0, actor);
        EXPECT_NEAR(d.x, row.x, 1e-3f) << row.actor_x << " " << row.actor_y;
        EXPECT_NEAR(d.y, row.y, 1e-3f) << row.actor_x << " " << row.actor_y;
    }
    // Without an actor there is nothing to aim from.
    const dr_vector2_t none = GetPlayerDashDirection(0, nullptr);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    screens.mouse_x = saved_x;
    screens.mouse_y = saved_y;
    buttons.SetPlayerDevices(0, ControllerButtons::CONTROL_TYPE_NONE, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
}

}  // namespace game_camera_core_test
