// The terrain's static actors: STATIC model actors merged into their terrain chunk's
// static-actor model (and skipped by the actor cluster), their baked shadows in the shadow
// model, their depth geometry (with the ground when it casts shadows) in the depth model, and
// deleting or moving them rebuilding the terrain without them. A recording graphics table, a
// one-chunk 4 x 4 stage cut into 2 x 2 terrain chunks and hand-made actors and types.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/data/key_value_store.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/vertex_format.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/stage_renderer.h"
#include "framework/render/terrain_chunk_rendering.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/framework/render/render_test_graphics.h"
#include "tests/support/stage_object_pools.h"

namespace {

// The quad every actor's model holds: 20 units wide, 10 up, in model space.
Model* MakeQuadModel(ModelSurfaceMaterial** material_out) {
    Model* model = new Model("quad");
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
    material->Init();
    material->name = "stone";
    model->AddMaterial(material);
    ModelSurface* surface = new ModelSurface();
    surface->material = material;
    surface->Allocate(4, 6);
    const float positions[12] = {-10, 0, 0, 10, 0, 0, -10, 0, -10, 10, 0, -10};
    memcpy(surface->positions, positions, sizeof positions);
    for (int v = 0; v < 4; v++) surface->normals[3 * v + 1] = 1.0f, surface->colors[v] = 0xFF00FF00u;
    surface->SetQuadIndices();
    model->AddSurface(surface);
    model->CalculateBounds();
    *material_out = material;
    return model;
}

class TerrainStaticActorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        render_test::Install(engine_);
        Set(SETTING_stage_chunk_terrain_chunk_size, settings_.SetKeyValueInteger("terrain_size", 2));
        for (EngineSetting s : {SETTING_draw_shadows_dynamic, SETTING_cache_static_depth_geometry,
                                SETTING_ground_casts_shadows, SETTING_draw_static_actors,
                                SETTING_draw_dynamic_actors}) {
            Set(s, settings_.SetKeyValueBoolean(GetEngineSettingKey(s), true));
        }
        stage_.Initialize(4, 4, false, 2);
        renderer_.SetStage(&stage_);
        model_ = MakeQuadModel(&model_material_);
        type_.model = model_;
        type_.renderer = &model_renderer_;
        shadow_material_.Init();
        const float white[4] = {1, 1, 1, 1};
        tile_.diffuse = &diffuse_;
        tile_.span_x = tile_.span_y = 1;
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 4; x++) {
                stage_.SetGroundTile(x, y, &tile_, 0.0f, 1.0f, white);
                stage_.GetCell(x, y)->UpdateFlags();
            }
        }
    }
    void TearDown() override {
        for (SOActor* actor : actors_) {
            if (actor->serial != 0) stage_.DeleteStageObject(actor);
        }
        renderer_.SetStage(nullptr);
        stage_.Free();
        type_.model = nullptr;
        type_.renderer = nullptr;
        delete model_;
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        for (EngineSetting setting : overridden_) framework.setting_handles[setting] = nullptr;
    }
    void Set(EngineSetting setting, KeyValue* value) {
        CobaltfernFramework::Instance().setting_handles[setting] = value;
        overridden_.push_back(setting);
    }
    void SetBoolean(EngineSetting setting, bool on) {
        static_cast<KeyValueBoolean*>(CobaltfernFramework::Instance().setting_handles[setting])->value = on;
    }
    // A model actor standing at (x, y) on the ground, STATIC or not, with a baked shadow quad.
    SOActor* AddActor(float x, float y, bool is_static) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x;
        info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        EXPECT_NE(actor, nullptr);
        stage_.FinishStageObjectCreation(actor, false);
        actor->actor_type = &type_;
        actor->render_scale = 1.0f;
        actor->state = ACTOR_STATE_ALIVE;
        actor->SetFlag(SO_FLAG_ENABLED, true);
        actor->SetFlag(SO_FLAG_VISIBLE, true);
        actor->SetActorFlag(ACTOR_FLAG_STATIC, is_static);
        model_renderer_.AttachActor(actor);
        model_renderer_.UpdateRenderBounds(actor);
        MeshBuffer& shadow = actor->static_shadow_mesh;
        shadow.SetVertexCount(4, 7);
        const VertexLayout layout = GetVertexLayout(7);
        memset(shadow.vertex_data, 0, static_cast<size_t>(4 * layout.stride));
        for (int v = 0; v < 4; v++) {
            float* p = reinterpret_cast<float*>(shadow.vertex_data + v * layout.stride + layout.position);
            p[0] = x + (v % 2 ? 8.0f : -8.0f), p[1] = y + (v / 2 ? 8.0f : -8.0f), p[2] = -0.1f;
        }
        shadow.SetQuadIndices(1);
        actor->static_shadow_material = &shadow_material_;
        actors_.push_back(actor);
        return actor;
    }
    TerrainChunk& TerrainAt(float x, float y) {
        StageChunk* chunk = stage_.GetChunk(0);
        for (int i = 0; i < chunk->terrain_chunk_count; i++) {
            if (chunk->terrain_chunks[i].HoldsCell(static_cast<int>(x) / 60, static_cast<int>(y) / 60)) {
                return chunk->terrain_chunks[i];
            }
        }
        return chunk->terrain_chunks[0];
    }
    // The records of an instance in a bucket set.
    static int RecordsOf(const MaterialBucketSet& set, const ModelInstance* instance) {
        int count = 0;
        for (const Array<MaterialBucket*>& list : set.lists) {
            for (const MaterialBucket* bucket : list) {
                for (const ModelInstanceRecord* record : bucket->surfaces) count += record->instance == instance;
            }
        }
        return count;
    }
    bool Queued(const TerrainChunk* terrain) const {
        for (const TerrainChunk* queued : stage_.terrain_update_queue) {
            if (queued == terrain) return true;
        }
        return false;
    }
    static int AllRecords(const MaterialBucketSet& set) {
        int count = 0;
        for (const Array<MaterialBucket*>& list : set.lists) {
            for (const MaterialBucket* bucket : list) count += bucket->surfaces.Count();
        }
        return count;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    KeyValueStore settings_;
    std::vector<EngineSetting> overridden_;
    Stage stage_;
    StageRenderer renderer_;
    dr_bitmap_t diffuse_{};
    GroundTileType tile_;
    ActorType type_{"actors/statue.xml"};
    ActorRendererModel model_renderer_;
    Model* model_ = nullptr;
    ModelSurfaceMaterial* model_material_ = nullptr;
    ModelSurfaceMaterial shadow_material_;
    std::vector<SOActor*> actors_;
};

