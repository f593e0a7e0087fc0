// Models without a GPU: vertex layouts, MeshBuffer, skinning data, bounds, the optimiser and
// validation, texture paths, and both file forms read back from in-memory files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/mesh_buffer.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/vertex_format.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"
#include "tools/modelgen/model_fixtures.h"

namespace {

using test_support::MessageKind;

std::vector<std::string> Popups() { return test_support::Texts(MessageKind::kPopup); }
std::vector<std::string> Logs() { return test_support::Texts(MessageKind::kLog); }

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts) {
        if (t == text) return true;
    }
    return false;
}

// ---- Vertex formats and MeshBuffer ----

TEST(VertexFormat, StridesAndOffsets) {
    struct Case {
        int format, stride, color, uv, normal, tangent, bitangent, bones, weights;
    } cases[] = {
        {1, 12, -1, -1, -1, -1, -1, -1, -1},   {7, 24, 12, 16, -1, -1, -1, -1, -1},
        {15, 36, 12, 16, 24, -1, -1, -1, -1},  {47, 48, 12, 16, 24, 36, -1, -1, -1},
        {111, 60, 12, 16, 24, 36, 48, -1, -1}, {385, 32, -1, -1, -1, -1, -1, 12, 16},
        {399, 56, 12, 16, 24, -1, -1, 36, 40}, {495, 80, 12, 16, 24, 36, 48, 60, 64},
        {3, 24, -1, -1, -1, -1, -1, -1, -1},   {0, 24, -1, -1, -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        VertexLayout l = GetVertexLayout(c.format);
        EXPECT_EQ(c.stride, VertexFormatStride(c.format)) << c.format;
        EXPECT_EQ(c.stride, l.stride) << c.format;
        EXPECT_EQ(c.color, l.color) << c.format;
        EXPECT_EQ(c.uv, l.uv) << c.format;
        EXPECT_EQ(c.normal, l.normal) << c.format;
        EXPECT_EQ(c.tangent, l.tangent) << c.format;
        EXPECT_EQ(c.bitangent, l.bitangent) << c.format;
        EXPECT_EQ(c.bones, l.bone_indices) << c.format;
        EXPECT_EQ(c.weights, l.bone_weights) << c.format;
    }
}

TEST(VertexFormat, ToString) {
    EXPECT_EQ("POSITION,COLOR,TEXTURE_COORDINATE_0", std::string(VertexFormatToString(7).c_str()));
    EXPECT_EQ("POSITION,4_BONE_INDICES,4_BONE_WEIGHTS", std::string(VertexFormatToString(385).c_str()));
    EXPECT_EQ("", std::string(VertexFormatToString(0).c_str()));
    EXPECT_EQ("POSITION,,", std::string(VertexFormatToString(1 | 512 | 1024).c_str()));
    EXPECT_EQ("POSITION", std::string(VertexFormatToString(1 | 65536).c_str()));
}

TEST(MeshBuffer, CountsAndQuadIndices) {
    MeshBuffer mesh;
    mesh.SetVertexCount(4, 7);
    uint8_t* block = mesh.vertex_data;
    block[0] = 42;
    mesh.SetVertexCount(4, 7);
    EXPECT_EQ(block, mesh.vertex_data);
    EXPECT_EQ(42, mesh.vertex_data[0]);
    mesh.SetQuadIndices(1);
    ASSERT_EQ(6, mesh.index_count);
    std::vector<uint16_t> indices(mesh.index_data, mesh.index_data + 6);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 1, 3, 2}), indices);
    mesh.SetQuadIndices(0);
    EXPECT_EQ(nullptr, mesh.index_data);
    EXPECT_EQ(0, mesh.index_count);
    mesh.Clear();
    EXPECT_EQ(0u, mesh.vertex_count);
}

TEST(MeshBuffer, TangentsOfEqualTextureCoordinates) {
    MeshBuffer mesh;
    mesh.SetVertexCount(4, 111);
    memset(mesh.vertex_data, 0, 4 * 60);
    const float positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (int v = 0; v < 4; v++) {
        float* vertex = reinterpret_cast<float*>(mesh.vertex_data + 60 * v);
        memcpy(vertex, positions[v], 12);
        vertex[4] = 0.25f, vertex[5] = 0.75f;  // every texture coordinate equal
    }
    mesh.SetQuadIndices(1);
    mesh.CalculateTangents();
    for (int v = 0; v < 4; v++) {
        const float* vertex = reinterpret_cast<const float*>(mesh.vertex_data + 60 * v);
        EXPECT_FLOAT_EQ(0.0f, vertex[9]) << v;
        EXPECT_FLOAT_EQ(-1.0f, vertex[10]) << v;
        EXPECT_FLOAT_EQ(0.0f, vertex[11]) << v;
        EXPECT_FLOAT_EQ(0.0f, vertex[12]) << v;
        EXPECT_FLOAT_EQ(0.0f, vertex[13]) << v;
        EXPECT_FLOAT_EQ(1.0f, vertex[14]) << v;
    }
    mesh.Clear();

    // Formats without tangents are left alone.
    mesh.SetVertexCount(3, 15);
    memset(mesh.vertex_data, 7, 3 * 36);
    mesh.SetQuadIndices(1);
    mesh.CalculateTangents();
    for (int b = 0; b < 3 * 36; b++) ASSERT_EQ(7, mesh.vertex_data[b]);
    mesh.Clear();
}

