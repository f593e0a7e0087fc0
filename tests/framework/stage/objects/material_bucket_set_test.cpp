// Material render buckets against a graphics fake that records the calls: grouping by material
// equality and effect, the drawing order (by colour, nearest the eye first), skipped surfaces,
// the depth-writing state and the depth function of opaque buckets drawn after nearer surfaces.
#include "framework/stage/objects/material_bucket_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "tests/support/test_engine.h"

namespace {

std::vector<std::string> g_calls;
int g_depth_function = 3;

void SetBlend(int mode) { g_calls.push_back("blend " + std::to_string(mode)); }
void SetRenderState(int state, int value) {
    if (state == 4) g_calls.push_back("depth write " + std::to_string(value));
}
void SetRenderStateValue(int state, int value) {
    if (state != 3) return;
    g_depth_function = value;
    g_calls.push_back("depth function " + std::to_string(value));
}
int GetRenderState(int state) { return state == 3 ? g_depth_function : 0; }
void DrawVertexBuffer(dr_vertex_buffer_t*, dr_index_buffer_t*) { g_calls.push_back("draw"); }
void PushWorld(const dr_matrix4_t*) { g_calls.push_back("push"); }
void PopWorld() { g_calls.push_back("pop"); }

struct RecordingEffect : SurfaceShaderEffect {
    explicit RecordingEffect(const char* effect_name, dr_shader_t* effect_shader, bool per_surface = false)
        : per_surface_(per_surface) {
        name = effect_name;
        shader = effect_shader;
    }
    void Bind() override { g_calls.push_back(std::string(name.c_str()) + " bind"); }
    void SetDrawConstants(const ModelInstanceRecord* record) override {
        g_calls.push_back(std::string(name.c_str()) + " constants " + Id(record));
    }
    void BindTextures(const ModelSurfaceMaterial*) override { g_calls.push_back(std::string(name.c_str()) + " textures"); }
    void DrawSurface(ModelInstanceRecord* record) override {
        g_calls.push_back(std::string(name.c_str()) + " surface " + Id(record));
    }
    bool WantsPerSurfaceConstants() const override { return per_surface_; }
    static std::string Id(const ModelInstanceRecord* record) {
        return record ? std::to_string(static_cast<int>(record->custom[0])) : "null";
    }
    bool per_surface_;
};

class MaterialBucketSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        dr_graphics_api_t* g = engine_.Fake(&dr_api_t::graphics);
        g->DR_Graphics_SetBlend = SetBlend;
        g->DR_Graphics_SetRenderState = SetRenderState;
        g->DR_Graphics_SetRenderStateValue = SetRenderStateValue;
        g->DR_Graphics_GetRenderState = GetRenderState;
        g_depth_function = 3;
        g->DR_Graphics_DrawVertexBuffer = DrawVertexBuffer;
        g->DR_Graphics_PushWorldTransform = PushWorld;
        g->DR_Graphics_PopWorldTransform = PopWorld;
        g_calls.clear();
        shader_.vertex_format = 15;
        matching_.format = 15;
        other_.format = 7;
    }
    // A record numbered id with the material, the effect and a buffer in the given format.
    ModelInstanceRecord* Record(int id, ModelSurfaceMaterial* material, SurfaceShaderEffect* effect,
                                dr_vertex_buffer_t* buffer) {
        records_.emplace_back(new ModelInstanceRecord);
        ModelInstanceRecord* record = records_.back().get();
        record->custom[0] = static_cast<float>(id);
        record->material = material;
        record->effect = effect;
        record->vertex_buffer = buffer;
        record->transform = kIdentity;
        return record;
    }

    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    test_support::TestEngine engine_;
    dr_shader_t shader_;
    dr_vertex_buffer_t matching_ = {}, other_ = {};
    std::vector<std::unique_ptr<ModelInstanceRecord>> records_;
};