TEST_F(TerrainStaticActorsTest, StaticActorsMergeIntoTheirTerrainChunkAndTheActorClusterSkipsThem) {
    SOActor* statues[2] = {AddActor(30, 30, true), AddActor(90, 30, true)};
    SOActor* walker = AddActor(40, 40, false);
    SOActor* elsewhere = AddActor(150, 150, true);
    stage_.GetChunk(0)->RebuildTerrain();
    TerrainChunk& terrain = TerrainAt(30, 30);
    ASSERT_NE(terrain.static_actor_model, nullptr);
    // Both statues of the first terrain chunk share one material: one surface, their quads placed
    // in the stage, the second one's indices past the first one's vertices.
    ASSERT_EQ(terrain.static_actor_model->surfaces.Count(), 1);
    const ModelSurface* merged = terrain.static_actor_model->surfaces[0];
    ASSERT_EQ(merged->vertex_count, 8);
    EXPECT_FLOAT_EQ(merged->positions[0], 20.0f);
    EXPECT_FLOAT_EQ(merged->positions[1], 30.0f);
    EXPECT_FLOAT_EQ(merged->positions[3 * 7 + 0], 100.0f);
    EXPECT_FLOAT_EQ(merged->positions[3 * 7 + 2], -10.0f);
    EXPECT_EQ(merged->indices[6], 4);
    EXPECT_EQ(merged->colors[7], 0xFF00FF00u);
    EXPECT_NE(merged->material, model_material_);  // the terrain's own copy
    for (SOActor* statue : statues) EXPECT_TRUE(statue->merged_into_terrain);
    EXPECT_FALSE(walker->merged_into_terrain);
    EXPECT_TRUE(elsewhere->merged_into_terrain);
    EXPECT_NE(TerrainAt(150, 150).static_actor_model, nullptr);
    // The terrain chunk's bounds hold the statues.
    EXPECT_LE(terrain.bounds_min[2], -10.0f);

    // The ground cluster draws the merged model; the actor cluster only the walker.
    Array<StageObject*>& visible = renderer_.visible_objects[SO_TYPE_ACTOR];
    for (SOActor* actor : {statues[0], statues[1], walker}) visible.Add(actor);
    terrain.visibility = 1;
    DrawTerrainChunkGroundAndActors(&renderer_, &terrain);
    EXPECT_EQ(RecordsOf(renderer_.bucket_sets[0], &terrain.static_actor_instance), 1);
    const int before = AllRecords(renderer_.bucket_sets[0]);
    RenderableClusterStageActors cluster(&renderer_);
    cluster.PrepareFrame();
    EXPECT_EQ(AllRecords(renderer_.bucket_sets[0]), before + 1);
    EXPECT_EQ(RecordsOf(renderer_.bucket_sets[0], &walker->model_renderable.instance), 1);
    visible.Clear();
}

