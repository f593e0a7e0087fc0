// The shader effect registry against a fake graphics table whose shaders are records the test
// describes (texture inputs and user parameters) and in-memory description files.
#include "framework/render/shader_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/root_services.h"
#include "engine/core/threading.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect_image.h"
#include "framework/render/shader_effect_surface.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "tests/support/memory_files.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

struct FakeShader {
    dr_shader_t shader;
    std::map<std::string, std::string> user;
};

// The shaders the fake graphics hands out, by file name; a file without a description gives a
// shader without inputs or parameters.
std::map<std::string, std::unique_ptr<FakeShader>>& Shaders() {
    static std::map<std::string, std::unique_ptr<FakeShader>> shaders;
    return shaders;
}
std::mutex g_shaders_mutex;

FakeShader* Describe(const std::string& file) {
    std::lock_guard<std::mutex> lock(g_shaders_mutex);
    std::unique_ptr<FakeShader>& slot = Shaders()[file];
    if (!slot) slot.reset(new FakeShader);
    return slot.get();
}

dr_shader_t* GetShader(const char* name) { return &Describe(name)->shader; }

const char* UserParameter(dr_shader_t* shader, const char* name) {
    std::lock_guard<std::mutex> lock(g_shaders_mutex);
    for (auto& entry : Shaders()) {
        if (&entry.second->shader != shader) continue;
        auto found = entry.second->user.find(name);
        return found == entry.second->user.end() ? nullptr : found->second.c_str();
    }
    return nullptr;
}

int NoConstant(dr_shader_t*, const char*) { return -1; }
bool Reload(dr_shader_t* shader) {
    shader->source_stamp++;
    return true;
}
void SetShader(dr_shader_t*) {}

std::vector<std::unique_ptr<dr_bitmap_t>> g_bitmaps;
dr_bitmap_t g_none;
dr_bitmap_t* GetBitmap(const char*) { return &g_none; }
dr_bitmap_t* CreateBitmap(const char*, const dr_bitmap_params_t* params) {
    g_bitmaps.emplace_back(new dr_bitmap_t());
    dr_bitmap_t* bitmap = g_bitmaps.back().get();
    bitmap->width = bitmap->pixel_width = bitmap->texture_width = params->width;
    bitmap->height = bitmap->pixel_height = bitmap->texture_height = params->height;
    return bitmap;
}
void ResizeBitmap(dr_bitmap_t* bitmap, int width, int height) {
    bitmap->width = bitmap->pixel_width = bitmap->texture_width = width;
    bitmap->height = bitmap->pixel_height = bitmap->texture_height = height;
}
void ReleaseBitmap(dr_bitmap_t*) {}

// The memory files of the folder that end in the wildcard's extension, in name order.
dr_string_list_t* FindFiles(const char* path, const char*, bool) {
    std::vector<std::string> names;
    {
        test_support::MemoryFileTable& table = test_support::MemoryFiles();
        std::lock_guard<std::mutex> lock(table.mutex);
        for (auto& file : table.files) {
            const std::string& name = file.first;
            if (name.rfind(path, 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                names.push_back(name);
        }
    }
    dr_string_list_t* list = new dr_string_list_t;
    list->count = static_cast<int>(names.size());
    list->items = new char*[names.size() + 1];
    for (size_t i = 0; i < names.size(); i++) list->items[i] = strdup(names[i].c_str());
    return list;
}

const char* const kBuiltInFiles[] = {"shaders/gaussian-blur.xml", "shaders/high-pass.xml",
                                     "shaders/hue-saturation-brightness.xml", "shaders/distance-field-Outline.xml",
                                     "shaders/distance-field-Shadow.xml"};

class ShaderEffectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.RecordMessages();
        dr_file_system_api_t* fs = test_support::UseMemoryFiles(engine_);
        fs->DR_FileSystem_FindFiles = FindFiles;
        engine_.Set(&dr_api_t::DR_ReleaseStringList, DR_ReleaseStringList);
        dr_graphics_api_t* g = engine_.Fake(&dr_api_t::graphics);
        g->DR_Graphics_GetShader = GetShader;
        g->DR_Graphics_GetShaderUserParameter = UserParameter;
        g->DR_Graphics_GetShaderPixelConstantIndex = NoConstant;
        g->DR_Graphics_GetShaderVertexConstantIndex = NoConstant;
        g->DR_Graphics_ReleaseShader = Reload;
        g->DR_Graphics_SetShader = SetShader;
        g->DR_Graphics_GetBitmap = GetBitmap;
        g->DR_Graphics_CreateBitmap = CreateBitmap;
        g->DR_Graphics_ResizeBitmap = ResizeBitmap;
        g->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        for (const char* file : kBuiltInFiles) Files()[file] = "<root/>";
    }
    void TearDown() override {
        registry().Shutdown();
        Shaders().clear();
        g_bitmaps.clear();
    }
    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }
    static ShaderEffectRegistry& registry() { return ShaderEffectRegistry::Instance(); }
    static std::vector<std::string> Popups() {
        std::vector<std::string> popups;
        for (const auto& m : test_support::Messages())
            if (m.kind == test_support::MessageKind::kPopup) popups.push_back(m.text);
        return popups;
    }
    // A material description file whose shader has the given priority and texture inputs.
    static void AddMaterialFile(const std::string& file, const char* priority, std::vector<std::string> inputs = {}) {
        Files()[file] = "<root/>";
        FakeShader* shader = Describe(file);
        if (priority) shader->user["priority"] = priority;
        shader->shader.texture_count = static_cast<int>(inputs.size());
        for (size_t i = 0; i < inputs.size(); i++) shader->shader.textures[i].name = inputs[i].c_str();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (ShaderEffect* effect : registry().GetEffects()) names.push_back(effect->name.c_str());
        return names;
    }

    test_support::TestEngine engine_;
};