TEST_F(MaterialBucketSetTest, SurfacesShareABucketByMaterialEqualityAndEffect) {
    RecordingEffect a("a", &shader_), b("b", &shader_);
    ModelSurfaceMaterial red, blue, exclusive, later_pass;
    red.pass = blue.pass = exclusive.pass = 1;
    red.color[1] = 0.0f, red.blend_mode = 2, red.name = "red";
    blue.color[0] = 0.0f, blue.blend_mode = 5, blue.name = "blue";
    exclusive.pass = 1;
    exclusive.textures[2].exclusive = true;
    later_pass.pass = 2;
    MaterialBucketSet set;
    set.AddSurface(Record(1, &red, &a, &matching_));
    set.AddSurface(Record(2, &blue, &a, &matching_));       // differs only in colour, blend, name
    set.AddSurface(Record(3, &blue, &b, &matching_));       // another effect
    set.AddSurface(Record(4, &exclusive, &a, &matching_));  // never shares, not even with itself
    set.AddSurface(Record(5, &exclusive, &a, &matching_));
    set.AddSurface(Record(6, &later_pass, &a, &matching_));
    ASSERT_EQ(4, set.lists[1].Count());
    EXPECT_EQ(2, set.lists[1][0]->surfaces.Count());
    EXPECT_EQ(2, set.lists[1][0]->material.blend_mode);  // the first material's copy decides
    EXPECT_EQ(1, set.lists[1][1]->surfaces.Count());
    EXPECT_EQ(1, set.lists[1][2]->surfaces.Count());
    EXPECT_EQ(1, set.lists[1][3]->surfaces.Count());
    ASSERT_EQ(1, set.lists[2].Count());
    EXPECT_EQ(0, set.lists[0].Count());

    set.Draw(2);
    EXPECT_EQ((std::vector<std::string>{"a bind", "a constants 6", "a textures", "depth write 1", "blend 0",
                                        "a constants 6", "a surface 6"}),
              g_calls);
    set.Reset();
    EXPECT_EQ(4, set.lists[1].Count());
    EXPECT_EQ(0, set.lists[1][0]->surfaces.Count());
    set.FreeBuckets();
    EXPECT_EQ(0, set.lists[1].Count());
}

TEST_F(MaterialBucketSetTest, SurfacesOfAnotherVertexFormatOrWithoutBuffersAreSkipped) {
    RecordingEffect a("a", &shader_);
    ModelSurfaceMaterial material;
    material.pass = 1;
    material.blend_mode = 3;
    MaterialBucketSet set;
    set.AddSurface(Record(1, &material, &a, &matching_));
    set.AddSurface(Record(2, &material, &a, &other_));
    set.AddSurface(Record(3, &material, &a, nullptr));
    set.AddSurface(Record(4, &material, &a, &matching_));
    set.Draw(1);
    EXPECT_EQ((std::vector<std::string>{"a bind", "a constants 1", "a textures", "depth write 1", "blend 3",
                                        "a constants 1", "a surface 1", "a constants 4", "a surface 4"}),
              g_calls);
}

TEST_F(MaterialBucketSetTest, ATransparentBucketLeavesDepthWritingOffForTheNextUntilOneSetsIt) {
    RecordingEffect a("a", &shader_), b("b", &shader_), c("c", &shader_);
    ModelSurfaceMaterial glass, any, solid;
    glass.pass = any.pass = solid.pass = 1;
    glass.render_mode = 1;
    any.render_mode = 2;
    solid.render_mode = 0;
    MaterialBucketSet set;
    set.AddSurface(Record(1, &glass, &a, &matching_));
    set.AddSurface(Record(2, &any, &b, &matching_));
    set.AddSurface(Record(3, &solid, &c, &matching_));
    set.Draw(1);
    std::vector<std::string> depth;
    for (const std::string& call : g_calls)
        if (call.rfind("depth", 0) == 0 || call.find("bind") != std::string::npos) depth.push_back(call);
    EXPECT_EQ((std::vector<std::string>{"a bind", "depth write 0", "b bind", "c bind", "depth write 1"}), depth);
}