TEST_F(TerrainStaticActorsTest, BakedShadowsOfStaticActorsLandInTheShadowModel) {
    SOActor* statues[2] = {AddActor(30, 30, true), AddActor(90, 30, true)};
    SOActor* walker = AddActor(40, 40, false);
    stage_.GetChunk(0)->RebuildTerrain();
    TerrainChunk& terrain = TerrainAt(30, 30);
    ASSERT_NE(terrain.shadow_model, nullptr);
    ASSERT_EQ(terrain.shadow_model->surfaces.Count(), 1);
    const ModelSurface* shadows = terrain.shadow_model->surfaces[0];
    EXPECT_EQ(shadows->vertex_count, 8);
    EXPECT_EQ(shadows->index_count, 12);
    EXPECT_FLOAT_EQ(shadows->positions[3 * 4 + 0], 82.0f);
    for (SOActor* statue : statues) EXPECT_TRUE(statue->terrain_shadow);
    EXPECT_FALSE(walker->terrain_shadow);
    // Drawn in the shadow set.
    terrain.visibility = 1;
    DrawTerrainChunkGroundAndActors(&renderer_, &terrain);
    EXPECT_EQ(RecordsOf(renderer_.bucket_sets[2], &terrain.shadow_instance), 1);
}

TEST_F(TerrainStaticActorsTest, DeletingOrMovingAStaticActorRebuildsTheTerrainWithoutIt) {
    const struct {
        bool move;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        SOActor* statue = AddActor(30, 30, true);
        StageChunk* chunk = stage_.GetChunk(0);
        chunk->RebuildTerrain();
        TerrainChunk& terrain = TerrainAt(30, 30);
        ASSERT_NE(terrain.static_actor_model, nullptr);
        ASSERT_NE(terrain.shadow_model, nullptr);
        ASSERT_FALSE(terrain.NeedsUpdate());
        if (c.move) {
            stage_.stage_editor_open = true;
            stage_.SetStageObjectTransform(statue, vec3_t{150, 150, 0}, 0.0f, 1.0f);
            stage_.stage_editor_open = false;
            model_renderer_.UpdateRenderBounds(statue);
            // It draws itself until the terrain at its new place takes it.
            EXPECT_FALSE(statue->merged_into_terrain);
        } else {
            stage_.DeleteStageObject(statue);
        }
        EXPECT_TRUE(terrain.static_actors_dirty);
        EXPECT_TRUE(Queued(&terrain));
        terrain.Update(true);
        EXPECT_EQ(terrain.static_actor_model, nullptr);
        EXPECT_EQ(terrain.shadow_model, nullptr);
        if (c.move) {
            // The new place takes it at its next rebuild.
            TerrainChunk& there = TerrainAt(150, 150);
            EXPECT_TRUE(there.static_actors_dirty);
            there.Update(true);
            EXPECT_NE(there.static_actor_model, nullptr);
            EXPECT_TRUE(statue->merged_into_terrain);
            stage_.DeleteStageObject(statue);
            there.Update(true);
            EXPECT_EQ(there.static_actor_model, nullptr);
        }
    }
}

