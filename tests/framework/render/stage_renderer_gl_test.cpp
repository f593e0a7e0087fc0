// A stage drawn through its renderer on a headless GL context, read back: the ground of a
// one-chunk stage shows through the base camera, a drawn stage no longer waits for its first
// frame, and a started multichunk game keeps only the actors flagged for it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/stage_renderer.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "tests/framework/stage/painted_stage_gl_fixture.h"

namespace {

// Counts the renderer's hooks; keep_all keeps every actor through the map-image filter.
class PlainDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Plain"; }
    void OnVisibleObjectsGathered(Array<StageObject*>* lists) override {
        gathered++;
        seen_actors = lists[SO_TYPE_ACTOR].Count();
    }
    bool IsActorVisible(SOActor* actor) override {
        return keep_all || CobaltfernDelegate::IsActorVisible(actor);
    }
    void OnRenderableClusterPrepare(RenderableCluster* cluster, Stage*) override {
        before_passes++;
        prepared_with = cluster ? cluster->renderer : nullptr;
    }
    void OnRenderableClusterRendered(RenderableCluster* cluster, Stage*) override {
        passes.push_back(cluster ? cluster->renderer->current_pass : -1);
    }

    int gathered = 0, seen_actors = -1, before_passes = 0;
    bool keep_all = false;
    StageRenderer* prepared_with = nullptr;
    std::vector<int> passes;
};

class StageRendererGLTest : public stage_gl_test::StageGLTest<PlainDelegate> {
protected:
    StageRendererGLTest() : StageGLTest("stage-renderer-gl", 4, 4) {}

    std::vector<unsigned char> ReadPixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixel(4, 7);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }
    // Looks straight down on the stage's centre from above (up is negative z).
    SOCamera* TopCamera() {
        SOCamera* camera = stage_.base_camera;
        camera->LookAt(vec3_t{120, 120, -400}, vec3_t{120, 120, 0}, vec3_t{0, -1, 0});
        camera->SetPerspective(10.0f, 5000.0f, 0.8f, static_cast<float>(kWidth) / kHeight);
        return camera;
    }
};

TEST_F(StageRendererGLTest, TheGroundModelOfAOneChunkStageShowsThroughTheBaseCameraLitByTheAmbient) {
    ASSERT_NE(stage_.base_camera, nullptr);
    AddLitEffect();
    if (HasFatalFailure()) return;
    PaintGround();
    // Every terrain chunk holds a ground model of one surface (one tile type).
    const StageChunk& chunk = stage_.chunks[0];
    for (int i = 0; i < chunk.terrain_chunk_count; i++) {
        ASSERT_TRUE(chunk.terrain_chunks[i].HasGroundModel()) << i;
        EXPECT_EQ(chunk.terrain_chunks[i].ground_model->surfaces.Count(), 1);
    }
    const struct {
        float ambient;
        int blue;
    } cases[] = {{1.0f, 200}, {0.5f, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ambient);
        stage_.SetAmbientLight(c.ambient, c.ambient, c.ambient);
        graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
        graphics_->DR_Graphics_ClearDepth(1.0f);
        stage_.Draw(TopCamera());
        EXPECT_FALSE(stage_.renderer->IsAwaitingFirstFrame());
        EXPECT_EQ(stage_.renderer->visible_chunks.Count(), 1);
        EXPECT_NEAR(ReadPixel(kWidth / 2, kHeight / 2)[2], c.blue, 2);
    }
    // With drawing switched off the next frame leaves the screen and the counter alone.
    const int frame = stage_.renderer->frame_counter;
    static_cast<KeyValueBoolean*>(CobaltfernFramework::Instance().setting_handles[SETTING_rendering_enabled])->value =
        false;
    graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    stage_.Draw(TopCamera());
    EXPECT_EQ(stage_.renderer->frame_counter, frame);
    EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2)[2], 0);
}

TEST_F(StageRendererGLTest, AStartedMultichunkGameShowsOnlyActorsWithTheEnabledFlag) {
    SOActor* actors[2] = {};
    for (int i = 0; i < 2; i++) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = 90.0f + 60.0f * i;
        info.position[1] = 120.0f;
        actors[i] = static_cast<SOActor*>(stage_.CreateStageObject(info));
        ASSERT_NE(actors[i], nullptr);
        stage_.FinishStageObjectCreation(actors[i], true);
        actors[i]->SetFlag(SO_FLAG_ENABLED, i == 0);
    }
    stage_.renderer->camera = TopCamera();
    const struct {
        bool multichunk, started;
        int visible;
    } cases[] = {{true, true, 1}, {true, false, 2}, {false, true, 2}};
    for (const auto& c : cases) {
        stage_.multichunk = c.multichunk;
        stage_.game_started = c.started;
        stage_.renderer->GatherVisibleObjects();
        const Array<StageObject*>& visible = stage_.renderer->visible_objects[SO_TYPE_ACTOR];
        EXPECT_EQ(visible.Count(), c.visible) << c.multichunk << c.started;
        if (visible.Count() == 1) {
            EXPECT_EQ(visible[0], actors[0]);
        }
        EXPECT_TRUE(stage_.renderer->object_bounds_valid);
    }
    stage_.multichunk = false;
    stage_.game_started = false;
}

