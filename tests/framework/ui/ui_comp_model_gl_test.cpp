// The model component in a screen on the real renderer of a headless context, read back: the
// model drawn at the component's centre through its surface effect, animated on the UI clock,
// lit by at most eight visible light components in UI-set order, and the depth states it
// turns on put back off after drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/shader_effect.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_emitter.h"
#include "framework/ui/ui_comp_light.h"
#include "framework/ui/ui_comp_model.h"
#include "framework/ui/ui_set.h"
#include "tests/engine/graphics/colour_program.h"
#include "tests/framework/ui/ui_gl_fixture.h"

namespace ui_comp_model_gl_test {

using ui_test::kHeight;
using ui_test::kWidth;

const uint32_t kRed = 0xFF0000FFu;  // red, green, blue, alpha in memory order

// Draws each record under its transform, rigidly skinned by the first bone when posed, and
// keeps what the model component handed over: the lighting and the depth and culling states.
struct RecordingEffect : SurfaceShaderEffect {
    void DrawSurface(ModelInstanceRecord* record) override {
        if (!record->vertex_buffer) return;
        lighting = *record->lighting;
        fog_strength = ShaderEffectRegistry::Instance().fog_color[3];
        for (int state : {1, 2, 4}) states[state] = dr->graphics->DR_Graphics_GetRenderState(state);
        dr_matrix4_t world;
        memcpy(world.m, record->transform, sizeof(world.m));
        if (bone_count > 0) MultiplyMatrices4x4(world.m, record->transform, bone_matrices);
        dr->graphics->DR_Graphics_PushWorldTransform(&world);
        dr->graphics->DR_Graphics_DrawVertexBuffer(record->vertex_buffer, record->index_buffer);
        dr->graphics->DR_Graphics_PopWorldTransform();
        draws++;
    }
    StageLightSet lighting;
    float fog_strength = -1.0f;
    int states[5] = {-1, -1, -1, -1, -1};
    int draws = 0;
};

class UICompModelGLTest : public ui_test::UIGLTest {
protected:
    void SetUp() override {
        UIGLTest::SetUp();
        if (HasFatalFailure()) return;
        DRI_FillBufferSlots(graphics_);
        ASSERT_TRUE(test_support::CreateColourProgram(DRI_GetRendererObjects().implementation, &shader_));
        shader_.vertex_format = 7;
        effect_.name = "recording";
        effect_.shader = &shader_;
        SurfaceEffectRegistry::SetSurfaceEffect(&effect_);
        screen_.reset(new Screen);
        screen_->SetName("Showcase");
        screen_->ui_set = new UISet("ui/showcase.xml");
        screen_->ui_set->screen = screen_.get();
        ScreenManager::Instance().ui_clock = 0;
        ScreenManager::Instance().edit_mode = false;
    }
    void TearDown() override {
        screen_.reset();
        SurfaceEffectRegistry::SetSurfaceEffect(nullptr);
        model_.Free();
        ScreenManager::Instance().ui_clock = 0;
        ScreenManager::Instance().edit_mode = false;
        UIGLTest::TearDown();
    }

    // A red 8 x 8 square centred on the model's origin, loaded and referenced; on one bone
    // "root" when skinned.
    void BuildSquare(bool skinned) {
        ModelSurface* surface = ui_test::AddRedSquare(&model_);
        if (skinned) {
            model_.skeleton = new Skeleton("square");
            SkeletonBone* root = new SkeletonBone;
            root->name = "root";
            for (int k = 0; k < 4; k++) root->rest[5 * k] = root->inverse_rest[5 * k] = 1.0f;
            model_.skeleton->bones.Add(root);
            model_.skeleton->ResolveParents();
            surface->vertex_weights = static_cast<VertexWeight*>(malloc(4 * sizeof(VertexWeight)));
            for (int v = 0; v < 4; v++) surface->vertex_weights[v] = VertexWeight{0, (uint16_t)v, 1.0f};
            surface->vertex_weight_count = 4;
            surface->unskinned = 0;
        }
        model_.UpdateMaterialShaderEffects();
        model_.loaded = 1;
        model_.references = 1;
    }

    // A component of the screen's UI set at (x, y) of the screen, top-left aligned.
    template <typename T>
    T* Add(const char* comp_name, float x, float y) {
        T* comp = new T;
        comp->name = comp_name;
        comp->UpdateNameHash();
        comp->screen = screen_.get();
        comp->scale_type = UI_SCALE_ACTUAL_SIZE;
        comp->position_x = x;
        comp->position_y = y;
        screen_->ui_set->AddComponent(comp);
        return comp;
    }

    // The model component with the square, its resources taken as an entered screen takes them.
    UICompModel* AddModel() {
        UICompModel* comp = Add<UICompModel>("creature", 0.5f, 0.5f);
        comp->cache_mode = UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE;
        comp->SetLoadedModel(&model_);
        return comp;
    }

    // Draws the model as the screen does, from a cleared frame.
    void DrawModel(UICompModel* comp) {
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        graphics_->DR_Graphics_ClearDepth(1.0f);
        for (int i = 0; i < screen_->ui_set->GetComponentCount(); i++) Prepare(screen_->ui_set->GetComponent(i));
        screen_->DrawComponent(comp);
    }