TEST_F(TerrainStaticActorsTest, DeletingOrMovingAGroundDecalRebuildsTheDecalModels) {
    dr_bitmap_t picture = {};
    DecalType type;
    type.kind = DECAL_KIND_BITMAP;
    type.width = type.height = 16;
    type.material.Init();
    type.material.textures[ModelSurfaceMaterial::DIFFUSE].bitmap = &picture;
    const float white[4] = {1, 1, 1, 1};
    const struct {
        bool move;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_DECAL;
        info.position[0] = info.position[1] = 30.0f;
        SODecal* decal = static_cast<SODecal*>(stage_.CreateStageObject(info));
        ASSERT_NE(decal, nullptr);
        decal->decal_type = &type;
        decal->wrap_along_surface = 0;
        stage_.FinishStageObjectCreation(decal, false);
        decal->SetSaved(true);
        const float position[3] = {30.0f, 30.0f, 0.0f};
        decal->PlaceOnGround(position, white, false, 0.0f, 1.0f);
        StageChunk* chunk = stage_.GetChunk(0);
        chunk->RebuildTerrain();
        TerrainChunk& terrain = TerrainAt(30, 30);
        terrain.Update(true);  // the decal's first mesh build flagged its terrain once more
        ASSERT_EQ(terrain.decal_model_count, 1);
        ASSERT_FALSE(terrain.NeedsUpdate());
        chunk->ClearDirty(CHUNK_DIRTY_ALL);  // the painting and the decal are built already
        if (c.move) {
            stage_.stage_editor_open = true;
            stage_.SetStageObjectTransform(decal, vec3_t{150, 150, 0}, 0.0f, 1.0f);
            stage_.stage_editor_open = false;
        } else {
            stage_.DeleteStageObject(decal);
            chunk->ApplyDirtyTerrainFlags();
        }
        EXPECT_TRUE(terrain.decals_dirty);
        terrain.Update(true);
        EXPECT_EQ(terrain.decal_model_count, 0);
        if (c.move) stage_.DeleteStageObject(decal);
    }
}