// ---- Surfaces: skinning data, normals, bounds ----

class ModelTest : public testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperModeOff);
        engine_.Set(&dr_api_t::DR_ProductFeatureExists, Feature);
        fs_ = test_support::UseMemoryFiles(engine_);
        skip_optimization_ = false;
    }
    static bool DeveloperModeOff() { return false; }
    static bool Feature(const char* token) {
        return skip_optimization_ && std::string(token) == "SKIP_MODEL_OPTIMIZATION";
    }
    static inline bool skip_optimization_ = false;

    test_support::TestEngine engine_;
    dr_file_system_api_t* fs_ = nullptr;
};

// A model with one surface of the given positions and indices (normals, colours and texture
// coordinates filled with fixed values).
ModelSurface* AddSurface(Model* model, const std::vector<float>& positions, const std::vector<uint16_t>& indices) {
    ModelSurface* surface = new ModelSurface;
    surface->name = "s";
    model->AddSurface(surface);
    int vertices = (int)positions.size() / 3;
    surface->Allocate(vertices, (int)indices.size());
    if (vertices > 0) memcpy(surface->positions, positions.data(), positions.size() * sizeof(float));
    for (int v = 0; v < vertices; v++) {
        surface->normals[3 * v] = 0, surface->normals[3 * v + 1] = 0, surface->normals[3 * v + 2] = 1;
        surface->colors[v] = 0xFFFFFFFFu;
        surface->texture_coordinates[2 * v] = 0, surface->texture_coordinates[2 * v + 1] = 0;
    }
    if (!indices.empty()) memcpy(surface->indices, indices.data(), indices.size() * 2);
    return surface;
}

void SetWeights(ModelSurface* surface, const std::vector<VertexWeight>& weights) {
    free(surface->vertex_weights);
    surface->vertex_weights = static_cast<VertexWeight*>(malloc(weights.size() * sizeof(VertexWeight) + 1));
    if (!weights.empty()) memcpy(surface->vertex_weights, weights.data(), weights.size() * sizeof(VertexWeight));
    surface->vertex_weight_count = (int)weights.size();
}

std::vector<std::pair<int, float>> Influences(const ModelSurface* surface, int vertex) {
    std::vector<std::pair<int, float>> out;
    const uint8_t* skin = surface->skinning_data + 20 * vertex;
    for (int k = 0; k < 4; k++) {
        float weight;
        memcpy(&weight, skin + 4 + 4 * k, 4);
        out.push_back({skin[k], weight});
    }
    return out;
}

TEST_F(ModelTest, SkinningKeepsTheFourLargestWeights) {
    struct Case {
        std::vector<VertexWeight> weights;
        std::vector<std::pair<int, float>> expected;
    } cases[] = {
        // A fifth weight smaller than all four leaves them as they are.
        {{{1, 0, 0.3f}, {2, 0, 0.3f}, {3, 0, 0.2f}, {4, 0, 0.2f}, {5, 0, 0.1f}},
         {{1, 0.3f}, {2, 0.3f}, {3, 0.2f}, {4, 0.2f}}},
        // A larger fifth weight replaces the first of the smallest.
        {{{1, 0, 0.4f}, {2, 0, 0.1f}, {3, 0, 0.1f}, {4, 0, 0.1f}, {5, 0, 0.3f}},
         {{1, 0.4f / 0.9f}, {5, 0.3f / 0.9f}, {3, 0.1f / 0.9f}, {4, 0.1f / 0.9f}}},
        // Four weights summing to 0.8 are scaled to 1; two summing to 0.8 stay.
        {{{1, 0, 0.2f}, {2, 0, 0.2f}, {3, 0, 0.2f}, {4, 0, 0.2f}}, {{1, 0.25f}, {2, 0.25f}, {3, 0.25f}, {4, 0.25f}}},
        {{{1, 0, 0.4f}, {2, 0, 0.4f}}, {{1, 0.4f}, {2, 0.4f}, {0, 0.0f}, {0, 0.0f}}},
    };
    for (size_t c = 0; c < sizeof(cases) / sizeof(cases[0]); c++) {
        Model model;
        ModelSurface* surface = AddSurface(&model, {0, 0, 0}, {});
        SetWeights(surface, cases[c].weights);
        surface->BuildSkinningData();
        auto influences = Influences(surface, 0);
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(cases[c].expected[k].first, influences[k].first) << "case " << c << " slot " << k;
            EXPECT_NEAR(cases[c].expected[k].second, influences[k].second, 1e-6) << "case " << c << " slot " << k;
        }
    }
}

