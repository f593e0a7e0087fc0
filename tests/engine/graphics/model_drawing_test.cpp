// Model surfaces on a headless context: buffers built lazily per vertex format from the
// surface arrays, drawn through a test surface effect and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/frame_steps.h"
#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/models/vertex_format.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "tests/engine/graphics/colour_program.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

const int kSize = 32;
const uint32_t kRed = 0xFFFF0000u;  // alpha, red, green, blue

class ModelDrawingTest : public test_support::RendererStartTest<kSize, kSize> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        DRI_FillBufferSlots(graphics_);
        ASSERT_TRUE(DRI_RendererOperations->Start());
        DRI_RendererOperations->BeginFrame();
        graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(test_support::CreateColourProgram(DRI_GetRendererObjects().implementation, &shader_));
        shader_.vertex_format = 7;
        effect_.name = "test";
        effect_.shader = &shader_;
        SurfaceEffectRegistry::SetSurfaceEffect(&effect_);
    }
    void TearDown() override {
        SurfaceEffectRegistry::SetSurfaceEffect(nullptr);
        model_.Free();
        RendererStartTest::TearDown();
    }
    static uint32_t Pixel(int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    // A red square from (4, 4) to (12, 12) in top-left pixels, at the depth that maps one-to-one.
    ModelSurface* AddSquare() {
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
        material->Init();
        material->name = "red";
        model_.AddMaterial(material);
        ModelSurface* surface = new ModelSurface;
        surface->material = material;
        model_.AddSurface(surface);
        surface->Allocate(4, 6);
        free(surface->colors);
        free(surface->normals);
        free(surface->texture_coordinates);
        surface->colors = nullptr;
        surface->normals = nullptr;
        surface->texture_coordinates = nullptr;
        const float z = DRI_GetRendererObjects().renderer->depth_d;
        const float corners[4][3] = {{4, 4, z}, {12, 4, z}, {4, 12, z}, {12, 12, z}};
        memcpy(surface->positions, corners, sizeof(corners));
        surface->indices[0] = 0, surface->indices[1] = 1, surface->indices[2] = 2;
        surface->indices[3] = 1, surface->indices[4] = 3, surface->indices[5] = 2;
        return surface;
    }

    dr_shader_t shader_;
    SurfaceShaderEffect effect_;
    Model model_{"square"};
};

TEST_F(ModelDrawingTest, SurfaceDrawsThroughItsEffect) {
    ModelSurface* surface = AddSquare();
    surface->colors = static_cast<uint32_t*>(malloc(16));
    for (int v = 0; v < 4; v++) surface->colors[v] = kRed;
    model_.UpdateMaterialShaderEffects();
    EXPECT_EQ(&effect_, surface->material->shader_effect);
    surface->CreateBuffers();
    ModelSurfaceVertexBuffer* record = surface->GetVertexBufferRecord(7);
    ASSERT_NE(nullptr, record);
    ASSERT_NE(nullptr, record->vertex_buffer);
    ASSERT_NE(nullptr, surface->index_buffer);
    graphics_->DR_Graphics_SetShader(surface->material->shader_effect->shader);
    graphics_->DR_Graphics_DrawVertexBuffer(record->vertex_buffer, surface->index_buffer);
    EXPECT_EQ(kRed, Pixel(8, 8));
    EXPECT_EQ(0xFF000000u, Pixel(20, 20));
}

TEST_F(ModelDrawingTest, BuffersAreBuiltOncePerFormat) {
    ModelSurface* surface = AddSquare();
    dr_vertex_buffer_t* first = model_.GetVertexBufferForVertexFormat(surface, 15);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, model_.GetVertexBufferForVertexFormat(surface, 15));
    // Missing arrays were filled for the format: white, (0.5, 0.5), computed normals.
    ASSERT_NE(nullptr, surface->colors);
    EXPECT_EQ(0xFFFFFFFFu, surface->colors[3]);
    EXPECT_FLOAT_EQ(0.5f, surface->texture_coordinates[7]);
    ASSERT_NE(nullptr, surface->normals);
    EXPECT_NE(first, model_.GetVertexBufferForVertexFormat(surface, 7));
    EXPECT_EQ(2, surface->vertex_buffers.Count());
    // Recreating releases every buffer and builds them again through the material's effect.
    model_.RecreateBuffers();
    EXPECT_NE(nullptr, surface->vertex_buffers[0]->vertex_buffer);
    EXPECT_NE(nullptr, surface->vertex_buffers[1]->vertex_buffer);
}