TEST_F(TerrainStaticActorsTest, TheDepthModelHoldsCastersAndTheGroundOnlyWhenItCastsShadows) {
    const struct {
        bool ground_casts, with_actor, cached;
        int surfaces;          // 0: no depth model
        int ground_vertices;  // the last surface's, when the ground is in
    } cases[] = {
        {true, true, true, 2, 4},    // the flat terrain chunk is one quad
        {false, true, true, 1, 0},
        {true, false, true, 1, 4},
        {false, false, true, 0, 0},
        {true, true, false, 0, 0},   // without cached static depth geometry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ground_casts << c.with_actor << c.cached);
        SetBoolean(SETTING_ground_casts_shadows, c.ground_casts);
        SetBoolean(SETTING_cache_static_depth_geometry, c.cached);
        SOActor* statue = c.with_actor ? AddActor(30, 30, true) : nullptr;
        stage_.GetChunk(0)->RebuildTerrain();
        const TerrainChunk& terrain = TerrainAt(30, 30);
        if (c.surfaces == 0) {
            EXPECT_EQ(terrain.depth_model, nullptr);
        } else {
            ASSERT_NE(terrain.depth_model, nullptr);
            ASSERT_EQ(terrain.depth_model->surfaces.Count(), c.surfaces);
            const ModelSurface* last = terrain.depth_model->surfaces[c.surfaces - 1];
            if (c.ground_vertices) {
                EXPECT_EQ(last->vertex_count, c.ground_vertices);
                EXPECT_TRUE(last->material->two_sided);
                EXPECT_FLOAT_EQ(last->positions[3 * 3 + 0], 120.0f);
            }
            if (c.with_actor) {
                const ModelSurface* caster = terrain.depth_model->surfaces[0];
                EXPECT_EQ(caster->vertex_count, 4);
                EXPECT_FLOAT_EQ(caster->positions[0], 20.0f);
                EXPECT_EQ(caster->material->blend_mode, 3);
            }
        }
        if (statue) {
            EXPECT_EQ(statue->depth_terrain_chunk, c.cached ? 0 : -1);
            EXPECT_EQ(statue->depth_terrain_index, c.cached ? terrain.index : -1);
            stage_.DeleteStageObject(statue);
        }
    }
}

TEST_F(TerrainStaticActorsTest, ObjectsFindTheirTerrainChunkAndAreasTheirChunk) {
    SOActor* statue = AddActor(150, 30, true);
    StageChunk* chunk = stage_.GetChunk(0);
    EXPECT_EQ(StageChunk::GetTerrainChunkOfObject(statue), &TerrainAt(150, 30));
    EXPECT_EQ(StageChunk::GetTerrainChunkOfHandle(&stage_, 0, 3), &chunk->terrain_chunks[3]);
    EXPECT_EQ(StageChunk::GetTerrainChunkOfHandle(&stage_, 0, 4), nullptr);
    EXPECT_EQ(StageChunk::GetTerrainChunkOfHandle(&stage_, 1, 0), nullptr);
    const struct {
        float x, y, half;
        bool inside;
    } areas[] = {{120, 120, 120, true}, {120, 120, 121, false}, {10, 230, 10, true}, {5, 100, 10, false}};
    for (const auto& a : areas) {
        const float point[2] = {a.x, a.y};
        EXPECT_EQ(chunk->ContainsArea(point, a.half, a.half), a.inside) << a.x << "," << a.y;
    }
}


// ---- Ground placement of static actors whose type draws skinned models. ----

class TerrainGroundPlacementTest : public TerrainStaticActorsTest {
protected:
    void SetUp() override {
        TerrainStaticActorsTest::SetUp();
        skinned_type_.model = model_;
        skinned_type_.renderer = &skinned_renderer_;
    }
    void TearDown() override {
        skinned_type_.model = nullptr;
        skinned_type_.renderer = nullptr;
        TerrainStaticActorsTest::TearDown();
    }
    // A STATIC actor of the skinned type at (x, y) on the given stage.
    SOActor* AddSkinned(Stage* stage, float x, float y) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x;
        info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage->CreateStageObject(info));
        EXPECT_NE(actor, nullptr);
        stage->FinishStageObjectCreation(actor, false);
        actor->actor_type = &skinned_type_;
        actor->render_scale = 1.0f;
        actor->state = ACTOR_STATE_ALIVE;
        actor->SetActorFlag(ACTOR_FLAG_STATIC, true);
        skinned_renderer_.AttachActor(actor);
        return actor;
    }

    ActorType skinned_type_{"actors/standing-statue.xml"};
    ActorRendererModelSkinned skinned_renderer_;
};