    // The centre of the model component's area in frame pixels.
    static void Centre(const UICompModel* comp, int* x, int* y) {
        float top_left_x = 0.0f, top_left_y = 0.0f;
        comp->GetTopLeft(&top_left_x, &top_left_y);
        *x = static_cast<int>(top_left_x + comp->width / 2);
        *y = static_cast<int>(top_left_y + comp->height / 2);
    }

    static uint32_t At(const std::vector<unsigned char>& frame, int x, int y) {
        uint32_t value = 0;
        memcpy(&value, Pixel(frame, x, y), 4);
        return value;
    }

    dr_shader_t shader_;
    RecordingEffect effect_;
    Model model_{"models/square.model"};
    std::unique_ptr<Screen> screen_;
};

TEST_F(UICompModelGLTest, DrawsAtTheCentreAndPutsTheDepthStatesBack) {
    BuildSquare(false);
    UICompModel* comp = AddModel();
    screen_->ui_set->LoadResources();
    EXPECT_EQ(2, model_.references);
    ASSERT_NE(nullptr, comp->instance);
    EXPECT_FLOAT_EQ(16.0f * comp->final_scale, comp->width);

    DrawModel(comp);
    std::vector<unsigned char> frame = ReadFrame();
    int x = 0, y = 0;
    Centre(comp, &x, &y);
    EXPECT_EQ(kRed, At(frame, x, y));
    EXPECT_EQ(kRed, At(frame, x - 3, y + 3));
    EXPECT_NE(kRed, At(frame, x + 8, y));
    EXPECT_NE(kRed, At(frame, x, y - 8));
    // Depth test and writes on while the model draws (culling is the material's); depth
    // test, depth writes and culling all off after.
    EXPECT_EQ(1, effect_.states[2]);
    EXPECT_EQ(1, effect_.states[4]);
    for (int state : {1, 2, 4}) EXPECT_EQ(0, graphics_->DR_Graphics_GetRenderState(state)) << state;

    // Edit mode adds the bounds and axes and puts the states back the same way.
    ScreenManager::Instance().edit_mode = true;
    DrawModel(comp);
    EXPECT_EQ(kRed, At(ReadFrame(), x, y));
    for (int state : {1, 2, 4}) EXPECT_EQ(0, graphics_->DR_Graphics_GetRenderState(state)) << state;

    // A transparent model draws nothing; released resources take the instance and reference.
    ScreenManager::Instance().edit_mode = false;
    comp->color[3] = 0.0f;
    const int draws = effect_.draws;
    DrawModel(comp);
    EXPECT_EQ(draws, effect_.draws);
    screen_->ui_set->ReleaseResources();
    EXPECT_EQ(nullptr, comp->instance);
    EXPECT_EQ(1, model_.references);
    EXPECT_EQ(&model_, comp->model);
}

TEST_F(UICompModelGLTest, TakesAtMostEightVisibleLightsInSetOrder) {
    BuildSquare(false);
    std::vector<UICompLight*> lights;
    for (int i = 0; i < 11; i++) {
        lights.push_back(Add<UICompLight>(("light" + std::to_string(i)).c_str(), 0.05f * (i + 1), 0.25f));
        lights.back()->radius = 10.0f + i;
        lights.back()->color[0] = 0.5f;
        lights.back()->color[1] = 0.0f;
        lights.back()->color[2] = 0.0f;
        lights.back()->color[3] = 0.5f;
    }
    lights[1]->visible = false;
    lights[3]->color[3] = 0.0f;  // black, but it still takes a place
    UICompModel* comp = AddModel();
    screen_->ui_set->LoadResources();
    for (UICompLight* light : lights) light->Refresh();

    DrawModel(comp);
    ASSERT_EQ(1, effect_.draws);
    ASSERT_EQ(8, effect_.lighting.point_count);
    EXPECT_EQ(0, effect_.lighting.directional_count);
    const int expected_lights[8] = {0, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        const UICompLight* light = lights[expected_lights[i]];
        float got[8];
        memcpy(got, effect_.lighting.point[i].position_radius, sizeof(float) * 4);
        memcpy(got + 4, effect_.lighting.point[i].color, sizeof(float) * 4);
        float x = 0.0f, y = 0.0f;
        light->GetScreenPosition(&x, &y);
        // An unskinned model is lit in screen space.
        EXPECT_FLOAT_EQ(x, got[0]);
        EXPECT_FLOAT_EQ(y, got[1]);
        EXPECT_FLOAT_EQ(light->GetScreenDepth(), got[2]);
        EXPECT_FLOAT_EQ(light->radius * light->final_scale, got[3]);
        EXPECT_FLOAT_EQ(expected_lights[i] == 3 ? 0.0f : 0.25f, got[4]);
        EXPECT_FLOAT_EQ(0.0f, got[5]);
        EXPECT_FLOAT_EQ(1.0f, got[7]);
    }
    EXPECT_FLOAT_EQ(comp->color[0], effect_.lighting.ambient[0]);
}

TEST_F(UICompModelGLTest, DrawsWithoutTheSceneFogAndPutsItBack) {
    BuildSquare(false);
    UICompModel* comp = AddModel();
    screen_->ui_set->LoadResources();
    float* fog = ShaderEffectRegistry::Instance().fog_color;
    fog[3] = 0.75f;
    DrawModel(comp);
    ASSERT_EQ(1, effect_.draws);
    EXPECT_EQ(0.0f, effect_.fog_strength);
    EXPECT_EQ(0.75f, fog[3]);
    fog[3] = 1.0f;
}

TEST_F(UICompModelGLTest, AnimatesOnTheUIClock) {
    BuildSquare(true);
    // The root moves 10 units to the right per second over four frames, looping every 4 s.
    SkeletonAnimation* animation = new SkeletonAnimation;
    animation->file_name = "models/animations/slide.anim";
    animation->length = 4.0f;
    animation->frames_per_second = 1.0f;
    animation->bone_names.Add(String("root"));
    for (int f = 0; f < 4; f++) {
        SkeletonAnimationFrame* frame = new SkeletonAnimationFrame;
        SkeletonAnimationKey key = SkeletonAnimationKey::Identity(0);
        key.position[0] = 10.0f * f;
        frame->keys.Add(key);
        animation->frames.Add(frame);
    }
    animation->BindToSkeleton(model_.skeleton);
    UICompModel* comp = AddModel();
    comp->animation = animation;
    comp->SetAnimation("models/animations/slide.anim");
    ASSERT_EQ(animation, comp->animation);
    ASSERT_NE(nullptr, comp->pose);
    screen_->ui_set->LoadResources();

    struct Case {
        int32_t clock;
        float speed;
        int shift;  // pixels right of the centre
    } cases[] = {
        {0, 1.0f, 0}, {1000, 1.0f, 10}, {2000, 1.0f, 20}, {5000, 1.0f, 10},
        {2000, 2.0f, 0}, {1500, 2.0f, 30},
        // A stopped animation keeps the pose it has.
        {1000, 0.0f, 30},
    };
    int x = 0, y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock) + " ms at speed " + std::to_string(c.speed));
        ScreenManager::Instance().ui_clock = c.clock;
        comp->animation_playback_speed = c.speed;
        DrawModel(comp);
        Centre(comp, &x, &y);
        const std::vector<unsigned char> frame = ReadFrame();
        EXPECT_EQ(kRed, At(frame, x + c.shift, y));
        EXPECT_NE(kRed, At(frame, x + c.shift + 6, y));
        EXPECT_NE(kRed, At(frame, x + c.shift - 6, y));
    }
}

