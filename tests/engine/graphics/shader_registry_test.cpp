// The shader registry on a real headless context and a temporary resource directory: compiled
// ESSL files load and draw, a missing one fails with its message, the registry's limit, the
// constants' dirty marks, tags, the built-in shaders on both targets, creation asked for by a
// worker thread, reloading, user parameters, the renderer's start and stop, and the shader
// slots of the graphics table.
#include "engine/graphics/renderer/shader_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/renderer/batch_renderer.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/gl_test_context.h"
#include "tests/support/log_capture.h"

namespace {

const int kSize = 32;

const char* const kTintXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
    "<array id=\"info\"><node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"4\"/>"
    "<node id=\"tags\" value=\"TINT;FLAT\"/></array>\n"
    "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/><node id=\"color\" semantic=\"COLOR\"/>"
    "<node id=\"uv\" semantic=\"TEXTURE_COORDINATE_0\"/></array>\n"
    "<array id=\"vertex_constants\"><node id=\"wvp\" type=\"FLOAT4X4\" semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\"/></array>\n"
    "<array id=\"pixel_constants\"><node id=\"tint\" type=\"FLOAT4\"/></array>\n"
    "<array id=\"pixel_output\"><node id=\"color\"/></array>\n"
    // Sources for another target only: on ESSL30 the compiled files are the only code.
    "<array id=\"sources\"><node type=\"vertex\" target=\"ESSL20\"><![CDATA[void main() {}]]></node>"
    "<node type=\"pixel\" target=\"ESSL20\"><![CDATA[void main() {}]]></node></array>\n"
    "<array id=\"user\"><node id=\"priority\" value=\"5\"/><node id=\"render_mode\" value=\"ADD\"/>"
    "<node id=\"material_tag\"/></array>\n"
    "</root>\n";
// The tint shader in the shader language, with no compiled files: translated at load.
const char* const kTranslatedXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
    "<array id=\"info\"><node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"4\"/></array>\n"
    "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/><node id=\"color\" semantic=\"COLOR\"/>"
    "<node id=\"uv\" semantic=\"TEXTURE_COORDINATE_0\"/></array>\n"
    "<array id=\"vertex_constants\"><node id=\"wvp\" type=\"FLOAT4X4\" semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\"/></array>\n"
    "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/>"
    "<node id=\"color\" type=\"FLOAT4\" semantic=\"COLOR\"/></array>\n"
    "<array id=\"pixel_constants\"><node id=\"tint\" type=\"FLOAT4\"/></array>\n"
    "<array id=\"pixel_output\"><node id=\"color\"/></array>\n"
    "<array id=\"sources\"><node type=\"vertex\"><![CDATA[\nvoid main()\n{\n"
    "\toutput.position = input.position * constants.wvp;\n\toutput.color = input.color;\n}\n]]></node>"
    "<node type=\"pixel\"><![CDATA[\nvoid main()\n{\n\toutput.color = input.color * constants.tint;\n}\n]]></node>"
    "</array>\n</root>\n";
const char* const kTintVertex =
    "in vec4 _in_position;\n"
    "in vec4 _in_color;\n"
    "uniform mat4 _const_wvp;\n"
    "out vec4 _vary_color;\n"
    "void main() { _vary_color = _in_color; gl_Position = _in_position * _const_wvp; }\n";
const char* const kTintPixel =
    "precision mediump float;\n"
    "in vec4 _vary_color;\n"
    "uniform vec4 _const_tint;\n"
    "layout(location = 0) out vec4 _out_color;\n"
    "void main() { _out_color = _vary_color * _const_tint; }\n";
const char* const kInvertPixel =
    "precision mediump float;\n"
    "in vec4 _vary_color;\n"
    "uniform vec4 _const_tint;\n"
    "layout(location = 0) out vec4 _out_color;\n"
    "void main() { _out_color = vec4(1.0) - _vary_color * _const_tint; }\n";

class ShaderRegistryTest : public fs_test::FileSystemTest {
protected:
    static void SetUpTestSuite() {
        fs_test::FileSystemTest::SetUpTestSuite();
        opened_ = gl_.Open(kSize, kSize);
    }
    static void TearDownTestSuite() { gl_.Close(); }

    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        ASSERT_TRUE(opened_) << SDL_GetError();
        DRI_Engine.autoscale = false;
        DRI_Engine.overlay_zoom = 1.0f;
        DR_FileSystem_AddSearchPath("res://", false);
        Start(nullptr);
    }
    void TearDown() override {
        registry_.reset();
        DataManager::GetEngineInstance().UnloadDatabaseByName("shaders/tint.xml");
        DataManager::GetEngineInstance().UnloadDatabaseByName("shaders/lost.xml");
        fs_test::FileSystemTest::TearDown();
    }

