// Actors drawn by their renderers through a stage's renderer on a headless GL context and read
// back in one frame: a billboard facing the camera, a unit sprite mirrored while it moves left,
// a unit flashing white after damage and a cookie shadow under a bitmap actor.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actors/actor_renderers_bitmap.h"
#include "framework/render/stage_renderer.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"
#include "tests/support/stage_object_pools.h"

namespace {

class PlainDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Plain"; }
};

class ActorDrawingGLTest : public test_support::RendererStartTest<96, 96> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        DRI_Program = &program_;
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.AddDelegate(new PlainDelegate());
        for (EngineSetting setting : {SETTING_rendering_enabled, SETTING_draw_ground, SETTING_draw_actors,
                                      SETTING_draw_dynamic_actors, SETTING_draw_static_actors, SETTING_draw_shadows}) {
            Set(setting, settings_.SetKeyValueBoolean(GetEngineSettingKey(setting), true));
        }
        stage_.Initialize(4, 4, false, 2);
        for (float& c : stage_.ambient_light) c = 1.0f;
        ui_test::UploadTestTexture(&texture_, "test-texture");
    }
    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        for (SOActor* actor : actors_) actor->actor_type = nullptr;
        stage_.Free();
        ui_test::DeleteTestTexture(&texture_);
        GroundTileType::DeleteAll();
        for (EngineSetting setting : overridden_) framework.setting_handles[setting] = nullptr;
        framework.DeleteDelegates();
        DRI_Program = nullptr;
        RendererStartTest::TearDown();
    }
    void Set(EngineSetting setting, KeyValue* value) {
        CobaltfernFramework::Instance().setting_handles[setting] = value;
        overridden_.push_back(setting);
    }
    std::vector<unsigned char> ReadPixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixel(4, 7);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }
    SOActor* Spawn(ActorType* type, float x, float y) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x;
        info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        EXPECT_NE(actor, nullptr);
        if (!actor) return nullptr;
        stage_.FinishStageObjectCreation(actor, true);
        actor->actor_type = type;
        actor->render_scale = 1.0f;
        actor->state = ACTOR_STATE_ALIVE;
        actor->state_key = 1.0f;
        actor->bitmap_sequence_a = type->initial_bitmap_a;
        actor->shadow_bake_pending = true;
        actors_.push_back(actor);
        return actor;
    }
    // Looks straight down on the stage's centre; stage x grows to the right of the screen.
    SOCamera* TopCamera() {
        SOCamera* camera = stage_.base_camera;
        camera->LookAt(vec3_t{120, 120, -400}, vec3_t{120, 120, 0}, vec3_t{0, -1, 0});
        camera->SetPerspective(10.0f, 5000.0f, 0.8f, 1.0f);
        return camera;
    }

    dr_program_t program_{};
    test_support::SharedStageObjects allocator_;
    KeyValueStore settings_;
    std::vector<EngineSetting> overridden_;
    Stage stage_;
    dr_bitmap_t texture_{};
    std::vector<SOActor*> actors_;
};

TEST_F(ActorDrawingGLTest, SpritesShadowsAndTheHitFlashInOneFrame) {
    ActorRendererBitmapBillboardUnit unit;
    ActorRendererBitmap flat;
    ActorType sprite_type("actors/sprite.xml"), shadow_type("actors/shadow.xml");
    sprite_type.initial_bitmap_a = &texture_;
    sprite_type.renderer = &unit;
    sprite_type.shadow_method = ACTOR_SHADOW_NONE;
    shadow_type.shadow_bitmap = &texture_;
    shadow_type.shadow_scale = 8.0f;
    shadow_type.renderer = &flat;
    SOCamera* camera = TopCamera();
    stage_.renderer->camera = camera;

    // Left: a unit moving left (mirrored); right: a unit hit just now; bottom: a shadow.
    SOActor* walker = Spawn(&sprite_type, 80, 100);
    SOActor* hit = Spawn(&sprite_type, 160, 100);
    SOActor* calm = Spawn(&sprite_type, 120, 100);
    SOActor* shadowed = Spawn(&shadow_type, 120, 170);
    ASSERT_TRUE(walker && hit && calm && shadowed);
    for (SOActor* a : {walker, hit, calm}) a->transform.scale = 8.0f;
    walker->linear_velocity[0] = -1.0f;
    stage_.stage_time = 10000;
    hit->last_damage.time = 10000;
    shadowed->transform.stage_position[2] = 0.0f;

    graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    graphics_->DR_Graphics_ClearDepth(1.0f);
    stage_.Draw(camera);

    EXPECT_EQ(walker->sprite_facing, -1);
    // Seen from above, the 32-unit sprite rises from the walker's position towards the
    // screen's top (-y): its texels run mirrored, so its screen-left part shows the texture's
    // right column (red 170, blue 200) where an unmirrored sprite shows red 20.
    auto project = [&](float x, float y, float z) {
        const vec3_t p = camera->ProjectToScreen(vec3_t{x, y, z});
        return std::make_pair(static_cast<int>(p.x), kHeight - 1 - static_cast<int>(p.y));
    };
    const auto left = project(80 - 12, 100 - 16, 0);
    const std::vector<unsigned char> mirrored = ReadPixel(left.first, left.second);
    EXPECT_NEAR(mirrored[0], 170, 30) << left.first << "," << left.second;
    EXPECT_NEAR(mirrored[2], 200, 30);
    // The additive copy brightens the hit sprite well above a calm one at the same texel.
    const auto flash = project(160, 100 - 16, 0), still = project(120, 100 - 16, 0);
    const std::vector<unsigned char> flashed = ReadPixel(flash.first, flash.second);
    const std::vector<unsigned char> unlit = ReadPixel(still.first, still.second);
    EXPECT_GT(flashed[0], unlit[0] + 60) << int(unlit[0]);
    EXPECT_GT(flashed[2], 250);
    const auto under = project(120, 170, 0);
    const std::vector<unsigned char> shadow = ReadPixel(under.first, under.second);
    EXPECT_GT(shadow[2], 100);  // the cookie's texels, blue 200 at full alpha
}

}  // namespace