TEST_F(ShaderEffectRegistryTest, InitAddsBuiltInsAndScansTheThreePrefixesOnly) {
    AddMaterialFile("shaders/material-Lit.xml", "5", {"diffuse_map"});
    Files()["shaders/depth-material-Static.xml"] = "<root/>";
    Files()["shaders/ui-Glow.xml"] = "<root/>";
    Files()["shaders/material.xml"] = "<root/>";
    Files()["shaders/ui-Other.txt"] = "<root/>";
    registry().Init();

    const std::vector<std::string> names = Names();
    ASSERT_EQ(8u, names.size());
    EXPECT_EQ("Lit", names[0]);  // the only effect above priority 0
    EXPECT_EQ(SHADER_EFFECT_SURFACE_MATERIAL, registry().FindEffect("Lit")->kind);
    EXPECT_EQ(SHADER_EFFECT_SURFACE_MATERIAL_DEPTH, registry().FindEffect("Static")->kind);
    EXPECT_EQ(SHADER_EFFECT_UI, registry().FindEffect("Glow")->kind);
    for (const char* id : {"GaussianBlur", "HighPass", "HueSaturationBrightness", "DistanceFieldOutline",
                           "DistanceFieldShadow"})
        EXPECT_NE(nullptr, registry().FindEffect(id)) << id;
    EXPECT_EQ(nullptr, registry().FindEffect(""));
    EXPECT_EQ(nullptr, registry().FindEffect("Other"));
    std::vector<std::string> prints;
    for (const auto& m : test_support::Messages())
        if (m.kind == test_support::MessageKind::kDebugPrint && m.text.rfind("Shader Effect ", 0) == 0)
            prints.push_back(m.text);
    ASSERT_EQ(8u, prints.size());
    EXPECT_EQ("Shader Effect Lit priority 5", prints[0]);
    EXPECT_TRUE(Popups().empty());
}

TEST_F(ShaderEffectRegistryTest, AmongEqualPrioritiesTheLaterAddedComesFirst) {
    AddMaterialFile("shaders/material-A.xml", "5", {"diffuse_map"});
    AddMaterialFile("shaders/material-B.xml", "5", {"diffuse_map"});
    AddMaterialFile("shaders/material-C.xml", "7", {"diffuse_map"});
    registry().Init();
    const std::vector<std::string> names = Names();
    EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), std::vector<std::string>(names.begin(), names.begin() + 3));
    ModelSurfaceMaterial material;
    material.textures[1].bitmap = &g_none;
    EXPECT_EQ(registry().FindEffect("C"), registry().FindSurfaceMaterialEffect(&material, false, false));
}

TEST_F(ShaderEffectRegistryTest, DuplicateIdsAreReportedAndTheKindFilterSeesOnlyTheFirst) {
    AddMaterialFile("shaders/material-X.xml", nullptr);
    Files()["shaders/ui-X.xml"] = "<root/>";
    registry().Init();
    EXPECT_EQ((std::vector<std::string>{
                  "Multiple shader effects with same id 'X'. Shaders 'shaders/material-X.xml' and 'shaders/ui-X.xml'."}),
              Popups());
    EXPECT_NE(nullptr, registry().GetSurfaceMaterialEffect("X"));
    EXPECT_EQ(nullptr, registry().GetUIShaderEffect("X"));
}

