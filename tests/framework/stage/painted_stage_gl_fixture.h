// Stage tests on the real renderer of a headless 64 x 48 context with the project's shaders
// from res/: a one-chunk stage, a delegate in the framework, and the stage's ground painted.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_surface.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/engine_settings.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"
#include "tests/support/project_files.h"
#include "tests/support/stage_object_pools.h"

namespace stage_gl_test {

// The renderer started over the project's files (user directory "/tmp/<name>-XXXXXX"), a blank
// program of the context's size, a Delegate added to the framework, rendering, ground and
// actors switched on, and a stage of cells_x x cells_y cells owned by the test's thread.
// TearDown puts the framework, the effect registry and the engine back.
template <class Delegate>
class StageGLTest : public test_support::RendererStartTest<64, 48> {
protected:
    StageGLTest(const char* name, int cells_x, int cells_y) : name_(name), cells_x_(cells_x), cells_y_(cells_y) {}

    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        files_.Open(engine_, name_);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        saved_program_ = DRI_Program;
        program_ = dr_program_t{};
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        DRI_Program = &program_;
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        saved_heavy_budget_ = framework.heavy_frame_budget;
        delegate_ = new Delegate();
        framework.AddDelegate(delegate_);
        for (EngineSetting setting : {SETTING_rendering_enabled, SETTING_draw_ground, SETTING_draw_actors}) {
            Set(setting, settings_.SetKeyValueBoolean(GetEngineSettingKey(setting), true));
        }
        stage_.Initialize(cells_x_, cells_y_, false, 2);
        stage_.SetOwnerThread();
    }
    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.main_stage = nullptr;
        stage_.Free();
        // Building the terrain spent the frame's heavy-work budget, which no frame resets here.
        framework.heavy_frame_budget = saved_heavy_budget_;
        GroundTileType::DeleteAll();
        for (EngineSetting setting : overridden_) framework.setting_handles[setting] = nullptr;
        framework.DeleteDelegates();
        ShaderEffectRegistry::Instance().Shutdown();
        DeleteTextures();
        DRI_Program = saved_program_;
        RendererStartTest::TearDown();
        files_.Close();
    }

    // The effect registry's start; a suite may start it otherwise.
    virtual void InitEffectRegistry() { ShaderEffectRegistry::Instance().Init(); }
    // Deletes the textures PaintGround uploaded.
    virtual void DeleteTextures() { ui_test::DeleteTestTexture(&texture_); }
    // Every cell gets a tile whose diffuse is the 4 x 4 test texture (blue 200 in every texel),
    // and the terrain is built through the terrain chunks' update.
    virtual void PaintGround() {
        ui_test::UploadTestTexture(&texture_, "test-ground");
        GroundTileType* tile = GroundTileType::Create("test-ground");
        tile->diffuse = &texture_;
        tile->span_x = tile->span_y = 1;
        const float white[4] = {1, 1, 1, 1};
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) stage_.SetGroundTile(x, y, tile, 0.0f, 1.0f, white);
        }
        stage_.chunks[0].RebuildTerrain();
    }

    // The lit surface effect from res/ (the bare "res://" search path lists no folder, so the
    // registry's scan finds nothing and the effect is added here).
    void AddLitEffect() {
        InitEffectRegistry();
        ShaderEffect* effect = new ShaderEffectModelSurfaceMaterial("Lit", "shaders/material-Lit.xml");
        ShaderEffectRegistry::Instance().Add(effect);
        ASSERT_NE(nullptr, effect->shader);
    }
    // Overrides an engine setting for the test; TearDown clears it again.
    void Set(EngineSetting setting, KeyValue* value) {
        CobaltfernFramework::Instance().setting_handles[setting] = value;
        overridden_.push_back(setting);
    }

    const char* name_;
    int cells_x_, cells_y_;
    Delegate* delegate_ = nullptr;
    test_support::ProjectFiles files_;
    dr_bitmap_t texture_ = {};
    dr_program_t program_{};
    dr_program_t* saved_program_ = nullptr;
    test_support::SharedStageObjects allocator_;
    KeyValueStore settings_;
    std::vector<EngineSetting> overridden_;
    float saved_heavy_budget_ = 0.0f;
    Stage stage_;
};

// As StageGLTest, and the stage, named "res://stages/level.xml", is the framework's main stage,
// with the Lit effect and its ground painted.
template <class Delegate>
class PaintedStageGLTest : public StageGLTest<Delegate> {
protected:
    using StageGLTest<Delegate>::StageGLTest;

    void SetUp() override {
        StageGLTest<Delegate>::SetUp();
        if (this->HasFatalFailure()) return;
        this->stage_.filename.Assign("res://stages/level.xml");
        CobaltfernFramework::Instance().main_stage = &this->stage_;
        this->AddLitEffect();
        if (this->HasFatalFailure()) return;
        this->PaintGround();
    }

    // The active camera as it stood before a map render.
    struct SavedView {
        SOCamera* camera = nullptr;
        vec3_t position{};
        float rotation[4] = {}, projection[16] = {};
    };
    // Fogs the stage from 100 to 900 and keeps the active camera, which must exist, in view.
    void FogStageAndSaveView(SavedView* view) {
        StageFog fog;
        fog.enabled = true;
        fog.range_start = 100.0f;
        fog.range_end = 900.0f;
        this->stage_.SetFog(fog);
        view->camera = this->stage_.active_camera;
        ASSERT_NE(nullptr, view->camera);
        view->position = view->camera->GetPosition();
        memcpy(view->rotation, view->camera->rotation, sizeof view->rotation);
        memcpy(view->projection, view->camera->projection_matrix, sizeof view->projection);
    }
    // After the map render: the stage is no longer marked for it and its fog and active camera
    // are as FogStageAndSaveView left them.
    void ExpectFogAndViewBack(const SavedView& view) {
        const Stage& stage = this->stage_;
        EXPECT_FALSE(stage.rendering_map_image);
        EXPECT_TRUE(stage.fog.enabled);
        EXPECT_FLOAT_EQ(100.0f, stage.fog.range_start);
        EXPECT_FLOAT_EQ(900.0f, stage.fog.range_end);
        SOCamera* camera = view.camera;
        EXPECT_EQ(camera, stage.active_camera);
        EXPECT_EQ(CAMERA_PROJECTION_PERSPECTIVE, camera->projection_type);
        const vec3_t after = camera->GetPosition();
        EXPECT_FLOAT_EQ(view.position.x, after.x);
        EXPECT_FLOAT_EQ(view.position.y, after.y);
        EXPECT_FLOAT_EQ(view.position.z, after.z);
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(view.rotation[i], camera->rotation[i]) << i;
        for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(view.projection[i], camera->projection_matrix[i]) << i;
    }
};

}  // namespace stage_gl_test