TEST_F(ModelTest, NormalsAndTriangleCount) {
    Model model;
    ModelSurface* surface = AddSurface(&model, {0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 1, 2, 0, 1, 2, 0});
    surface->CalculateNormals();
    EXPECT_FLOAT_EQ(1.0f, surface->normals[2]);
    EXPECT_EQ(2, model.GetTriangleCount());
    EXPECT_EQ(3, model.GetVertexCount());
}

TEST_F(ModelTest, BoundingSpheresMerge) {
    struct Case {
        std::vector<float> first, second;
        float centre[3], radius;
    } cases[] = {
        // The second lies inside the first: the first stands.
        {{-2, 0, 0, 2, 0, 0}, {-0.5f, 0, 0, 0.5f, 0, 0}, {0, 0, 0}, 2.0f},
        // Side by side: one sphere over both.
        {{-1, 0, 0, 1, 0, 0}, {3, 0, 0, 5, 0, 0}, {2, 0, 0}, 3.0f},
    };
    for (const Case& c : cases) {
        Model model;
        AddSurface(&model, c.first, {0, 1, 0});
        AddSurface(&model, c.second, {0, 1, 0});
        model.CalculateBounds();
        for (int k = 0; k < 3; k++) EXPECT_NEAR(c.centre[k], model.sphere_center[k], 1e-5);
        EXPECT_NEAR(c.radius, model.sphere_radius, 1e-5);
    }
    Model empty;
    empty.CalculateBounds();
    EXPECT_EQ(1e6f, empty.bounds_min[0]);
    EXPECT_EQ(0.0f, empty.sphere_radius);
}

// ---- Optimiser and validation ----

TEST_F(ModelTest, OptimiserMergesNearVertices) {
    struct Case {
        float offset;
        int vertices;
    } cases[] = {{5e-5f, 3}, {2e-4f, 4}};
    for (const Case& c : cases) {
        Model model;
        ModelSurface* surface =
            AddSurface(&model, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1 + c.offset, 0, 0}, {0, 1, 2, 2, 3, 0});
        model.Optimize();
        EXPECT_EQ(c.vertices, surface->vertex_count) << c.offset;
        EXPECT_EQ(6, surface->index_count);
    }
}

TEST_F(ModelTest, OptimiserRemovesDegenerateTrianglesAndTheirVertices) {
    Model model;
    // Vertices 3, 4 and 5 sit at one position; vertex 7 is only used by the (3, 3, 7) triangle.
    ModelSurface* surface = AddSurface(&model,
                                       {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 9, 9, 9, 2, 2, 2},
                                       {0, 1, 2, 3, 3, 7, 3, 4, 5, 0, 1, 6});
    // Distinct vertices 3..5 at one position must not merge first: give them distinct coordinates.
    for (int v = 3; v <= 5; v++) surface->texture_coordinates[2 * v] = (float)v;
    EXPECT_TRUE(model.Optimize());
    EXPECT_TRUE(Contains(Logs(), "ModelSurface::Optimize Surface triangle #1 degenerated (indices 3 3 7)"));
    EXPECT_TRUE(Contains(Logs(), "ModelSurface::Optimize Surface triangle #1 degenerated, same positions (indices 3 4 5)"));
    EXPECT_TRUE(Contains(Logs(), "ModelSurface::Optimize Surface vertex #3 never referenced."));
    EXPECT_EQ(6, surface->index_count);
    EXPECT_EQ(4, surface->vertex_count);
    std::vector<uint16_t> indices(surface->indices, surface->indices + 6);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 1, 3}), indices);
    EXPECT_FLOAT_EQ(9.0f, surface->positions[9]);
}

TEST_F(ModelTest, OptimiserWeights) {
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0};
    const std::vector<uint16_t> indices = {0, 1, 2, 1, 3, 2, 3, 4, 5};
    {
        Model model;
        ModelSurface* surface = AddSurface(&model, positions, indices);
        SetWeights(surface, {{0, 0, 0.6f}, {1, 0, 0.38f}, {2, 0, 0.02f}});
        EXPECT_TRUE(model.Optimize());
        ASSERT_EQ(2, surface->vertex_weight_count);
        EXPECT_NEAR(0.6f / 0.98f, surface->vertex_weights[0].weight, 1e-6);
        EXPECT_NEAR(0.38f / 0.98f, surface->vertex_weights[1].weight, 1e-6);
        EXPECT_TRUE(Contains(Logs(), "ModelSurface::Optimize 1 vertex weights with near zero (less than 0.05) weight removed."));
    }
    {
        Model model;
        ModelSurface* surface = AddSurface(&model, positions, indices);
        SetWeights(surface, {{2, 5, 0.25f}, {2, 5, 0.25f}});
        EXPECT_TRUE(model.Optimize());
        ASSERT_EQ(1, surface->vertex_weight_count);
        EXPECT_EQ(5, surface->vertex_weights[0].vertex_index);
        EXPECT_NEAR(0.5f, surface->vertex_weights[0].weight, 1e-6);
    }
}