TEST_F(ModelDrawingTest, InterleavedSurfaceUsesItsRawData) {
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    model_.AddMaterial(material);
    ModelSurface* surface = new ModelSurface;
    surface->material = material;
    model_.AddSurface(surface);
    surface->AddVertexData(7, 4, 6);
    const float z = DRI_GetRendererObjects().renderer->depth_d;
    const float corners[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
    for (int v = 0; v < 4; v++) {
        float* vertex = reinterpret_cast<float*>(surface->GetVertexData(7) + 24 * v);
        vertex[0] = corners[v][0], vertex[1] = corners[v][1], vertex[2] = z;
        memcpy(vertex + 3, &kRed, 4);
        vertex[4] = vertex[5] = 0.0f;
    }
    surface->SetQuadIndices();
    surface->CreateBuffers();
    ASSERT_NE(nullptr, surface->vertex_buffers[0]->vertex_buffer);
    graphics_->DR_Graphics_SetShader(&shader_);
    graphics_->DR_Graphics_DrawVertexBuffer(surface->vertex_buffers[0]->vertex_buffer, surface->index_buffer);
    EXPECT_EQ(kRed, Pixel(8, 8));
    test_support::ClearMessages();
    EXPECT_EQ(nullptr, model_.GetVertexBufferForVertexFormat(surface, 15));
    EXPECT_EQ((std::vector<std::string>{"Model::GetVertexBufferForVertexFormat failed to return vertex buffer for "
                                        "format 'POSITION,COLOR,TEXTURE_COORDINATE_0,NORMAL'."}),
              test_support::Texts(test_support::MessageKind::kPopup));
}

// A surface effect for a shader without bone constants: it skins rigidly by drawing under the
// record's transform times the first bone's skinning matrix, and counts its binds.
struct RigidSkinningEffect : SurfaceShaderEffect {
    void Bind() override {
        binds++;
        SurfaceShaderEffect::Bind();
    }
    void DrawSurface(ModelInstanceRecord* record) override {
        if (!record->vertex_buffer) return;
        dr_matrix4_t world;
        memcpy(world.m, record->transform, sizeof(world.m));
        if (bone_count > 0) MultiplyMatrices4x4(world.m, record->transform, bone_matrices);
        dr->graphics->DR_Graphics_PushWorldTransform(&world);
        dr->graphics->DR_Graphics_DrawVertexBuffer(record->vertex_buffer, record->index_buffer);
        dr->graphics->DR_Graphics_PopWorldTransform();
    }
    int binds = 0;
};

class ModelInstanceDrawingTest : public ModelDrawingTest {
protected:
    void SetUp() override {
        ModelDrawingTest::SetUp();
        if (HasFatalFailure()) return;
        rigid_.name = "rigid";
        rigid_.shader = &shader_;
        SurfaceEffectRegistry::SetSurfaceEffect(&rigid_);
    }
    // The red square on one bone "root" at the origin, the model loaded and referenced.
    void AddSkinnedSquare() {
        ModelSurface* surface = AddSquare();
        surface->colors = static_cast<uint32_t*>(malloc(16));
        for (int v = 0; v < 4; v++) surface->colors[v] = kRed;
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
        model_.UpdateMaterialShaderEffects();
        model_.loaded = 1;
        model_.references = 1;
    }

    RigidSkinningEffect rigid_;
};

TEST_F(ModelInstanceDrawingTest, SkinnedModelDrawsThroughItsEffectWithThePose) {
    AddSkinnedSquare();
    ASSERT_TRUE(model_.IsSkinned());
    SkeletonPose* pose = SkeletonPose::Create(model_.skeleton);
    ModelInstance instance;
    instance.Init(&model_, pose);
    ASSERT_EQ(1, instance.record_count);
    const ModelInstanceRecord& record = instance.records[0];
    EXPECT_EQ(&rigid_, record.effect);
    EXPECT_EQ(pose, record.pose);
    EXPECT_EQ(instance.transform, record.transform);
    EXPECT_EQ(&instance.lighting, record.lighting);
    EXPECT_EQ(0.0f, instance.lighting.ambient[0]);
    EXPECT_EQ(1.0f, instance.lighting.ambient[3]);
    EXPECT_TRUE(instance.IsValid());

    // The pose moves the root by (8, 8): the square now covers (12, 12) to (20, 20).
    pose->bones[0]->position[0] = 8.0f;
    pose->bones[0]->position[1] = 8.0f;
    pose->CalculateMatrices(instance.transform);
    instance.Draw();
    EXPECT_EQ(1, rigid_.binds);
    EXPECT_EQ(1, rigid_.bone_count);
    EXPECT_FLOAT_EQ(8.0f, rigid_.bone_matrices[3]);
    EXPECT_EQ(kRed, Pixel(16, 16));
    EXPECT_EQ(0xFF000000u, Pixel(6, 6));

    // A hidden record binds nothing and draws nothing.
    graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    instance.records[0].color[3] = 0.0f;
    instance.Draw();
    EXPECT_EQ(1, rigid_.binds);
    EXPECT_EQ(0xFF000000u, Pixel(16, 16));

    // Without pose the square draws at its rest place; another instance's records draw this
    // model's surfaces.
    ModelInstance unposed;
    unposed.Init(&model_, nullptr);
    model_.DrawWithInstance(&unposed);
    EXPECT_EQ(kRed, Pixel(8, 8));
    EXPECT_EQ(0xFF000000u, Pixel(16, 16));

    // Released or still loading: not valid, and nothing is drawn.
    model_.loaded = 0;
    EXPECT_FALSE(unposed.IsValid());
    model_.loaded = 1;
    model_.references = 0;
    EXPECT_FALSE(unposed.IsValid());
    const int binds = rigid_.binds;
    unposed.Draw();
    EXPECT_EQ(binds, rigid_.binds);
    delete pose;
}

TEST_F(ModelInstanceDrawingTest, RecordsFollowTheModel) {
    AddSkinnedSquare();
    ModelInstance instance;
    instance.Init(&model_, nullptr);
    ModelInstanceRecord* records = instance.records;
    instance.Init(&model_, nullptr);
    EXPECT_EQ(records, instance.records);  // the same surface count keeps the array
    Model other("other");
    for (int s = 0; s < 3; s++) {
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
        material->Init();
        material->color[1] = 0.25f;
        other.AddMaterial(material);
        ModelSurface* surface = new ModelSurface;
        surface->material = material;
        other.AddSurface(surface);
    }
    other.UpdateMaterialShaderEffects();
    test_support::ClearMessages();
    instance.Init(&other, nullptr);
    EXPECT_EQ(3, instance.record_count);
    EXPECT_EQ(3, instance.record_capacity);
    EXPECT_FLOAT_EQ(0.25f, instance.records[2].color[1]);
    EXPECT_EQ(1.0f, instance.records[2].second_color[0]);
    // Surfaces without positions build no vertex buffer: the instance is not valid.
    EXPECT_EQ(nullptr, instance.records[0].vertex_buffer);
    other.loaded = 1;
    other.references = 1;
    EXPECT_FALSE(instance.IsValid());
    // Drawing this one-surface model with the three records draws one surface only.
    ModelInstance square;
    square.Init(&model_, nullptr);
    square.AssignShaderEffects();
    EXPECT_EQ(&rigid_, square.records[0].effect);
    square.records[0].color[0] = 1.0f;
    const int binds = rigid_.binds;
    model_.DrawWithInstance(&instance);
    EXPECT_EQ(binds + 1, rigid_.binds);
}

}  // namespace
