// The actor model renderable and the model renderers over a two-surface model made in code:
// material override keys and their warnings, light limits, lazy transforms, texture overrides,
// the COLORABLE tint, the wall alpha and the bounds multiplier.
#include "framework/actors/actor_model_renderable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/stage/objects/so_light.h"
#include "tests/framework/render/render_test_graphics.h"

namespace {

class ActorModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        render_test::Install(engine_);
        engine_.RecordMessages();
        CobaltfernFramework::Instance().console.Initialize();
        diffuse_ = render_test::MakeBitmap(4, 4);
        other_ = render_test::MakeBitmap(4, 4);
        other_.flags = 1;  // has alpha
        const char* names[2] = {"body", "trim"};
        for (int i = 0; i < 2; i++) {
            ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
            material->Init();
            material->name = names[i];
            material->blend_mode = 1;
            material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap = &diffuse_;
            if (i == 1) material->tags.AddTag("COLORABLE");
            model_.AddMaterial(material);
            ModelSurface* surface = new ModelSurface();
            surface->Allocate(3, 3);
            const float positions[9] = {-5, -5, -10, 5, -5, 0, 0, 5, 0};
            memcpy(surface->positions, positions, sizeof positions);
            for (int k = 0; k < 3; k++) surface->indices[k] = static_cast<uint16_t>(k);
            surface->material = material;
            model_.AddSurface(surface);
        }
        model_.references = 1;
        model_.loaded = 1;
        model_.CalculateBounds();
        type_.model = &model_;
        type_.renderer = &renderer_;
        actor_.type = SO_TYPE_ACTOR;
        actor_.actor_type = &type_;
        actor_.render_scale = 1.0f;
    }
    void TearDown() override {
        actor_.model_renderable.Clear();
        actor_.actor_type = nullptr;
        type_.model = nullptr;
        type_.renderer = nullptr;
        model_.Free();
    }
    static int ConsoleCount(const std::string& part) {
        CobaltfernConsole& console = CobaltfernFramework::Instance().console;
        int count = 0;
        for (int i = 0; i < console.messages.Count(); i++) {
            if (std::string(console.messages[i]->text.c_str()).find(part) != std::string::npos) count++;
        }
        return count;
    }
    const float* Colour(int surface) { return actor_.model_renderable.instance.records[surface].color; }

    test_support::TestEngine engine_;
    dr_bitmap_t diffuse_{};
    dr_bitmap_t other_{};
    Model model_{"models/made.model"};
    ActorType type_{"actors/made.xml"};
    ActorRendererModel renderer_;
    SOActor actor_;
};

TEST_F(ActorModelTest, OverrideKeysApplyTypeThenActorAndWarnAboutBadOnes) {
    actor_.attributes.color[0] = 0.25f;
    renderer_.AttachActor(&actor_);
    ASSERT_EQ(actor_.model_renderable.SurfaceCount(), 2);
    EXPECT_FLOAT_EQ(Colour(1)[0], 0.25f);  // the COLORABLE surface takes the actor's colour
    EXPECT_FLOAT_EQ(Colour(0)[0], 1.0f);

    type_.custom_key_values.SetKeyValueColor("color_material_body", 1, 0, 0, 1);
    type_.custom_key_values.SetKeyValueColor("color_glow_material_trim", 0, 0, 1, 1);
    type_.custom_key_values.SetKeyValueColor("color_material_missing", 0, 1, 0, 1);
    type_.custom_key_values.SetKeyValueString("mtl_tex_diffuse_body", "ignored.png");
    actor_.key_values.SetKeyValueColor("color_material_body", 0, 1, 0, 1);
    actor_.key_values.SetKeyValueBitmap("mtl_tex_unknown_body", &other_);
    actor_.key_values.SetKeyValueBitmap("mtl_tex_glow_nothere", &other_);
    actor_.id = "made";
    renderer_.ApplyMaterialOverrides(&actor_);
    EXPECT_FLOAT_EQ(Colour(0)[0], 0.0f);  // the actor's green beats the type's red
    EXPECT_FLOAT_EQ(Colour(0)[1], 1.0f);
    EXPECT_FLOAT_EQ(actor_.model_renderable.instance.records[1].second_color[0], 0.0f);
    EXPECT_EQ(ConsoleCount("Unknown texture slot id in key value 'mtl_tex_unknown_body' for overriding actor made material."), 1);
    EXPECT_EQ(ConsoleCount("Unknown material id 'nothere' in key value 'mtl_tex_glow_nothere' for overriding actor made material."), 1);
    EXPECT_EQ(ConsoleCount("missing"), 0);
    EXPECT_EQ(ConsoleCount("ignored"), 0);
}