TEST_F(ModelTest, OptimiserRootBone) {
    struct Case {
        const char* bone;
        float distance;
        bool changed;
        float after;
        const char* message;
    } cases[] = {
        {"root", 3.0f, true, 0.0f, "Model::Optimize fixed root position for 'm'."},
        {"root", 6.0f, false, 6.0f, "Model::Optimize can't fix root bone position for 'm' as it's too far from origo."},
        {"hip", 3.0f, false, 3.0f, "Model::Optimize can't fix skeleton for 'm' as it has no 'root' bone #0."},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        Model model("m");
        AddSurface(&model, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
        model.skeleton = new Skeleton("s");
        SkeletonBone* bone = new SkeletonBone;
        bone->name = c.bone;
        for (int k = 0; k < 4; k++) bone->rest[5 * k] = 1.0f;
        bone->rest[7] = c.distance;
        model.skeleton->bones.Add(bone);
        EXPECT_EQ(c.changed, model.Optimize()) << c.bone << c.distance;
        EXPECT_FLOAT_EQ(c.after, bone->rest[7]);
        EXPECT_TRUE(Contains(Logs(), c.message)) << c.message;
        if (c.changed) {
            EXPECT_FLOAT_EQ(0.0f, bone->inverse_rest[7]);
        }
    }
}

TEST_F(ModelTest, OptimisationSkippedByFeature) {
    skip_optimization_ = true;
    Model model;
    ModelSurface* surface = AddSurface(&model, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 1, 2});
    EXPECT_FALSE(model.Optimize());
    EXPECT_EQ(6, surface->index_count);
}

TEST_F(ModelTest, ValidateEmptySurface) {
    Model model("m");
    AddSurface(&model, {}, {});
    EXPECT_FALSE(model.Validate());
    EXPECT_TRUE(test_support::Messages().empty());
}

// ---- Texture paths ----

TEST(ModelTexturePath, Resolves) {
    struct Case {
        const char* model;
        const char* texture;
        const char* expected;
    } cases[] = {
        {"models/chars/hero.model", "./skin.png", "models/chars/skin.png"},
        {"models/chars/hero.model", "../common/skin.png", "../common/skin.png"},
        {"models/chars/hero.model", "./../common/skin.png", "models/common/skin.png"},
        {"hero.model", "./skin.png", "skin.png"},
        {"models/chars/hero.model", "textures/skin.png", "textures/skin.png"},
        {"a/b/c/m.model", "./../../x.png", "a/x.png"},
        {"res://m.model", "./skin.png", "res://skin.png"},
        {"res://models/m.model", "./skin.png", "res://models/skin.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, std::string(ResolveTexturePath(c.model, c.texture).c_str())) << c.texture;
}

// ---- Model container ----

std::vector<std::string> g_loaded_bitmaps;

dr_bitmap_t* FakeLoadBitmap(const char* name, int) {
    g_loaded_bitmaps.push_back(name);
    dr_bitmap_t* bitmap = static_cast<dr_bitmap_t*>(calloc(1, sizeof(dr_bitmap_t)));
    bitmap->name = strdup(name);
    bitmap->width = 64;
    bitmap->height = strstr(name, "odd") ? 48 : 64;
    return bitmap;
}

void FakeReleaseBitmap(dr_bitmap_t* bitmap) {
    free(bitmap->name);
    free(bitmap);
}

class ModelFileTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        g_loaded_bitmaps.clear();
    }
    std::string& File(const std::string& path) { return test_support::MemoryFiles().files[path]; }
};