TEST_F(MaterialBucketSetTest, OpaqueFirstPassBucketsDrawTheirSurfacesGroupedByColourOthersInTheirOrder) {
    struct Case {
        const char* name;
        int pass, render_mode, blend_mode;
        std::vector<std::string> surfaces;  // records 1..4 coloured red, white, red, white
    } cases[] = {
        {"opaque, replacing, first pass", 1, 0, 3, {"1", "3", "2", "4"}},
        {"blended", 1, 0, 1, {"1", "2", "3", "4"}},
        {"transparent", 1, 1, 3, {"1", "2", "3", "4"}},
        {"any render mode", 1, 2, 3, {"1", "2", "3", "4"}},
        {"a later pass", 2, 0, 3, {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEffect a("a", &shader_);
        ModelSurfaceMaterial material;
        material.pass = c.pass;
        material.render_mode = c.render_mode;
        material.blend_mode = c.blend_mode;
        MaterialBucketSet set;
        for (int id = 1; id <= 4; id++) {
            ModelInstanceRecord* record = Record(id, &material, &a, &matching_);
            if (id % 2 == 1) record->color[1] = record->color[2] = 0.0f;
            set.AddSurface(record);
        }
        g_calls.clear();
        set.Draw(c.pass);
        std::vector<std::string> drawn;
        for (const std::string& call : g_calls)
            if (call.rfind("a surface ", 0) == 0) drawn.push_back(call.substr(10));
        EXPECT_EQ(c.surfaces, drawn);
        set.FreeBuckets();
    }
}

// The surfaces' names in the order drawn.
std::vector<std::string> Drawn(const char* effect) {
    std::vector<std::string> drawn;
    const std::string prefix = std::string(effect) + " surface ";
    for (const std::string& call : g_calls)
        if (call.rfind(prefix, 0) == 0) drawn.push_back(call.substr(prefix.size()));
    return drawn;
}

TEST_F(MaterialBucketSetTest, OpaqueFirstPassSurfacesComeNearestTheEyeFirstWithinTheirColour) {
    // Records 1..5 placed along x (the surfaces' centres are their instances' positions); 2 and 4
    // are as far from the eye at the origin, 5 is behind it but the nearest.
    const float x[5] = {30, 10, 20, 10, -5};
    float transforms[5][16];
    struct Case {
        const char* name;
        int blend_mode;
        bool eye, red_first_and_third;
        std::vector<std::string> surfaces;
    } cases[] = {
        {"nearest first, ties in their order", 3, true, false, {"5", "2", "4", "3", "1"}},
        {"by colour, then nearest first", 3, true, true, {"3", "1", "5", "2", "4"}},
        {"without an eye, in their order", 3, false, false, {"1", "2", "3", "4", "5"}},
        {"blended, in their order", 1, true, false, {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEffect a("a", &shader_);
        ModelSurfaceMaterial material;
        material.pass = 1;
        material.blend_mode = c.blend_mode;
        MaterialBucketSet set;
        const float eye[3] = {0, 0, 0};
        set.eye = c.eye ? eye : nullptr;
        for (int id = 1; id <= 5; id++) {
            float* m = transforms[id - 1];
            for (int k = 0; k < 16; k++) m[k] = kIdentity[k];
            m[3] = x[id - 1];
            ModelInstanceRecord* record = Record(id, &material, &a, &matching_);
            record->transform = m;
            if (c.red_first_and_third && (id == 1 || id == 3)) record->color[1] = record->color[2] = 0.0f;
            set.AddSurface(record);
        }
        g_calls.clear();
        set.Draw(1);
        EXPECT_EQ(c.surfaces, Drawn("a"));
        set.FreeBuckets();
    }
}

TEST_F(MaterialBucketSetTest, OpaqueBucketsApartFromTheRestAndAfterNearerSurfacesOnlyWhereStrictlyNearer) {
    RecordingEffect a("a", &shader_), b("b", &shader_);
    ModelSurfaceMaterial opaque, blended;
    opaque.pass = blended.pass = 1;
    opaque.blend_mode = 3;
    blended.blend_mode = 1;
    MaterialBucketSet set;
    set.AddSurface(Record(1, &blended, &b, &matching_));
    set.AddSurface(Record(2, &opaque, &a, &matching_));
    set.AddSurface(Record(3, &blended, &b, &matching_));

    set.Draw(1, MaterialBucketSet::Buckets::kOpaque);
    EXPECT_EQ(std::vector<std::string>{"2"}, Drawn("a"));
    EXPECT_TRUE(Drawn("b").empty());
    g_calls.clear();
    set.Draw(1, MaterialBucketSet::Buckets::kNotOpaque);
    EXPECT_TRUE(Drawn("a").empty());
    EXPECT_EQ((std::vector<std::string>{"1", "3"}), Drawn("b"));

    // After nearer surfaces the opaque bucket tests LESS (GL_NEVER + 1) and puts the pass's
    // function back; the blended ones keep it. Without the flag nothing changes it.
    for (bool after_nearer : {true, false}) {
        SCOPED_TRACE(after_nearer);
        set.opaque_after_nearer = after_nearer;
        g_calls.clear();
        set.Draw(1);
        std::vector<std::string> order;
        for (const std::string& call : g_calls)
            if (call.rfind("depth function", 0) == 0 || call.find(" surface ") != std::string::npos) order.push_back(call);
        if (after_nearer) {
            EXPECT_EQ((std::vector<std::string>{"b surface 1", "b surface 3", "depth function 1", "a surface 2",
                                                "depth function 3"}),
                      order);
        } else {
            EXPECT_EQ((std::vector<std::string>{"b surface 1", "b surface 3", "a surface 2"}), order);
        }
        EXPECT_EQ(3, g_depth_function);
    }
}

TEST_F(MaterialBucketSetTest, DepthBucketsDrawStaticGeometryWithoutTransforms) {
    RecordingEffect skinned("s", &shader_, true), plain("p", &shader_);
    ModelSurfaceMaterial material;
    DepthBucketList list;
    ModelInstance dynamic_instance, static_instance;
    // Instances hold their own records; the list only needs the records' fields.
    ModelInstanceRecord dynamic_records[2], static_records[1];
    dynamic_instance.records = dynamic_records, dynamic_instance.record_count = 2;
    static_instance.records = static_records, static_instance.record_count = 1;
    for (int i = 0; i < 2; i++) {
        dynamic_records[i].custom[0] = static_cast<float>(i + 1);
        dynamic_records[i].effect = &skinned;
        dynamic_records[i].material = &material;
        dynamic_records[i].vertex_buffer = &matching_;
        dynamic_records[i].transform = kIdentity;
    }
    static_records[0].custom[0] = 9;
    static_records[0].effect = &plain;
    static_records[0].material = &material;
    static_records[0].vertex_buffer = &matching_;
    list.AddModelInstance(&dynamic_instance, false);
    list.AddModelInstance(&static_instance, true);
    ASSERT_EQ(2, list.buckets.Count());
    list.Draw();
    EXPECT_EQ((std::vector<std::string>{"s bind", "s constants 1", "s textures", "depth write 1", "blend 0",
                                        "s constants 1", "s constants 1", "push", "draw", "pop", "s constants 2",
                                        "push", "draw", "pop", "p bind", "p constants 9", "p textures",
                                        "depth write 1", "blend 0", "p constants 9", "draw"}),
              g_calls);
    dynamic_instance.records = static_instance.records = nullptr;
    list.FreeBuckets();
    EXPECT_EQ(0, list.buckets.Count());
}

}  // namespace
