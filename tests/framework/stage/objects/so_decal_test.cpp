// Decals: ground corners from position, angle and scale, placement only when something moved,
// plane decals' right vectors, the saved rule and a wrapped decal waiting for its terrain.
#include "framework/stage/objects/so_decal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/render/stage_renderer.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

class SODecalTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        stage_.Initialize(10, 10, false, 2);
        type_.kind = DECAL_KIND_BITMAP;
        type_.width = 64;
        type_.height = 32;
    }
    void TearDown() override { stage_.Free(); }

    SODecal* CreateDecal(float x, float y, float angle, float scale, bool wrap, StageObject* parent = nullptr) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_DECAL;
        info.position[0] = x;
        info.position[1] = y;
        info.angles[2] = angle;
        info.scale = scale;
        info.parent = parent;
        SODecal* decal = static_cast<SODecal*>(stage_.CreateStageObject(info));
        decal->decal_type = &type_;
        decal->wrap_along_surface = wrap;
        stage_.FinishStageObjectCreation(decal, false);
        return decal;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    DecalType type_;
};

TEST_F(SODecalTest, GroundCornersFollowPositionAngleAndScale) {
    const float half_pi = 1.5707963f;
    struct Case {
        const char* what;
        float angle, scale;
        float corners[4][2];
    } cases[] = {
        {"scale 2", 0.0f, 2.0f, {{36, 68}, {164, 68}, {36, 132}, {164, 132}}},
        {"scale 1", 0.0f, 1.0f, {{68, 84}, {132, 84}, {68, 116}, {132, 116}}},
        {"quarter turn", half_pi, 2.0f, {{132, 36}, {132, 164}, {68, 36}, {68, 164}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SODecal* decal = CreateDecal(100, 100, c.angle, c.scale, false);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(c.corners[i][0], decal->corners[i].position[0], 1e-3);
            EXPECT_NEAR(c.corners[i][1], decal->corners[i].position[1], 1e-3);
            EXPECT_EQ(0.0f, decal->corners[i].position[2]);
            EXPECT_EQ(-1.0f, decal->corner_normals[i].normal[2]);
        }
        EXPECT_EQ(0.0f, decal->corners[0].uv[0]);
        EXPECT_EQ(1.0f, decal->corners[3].uv[1]);
        EXPECT_EQ(0xFFFFFFFFu, decal->corners[0].color);
        EXPECT_EQ(32.0f * c.scale, decal->half_size);
        // A flat decal gets its quad mesh at once.
        EXPECT_EQ(4u, decal->mesh.vertex_count);
        EXPECT_EQ(6, decal->mesh.index_count);
        EXPECT_FALSE(decal->IsRebuildPending());
    }
}

TEST_F(SODecalTest, PlacementHappensFirstAfterResetAndThenOnlyWhenSomethingMoved) {
    SODecal* decal = CreateDecal(100, 100, 0, 1, false);
    StageChunk* chunk = stage_.GetChunk(0);
    ASSERT_NE(nullptr, chunk);
    // Whether the terrain chunk under the point is flagged for its decal models.
    auto decals_flagged = [chunk](float x, float y) {
        for (int i = 0; i < chunk->terrain_chunk_count; i++) {
            const TerrainChunk& terrain = chunk->terrain_chunks[i];
            if (terrain.HoldsCell(static_cast<int>(x) / 60, static_cast<int>(y) / 60)) return terrain.decals_dirty;
        }
        return false;
    };
    auto clear_flags = [chunk] {
        for (int i = 0; i < chunk->terrain_chunk_count; i++) chunk->terrain_chunks[i].decals_dirty = false;
    };
    EXPECT_TRUE(decals_flagged(100, 100));
    EXPECT_EQ(100.0f, decal->last_placement[0]);
    clear_flags();
    decal->OnTransformChanged();
    EXPECT_FALSE(decals_flagged(100, 100));
    stage_.SetStageObjectPosition(decal, vec3_t{140, 100, 0});
    EXPECT_TRUE(decals_flagged(140, 100));
    EXPECT_NEAR(108.0f, decal->corners[0].position[0], 1e-3);
    decal->Reset();
    EXPECT_EQ(-10000.0f, decal->last_placement[0]);
    EXPECT_TRUE(std::isinf(decal->last_placement[2]));
}

TEST_F(SODecalTest, APlaneDecalBuildsItsRightVectorFromItsNormal) {
    struct Case {
        const char* what;
        float normal[3];
        float right[3];
    } cases[] = {
        {"facing up uses the y axis", {0, 0, -1}, {-1, 0, 0}},
        {"facing x uses the up axis", {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        StageObject* parent = stage_.CreateStageObject(info);
        stage_.FinishStageObjectCreation(parent, false);
        SODecal* decal = CreateDecal(0, 0, 0, 1, false, parent);
        for (int i = 0; i < 3; i++) decal->normal[i] = c.normal[i];
        decal->OnTransformChanged();
        for (int i = 0; i < 3; i++) EXPECT_NEAR(c.right[i], decal->right_vector[i], 1e-6);
        EXPECT_EQ(1, decal->lit);
        // Parented decals are drawn from their corners, not a terrain mesh.
        EXPECT_EQ(0u, decal->mesh.vertex_count);
        // Corner 3 lies half a width along the right vector and half a height up the plane.
        float up[3] = {c.normal[1] * c.right[2] - c.normal[2] * c.right[1],
                       c.normal[2] * c.right[0] - c.normal[0] * c.right[2],
                       c.normal[0] * c.right[1] - c.normal[1] * c.right[0]};
        for (int i = 0; i < 3; i++) EXPECT_NEAR(32 * c.right[i] + 16 * up[i], decal->corners[3].position[i], 1e-4);
    }
}

// A lit decal's vertex colours carry the stage's light where it lies (here the ambient light,
// no light reaching it); an unlit one keeps its own colour. Plane decals are lit only on a
// parent.
TEST_F(SODecalTest, LitDecalsTakeTheStagesLightIntoTheirVertexColours) {
    stage_.SetAmbientLight(0.5f, 0.25f, 1.0f);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_MARKER;
    StageObject* parent = stage_.CreateStageObject(info);
    stage_.FinishStageObjectCreation(parent, false);
    const float where[3] = {100, 100, 0};
    const float grey[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    const float normal[3] = {0, 0, -1}, right[3] = {1, 0, 0};
    struct Case {
        const char* what;
        bool plane, lit, parented;
        uint32_t color;
    } cases[] = {
        {"ground, lit", false, true, false, 0xFF3F3FFFu},
        {"ground, unlit", false, false, false, 0xFF7FFFFFu},
        {"plane on a parent, lit", true, true, true, 0xFF3F3FFFu},
        {"plane on a parent, unlit", true, false, true, 0xFF7FFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SODecal* decal = CreateDecal(100, 100, 0, 1, false, c.parented ? parent : nullptr);
        if (c.plane) {
            decal->PlaceOnPlane(where, normal, right, grey, c.lit, 1.0f);
        } else {
            decal->PlaceOnGround(where, grey, c.lit, 0.0f, 1.0f);
        }
        for (int i = 0; i < 4; i++) EXPECT_EQ(c.color, decal->corners[i].color) << i;
    }
}

// A TEXT decal queues its text for the renderer's world texts while it can be seen; other kinds
// and an invisible one queue nothing.
TEST_F(SODecalTest, TextDecalsQueueTheirTextWhileVisible) {
    struct Case {
        const char* what;
        uint8_t kind;
        float alpha;
        int texts;
    } cases[] = {
        {"text, opaque", DECAL_KIND_TEXT, 1.0f, 1},
        {"text, alpha 1/255", DECAL_KIND_TEXT, 1.0f / 255.0f, 1},
        {"text, invisible", DECAL_KIND_TEXT, 0.001f, 0},
        {"bitmap", DECAL_KIND_BITMAP, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SODecal* decal = CreateDecal(100, 100, 0, 1, false);
        type_.kind = c.kind;
        decal->text.Assign("Beware");
        decal->color[3] = c.alpha;
        stage_.renderer->world_texts.Reset();
        decal->DrawRenderables(stage_.renderer);
        EXPECT_EQ(c.texts, stage_.renderer->world_texts.Count());
        type_.kind = DECAL_KIND_BITMAP;
    }
    stage_.renderer->world_texts.Reset();
}

TEST_F(SODecalTest, ADecalIsSavedOnlyWhenPersistentAndMarkedSaved) {
    struct Case {
        bool saved, persistent, expected;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    SODecal* decal = CreateDecal(100, 100, 0, 1, false);
    for (const Case& c : cases) {
        decal->SetFlag(SO_FLAG_SAVED, c.saved);
        decal->persistent = c.persistent;
        EXPECT_EQ(c.expected, decal->IsSaved()) << c.saved << c.persistent;
    }
}

TEST_F(SODecalTest, AWrappedDecalOverMissingGroundWaitsForItsTerrain) {
    SODecal* decal = CreateDecal(-50, 100, 0, 1, true);
    EXPECT_TRUE(decal->IsRebuildPending());
    EXPECT_EQ(0u, decal->mesh.vertex_count);
    decal->RebuildMeshIfPending();
    EXPECT_TRUE(decal->IsRebuildPending());
}

TEST_F(SODecalTest, AWrappedDecalFarOutsideTheIntRangeWaitsWithoutConverting) {
    // Positions a stage file can hold: the footprint's cells lie beyond any int.
    const float far = 1.0e25f;
    const struct {
        const char* what;
        float x, y, scale;
    } cases[] = {
        {"far right", far, 100, 1},
        {"far left", -far, 100, 1},
        {"far down", 100, far, 1},
        {"not a number", std::nanf(""), 100, 1},
        {"infinite", INFINITY, -INFINITY, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SODecal* decal = CreateDecal(c.x, c.y, 0, c.scale, true);
        EXPECT_TRUE(decal->IsRebuildPending());
        EXPECT_EQ(0u, decal->mesh.vertex_count);
    }
}

TEST_F(SODecalTest, TheDebugDescriptionNamesTheType) {
    type_.id = "scorch";
    SODecal* decal = CreateDecal(100, 100, 0, 1, false);
    EXPECT_NE(nullptr, strstr(decal->GetDebugDescription().c_str(), " type='scorch'"));
    decal->decal_type = nullptr;
    EXPECT_NE(nullptr, strstr(decal->GetDebugDescription().c_str(), " type='null'"));
}

}  // namespace