void ExpectSameModel(const Model& a, const Model& b, float tolerance) {
    ASSERT_EQ(a.materials.Count(), b.materials.Count());
    for (int m = 0; m < a.materials.Count(); m++) {
        const ModelSurfaceMaterial* x = a.materials[m];
        const ModelSurfaceMaterial* y = b.materials[m];
        EXPECT_STREQ(x->name.c_str(), y->name.c_str());
        for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(x->color[k], y->color[k]);
        for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(x->specular[k], y->specular[k]);
        EXPECT_FLOAT_EQ(x->specular_power, y->specular_power);
        EXPECT_EQ(x->render_mode, y->render_mode);
        EXPECT_EQ(x->blend_mode, y->blend_mode);
        EXPECT_EQ(x->two_sided, y->two_sided);
        EXPECT_TRUE(x->tags.Equals(y->tags));
        for (int s = 1; s < ModelSurfaceMaterial::kTextureSlots; s++) {
            ASSERT_EQ(x->textures[s].bitmap != nullptr, y->textures[s].bitmap != nullptr);
            if (x->textures[s].bitmap) {
                EXPECT_STREQ(x->textures[s].bitmap->name, y->textures[s].bitmap->name);
            }
        }
    }
    ASSERT_EQ(a.skeleton != nullptr, b.skeleton != nullptr);
    if (a.skeleton) {
        EXPECT_STREQ(a.skeleton->name.c_str(), b.skeleton->name.c_str());
        ASSERT_EQ(a.skeleton->bones.Count(), b.skeleton->bones.Count());
        for (int i = 0; i < a.skeleton->bones.Count(); i++) {
            EXPECT_STREQ(a.skeleton->bones[i]->name.c_str(), b.skeleton->bones[i]->name.c_str());
            EXPECT_STREQ(a.skeleton->bones[i]->parent_name.c_str(), b.skeleton->bones[i]->parent_name.c_str());
            EXPECT_EQ(a.skeleton->bones[i]->parent_index, b.skeleton->bones[i]->parent_index);
            for (int k = 0; k < 16; k++) EXPECT_NEAR(a.skeleton->bones[i]->rest[k], b.skeleton->bones[i]->rest[k], tolerance);
        }
    }
    ASSERT_EQ(a.surfaces.Count(), b.surfaces.Count());
    for (int s = 0; s < a.surfaces.Count(); s++) {
        const ModelSurface* x = a.surfaces[s];
        const ModelSurface* y = b.surfaces[s];
        EXPECT_STREQ(x->name.c_str(), y->name.c_str());
        EXPECT_STREQ(x->material->name.c_str(), y->material->name.c_str());
        ASSERT_EQ(x->vertex_count, y->vertex_count);
        ASSERT_EQ(x->index_count, y->index_count);
        EXPECT_EQ(0, memcmp(x->indices, y->indices, 2 * (size_t)x->index_count));
        for (int k = 0; k < 3 * x->vertex_count; k++) {
            EXPECT_NEAR(x->positions[k], y->positions[k], tolerance);
            EXPECT_NEAR(x->normals[k], y->normals[k], tolerance);
        }
        for (int k = 0; k < 2 * x->vertex_count; k++)
            EXPECT_NEAR(x->texture_coordinates[k], y->texture_coordinates[k], tolerance);
        EXPECT_EQ(0, memcmp(x->colors, y->colors, 4 * (size_t)x->vertex_count));
        ASSERT_EQ(x->vertex_weight_count, y->vertex_weight_count);
        for (int w = 0; w < x->vertex_weight_count; w++) {
            EXPECT_EQ(x->vertex_weights[w].bone_index, y->vertex_weights[w].bone_index);
            EXPECT_EQ(x->vertex_weights[w].vertex_index, y->vertex_weights[w].vertex_index);
            EXPECT_NEAR(x->vertex_weights[w].weight, y->vertex_weights[w].weight, tolerance);
        }
        EXPECT_EQ(x->unskinned, y->unskinned);
    }
}

TEST_F(ModelFileTest, ContainerRoundTrip) {
    for (int fixture = 0; fixture < 2; fixture++) {
        Model original("res://models/chars/a.model");
        if (fixture == 0) {
            model_fixtures::BuildCube(&original);
            ModelSurfaceMaterial* material = original.materials[0];
            material->textures[0].bitmap = FakeLoadBitmap("slot0.png", 4);  // never stored
            material->textures[1].bitmap = FakeLoadBitmap("res://models/chars/skin.png", 4);
            material->specular[1] = 0.5f;
            material->specular_power = 8.0f;
            material->tags.AddTags("SHINY,TWO_SIDED");
            material->two_sided = true;
        } else {
            model_fixtures::BuildSkinnedStrip(&original);
            original.materials[0]->blend_mode = 7;
        }
        ASSERT_TRUE(original.Save("res://models/chars/a.model"));
        Model loaded("res://models/chars/a.model");
        ASSERT_TRUE(loaded.Load("res://models/chars/a.model")) << testing::PrintToString(Popups());
        EXPECT_TRUE(loaded.loaded);
        original.UpdateMaterialShaderEffects();  // the reader completes blend mode and bucket
        ExpectSameModel(original, loaded, 0.0f);
        EXPECT_EQ(nullptr, loaded.materials[0]->textures[0].bitmap);
        EXPECT_TRUE(Popups().empty()) << testing::PrintToString(Popups());
    }
}

TEST_F(ModelFileTest, EmptyModelRoundTrip) {
    Model empty("res://e.model");
    ASSERT_TRUE(empty.SaveContainer("res://e.model"));
    Model loaded;
    EXPECT_TRUE(loaded.LoadContainer("res://e.model"));
    EXPECT_EQ(0, loaded.materials.Count());
    EXPECT_EQ(0, loaded.surfaces.Count());
}

TEST_F(ModelFileTest, ContainerTexturePathsAndMaterialDefaults) {
    Model original("res://models/chars/a.model");
    model_fixtures::BuildCube(&original);
    original.materials[0]->textures[1].bitmap = FakeLoadBitmap("./skin.png", 4);
    original.materials[0]->textures[2].bitmap = FakeLoadBitmap("./../common/normal.png", 4);
    original.materials[0]->textures[3].bitmap = FakeLoadBitmap("textures/odd.png", 4);
    ASSERT_TRUE(original.SaveContainer("res://m.model"));
    Model other;
    ASSERT_TRUE(other.LoadContainer("res://m.model"));
    EXPECT_FLOAT_EQ(24.0f, other.materials[0]->specular_power);
    EXPECT_TRUE(Contains(Popups(), "Model texture 'textures/odd.png' is not power-of-two (64x48)."));

    File("models/chars/a.model") = File("res://m.model");
    g_loaded_bitmaps.clear();
    Model in_folder;
    ASSERT_TRUE(in_folder.LoadContainer("models/chars/a.model"));
    EXPECT_EQ((std::vector<std::string>{"models/chars/skin.png", "models/common/normal.png", "textures/odd.png"}),
              g_loaded_bitmaps);
}