TEST_F(ShaderEffectRegistryTest, AnUnsupportedTextureInputIsReportedAndKeepsTheEffectFromBeingChosen) {
    AddMaterialFile("shaders/material-Odd.xml", "3", {"diffuse_map", "lightmap"});
    AddMaterialFile("shaders/material-Plain.xml", "1", {"diffuse_map", "environment_map"});
    registry().Init();
    EXPECT_EQ((std::vector<std::string>{"Shader effect 'Odd' shader 'shaders/material-Odd.xml' is using unsupported "
                                        "ModelSurfaceMaterial::TextureSlot name 'lightmap'."}),
              Popups());
    ModelSurfaceMaterial material;
    material.textures[1].bitmap = &g_none;
    EXPECT_EQ(registry().FindEffect("Plain"), registry().FindSurfaceMaterialEffect(&material, false, false));
    material.textures[1].bitmap = nullptr;  // the diffuse input has nothing to bind
    EXPECT_EQ(nullptr, registry().FindSurfaceMaterialEffect(&material, false, false));
}

TEST_F(ShaderEffectRegistryTest, RenderModeParameterDecidesWhichMaterialsAreAccepted) {
    const struct {
        const char* mode;
        bool opaque, transparent;
    } cases[] = {{"ANY", true, true}, {nullptr, true, true}, {"TRANSPARENT", false, true}, {"SOMETHING", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "absent");
        Files()["shaders/material-M.xml"] = "<root/>";
        if (c.mode) Describe("shaders/material-M.xml")->user["render_mode"] = c.mode;
        else Describe("shaders/material-M.xml")->user.erase("render_mode");
        ShaderEffectModelSurfaceMaterial effect("M", "shaders/material-M.xml");
        effect.ReadShaderParameters();
        ModelSurfaceMaterial material;
        material.render_mode = 0;
        EXPECT_EQ(c.opaque, effect.AcceptsMaterial(&material, false, false));
        material.render_mode = 1;
        EXPECT_EQ(c.transparent, effect.AcceptsMaterial(&material, false, false));
    }
}

TEST_F(ShaderEffectRegistryTest, ReloadAllDropsEffectsWhoseDescriptionWasDeletedAndAddsNewOnes) {
    AddMaterialFile("shaders/material-Gone.xml", nullptr);
    registry().Init();
    ShaderEffect* gone = registry().FindEffect("Gone");
    ASSERT_NE(nullptr, gone);
    Files().erase("shaders/material-Gone.xml");
    AddMaterialFile("shaders/material-New.xml", "2");
    test_support::ClearMessages();
    registry().ReloadAll();
    EXPECT_EQ(nullptr, registry().FindEffect("Gone"));
    EXPECT_EQ("New", Names()[0]);
    EXPECT_TRUE(Popups().empty());
    delete gone;  // a removed effect is left to whoever still holds it
}

TEST_F(ShaderEffectRegistryTest, RenderTargetsAreReusedAndGrownToTheLargerSize) {
    registry().Init();
    dr_bitmap_t* first = registry().AcquireRenderTarget(100, 50);
    ASSERT_NE(nullptr, first);
    registry().ReleaseRenderTarget(first);
    dr_bitmap_t* second = registry().AcquireRenderTarget(200, 20);
    EXPECT_EQ(first, second);
    EXPECT_EQ(200, second->texture_width);
    EXPECT_EQ(50, second->texture_height);
    EXPECT_EQ(200, second->width);
    EXPECT_EQ(20, second->height);
    dr_bitmap_t* third = registry().AcquireRenderTarget(10, 10);
    EXPECT_NE(second, third);
    registry().ReleaseRenderTarget(second);
    registry().ReleaseRenderTarget(third);
}

TEST_F(ShaderEffectRegistryTest, AMissingShaderFileIsReportedOnceAtBinds) {
    registry().Init();
    test_support::ClearMessages();
    ShaderEffectUI* effect = new ShaderEffectUI("Lost", "shaders/ui-Lost.xml");
    registry().Add(effect);
    EXPECT_EQ(nullptr, effect->shader);
    for (int i = 0; i < 3; i++) effect->Bind();
    EXPECT_EQ((std::vector<std::string>{"Shader 'shaders/ui-Lost.xml' not found.",
                                        "Shader 'shaders/ui-Lost.xml' not found."}),
              Popups());
}