TEST_F(TerrainGroundPlacementTest, StaticSkinnedActorsStandOnTheGroundHeightAndNormalUnderThem) {
    // A slope rising towards +x in cell (0, 0): heights 0, -6, -12 across its three columns.
    StageCell* slope = stage_.GetCell(0, 0);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) slope->GetVertex(c, r).z = -6.0f * static_cast<float>(c);
    }
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            float n[3];
            slope->ComputeVertexNormal(c, r, n);
            slope->GetVertex(c, r).normal_x = n[0], slope->GetVertex(c, r).normal_y = n[1];
            slope->GetVertex(c, r).normal_z = n[2];
        }
    }
    slope->UpdateFlags();
    SOActor* standing = AddSkinned(&stage_, 30, 30);
    SOActor* walker = AddSkinned(&stage_, 35, 35);
    walker->SetActorFlag(ACTOR_FLAG_STATIC, false);
    SOActor* plain = AddActor(40, 30, true);  // drawn by the unskinned model renderer
    actors_.push_back(standing);
    actors_.push_back(walker);
    StageChunk* chunk = stage_.GetChunk(0);
    // The terrain rebuild marks the actor for its first placement; it waits for its refresh.
    chunk->RebuildTerrain();
    EXPECT_TRUE(standing->initial_ground);
    EXPECT_FALSE(standing->ground_placed);
    chunk->RefreshActorsGround(chunk->objects[SO_TYPE_ACTOR]);
    ASSERT_TRUE(standing->ground_placed);
    EXPECT_FALSE(standing->initial_ground);
    EXPECT_FLOAT_EQ(standing->ground_height, -6.0f);
    // (-12, 0, -60) normalised: leaning away from the rise.
    EXPECT_NEAR(standing->ground_normal[0], -0.1961f, 1e-3f);
    EXPECT_NEAR(standing->ground_normal[2], -0.9806f, 1e-3f);
    // Its drawing stands on the ground; the others are not placed.
    skinned_renderer_.UpdateRenderBounds(standing);
    EXPECT_FLOAT_EQ(standing->model_renderable.transform[11], standing->transform.stage_position[2] - 6.0f);
    EXPECT_FALSE(walker->ground_placed);
    EXPECT_FALSE(plain->ground_placed);
    // Raised ground and another rebuild place it again.
    slope->SetHeight(-20.0f);
    chunk->RebuildTerrain();
    EXPECT_FLOAT_EQ(standing->ground_height, -20.0f);
}

TEST_F(TerrainGroundPlacementTest, ActorsAtAChunkEdgeArePlacedWhenTheNeighbourChunkLoads) {
    // Two chunks of 20 x 20 cells side by side, each cut into 10 x 10 terrain chunks of 2 cells.
    Stage wide;
    wide.Initialize(40, 20, true, 2);
    StageChunk* left = wide.GetChunk(0);
    StageChunk* right = wide.GetChunk(1);
    ASSERT_TRUE(left->AllocateCells());
    left->InitLoaded();
    wide.loaded_chunks.Add(left);
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 20; x++) wide.GetCell(x, y)->SetHeight(-7.0f);
    }
    SOActor* inside = AddSkinned(&wide, 300, 300);
    SOActor* edge = AddSkinned(&wide, 19 * 60 + 30, 300);  // last column, touching the right chunk
    ASSERT_EQ(edge->GetChunk(), left);
    left->RebuildTerrain();
    left->RefreshActorsGround(left->objects[SO_TYPE_ACTOR]);
    EXPECT_TRUE(inside->ground_placed);
    EXPECT_FLOAT_EQ(inside->ground_height, -7.0f);
    // The ground under the edge actor is not complete before its neighbour's cells are there.
    EXPECT_FALSE(edge->ground_placed);
    EXPECT_TRUE(edge->initial_ground);
    ASSERT_TRUE(right->AllocateCells());
    right->InitLoaded();
    wide.loaded_chunks.Add(right);
    right->RefreshActorsOnNeighbourTerrain();
    EXPECT_TRUE(edge->ground_refresh_pending);
    ASSERT_TRUE(edge->ground_placed);
    EXPECT_FLOAT_EQ(edge->ground_height, -7.0f);
    for (SOActor* actor : {inside, edge}) wide.DeleteStageObject(actor);
    wide.Free();
}