// Writes a container of the given segments to the path.
void WriteContainer(const char* path, const std::vector<std::pair<std::string, std::string>>& segments) {
    BinaryContainer container;
    for (const auto& segment : segments)
        container.AddSegment(segment.first.c_str(), segment.second.data(), (int32_t)segment.second.size(), true);
    ASSERT_TRUE(container.SaveToFile(path, false));
}

std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }
std::string Int(int32_t value) { return Bytes(&value, 4); }
std::string Text(const char* text) { return std::string(text) + '\0'; }

std::string Info() { return Text("version") + Int(2); }

std::string SurfaceEntry(const char* name, int vertices, int indices, int weights) {
    return Text(name) + Text("") + Int(vertices) + Int(indices) + Int(weights);
}

TEST_F(ModelFileTest, ContainerDiscardsOversizedSurfaceAndKeepsNumbers) {
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t indices[3] = {0, 1, 2};
    WriteContainer("res://big.model",
                   {{"INFO", Info()},
                    {"MATERIALS", Int(0)},
                    {"SURFACES", Int(2) + SurfaceEntry("big", 70000, 3, 0) + SurfaceEntry("small", 3, 3, 0)},
                    {"SURFACE_1_INDICES", Bytes(indices, 6)},
                    {"SURFACE_1_POSITIONS", Bytes(positions, 36)}});
    Model model;
    ASSERT_TRUE(model.LoadContainer("res://big.model"));
    EXPECT_EQ((std::vector<std::string>{
                  "Model 'res://big.model' surface #0 has invalid amount of vertices (70000). Discarding the surface."}),
              Popups());
    ASSERT_EQ(1, model.surfaces.Count());
    EXPECT_STREQ("small", model.surfaces[0]->name.c_str());
    EXPECT_EQ(0xFFFFFFFFu, model.surfaces[0]->colors[2]);
}

TEST_F(ModelFileTest, ContainerRefusesBrokenFiles) {
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t indices[3] = {0, 1, 2};
    const uint16_t wild[3] = {0, 1, 9};
    const VertexWeight weight = {0, 7, 1.0f};
    const std::string failed = "Failed to read model from 'res://x.model'.";
    struct Case {
        std::vector<std::pair<std::string, std::string>> segments;
        std::vector<std::string> popups;
    } cases[] = {
        // Required segments missing: refused without a message.
        {{{"INFO", Info()}, {"SURFACES", Int(0)}}, {}},
        {{{"INFO", Text("version") + Int(3)}, {"MATERIALS", Int(0)}, {"SURFACES", Int(0)}},
         {"Unexpected model container version number (3 instead of expected 2) in 'res://x.model'.", failed}},
        {{{"INFO", Text("size")}, {"MATERIALS", Int(0)}, {"SURFACES", Int(0)}}, {failed}},
        // Counts past the segment's end.
        {{{"INFO", Info()}, {"MATERIALS", Int(5)}, {"SURFACES", Int(0)}}, {failed}},
        {{{"INFO", Info()}, {"MATERIALS", Int(0)}, {"SURFACES", Int(1)}}, {failed}},
        // A surface array shorter than its counts, an index past the vertices, a weight on a
        // vertex that does not exist, a missing index segment.
        {{{"INFO", Info()}, {"MATERIALS", Int(0)}, {"SURFACES", Int(1) + SurfaceEntry("s", 3, 3, 0)},
          {"SURFACE_0_INDICES", Bytes(indices, 6)}, {"SURFACE_0_POSITIONS", Bytes(positions, 24)}},
         {failed}},
        {{{"INFO", Info()}, {"MATERIALS", Int(0)}, {"SURFACES", Int(1) + SurfaceEntry("s", 3, 3, 0)},
          {"SURFACE_0_INDICES", Bytes(wild, 6)}, {"SURFACE_0_POSITIONS", Bytes(positions, 36)}},
         {failed}},
        {{{"INFO", Info()}, {"MATERIALS", Int(0)}, {"SURFACES", Int(1) + SurfaceEntry("s", 3, 3, 1)},
          {"SURFACE_0_INDICES", Bytes(indices, 6)}, {"SURFACE_0_POSITIONS", Bytes(positions, 36)},
          {"SURFACE_0_VERTEX_WEIGHTS", Bytes(&weight, 8)}},
         {failed}},
        {{{"INFO", Info()}, {"MATERIALS", Int(0)}, {"SURFACES", Int(1) + SurfaceEntry("s", 3, 3, 0)},
          {"SURFACE_0_POSITIONS", Bytes(positions, 36)}},
         {failed}},
    };
    for (size_t c = 0; c < sizeof(cases) / sizeof(cases[0]); c++) {
        WriteContainer("res://x.model", cases[c].segments);
        test_support::ClearMessages();
        Model model;
        EXPECT_FALSE(model.LoadContainer("res://x.model")) << c;
        EXPECT_EQ(cases[c].popups, Popups()) << c;
        EXPECT_FALSE(model.loaded);
    }
}