TEST_F(ActorModelTest, TextureOverridesCopyOnlyForANewBitmap) {
    ActorModelRenderable& r = actor_.model_renderable;
    r.SetModel(&model_, true);
    EXPECT_TRUE(r.OverrideMaterialTexture("body", ModelSurfaceMaterial::DIFFUSE, &diffuse_));
    EXPECT_EQ(r.surfaces[0].override_material, nullptr);
    EXPECT_FALSE(r.OverrideMaterialTexture("body", ModelSurfaceMaterial::GLOW, &other_));  // no glow map there
    EXPECT_FALSE(r.OverrideMaterialTexture("nothere", ModelSurfaceMaterial::DIFFUSE, &other_));
    EXPECT_TRUE(r.OverrideMaterialTexture("body", ModelSurfaceMaterial::DIFFUSE, &other_));
    ModelSurfaceMaterial* copy = r.surfaces[0].override_material;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->textures[ModelSurfaceMaterial::DIFFUSE].bitmap, &other_);
    EXPECT_TRUE(copy->has_alpha);
    EXPECT_EQ(r.instance.records[0].material, copy);
    EXPECT_EQ(model_.surfaces[0]->material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap, &diffuse_);
    EXPECT_TRUE(r.OverrideMaterialTexture("body", ModelSurfaceMaterial::DIFFUSE, &other_));
    EXPECT_EQ(r.surfaces[0].override_material, copy);
}

// The surfaces tagged GROUND_TILE are known from the materials in use: a bound model with one,
// a borrowed material without the tag in its place, a texture copy of a tagged material, and
// no model at all. Other tags are looked up in the materials each time.
TEST_F(ActorModelTest, GroundTileSurfacesFollowTheMaterialsInUse) {
    ActorModelRenderable& r = actor_.model_renderable;
    const int ground = TagRegistry::GetTagById("GROUND_TILE");
    const int colorable = TagRegistry::GetTagById("COLORABLE");
    ModelSurfaceMaterial* body = model_.surfaces[0]->material;
    r.SetModel(&model_, true);
    EXPECT_FALSE(r.HasMaterialWithTag(ground));
    EXPECT_TRUE(r.HasMaterialWithTag(colorable));
    r.Clear();
    body->tags.AddTag("GROUND_TILE");
    r.SetModel(&model_, true);
    EXPECT_TRUE(r.HasMaterialWithTag(ground));
    // A copy for a new texture keeps the tag.
    EXPECT_TRUE(r.OverrideMaterialTexture("body", ModelSurfaceMaterial::DIFFUSE, &other_));
    EXPECT_TRUE(r.HasMaterialWithTag(ground));
    // The tile's material drawn on the tagged surface carries no tag itself.
    ModelSurfaceMaterial tile;
    tile.Init();
    r.BorrowMaterialForTaggedSurfaces(ground, &tile);
    EXPECT_EQ(r.instance.records[0].material, &tile);
    EXPECT_NE(r.instance.records[1].material, &tile);
    EXPECT_FALSE(r.HasMaterialWithTag(ground));
    // Binding the model again keeps what is drawn; binding none leaves nothing tagged.
    r.SetModel(&model_, true);
    EXPECT_FALSE(r.HasMaterialWithTag(ground));
    r.SetModel(nullptr, true);
    EXPECT_FALSE(r.HasMaterialWithTag(ground));
    EXPECT_FALSE(r.HasMaterialWithTag(colorable));
    r.SetModel(&model_, true);
    EXPECT_TRUE(r.HasMaterialWithTag(ground));
    r.Clear();
    EXPECT_FALSE(r.HasMaterialWithTag(ground));
}

TEST_F(ActorModelTest, TheNinthLightIsLeftOutAndSmallMovesChangeNothing) {
    ActorModelRenderable& r = actor_.model_renderable;
    r.SetModel(&model_, true);
    SOLight lights[9];
    for (int i = 0; i < 9; i++) {
        lights[i].transform.stage_position[0] = static_cast<float>(i);
        lights[i].stage_radius = 100.0f;
        lights[i].intensity = 2.0f;
        r.AddLight(&lights[i]);
    }
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1.0f}, additive[4] = {0.1f, 0.1f, 0.1f, 0.7f};
    r.SetAmbientColor(ambient);
    r.SetAdditiveAmbientColor(additive);
    r.UpdateForDraw();
    EXPECT_TRUE(r.light_parameters_valid);
    EXPECT_EQ(r.light_parameters.point_count, 8);
    EXPECT_FLOAT_EQ(r.light_parameters.point[7].position_radius[0], 7.0f);
    EXPECT_FLOAT_EQ(r.light_parameters.point[0].color[0], 2.0f);  // colour x intensity
    EXPECT_FLOAT_EQ(r.light_parameters.ambient[2], 0.4f);
    EXPECT_FLOAT_EQ(r.light_parameters.ambient[3], 1.0f);  // the additive alpha is kept 0

    float moved[16] = {1, 0, 0, 0.0005f, 0, 1, 0, 0, 0, 0, 1, -0.0009f, 0, 0, 0, 1};
    r.SetTransform(moved);
    EXPECT_TRUE(r.light_parameters_valid);
    EXPECT_FLOAT_EQ(r.transform[3], 0.0f);
    moved[3] = 0.002f;
    r.SetTransform(moved);
    EXPECT_FALSE(r.light_parameters_valid);
    EXPECT_FLOAT_EQ(r.instance.transform[3], 0.002f);
}