TEST_F(StageRendererGLTest, TheDelegateHooksSeeTheVisibleListsTheMapImageFilterAndEveryPass) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    info.position[0] = info.position[1] = 120.0f;
    SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
    ASSERT_NE(actor, nullptr);
    stage_.FinishStageObjectCreation(actor, true);
    actor->SetActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR, true);
    stage_.renderer->camera = TopCamera();
    // The editor-only actor is dropped only while the map image renders, unless the delegate
    // keeps it.
    const struct {
        bool map_image, keep_all;
        int visible;
    } cases[] = {{false, false, 1}, {true, false, 0}, {true, true, 1}};
    for (const auto& c : cases) {
        stage_.rendering_map_image = c.map_image;
        delegate_->keep_all = c.keep_all;
        const int gathered = delegate_->gathered;
        stage_.renderer->GatherVisibleObjects();
        EXPECT_EQ(delegate_->gathered, gathered + 1);
        EXPECT_EQ(delegate_->seen_actors, 1);
        EXPECT_EQ(stage_.renderer->visible_objects[SO_TYPE_ACTOR].Count(), c.visible) << c.map_image << c.keep_all;
    }
    stage_.rendering_map_image = false;
    // One before-passes call with the renderer, then one call in each of the four passes.
    stage_.renderer->Render();
    EXPECT_EQ(delegate_->before_passes, 1);
    EXPECT_EQ(delegate_->prepared_with, stage_.renderer);
    EXPECT_EQ(delegate_->passes, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(stage_.renderer->current_pass, 0);
}

}  // namespace

namespace {

TEST_F(StageRendererGLTest, AStaticActorShowsThroughItsTerrainChunksStaticActorModel) {
    AddLitEffect();
    if (HasFatalFailure()) return;
    // A flat 60 x 60 quad of half the texture's colour, 20 units above the ground's centre.
    Model model("slab");
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
    material->Init();
    material->name = "slab";
    material->two_sided = true;
    for (int i = 0; i < 3; i++) material->color[i] = 0.5f;
    model.AddMaterial(material);
    ModelSurface* surface = new ModelSurface();
    surface->material = material;
    surface->Allocate(4, 6);
    const float positions[12] = {-30, -30, 0, 30, -30, 0, -30, 30, 0, 30, 30, 0};
    memcpy(surface->positions, positions, sizeof positions);
    for (int v = 0; v < 4; v++) surface->normals[3 * v + 2] = -1.0f, surface->colors[v] = 0xFFFFFFFFu;
    surface->SetQuadIndices();
    model.AddSurface(surface);
    model.CalculateBounds();
    ActorRendererModel model_renderer;
    ActorType type("actors/slab.xml");
    type.model = &model;
    type.renderer = &model_renderer;
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    info.position[0] = info.position[1] = 120.0f;
    info.position[2] = -20.0f;
    SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
    ASSERT_NE(actor, nullptr);
    stage_.FinishStageObjectCreation(actor, false);
    actor->actor_type = &type;
    actor->render_scale = 1.0f;
    actor->SetFlag(SO_FLAG_ENABLED, true);
    actor->SetActorFlag(ACTOR_FLAG_STATIC, true);
    model_renderer.AttachActor(actor);
    model_renderer.UpdateRenderBounds(actor);
    PaintGround();
    material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap = &texture_;
    stage_.chunks[0].RebuildTerrain();
    ASSERT_TRUE(actor->merged_into_terrain);
    stage_.SetAmbientLight(1.0f, 1.0f, 1.0f);
    // The actor cluster leaves STATIC actors alone here (draw_static_actors is off): the slab
    // reaches the screen only through the terrain.
    const struct {
        int x, y, blue;
    } pixels[] = {{kWidth / 2, kHeight / 2, 100}, {kWidth / 2 + 10, kHeight / 2, 200}};
    graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    graphics_->DR_Graphics_ClearDepth(1.0f);
    stage_.Draw(TopCamera());
    for (const auto& p : pixels) EXPECT_NEAR(ReadPixel(p.x, p.y)[2], p.blue, 3) << p.x << "," << p.y;
    // Deleted, the slab leaves the terrain at its next rebuild.
    stage_.DeleteStageObject(actor);
    stage_.chunks[0].RebuildTerrain();
    graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    graphics_->DR_Graphics_ClearDepth(1.0f);
    stage_.Draw(TopCamera());
    EXPECT_NEAR(ReadPixel(kWidth / 2, kHeight / 2)[2], 200, 3);
    type.model = nullptr;
    type.renderer = nullptr;
    model.materials[0]->textures[ModelSurfaceMaterial::DIFFUSE].bitmap = nullptr;
}

}  // namespace