TEST_F(ModelFileTest, ContainerWeightsOnBoneZeroAreHeldUnskinned) {
    Model original("res://w.model");
    model_fixtures::BuildSkinnedStrip(&original);
    for (int w = 0; w < original.surfaces[0]->vertex_weight_count; w++) original.surfaces[0]->vertex_weights[w].bone_index = 0;
    ASSERT_TRUE(original.SaveContainer("res://w.model"));
    Model loaded;
    ASSERT_TRUE(loaded.LoadContainer("res://w.model"));
    EXPECT_EQ(10, loaded.surfaces[0]->vertex_weight_count);
    EXPECT_EQ(1, loaded.surfaces[0]->unskinned);
    EXPECT_FALSE(loaded.IsSkinned());
}

TEST_F(ModelFileTest, LoadChoosesTheForm) {
    Model model;
    EXPECT_FALSE(model.Load("res://a.obj"));
    EXPECT_FALSE(model.Save("res://a.obj"));
    EXPECT_EQ((std::vector<std::string>{"Unknown model file format 'res://a.obj'.",
                                        "Unknown file format for model 'res://a.obj'. Format should be either .model or .xml."}),
              Popups());

    // A container that does not load falls back to the XML file of the same base name.
    Model cube("res://models/cube.xml");
    model_fixtures::BuildCube(&cube);
    ASSERT_TRUE(cube.Save("res://models/cube.xml"));
    Model loaded;
    EXPECT_TRUE(loaded.Load("res://models/cube.model"));
    EXPECT_EQ(1, loaded.surfaces.Count());
    EXPECT_TRUE(Contains(Popups(), "Model file 'res://models/cube.model' not found."));
}

// ---- Model XML ----

TEST_F(ModelFileTest, XmlRoundTripKeepsEverythingTheReaderReads) {
    Model original("res://s.xml");
    model_fixtures::BuildSkinnedStrip(&original);
    ModelSurfaceMaterial* material = original.materials[0];
    material->specular[0] = 0.25f;
    material->specular_power = 12.0f;
    material->textures[0].bitmap = FakeLoadBitmap("slot0.png", 4);
    material->textures[1].bitmap = FakeLoadBitmap("skin.png", 4);
    ASSERT_TRUE(original.SaveXML("res://s.xml"));
    const std::string& text = File("res://s.xml");
    EXPECT_EQ(std::string::npos, text.find("unknown"));
    EXPECT_NE(std::string::npos, text.find("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\n <array id=\"INFO\">"));
    Model loaded;
    ASSERT_TRUE(loaded.LoadXML("res://s.xml")) << testing::PrintToString(Popups());
    // The reader optimises and sorts; the strip has nothing to optimise, so only the order of
    // its triangles may change.
    ASSERT_EQ(1, loaded.surfaces.Count());
    ModelSurface* surface = loaded.surfaces[0];
    memcpy(surface->indices, original.surfaces[0]->indices, 2 * (size_t)surface->index_count);
    // The reader completes render bucket and blend mode the same way on both.
    original.UpdateMaterialShaderEffects();
    ExpectSameModel(original, loaded, 1e-5f);
    EXPECT_EQ(nullptr, loaded.materials[0]->textures[0].bitmap);
}