// ---- Depth batches. ----

TEST(TerrainDepthBatchTest, PartsBatchBySourceModelAndTransparentOnesByDiffuse) {
    int model_a = 0, model_b = 0, leaves = 0, bark = 0;
    const struct {
        const void* model;
        bool transparent;
        const void* diffuse;
        int vertices;
        int batch;  // the batch the part lands in
    } parts[] = {
        {&model_a, false, &bark, 100, 0},
        {&model_b, false, &bark, 100, 1},
        {&model_a, false, &leaves, 100, 0},   // opaque: any diffuse of its model
        {&model_a, true, &leaves, 100, 2},    // transparent: its own batch
        {&model_a, true, &bark, 100, 3},      // another diffuse: another batch
        {&model_a, true, &leaves, 100, 2},
        {&model_a, false, &bark, 65334, 4},   // one past the vertex limit of batch 0
        {&model_b, false, nullptr, 65433, 1}, // exactly at the limit
    };
    Array<TerrainDepthPartRef> refs;
    for (const auto& p : parts) {
        TerrainDepthPartRef ref;
        ref.source_model = p.model;
        ref.transparent = p.transparent;
        ref.diffuse = p.diffuse;
        ref.vertex_count = p.vertices;
        refs.Add(ref);
    }
    const Array<TerrainMeshBatch> batches = BatchTerrainDepthParts(refs);
    ASSERT_EQ(batches.Count(), 5);
    for (int i = 0; i < refs.Count(); i++) {
        const int expected = parts[i].batch;
        bool found = false;
        for (int member : batches[expected].members) found = found || member == i;
        EXPECT_TRUE(found) << "part " << i;
    }
    EXPECT_EQ(batches[1].vertex_count, kTerrainBatchMaxVertices);
}

TEST_F(TerrainStaticActorsTest, DepthCastersMergeIntoOneSurfacePerSourceModel) {
    SetBoolean(SETTING_ground_casts_shadows, false);
    // A second model with two opaque materials: both of its surfaces go into one batch.
    Model* pillar = new Model("pillar");
    for (int s = 0; s < 2; s++) {
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
        material->Init();
        material->name = s ? "moss" : "granite";
        pillar->AddMaterial(material);
        ModelSurface* surface = new ModelSurface();
        surface->material = material;
        surface->Allocate(4, 6);
        const float positions[12] = {-5, 0, 0, 5, 0, 0, -5, 0, -30, 5, 0, -30};
        memcpy(surface->positions, positions, sizeof positions);
        surface->SetQuadIndices();
        pillar->AddSurface(surface);
    }
    pillar->CalculateBounds();
    ActorType pillar_type{"actors/pillar.xml"};
    pillar_type.model = pillar;
    pillar_type.renderer = &model_renderer_;
    AddActor(20, 20, true);
    AddActor(40, 40, true);
    SOActor* column = AddActor(30, 50, true);
    column->actor_type = &pillar_type;
    model_renderer_.AttachActor(column);
    model_renderer_.UpdateRenderBounds(column);
    stage_.GetChunk(0)->RebuildTerrain();
    const TerrainChunk& terrain = TerrainAt(30, 30);
    ASSERT_NE(terrain.depth_model, nullptr);
    ASSERT_EQ(terrain.depth_model->surfaces.Count(), 2);
    EXPECT_EQ(terrain.depth_model->surfaces[0]->vertex_count, 8);  // the two quads
    EXPECT_EQ(terrain.depth_model->surfaces[1]->vertex_count, 8);  // the pillar's two parts
    EXPECT_EQ(terrain.depth_model->surfaces[1]->index_count, 12);
    EXPECT_EQ(terrain.depth_model->surfaces[1]->indices[6], 4);
    stage_.DeleteStageObject(column);
    stage_.GetChunk(0)->RebuildTerrain();
    pillar_type.model = nullptr;
    pillar_type.renderer = nullptr;
    delete pillar;
}