TEST_F(ShaderEffectRegistryTest, DepthEffectsAreChosenBySkinningAndTextureNeed) {
    AddMaterialFile("shaders/depth-material-Plain.xml", nullptr);
    AddMaterialFile("shaders/depth-material-AlphaTested.xml", nullptr, {"diffuse_map"});
    registry().Init();
    ModelSurfaceMaterial material;
    ModelSurface surface;
    surface.material = &material;
    EXPECT_EQ(registry().FindEffect("Plain"), registry().FindDepthEffect(&surface));
    material.has_alpha = true;
    EXPECT_EQ(registry().FindEffect("AlphaTested"), registry().FindDepthEffect(&surface));
    surface.material = nullptr;
}

TEST(ShaderEffectGaussianBlurTest, KernelIsSymmetricAndSumsToOne) {
    float offsets[64], weights[64];
    ShaderEffectGaussianBlur::ComputeKernel(0.25f, 1.0f, offsets, weights);
    float sum = 0.0f;
    for (int i = 0; i < 16; i++) sum += weights[4 * i];
    EXPECT_NEAR(1.0f, sum, 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, offsets[0]);
    EXPECT_NEAR(0.18703534f + 0.1179519f, weights[0], 1e-6f);
    // Taps come in mirrored pairs, each between two texels and further out than the last.
    float last = 0.0f;
    for (int pair = 1; pair <= 7; pair++) {
        SCOPED_TRACE(pair);
        const float right = offsets[4 * (2 * pair - 1)], left = offsets[4 * (2 * pair)];
        EXPECT_FLOAT_EQ(-right, left);
        EXPECT_FLOAT_EQ(weights[4 * (2 * pair - 1)], weights[4 * (2 * pair)]);
        EXPECT_GE(right, (2 * pair - 1) * 0.25f);
        EXPECT_LE(right, 2 * pair * 0.25f);
        EXPECT_GT(right, last);
        last = right;
    }
    EXPECT_FLOAT_EQ(0.0f, weights[4 * 15]);
}

// Effects added on a loading thread while the main thread looks them up by name and material.
TEST_F(ShaderEffectRegistryTest, ThreadedAddsAndLookups) {
    registry().Init();
    for (int i = 0; i < 40; i++) AddMaterialFile("shaders/material-T" + std::to_string(i) + ".xml", "1", {"diffuse_map"});
    std::atomic<bool> done{false};
    std::thread loader([&] {
        registry().LoadEffectDescriptions(SHADER_EFFECT_SURFACE_MATERIAL, "shaders/", "material");
        done = true;
    });
    ModelSurfaceMaterial material;
    material.textures[1].bitmap = &g_none;
    int lookups = 0;
    while (!done || lookups < 100) {
        registry().FindEffect("T39");
        registry().FindSurfaceMaterialEffect(&material, false, false);
        lookups++;
    }
    loader.join();
    EXPECT_NE(nullptr, registry().FindEffect("T39"));
}

}  // namespace