TEST_F(ModelFileTest, XmlReaderMessages) {
    const std::string head = "<?xml version=\"1.0\"?>\n<root>\n";
    const std::string info = "<array id=\"INFO\"><node id=\"format\" version=\"0.9.2\"/></array>\n";
    const std::string triangle =
        "<array id=\"SURFACE_s_POSITIONS\"><node x=\"0\" y=\"0\" z=\"0\"/><node x=\"1\" y=\"0\" z=\"0\"/>"
        "<node x=\"0\" y=\"1\" z=\"0\"/></array>\n"
        "<array id=\"SURFACE_s_INDICES\"><node i=\"0\"/><node i=\"1\"/><node i=\"2\"/></array>\n";
    const std::string surface = "<array id=\"SURFACES\"><node id=\"s\" primitive_format=\"TRIANGLES\" material=\"m\"/></array>\n";
    struct Case {
        std::string body;
        bool loads;
        std::string popup;
    } cases[] = {
        {"<array id=\"INFO\"><node id=\"format\"/></array>", false,
         "Model 'res://t.xml' has no 'format' version defined. Not loading model."},
        {info, false, "Model 'res://t.xml' is missing SURFACES array."},
        {info + "<array id=\"SKELETON\"><node id=\"root\"/></array>" + surface + triangle, false,
         "Model 'res://t.xml' skeleton has no name. Each skeleton needs to be named for compatibility checks. Not loading model at all."},
        {info + "<array id=\"SURFACES\"><node id=\"s\" primitive_format=\"STRIPS\"/></array>" + triangle, false,
         "Model 'res://t.xml' surface #0 primitive_format is not TRIANGLES. 'STRIPS' is not supported."},
        {info + surface, false, "Model 'res://t.xml' is missing SURFACE_s_POSITIONS array."},
        {info + surface + "<array id=\"SURFACE_s_POSITIONS\"><node x=\"0\"/></array>", false,
         "Model 'res://t.xml' is missing SURFACE_s_INDICES array."},
        {info + surface + triangle + "<array id=\"SURFACE_s_NORMALS\"><node x=\"1\"/></array>", true,
         "Model 'res://t.xml' is SURFACE_s_NORMALS array size doesn't match vertex count (1)."},
        {info + surface + triangle + "<array id=\"SURFACE_s_TEXTURE_COORDINATES_1\"><node u=\"1\"/></array>", true,
         "Model 'res://t.xml' hasn't got SURFACE_s_TEXTURE_COORDINATES_0 defined byt has SURFACE_s_TEXTURE_COORDINATES_1. Fix xml."},
        {info + "<array id=\"MATERIALS\"><node id=\"m\" color=\"0.5\"/><node id=\"m\"/></array>" + surface + triangle, true,
         "Model res://t.xml material #1 has not got unique id ('m')."},
        {info + surface + "<array id=\"SURFACE_s_POSITIONS\"><node x=\"0\"/></array><array id=\"SURFACE_s_INDICES\"><node i=\"4\"/></array>",
         true, "Model res://t.xml Index #0 = 4 out of range (1 vertices)."},
        // Without vertices no index is in range: the surface keeps none.
        {info + surface + "<array id=\"SURFACE_s_POSITIONS\"/><array id=\"SURFACE_s_INDICES\"><node i=\"0\"/></array>",
         true, "Model res://t.xml Index #0 = 0 out of range (0 vertices)."},
    };
    for (const Case& c : cases) {
        File("res://t.xml") = head + c.body + "</root>\n";
        test_support::ClearMessages();
        Model model;
        EXPECT_EQ(c.loads, model.LoadXML("res://t.xml")) << c.popup;
        EXPECT_TRUE(Contains(Popups(), c.popup)) << c.popup << "\n" << testing::PrintToString(Popups());
        if (c.popup.find("unique") != std::string::npos) {
            ASSERT_EQ(2, model.materials.Count());
            EXPECT_FLOAT_EQ(0.5f, model.surfaces[0]->material->color[0]);
            EXPECT_EQ(model.materials[0], model.surfaces[0]->material);
        }
        if (c.popup.find("hasn't got") != std::string::npos) {
            EXPECT_EQ(nullptr, model.surfaces[0]->texture_coordinates);
        }
        for (const ModelSurface* surface : model.surfaces) {
            for (int k = 0; k < surface->index_count; k++) EXPECT_LT(surface->indices[k], surface->vertex_count) << c.popup;
        }
    }
}

TEST_F(ModelFileTest, XmlReaderValues) {
    File("res://v.xml") =
        "<?xml version=\"1.0\"?>\n<root>\n<array id=\"INFO\"><node id=\"format\" version=\"0.9.2\"/></array>\n"
        "<array id=\"MATERIALS\"><node id=\"m\" specular=\"0.5,0.5,0.5\" render_mode=\"TRANSPARENT\" tags=\"A TWO_SIDED\"/></array>\n"
        "<array id=\"SKELETON\" name=\"k\"><node id=\"root\" m11=\"1\" m22=\"1\" m33=\"1\" m44=\"1\"/></array>\n"
        "<array id=\"SURFACES\"><node id=\"s\" primitive_format=\"TRIANGLES\" material=\"m\"/></array>\n"
        "<array id=\"SURFACE_s_POSITIONS\"><node x=\"0\" y=\"0\" z=\"0\"/><node x=\"1\" y=\"0\" z=\"0\"/>"
        "<node x=\"0\" y=\"1\" z=\"0\"/></array>\n"
        "<array id=\"SURFACE_s_NORMALS\"><node nx=\"0\" ny=\"0\" nz=\"0.5\"/><node nx=\"0\" ny=\"0\" nz=\"1\"/>"
        "<node nx=\"0\" ny=\"0\" nz=\"1\"/></array>\n"
        "<array id=\"SURFACE_s_INDICES\"><node i=\"0\"/><node i=\"1\"/><node i=\"2\"/></array>\n"
        "<array id=\"SURFACE_s_VERTEX_WEIGHTS\"><node vi=\"0\" bi=\"0\" w=\"1\"/><node vi=\"1\" bi=\"0\" w=\"1\"/></array>\n"
        "</root>\n";
    Model model;
    ASSERT_TRUE(model.LoadXML("res://v.xml"));
    const ModelSurfaceMaterial* material = model.materials[0];
    EXPECT_FLOAT_EQ(1.0f, material->specular_power);
    EXPECT_EQ(1, material->render_mode);
    EXPECT_TRUE(material->two_sided);
    EXPECT_TRUE(Contains(Logs(), "Normal #0 too short in model 'res://v.xml' surface 0"));
    EXPECT_FLOAT_EQ(0.5f, model.surfaces[0]->normals[2]);
    EXPECT_EQ(0, model.surfaces[0]->vertex_weight_count);
    EXPECT_EQ(1, model.surfaces[0]->unskinned);
}

}  // namespace