// The actor's per-frame visual update runs its renderer's animation step: a wall fades to the
// wall-cull alpha without anyone calling the renderer directly.
TEST_F(ActorModelTest, TheActorsVisualUpdateRunsTheRenderersAnimationStep) {
    ActorRendererWall wall("ActorRendererGloomkinWall", ACTOR_RENDERER_MODEL);
    type_.renderer = &wall;
    wall.AttachActor(&actor_);
    actor_.wall_cull_alpha = 0.25f;
    actor_.UpdateVisuals(nullptr, 0.016f);
    for (int i = 0; i < 2; i++) EXPECT_FLOAT_EQ(Colour(i)[3], 0.25f) << i;
    wall.DetachActor(&actor_);
    type_.renderer = &renderer_;
}

TEST_F(ActorModelTest, WallsTakeTheWallCullAlphaOverEveryTint) {
    ActorRendererWall wall("ActorRendererGloomkinWall", ACTOR_RENDERER_MODEL);
    wall.AttachActor(&actor_);
    const float red[4] = {1, 0, 0, 1};
    actor_.model_renderable.SetMaterialColor("body", red);
    actor_.wall_cull_alpha = 0.3f;
    wall.Animate(&actor_, 0.016f);
    for (int i = 0; i < 2; i++) {
        EXPECT_FLOAT_EQ(Colour(i)[0], 1.0f) << i;
        EXPECT_FLOAT_EQ(Colour(i)[3], 0.3f) << i;
    }
    EXPECT_FALSE(wall.SupportsStaticCaching());
    EXPECT_TRUE(renderer_.SupportsStaticCaching());
}