namespace {

namespace background_copy {

std::map<std::string, dr_bitmap_t*>& Named() {
    static std::map<std::string, dr_bitmap_t*> named;
    return named;
}
dr_bitmap_t g_copy = {};
int g_created = 0, g_resized = 0;
dr_bitmap_t* g_bound = nullptr;
std::vector<dr_bitmap_t*> g_quads;

dr_bitmap_t* Create(const char* name, const dr_bitmap_params_t* params) {
    g_created++;
    g_copy = dr_bitmap_t{};
    g_copy.width = params->width;
    g_copy.height = params->height;
    g_copy.format = params->format;
    Named()[name] = &g_copy;
    return &g_copy;
}
dr_bitmap_t* Get(const char* name) {
    auto found = Named().find(name);
    return found == Named().end() ? nullptr : found->second;
}
void Resize(dr_bitmap_t* bitmap, int width, int height) {
    g_resized++;
    bitmap->width = width;
    bitmap->height = height;
}
void SetTexture(int, dr_bitmap_t* bitmap) { g_bound = bitmap; }
void Quad(dr_bitmap_t* bitmap, const dr_batch_vertex_t*) { g_quads.push_back(bitmap); }

}  // namespace background_copy

// An effect that samples the background gets the screens drawn so far: the screen manager's
// colour target copied into "SMAN_BG_TEX_COPY", made once and resized with the source.
TEST(ShaderEffectUITest, ABackgroundSamplerGetsACopyOfTheScreensBelow) {
    using namespace background_copy;
    test_support::TestEngine engine;
    engine.RecordMessages();
    dr_graphics_api_t* g = engine.Fake(&dr_api_t::graphics);
    DRI_FillRecordingGraphicsTable(g);
    DRI_FillRecordingShapeAndTextSlots(g);
    g->DR_Graphics_CreateBitmap = Create;
    g->DR_Graphics_GetBitmap = Get;
    g->DR_Graphics_ResizeBitmap = Resize;
    g->DR_Graphics_SetTexture = SetTexture;
    g->DR_Graphics_DrawBitmapQuad = Quad;
    DRI_ResetRecordingGraphics();
    Named().clear();
    g_created = g_resized = 0;
    g_quads.clear();
    ScreenManager& manager = ScreenManager::Instance();
    dr_bitmap_t* saved_target = manager.render_target_color;
    dr_bitmap_t* saved_copy = manager.background_copy;
    manager.background_copy = nullptr;
    dr_bitmap_t screens = {};
    screens.width = 320, screens.height = 200, screens.format = 1;
    const struct {
        dr_bitmap_t* target;
        int width;
        bool bound;
        int created, resized, copies;
    } cases[] = {
        {nullptr, 320, false, 0, 0, 0},   // drawn straight to the screen: nothing to copy
        {&screens, 320, true, 1, 0, 1},
        {&screens, 320, true, 1, 0, 2},   // the same target again
        {&screens, 640, true, 1, 1, 3},   // the screens grew
    };
    ShaderEffectUI effect("Fade", nullptr);
    effect.background_input = 0;
    // The bottom entries a started renderer has: the screen and the view.
    g->DR_Graphics_PushRenderTarget(nullptr);
    g->DR_Graphics_PushViewTransform(nullptr);
    const int32_t targets = DRI_GetRecordingGraphicsState()->render_target_top;
    test_support::ClearMessages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        manager.render_target_color = c.target;
        screens.width = c.width;
        g_bound = &screens;
        effect.SetTransitionKeys(nullptr, 0.0f);
        EXPECT_EQ(g_bound, c.bound ? &g_copy : nullptr);
        EXPECT_EQ(g_created, c.created);
        EXPECT_EQ(g_resized, c.resized);
        ASSERT_EQ(static_cast<int>(g_quads.size()), c.copies);
        if (c.copies) {
            EXPECT_EQ(g_quads.back(), &screens);
        }
        if (c.bound) {
            EXPECT_EQ(g_copy.width, c.width);
        }
    }
    // Every push was popped, none too many.
    EXPECT_EQ(DRI_GetRecordingGraphicsState()->render_target_top, targets);
    for (const auto& message : test_support::RecordedMessageList()) ADD_FAILURE() << message.text;
    DRI_ResetRecordingGraphics();
    manager.render_target_color = saved_target;
    manager.background_copy = saved_copy;
    Named().clear();
}

TEST(ShaderEffectUITest, TransitionAndTimeKeysFollowTheScreenAndTheClock) {
    const struct {
        float progress;
        bool leaving;
        float direction;
    } cases[] = {{0.5f, false, 1.0f}, {1.0f, false, 0.0f}, {0.5f, true, -1.0f}, {0.0f, true, 0.0f}};
    ScreenManager& manager = ScreenManager::Instance();
    const int64_t saved_time = manager.ui_time;
    manager.ui_time = 123456;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress + (c.leaving ? 10 : 0));
        ShaderEffectUI effect("Fade", nullptr);
        effect.transition_keys[3] = 7.0f;
        Screen screen;
        screen.transition_phase = c.progress;
        screen.leaving = c.leaving;
        screen.cycle = 0.25f;
        effect.SetTransitionKeys(&screen, 2.5f);
        EXPECT_FLOAT_EQ(c.progress, effect.transition_keys[0]);
        EXPECT_FLOAT_EQ(0.25f, effect.transition_keys[1]);
        EXPECT_FLOAT_EQ(c.direction, effect.transition_keys[2]);
        EXPECT_FLOAT_EQ(7.0f, effect.transition_keys[3]);
        EXPECT_FLOAT_EQ(123.456f, effect.time_keys[0]);
        EXPECT_FLOAT_EQ(3456 * 0.001f / 10.0f, effect.time_keys[1]);
        EXPECT_FLOAT_EQ(23456 * 0.001f / 100.0f, effect.time_keys[2]);
        EXPECT_FLOAT_EQ(2.5f, effect.time_keys[3]);
    }
    manager.ui_time = saved_time;
}

}  // namespace