// ---- Skip-rendering tiles. ----

std::vector<std::vector<float>>& DrawnTileQuads() {
    static std::vector<std::vector<float>> quads;
    return quads;
}

void RecordTileQuad(dr_bitmap_t*, const dr_batch_vertex_t* quad) {
    std::vector<float> values;
    for (int i = 0; i < 4; i++) {
        values.insert(values.end(), {quad[i].x, quad[i].y, quad[i].z, quad[i].u, quad[i].v,
                                     static_cast<float>(quad[i].color >> 24)});
    }
    DrawnTileQuads().push_back(values);
}

TEST_F(TerrainStaticActorsTest, SkipRenderingTilesAreDrawnAsQuadsMappedOverTheirSpan) {
    dr_graphics_api_t* g = dr->graphics;
    g->DR_Graphics_DrawBitmapQuad = RecordTileQuad;
    DrawnTileQuads().clear();
    dr_bitmap_t water_diffuse{};
    GroundTileType water;
    water.diffuse = &water_diffuse;
    water.skip_rendering = true;
    water.span_x = water.span_y = 2;
    const float white[4] = {1, 1, 1, 1};
    stage_.SetGroundTile(1, 0, &water, 0.0f, 1.0f, white);
    stage_.SetGroundTile(2, 3, &water, 0.0f, 1.0f, white);
    stage_.GetCell(2, 3)->SetHeight(-4.0f);
    StageChunk* chunk = stage_.GetChunk(0);
    chunk->RebuildTerrain();
    // The ground model leaves them out ...
    int ground_vertices = 0;
    for (int i = 0; i < chunk->terrain_chunk_count; i++) {
        const Model* ground = chunk->terrain_chunks[i].ground_model;
        for (int s = 0; ground && s < ground->surfaces.Count(); s++) {
            ground_vertices += ground->surfaces[s]->vertex_count;
        }
    }
    EXPECT_EQ(ground_vertices, 14 * 4);
    // ... and the chunk draws them, one quad each, at the default depth -1.
    test_support::ClearGraphicsCalls();
    chunk->DrawSkipRenderingTiles();
    ASSERT_EQ(DrawnTileQuads().size(), 2u);
    const std::vector<float>& first = DrawnTileQuads()[0];
    // Corner 0 of cell (1, 0) and corner 3; cell x 1 is the second half of the span in u.
    EXPECT_FLOAT_EQ(first[0], 60.0f);
    EXPECT_FLOAT_EQ(first[1], 0.0f);
    EXPECT_FLOAT_EQ(first[3], 0.5f);
    EXPECT_FLOAT_EQ(first[4], 0.0f);
    EXPECT_FLOAT_EQ(first[18 + 0], 120.0f);
    EXPECT_FLOAT_EQ(first[18 + 1], 60.0f);
    EXPECT_FLOAT_EQ(first[18 + 3], 1.0f);
    EXPECT_FLOAT_EQ(first[18 + 4], 0.5f);
    EXPECT_FLOAT_EQ(first[5], 255.0f);
    const std::vector<float>& second = DrawnTileQuads()[1];
    EXPECT_FLOAT_EQ(second[2], -4.0f);  // at the cell's height
    EXPECT_FLOAT_EQ(second[4], 0.5f);   // cell y 3: the second half in v
    const auto depths = test_support::GraphicsCalls("SetDepthDefault");
    ASSERT_FALSE(depths.empty());
    EXPECT_FLOAT_EQ(depths[0].values[0], -1.0f);
    g->DR_Graphics_DrawBitmapQuad = render_test::DrawBitmapQuad;
}

}  // namespace