// A unit's bounds reach its beam end points (its AI state's extra bound points, in its own
// coordinates) so a beam stays drawn while its source is off screen; other actors ignore them.
TEST_F(ActorModelTest, AUnitsBoundsReachItsBeamEnds) {
    ActorRendererUnit unit("ActorRendererGloomkinUnit", ACTOR_RENDERER_MODEL);
    unit.AttachActor(&actor_);
    UnitAIState unit_state;
    GloomkinAIState plain_state;
    for (GloomkinAIState* state : {static_cast<GloomkinAIState*>(&unit_state), &plain_state}) {
        state->attack_hit_list.Clear();
        state->attack_hit_list.Add(vec3_t{200, 0, -30});
    }
    const struct {
        const char* name;
        ActorAIState* state;
        float max_x, min_z;
    } cases[] = {
        {"no state", nullptr, 5.0f, -10.0f},
        {"game state of another kind", &plain_state, 5.0f, -10.0f},
        {"unit", &unit_state, 201.0f, -31.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        actor_.ai_state = c.state;
        ActorRenderBounds bounds;
        unit.GetLocalBounds(&actor_, &bounds);
        EXPECT_FLOAT_EQ(bounds.box_max[0], c.max_x);
        EXPECT_FLOAT_EQ(bounds.box_min[2], c.min_z);
    }
    actor_.ai_state = nullptr;
    unit.DetachActor(&actor_);
}

TEST_F(ActorModelTest, BoundsGrowWithTheMultiplierAndFollowTheModel) {
    renderer_.AttachActor(&actor_);
    ActorRenderBounds plain, doubled;
    renderer_.GetLocalBounds(&actor_, &plain);
    EXPECT_FLOAT_EQ(plain.box_min[2], -10.0f);
    EXPECT_FLOAT_EQ(plain.box_max[0], 5.0f);
    type_.visual_bounds_size_multiplier = 2.0f;
    renderer_.GetLocalBounds(&actor_, &doubled);
    EXPECT_FLOAT_EQ(doubled.box_max[0] - doubled.box_min[0], 30.0f);
    EXPECT_FLOAT_EQ(doubled.radius, 2.0f * plain.radius);

    // The world box under a translation.
    const float moved[16] = {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    actor_.model_renderable.SetTransform(moved);
    float box[6];
    actor_.model_renderable.GetWorldBox(box);
    EXPECT_FLOAT_EQ(box[0], 95.0f);
    EXPECT_FLOAT_EQ(box[5], 0.0f);
    renderer_.DetachActor(&actor_);
    EXPECT_EQ(actor_.model_renderable.model, nullptr);
    actor_.model_renderable.GetWorldBox(box);
    EXPECT_FLOAT_EQ(box[3], 0.0f);
}

// The instance is drawn under the renderable's transform through every change of it: a bound
// model, moves of the actor's bounds and moves too small to take.
TEST_F(ActorModelTest, TheInstanceIsDrawnUnderTheRenderablesTransform) {
    ActorModelRenderable& r = actor_.model_renderable;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(actor_.transform.world_matrix, identity, sizeof identity);
    struct Step {
        const char* what;
        float x;         // the actor's world x, or below -1e9 for a renderable cleared and bound again
        float drawn_x;   // the x the instance is drawn at
    } steps[] = {
        {"bound", -2e9f, 0.0f},
        {"moved", 100.0f, 100.0f},
        {"moved less than the change taken", 100.0005f, 100.0f},
        {"moved again", 40.0f, 40.0f},
        {"bound again", -2e9f, 0.0f},
        {"moved after", 7.0f, 7.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.x < -1e9f) {
            r.Clear();
            renderer_.AttachActor(&actor_);
        } else {
            actor_.transform.world_matrix[3] = step.x;
            renderer_.UpdateRenderBounds(&actor_);
        }
        EXPECT_EQ(memcmp(r.instance.transform, r.transform, sizeof r.transform), 0);
        EXPECT_FLOAT_EQ(r.instance.transform[3], step.drawn_x);
    }
}

// A skinned surface is drawn where the actor stands: its record carries the instance transform
// (the pose's matrices stay in the model's frame), as an unskinned one's does.
TEST_F(ActorModelTest, SkinnedSurfacesAreDrawnUnderTheActorsTransform) {
    model_.skeleton = new Skeleton("made");
    for (const char* name : {"root", "arm"}) {
        SkeletonBone* bone = new SkeletonBone;
        bone->name = name;
        bone->parent_name = strcmp(name, "root") == 0 ? "" : "root";
        for (int k = 0; k < 4; k++) bone->rest[5 * k] = bone->inverse_rest[5 * k] = 1.0f;
        model_.skeleton->bones.Add(bone);
    }
    model_.skeleton->ResolveParents();
    ModelSurface* skinned = model_.surfaces[0];
    skinned->vertex_weights = static_cast<VertexWeight*>(malloc(3 * sizeof(VertexWeight)));
    for (int v = 0; v < 3; v++) skinned->vertex_weights[v] = VertexWeight{1, static_cast<uint16_t>(v), 1.0f};
    skinned->vertex_weight_count = 3;
    skinned->unskinned = 0;
    ASSERT_TRUE(skinned->IsSkinned());
    ActorRendererModelSkinned skinned_renderer;
    type_.renderer = &skinned_renderer;
    skinned_renderer.AttachActor(&actor_);
    ActorModelRenderable& r = actor_.model_renderable;
    ASSERT_NE(r.pose, nullptr);
    const float moved[16] = {1, 0, 0, 100, 0, 1, 0, 50, 0, 0, 1, 0, 0, 0, 0, 1};
    r.SetTransform(moved);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(r.instance.records[i].transform, r.instance.transform);
        EXPECT_FLOAT_EQ(r.instance.records[i].transform[3], 100.0f);
        EXPECT_FLOAT_EQ(r.instance.records[i].transform[7], 50.0f);
    }
    // Moves leave the pose's matrices as they are, in the model's frame; a pose someone
    // computed under the world matrix is brought back to that frame when it is next used.
    r.UpdatePoseMatrices();
    const float further[16] = {1, 0, 0, 300, 0, 1, 0, 50, 0, 0, 1, 0, 0, 0, 0, 1};
    r.SetTransform(further);
    EXPECT_FALSE(r.pose->changed);
    EXPECT_FLOAT_EQ(r.pose->bones[1]->skinning_matrix[3], 0.0f);
    r.pose->CalculateMatrices(further);
    EXPECT_FLOAT_EQ(r.pose->bones[1]->skinning_matrix[3], 300.0f);
    r.UpdatePoseMatrices();
    EXPECT_FLOAT_EQ(r.pose->bones[1]->skinning_matrix[3], 0.0f);
    skinned_renderer.DetachActor(&actor_);
    type_.renderer = &renderer_;
}

}  // namespace