TEST_F(UICompModelGLTest, SkinnedModelTakesItsLightsIntoModelSpace) {
    BuildSquare(true);
    UICompLight* light = Add<UICompLight>("lamp", 0.25f, 0.75f);
    light->radius = 30.0f;
    UICompModel* comp = AddModel();
    comp->scale = 2.0f;
    screen_->ui_set->LoadResources();
    light->Refresh();
    DrawModel(comp);
    ASSERT_EQ(1, effect_.lighting.point_count);

    // The model's origin is the centre of the component's area.
    float model_x = 0.0f, model_y = 0.0f, light_x = 0.0f, light_y = 0.0f;
    comp->GetCenter(&model_x, &model_y);
    light->GetScreenPosition(&light_x, &light_y);
    const float s = comp->final_scale;
    ASSERT_GT(s, 0.0f);
    EXPECT_NEAR((light_x - model_x) / s, effect_.lighting.point[0].position_radius[0], 1e-3f);
    EXPECT_NEAR((light_y - model_y) / s, effect_.lighting.point[0].position_radius[1], 1e-3f);
    EXPECT_NEAR(30.0f * light->final_scale / s, effect_.lighting.point[0].position_radius[3], 1e-3f);
}

// The emitter and the light share the screen with the model: the screen draws the emitter's
// particles under its transform at its final alpha, and the light draws nothing outside the
// designer.
TEST_F(UICompModelGLTest, EmitterAndLightDrawInTheSameScreen) {
    BuildSquare(false);
    UICompEmitter* emitter = Add<UICompEmitter>("sparkles", 0.25f, 0.25f);
    emitter->alpha = 0.5f;
    UICompLight* light = Add<UICompLight>("lamp", 0.75f, 0.25f);
    UICompModel* comp = AddModel();
    screen_->ui_set->LoadResources();
    DrawModel(comp);
    screen_->DrawComponent(emitter);
    screen_->DrawComponent(light);
    EXPECT_FLOAT_EQ(0.5f, emitter->particles->alpha);
    const std::vector<unsigned char> frame = ReadFrame();
    int red = 0, other = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const uint32_t value = At(frame, x, y);
            if (value == kRed) red++;
            else if (value != 0xFF000000u) other++;
        }
    // Only the model's 8 x 8 square reaches the frame.
    EXPECT_EQ(64, red);
    EXPECT_EQ(0, other);
}

}  // namespace ui_comp_model_gl_test
