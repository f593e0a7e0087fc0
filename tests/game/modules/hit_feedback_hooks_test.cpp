// The game core's slots of the particle maker's hit feedback: a player's damage number floats as
// the game's actor notification and the hit starts the camera's flash of the hit image.
#include <gtest/gtest.h>

#include "engine/core/program.h"
#include "framework/render/particles/damage_effects.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/render/particles/blood_particle_maker.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hit_feedback_hooks.h"
#include "tests/framework/ui/ui_test_services.h"

namespace hit_feedback_hooks_test {

class HitFeedbackHooksTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(8, 8, false, 2);
        InstallHitFeedbackHooks();
    }
    void TearDown() override {
        RemoveHitFeedbackHooks();
        DamageEffects::GetMaker().pending_numbers.Clear();
        GameCameraCore::Instance().camera.ClearEffects();
        GloomkinGame::Instance().notifications.Update(0.0f);  // drops the queue of the gone actor
        stage_.Free();
        GloomkinGame::Instance().notifications.Update(0.0f);
        ClearStageDataExports(&DRI_DataExports);
        services_.Stop();
    }

    ui_test::UIServices services_;
    StageObjectAllocator allocator_;
    Stage stage_;
};

TEST_F(HitFeedbackHooksTest, APlayerHitFloatsItsNumberAndFlashesTheCamera) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    SOActor* player = static_cast<SOActor*>(stage_.CreateStageObject(info));
    stage_.FinishStageObjectCreation(player, false);
    DamageInfo hit;
    hit.amount = 8;
    hit.shield_absorbed = 3;
    hit.target.Set(player);
    DamageEffects::GetMaker().OnPlayerDamaged(hit);
    const ActorNotificationManager::ActorQueue* queue = GloomkinGame::Instance().notifications.FindQueue(player);
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->notifications.Count(), 1);
    EXPECT_STREQ(queue->notifications[0].text.c_str(), "3 |#FF0000|+8");
    const float yellow[4] = {1, 1, 0, 1};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(queue->notifications[0].colour[i], yellow[i]) << i;
    const GameCamera& camera = GameCameraCore::Instance().camera;
    ASSERT_EQ(camera.overlays.Count(), 1);
    EXPECT_FLOAT_EQ(camera.overlays[0]->duration, 0.2f);
    EXPECT_FLOAT_EQ(camera.overlays[0]->alpha, 1.0f);
}

}  // namespace hit_feedback_hooks_test