    void Start(const char* opengl_version) {
        registry_.reset();
        backend_ = std::make_unique<RendererImplementation>(&context_, kSize, kSize);
        backend_->ParseVersionOverride(opengl_version);
        ASSERT_TRUE(backend_->InitGL());
        renderer_ = std::make_unique<HighLevelRenderer>(backend_.get());
        registry_ = std::make_unique<ShaderRegistry>(backend_.get(), renderer_.get());
    }

    void Write(const std::string& name, const std::string& content) {
        fs_test::MakeDirectories(res + "/" + name.substr(0, name.rfind('/')));
        fs_test::WriteNative(res + "/" + name, content);
    }
    // The tint shader under shaders/<base>.xml with its ESSL30 pair.
    void WriteTint(const std::string& base) {
        Write("shaders/" + base + ".xml", kTintXml);
        Write("shaders/ESSL30/" + base + ".vertex", kTintVertex);
        Write("shaders/ESSL30/" + base + ".pixel", kTintPixel);
    }
    static int CountLines(const test_support::LogCapture& log, const std::string& text) {
        int count = 0;
        for (const std::string& line : log.Lines()) count += line.find(text) != std::string::npos;
        return count;
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    test_support::TestGLContext context_;
    std::unique_ptr<RendererImplementation> backend_;
    std::unique_ptr<HighLevelRenderer> renderer_;
    std::unique_ptr<ShaderRegistry> registry_;
};
test_support::OffscreenGL ShaderRegistryTest::gl_;
bool ShaderRegistryTest::opened_ = false;

TEST(ShaderCompiledFiles, PathFollowsTargetFolderAndStage) {
    struct Case {
        const char* name;
        uint32_t target;
        int stage;
        const char* path;
    } cases[] = {
        {"shaders/gaussian-blur.xml", ShaderTool::kTargetESSL30, 0, "shaders/ESSL30/gaussian-blur.vertex"},
        {"shaders/gaussian-blur.xml", ShaderTool::kTargetESSL20, 1, "shaders/ESSL20/gaussian-blur.pixel"},
        {"shaders/fx/glow.xml", ShaderTool::kTargetESSL30, 0, "shaders/ESSL30/fx/glow.vertex"},
        {"shaders/plain", ShaderTool::kTargetESSL30, 1, "shaders/ESSL30/plain.pixel"},
        {"shaders/a.b/c", ShaderTool::kTargetESSL30, 0, "shaders/ESSL30/a.b/c.vertex"},
        {"shaders/x.xml", ShaderTool::kTargetHLSL11, 0, "shaders/HLSL11/bin/x.vertex"},
        {"other/x.xml", ShaderTool::kTargetESSL30, 0, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.path, ShaderRegistry::CompiledFilePath(c.name, c.target, c.stage).c_str()) << c.name;
}

TEST_F(ShaderRegistryTest, BuiltInShadersCompileOnBothTargets) {
    for (const char* version : {(const char*)nullptr, "2.0"}) {
        SCOPED_TRACE(version ? version : "3");
        Start(version);
        test_support::LogCapture log;
        EXPECT_TRUE(registry_->CreateBuiltInShaders());
        EXPECT_EQ(0, (int)log.Lines().size()) << (log.Lines().empty() ? "" : log.Lines()[0]);
        ASSERT_NE(nullptr, renderer_->default_shader);
        EXPECT_EQ(1, renderer_->default_shader->texture_count);
        EXPECT_EQ(1 | 2 | 4, renderer_->default_shader->vertex_format);
        EXPECT_EQ(0, ShaderRegistry::GetConstantIndex(renderer_->distance_field_shader->pixel_constants, "smoothing"));
        EXPECT_EQ(-1, ShaderRegistry::GetConstantIndex(renderer_->default_shader->pixel_constants, "smoothing"));
        EXPECT_GT(ShaderRegistry::GetConstantIndex(renderer_->default_shader->vertex_constants, "world_view_proj"), -1);
        // The vertex constant has its uniform: its renderer data holds location + 1.
        EXPECT_NE(nullptr, renderer_->default_shader->vertex_constants.entries[0].rendererData);
    }
}

TEST_F(ShaderRegistryTest, DefaultShaderDrawsBatchedQuadsOnBothTargets) {
    for (const char* version : {(const char*)nullptr, "2.0"}) {
        SCOPED_TRACE(version ? version : "3");
        Start(version);
        ASSERT_TRUE(registry_->CreateBuiltInShaders());
        // WHITE_TEXTURE as the bitmap registry will make it: 16 x 16, every byte 255.
        dr_bitmap_t white = {};
        white.width = white.height = 16;
        white.format = 7;
        white.type = 1;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        white.texture = backend_->CreateTexture(1, 7, 16, 16, &levels, &extent);
        ASSERT_NE(nullptr, white.texture);
        white.texture_width = extent.width;
        white.texture_height = extent.height;
        const std::vector<unsigned char> bytes(16 * 16 * 4, 255);
        backend_->UploadTexture(white.texture, 7, 16, 16, 1, 1, bytes.data(), false);
        renderer_->white_texture = &white;
        EXPECT_TRUE(renderer_->InitBuiltIns());
        renderer_->ApplyFrameDefaults();
        EXPECT_EQ(renderer_->default_shader, renderer_->shader);

        BatchRenderer batch(backend_.get(), renderer_.get());
        ASSERT_TRUE(batch.Create());
        renderer_->ClearRGB(0, 0, 1);
        batch.Flush();
        ASSERT_NE(nullptr, batch.write);
        // A red quad over the left half, half transparent over blue.
        dr_batch_vertex_t* v = (dr_batch_vertex_t*)batch.write;
        const float xs[4] = {0, kSize / 2, 0, kSize / 2}, ys[4] = {0, 0, kSize, kSize};
        for (int k = 0; k < 4; k++) v[k] = {xs[k], ys[k], renderer_->depth_default, 0x80FF0000u, 0.5f, 0.5f};
        batch.pending = 4;
        batch.Flush();
        std::vector<unsigned char> pixels(kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
        const unsigned char* left = &pixels[(10 * kSize + 3) * 4];
        const unsigned char* right = &pixels[(10 * kSize + kSize - 3) * 4];
        EXPECT_NEAR(128, left[0], 1);
        EXPECT_EQ(0, left[1]);
        EXPECT_NEAR(127, left[2], 1);
        EXPECT_EQ(0, right[0]);
        EXPECT_EQ(255, right[2]);
        batch.Destroy();
        renderer_->white_texture = nullptr;
        backend_->DeleteTexture(white.texture);
    }
}

TEST_F(ShaderRegistryTest, TagsMatchWholeWords) {
    ASSERT_TRUE(registry_->CreateBuiltInShaders());
    EXPECT_TRUE(ShaderRegistry::HasDefinition(renderer_->distance_field_shader, "DISTANCE_FIELD"));
    EXPECT_FALSE(ShaderRegistry::HasDefinition(renderer_->default_shader, "DISTANCE_FIELD"));
    struct Case {
        const char* tags;
        const char* word;
        bool found;
    } cases[] = {
        {"DISTANCE_FIELD", "DISTANCE_FIELD", true},   {"A,DISTANCE_FIELD;B", "DISTANCE_FIELD", true},
        {"DISTANCE_FIELDX", "DISTANCE_FIELD", false}, {"XDISTANCE_FIELD", "DISTANCE_FIELD", false},
        {"A DISTANCE_FIELD", "DISTANCE_FIELD", true}, {"A B", "", false},
        {"", "A", false},
    };
    dr_shader_t shader;
    for (const Case& c : cases) {
        shader.tags = c.tags;
        EXPECT_EQ(c.found, ShaderRegistry::HasDefinition(&shader, c.word)) << c.tags;
    }
}

TEST_F(ShaderRegistryTest, CompiledESSL30PairLoadsAndDraws) {
    Write("shaders/tint.xml", kTintXml);
    Write("shaders/ESSL30/tint.vertex", kTintVertex);
    Write("shaders/ESSL30/tint.pixel", kTintPixel);
    ASSERT_TRUE(registry_->CreateBuiltInShaders());
    renderer_->InitBuiltIns();
    renderer_->ApplyFrameDefaults();
    test_support::LogCapture log;
    dr_shader_t* shader = registry_->GetShader("shaders/tint.xml");
    ASSERT_NE(nullptr, shader);
    ASSERT_TRUE(registry_->IsShaderLoaded(shader)) << (log.Lines().empty() ? "" : log.Lines()[0]);
    EXPECT_TRUE(ShaderRegistry::HasDefinition(shader, "FLAT"));
    EXPECT_EQ(shader, registry_->GetShader("shaders/tint.xml"));

    const int tint = ShaderRegistry::GetConstantIndex(shader->pixel_constants, "tint");
    ASSERT_EQ(0, tint);
    const float half_red[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    registry_->SetPixelConstant(shader, tint, half_red);
    registry_->SetShader(shader);
    BatchRenderer batch(backend_.get(), renderer_.get());
    ASSERT_TRUE(batch.Create());
    renderer_->ClearRGB(0, 0, 0);
    batch.Flush();
    dr_batch_vertex_t* v = (dr_batch_vertex_t*)batch.write;
    const float xs[4] = {0, kSize, 0, kSize}, ys[4] = {0, 0, kSize, kSize};
    for (int k = 0; k < 4; k++) v[k] = {xs[k], ys[k], renderer_->depth_default, 0xFFFFFF00u, 0, 0};  // yellow
    batch.pending = 4;
    batch.Flush();
    unsigned char pixel[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(127, pixel[0], 1);
    EXPECT_EQ(255, pixel[1]);
    EXPECT_EQ(0, pixel[2]);
    batch.Destroy();
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// No file under shaders/ESSL30: the Shader XML's sources are translated at load and draw.
TEST_F(ShaderRegistryTest, ShaderWithoutCompiledFilesIsTranslatedAndDraws) {
    Write("shaders/translated.xml", kTranslatedXml);
    ASSERT_TRUE(registry_->CreateBuiltInShaders());
    renderer_->InitBuiltIns();
    renderer_->ApplyFrameDefaults();
    test_support::LogCapture log;
    dr_shader_t* shader = registry_->GetShader("shaders/translated.xml");
    ASSERT_NE(nullptr, shader);
    ASSERT_TRUE(registry_->IsShaderLoaded(shader)) << (log.Lines().empty() ? "" : log.Lines()[0]);
    const int tint = ShaderRegistry::GetConstantIndex(shader->pixel_constants, "tint");
    ASSERT_EQ(0, tint);
    const float half_red[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    registry_->SetPixelConstant(shader, tint, half_red);
    registry_->SetShader(shader);
    BatchRenderer batch(backend_.get(), renderer_.get());
    ASSERT_TRUE(batch.Create());
    renderer_->ClearRGB(0, 0, 0);
    batch.Flush();
    dr_batch_vertex_t* v = (dr_batch_vertex_t*)batch.write;
    const float xs[4] = {0, kSize, 0, kSize}, ys[4] = {0, 0, kSize, kSize};
    for (int k = 0; k < 4; k++) v[k] = {xs[k], ys[k], renderer_->depth_default, 0xFFFFFF00u, 0, 0};  // yellow
    batch.pending = 4;
    batch.Flush();
    unsigned char pixel[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(127, pixel[0], 1);
    EXPECT_EQ(255, pixel[1]);
    EXPECT_EQ(0, pixel[2]);
    batch.Destroy();
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(ShaderRegistryTest, SettingAConstantToItsValueMarksNothingDirty) {
    Write("shaders/tint.xml", kTintXml);
    Write("shaders/ESSL30/tint.vertex", kTintVertex);
    Write("shaders/ESSL30/tint.pixel", kTintPixel);
    dr_shader_t* shader = registry_->GetShader("shaders/tint.xml");
    ASSERT_TRUE(registry_->IsShaderLoaded(shader));
    ShaderTool::ShaderConstantEntry& entry = shader->pixel_constants.entries[0];
    const float zero[4] = {0, 0, 0, 0}, one[4] = {1, 1, 1, 1};
    struct Case {
        const float* value;
        int index;
        bool dirty;
    } cases[] = {{zero, 0, false}, {one, 0, true}, {one, 0, false}, {zero, 5, false}, {zero, -1, false}};
    for (const Case& c : cases) {
        entry.dirty = 0;
        shader->flags |= DRI_SHADER_CONSTANTS_CLEAN;
        registry_->SetPixelConstant(shader, c.index, c.value);
        EXPECT_EQ(c.dirty, entry.dirty == 1);
        EXPECT_EQ(c.dirty, (shader->flags & DRI_SHADER_CONSTANTS_CLEAN) == 0);
    }
    EXPECT_EQ(nullptr, ShaderRegistry::GetConstant(shader->pixel_constants, 1));
    EXPECT_EQ(1.0f, ShaderRegistry::GetConstant(shader->pixel_constants, 0)[3]);
}

// With a compiled file missing the sources are translated; a source that does not
// translate leaves the shader unloaded with one popup that carries the report.
TEST_F(ShaderRegistryTest, ASourceThatDoesNotTranslateFailsOnceWithTheReport) {
    std::string broken = kTranslatedXml;
    const std::string pixel = "input.color * constants.tint";
    broken.replace(broken.find(pixel), pixel.size(), "input.color * missing_name");
    Write("shaders/lost.xml", broken);
    Write("shaders/ESSL30/lost.vertex", kTintVertex);  // no pixel file
    test_support::LogCapture log;
    dr_shader_t* shader = registry_->GetShader("shaders/lost.xml");
    ASSERT_NE(nullptr, shader);
    EXPECT_FALSE(registry_->IsShaderLoaded(shader));
    EXPECT_STREQ("shaders/lost.xml", shader->name);
    EXPECT_EQ(shader, registry_->GetShader("shaders/lost.xml"));
    int count = 0;
    std::string all;
    for (const std::string& line : log.Lines()) {
        all += line + "\n";
        count += line.find("[POPUP] Failed to translate shader 'shaders/lost.xml':") != std::string::npos;
    }
    EXPECT_EQ(1, count) << all;
    EXPECT_NE(all.find("Translation FAILED"), std::string::npos) << all;
    // Selecting it is refused.
    registry_->SetShader(shader);
    EXPECT_NE(shader, renderer_->shader);
}

TEST_F(ShaderRegistryTest, The129thShaderGivesNull) {
    test_support::LogCapture log;
    for (int i = 0; i < DRI_SHADER_SLOTS; i++) {
        bool existed = true;
        ASSERT_NE(nullptr, registry_->FindOrAddShader(("name" + std::to_string(i)).c_str(), &existed)) << i;
        EXPECT_FALSE(existed);
    }
    EXPECT_EQ(nullptr, registry_->GetShader("one too many"));
    int popups = 0;
    for (const std::string& line : log.Lines())
        popups += line.find("Failed to load shader 'one too many': Ormel is out of free shaders.") != std::string::npos;
    EXPECT_EQ(1, popups);
    dr_shader_t* known = registry_->GetShader("name7");
    ASSERT_NE(nullptr, known);
    EXPECT_EQ(7, known->slot);
}

// A worker thread's request: the shader it got, then whether IsShaderLoaded said loaded.
struct WorkerRequest {
    ShaderRegistry* registry;
    std::atomic<dr_shader_t*> shader{nullptr};
    std::atomic<bool> asked{false};
    std::atomic<bool> done{false};
    std::atomic<bool> loaded{false};
};

void RequestAndWait(void* data) {
    WorkerRequest* request = static_cast<WorkerRequest*>(data);
    request->shader = request->registry->GetShader("shaders/tint.xml");
    request->asked = true;
    request->loaded = request->registry->WaitUntilShaderLoaded(request->shader);
    request->done = true;
}

// Waits, within 10 s, for a flag a worker sets.
bool WaitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 10000 && !flag; i++) DR_Threading_Sleep(1);
    return flag;
}

TEST_F(ShaderRegistryTest, AWorkersShaderIsCreatedByTheFrameWhileTheWorkerWaits) {
    WriteTint("tint");
    WorkerRequest request;
    request.registry = registry_.get();
    ASSERT_NE(0, DR_Threading_CreateThread("shader loader", RequestAndWait, &request, 0));
    ASSERT_TRUE(WaitFor(request.asked));
    dr_shader_t* shader = request.shader;
    ASSERT_NE(nullptr, shader);
    EXPECT_TRUE(registry_->IsShaderWaiting(shader));
    EXPECT_FALSE(registry_->IsShaderLoaded(shader));
    EXPECT_EQ(0u, shader->program.program);
    DR_Threading_Sleep(20);
    EXPECT_FALSE(request.done) << "the worker did not wait";

    registry_->CreatePendingShaders();
    ASSERT_TRUE(WaitFor(request.done));
    EXPECT_TRUE(request.loaded);
    EXPECT_FALSE(registry_->IsShaderWaiting(shader));
    EXPECT_NE(0u, shader->program.program);
    EXPECT_EQ(0, ShaderRegistry::GetConstantIndex(shader->pixel_constants, "tint"));
    // The frame finds nothing more to do; the main thread does not wait.
    registry_->CreatePendingShaders();
    EXPECT_TRUE(registry_->WaitUntilShaderLoaded(shader));
}

TEST_F(ShaderRegistryTest, ReloadKeepsTheSlotAndSwapsTheProgram) {
    WriteTint("tint");
    ASSERT_TRUE(registry_->CreateBuiltInShaders());
    renderer_->InitBuiltIns();
    renderer_->ApplyFrameDefaults();
    dr_shader_t* shader = registry_->GetShader("shaders/tint.xml");
    ASSERT_TRUE(registry_->IsShaderLoaded(shader));
    registry_->SetShader(shader);
    renderer_->Sync();
    const GLuint first = shader->program.program;
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    ASSERT_EQ(first, (GLuint)current);

    Write("shaders/ESSL30/tint.pixel", kInvertPixel);
    EXPECT_TRUE(registry_->ReloadShader(shader));
    EXPECT_EQ(shader, registry_->GetShader("shaders/tint.xml"));
    EXPECT_TRUE(registry_->IsShaderLoaded(shader));
    const GLuint second = shader->program.program;
    EXPECT_NE(0u, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(GL_FALSE, glIsProgram(first));
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(0, current);
    EXPECT_EQ(0u, backend_->cache.program);
    EXPECT_FALSE(renderer_->shader_applied);
    EXPECT_FALSE(renderer_->in_sync);
    EXPECT_EQ(0, ShaderRegistry::GetConstantIndex(shader->pixel_constants, "tint"));
    renderer_->Sync();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(second, (GLuint)current);

    // Without its pixel file the reload fails: the program goes, the slot stays unloaded.
    ASSERT_EQ(0, unlink((res + "/shaders/ESSL30/tint.pixel").c_str()));
    test_support::LogCapture log;
    EXPECT_FALSE(registry_->ReloadShader(shader));
    EXPECT_FALSE(registry_->IsShaderLoaded(shader));
    EXPECT_EQ(0u, shader->program.program);
    EXPECT_EQ(GL_FALSE, glIsProgram(second));
    EXPECT_STREQ("shaders/tint.xml", shader->name);
    EXPECT_EQ(shader, registry_->GetShader("shaders/tint.xml"));
    EXPECT_EQ(1, CountLines(log, "[POPUP] Shader 'shaders/tint.xml' does not have required code generated"));
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(ShaderRegistryTest, UserParametersComeFromTheShaderXml) {
    WriteTint("tint");
    dr_shader_t* shader = registry_->GetShader("shaders/tint.xml");
    ASSERT_TRUE(registry_->IsShaderLoaded(shader));
    struct Case {
        dr_shader_t* shader;
        const char* name;
        const char* value;
    } cases[] = {
        {shader, "priority", "5"}, {shader, "render_mode", "ADD"}, {shader, "material_tag", nullptr},
        {shader, "tint", nullptr}, {shader, nullptr, nullptr},     {nullptr, "priority", nullptr},
    };
    for (const Case& c : cases) {
        const char* value = registry_->GetUserParameter(c.shader, c.name);
        if (c.value) {
            EXPECT_STREQ(c.value, value) << c.name;
        } else {
            EXPECT_EQ(nullptr, value) << (c.name ? c.name : "(null)");
        }
    }
}

// Effects keep the texts they read; a reload reads the Shader XML again and the next read
// gives the new value, while a text read before stays readable.
TEST_F(ShaderRegistryTest, AUserParameterReadBeforeAReloadStaysReadable) {
    WriteTint("tint");
    dr_shader_t* shader = registry_->GetShader("shaders/tint.xml");
    ASSERT_TRUE(registry_->IsShaderLoaded(shader));
    const char* priority = registry_->GetUserParameter(shader, "priority");
    const char* mode = registry_->GetUserParameter(shader, "render_mode");
    ASSERT_STREQ("5", priority);
    std::string changed = kTintXml;
    changed.replace(changed.find("value=\"5\""), 9, "value=\"7\"");
    Write("shaders/tint.xml", changed);
    ASSERT_TRUE(registry_->ReloadShader(shader));
    EXPECT_STREQ("5", priority);
    EXPECT_STREQ("ADD", mode);
    EXPECT_STREQ("7", registry_->GetUserParameter(shader, "priority"));
    EXPECT_EQ(mode, registry_->GetUserParameter(shader, "render_mode")) << "one copy per text";
}

// Shaders asked for on a worker thread: each load is made against one backend, even while the
// main thread stops and starts the renderer (the backend goes and comes back) meanwhile.
struct ManyShaderRequests {
    ShaderRegistry* registry = nullptr;
    int count = 0;
    std::atomic<bool> done{false};
};

void RequestManyShaders(void* data) {
    ManyShaderRequests* request = static_cast<ManyShaderRequests*>(data);
    for (int i = 0; i < request->count; i++)
        request->registry->GetShader(("shaders/tint" + std::to_string(i) + ".xml").c_str());
    request->done = true;
}

TEST_F(ShaderRegistryTest, AWorkerThreadLoadsWhileTheBackendIsSwapped) {
    const int count = 12;
    for (int i = 0; i < count; i++) WriteTint("tint" + std::to_string(i));
    ManyShaderRequests request;
    request.registry = registry_.get();
    request.count = count;
    ASSERT_NE(0, DR_Threading_CreateThread("shader loader", RequestManyShaders, &request, 0));
    for (int swaps = 0; swaps < 20000 && !request.done; swaps++) {
        registry_->set_implementation(swaps % 2 ? backend_.get() : nullptr);
        DR_Threading_Sleep(1);
    }
    if (!request.done) abort();  // the request lives on this stack
    registry_->set_implementation(backend_.get());
    registry_->CreatePendingShaders();
    for (int i = 0; i < count; i++) {
        const std::string name = "shaders/tint" + std::to_string(i) + ".xml";
        dr_shader_t* shader = registry_->GetShader(name.c_str());
        ASSERT_NE(nullptr, shader) << name;
        // Loaded by its frame, or left for the next renderer start when it found no backend.
        EXPECT_FALSE(registry_->IsShaderWaiting(shader)) << name;
        if (registry_->IsShaderLoaded(shader)) {
            EXPECT_NE(0u, shader->program.program) << name;
            EXPECT_EQ(0, ShaderRegistry::GetConstantIndex(shader->pixel_constants, "tint")) << name;
        }
    }
}

// The process's registry, as the graphics slots reach it.
class ShaderServicesTest : public ShaderRegistryTest {
protected:
    void TearDown() override {
        const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
        if (objects.implementation) {
            objects.batch->Destroy();
            objects.shaders->DeletePrograms();
        }
        DRI_SetRendererImplementation(nullptr);
        DRI_ResetRendererObjects();
        ShaderRegistryTest::TearDown();
    }
    // Renderer start as far as shaders need it.
    void StartRenderer() {
        const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
        DRI_SetRendererImplementation(backend_.get());
        ASSERT_TRUE(objects.shaders->LoadForRendererStart());
        objects.renderer->InitBuiltIns();
        objects.renderer->ApplyFrameDefaults();
    }
};

TEST_F(ShaderServicesTest, AShaderAskedForBeforeTheRendererStartsLoadsAtEveryStart) {
    WriteTint("early");
    const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
    ASSERT_EQ(nullptr, objects.implementation);
    test_support::LogCapture log;
    dr_shader_t* shader = objects.shaders->GetShader("shaders/early.xml");
    ASSERT_NE(nullptr, shader);
    EXPECT_FALSE(objects.shaders->IsShaderLoaded(shader));
    EXPECT_EQ(0, CountLines(log, "[POPUP]"));
    objects.shaders->CreatePendingShaders();  // nothing to do without a backend

    for (int start = 0; start < 2; start++) {
        SCOPED_TRACE(start);
        StartRenderer();
        EXPECT_TRUE(objects.shaders->IsShaderLoaded(shader));
        EXPECT_EQ(shader, objects.shaders->GetShader("shaders/early.xml"));
        ASSERT_NE(nullptr, objects.renderer->default_shader);
        EXPECT_TRUE(objects.shaders->IsShaderLoaded(objects.renderer->default_shader));
        EXPECT_TRUE(objects.shaders->IsShaderLoaded(objects.renderer->distance_field_shader));
        objects.shaders->DeletePrograms();
        DRI_SetRendererImplementation(nullptr);
        EXPECT_FALSE(objects.shaders->IsShaderLoaded(shader));
        EXPECT_EQ(0u, shader->program.program);
    }
    EXPECT_EQ(0, CountLines(log, "[POPUP]"));
}

TEST_F(ShaderServicesTest, SlotsOfTheGraphicsTable) {
    WriteTint("tint");
    StartRenderer();
    const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
    dr_graphics_api_t table = {};
    DRI_FillShaderSlots(&table);
    dr_graphics_api_t* g = &table;

    dr_shader_t* tint = g->DR_Graphics_GetShader("shaders/tint.xml");
    ASSERT_TRUE(g->DR_Graphics_IsShaderLoaded(tint));
    dr_shader_t* none = g->DR_Graphics_GetShader(nullptr);
    ASSERT_NE(nullptr, none);
    EXPECT_STREQ("!NONE", none->name);
    EXPECT_FALSE(g->DR_Graphics_IsShaderLoaded(none));
    EXPECT_FALSE(g->DR_Graphics_IsShaderLoaded(nullptr));
    dr_shader_t* distance = objects.renderer->distance_field_shader;

    struct IndexCase {
        int (*lookup)(dr_shader_t*, const char*);
        dr_shader_t* shader;
        const char* name;
        int index;
    } indices[] = {
        {g->DR_Graphics_GetShaderPixelConstantIndex, tint, "tint", 0},
        {g->DR_Graphics_GetShaderPixelConstantIndex, tint, "wvp", -1},
        {g->DR_Graphics_GetShaderPixelConstantIndex, tint, nullptr, -1},
        {g->DR_Graphics_GetShaderPixelConstantIndex, nullptr, "tint", -1},
        {g->DR_Graphics_GetShaderPixelConstantIndex, distance, "smoothing", 0},
        {g->DR_Graphics_GetShaderVertexConstantIndex, tint, "wvp", 0},
        {g->DR_Graphics_GetShaderVertexConstantIndex, none, "wvp", -1},
        {g->DR_Graphics_GetShaderConstantIndex, tint, "tint", -1},
    };
    for (const IndexCase& c : indices) EXPECT_EQ(c.index, c.lookup(c.shader, c.name)) << (c.name ? c.name : "(null)");

    struct StorageCase {
        float* (*storage)(dr_shader_t*, int);
        dr_shader_t* shader;
        int index;
        bool found;
    } storages[] = {
        {g->DR_Graphics_GetShaderPixelConstant, tint, 0, true},
        {g->DR_Graphics_GetShaderPixelConstant, tint, 1, false},
        {g->DR_Graphics_GetShaderPixelConstant, tint, -1, false},
        {g->DR_Graphics_GetShaderPixelConstant, nullptr, 0, false},
        {g->DR_Graphics_GetShaderVertexConstant, tint, 0, true},
        {g->DR_Graphics_GetShaderConstant, tint, 0, false},
    };
    for (const StorageCase& c : storages) EXPECT_EQ(c.found, c.storage(c.shader, c.index) != nullptr) << c.index;

    EXPECT_STREQ("TINT;FLAT", g->DR_Graphics_GetShaderRendererData(tint));
    EXPECT_EQ(nullptr, g->DR_Graphics_GetShaderRendererData(nullptr));
    EXPECT_TRUE(g->DR_Graphics_ShaderHasDefinition(tint, "FLAT"));
    EXPECT_TRUE(g->DR_Graphics_ShaderHasDefinition(distance, "DISTANCE_FIELD"));
    EXPECT_FALSE(g->DR_Graphics_ShaderHasDefinition(nullptr, "FLAT"));
    EXPECT_STREQ("5", g->DR_Graphics_GetShaderUserParameter(tint, "priority"));

    // Selection: an unloaded shader is refused, null is the default shader.
    struct SelectCase {
        dr_shader_t* asked;
        dr_shader_t* current;
    } selections[] = {{tint, tint}, {none, tint}, {nullptr, objects.renderer->default_shader}, {tint, tint}};
    for (const SelectCase& c : selections) {
        g->DR_Graphics_SetShader(c.asked);
        EXPECT_EQ(c.current, objects.renderer->shader);
        g->DR_Graphics_SetSecondaryShader(c.asked);
        EXPECT_EQ(c.current, objects.renderer->secondary_shader);
    }

    // A constant setter and a reload draw the pending batch first; an unloaded shader's
    // setter leaves it alone.
    ASSERT_TRUE(objects.batch->Create());
    objects.batch->Flush();
    const float red[16] = {1, 0, 0, 1};  // large enough for the 4x4 vertex constant
    struct FlushCase {
        const char* what;
        void (*call)(dr_graphics_api_t*, dr_shader_t*, const float*);
        dr_shader_t* shader;
        int pending_after;
    } flushes[] = {
        {"pixel constant",
         [](dr_graphics_api_t* t, dr_shader_t* s, const float* v) { t->DR_Graphics_SetShaderPixelConstant(s, 0, 1, v); },
         tint, 0},
        {"vertex constant",
         [](dr_graphics_api_t* t, dr_shader_t* s, const float* v) { t->DR_Graphics_SetShaderVertexConstant(s, 0, 1, v); },
         tint, 0},
        {"unloaded",
         [](dr_graphics_api_t* t, dr_shader_t* s, const float* v) { t->DR_Graphics_SetShaderPixelConstant(s, 0, 1, v); },
         none, 4},
        {"reload", [](dr_graphics_api_t* t, dr_shader_t* s, const float*) { EXPECT_TRUE(t->DR_Graphics_ReleaseShader(s)); },
         tint, 0},
    };
    for (const FlushCase& c : flushes) {
        dr_batch_vertex_t* v = (dr_batch_vertex_t*)objects.batch->write;
        for (int k = 0; k < 4; k++) v[k] = {(float)(k % 2) * kSize, (float)(k / 2) * kSize, 0.5f, 0xFFFFFFFFu, 0, 0};
        objects.batch->pending = 4;
        c.call(g, c.shader, red);
        EXPECT_EQ(c.pending_after, objects.batch->pending) << c.what;
        objects.batch->Flush();
    }
    EXPECT_FALSE(g->DR_Graphics_ReleaseShader(nullptr));
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

}  // namespace
