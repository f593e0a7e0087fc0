// The OpenGL ES backend on a real headless context: version and feature choice, the ES 3
// look-ups and their fallback, the state cache, textures, programs, buffers and samplers,
// read back as pixels.
#include "engine/graphics/renderer/renderer_implementation.h"

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/shader_compiler/shader_description.h"
#include "engine/shader_compiler/shader_targets.h"
#include "tests/engine/graphics/gl_test_context.h"
#include "tests/support/log_capture.h"

namespace {

const int kSize = 32;

const char* const kES3Names[] = {
    "glBindBufferRange", "glBindVertexArray", "glDeleteVertexArrays", "glDrawBuffers",
    "glDrawElementsInstanced", "glFramebufferTextureLayer", "glGenVertexArrays", "glGetStringi",
    "glGetUniformBlockIndex", "glInvalidateFramebuffer", "glMapBufferRange", "glTexStorage2D",
    "glUniformBlockBinding", "glUnmapBuffer",
};

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

class RendererImplementationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { opened_ = gl_.Open(kSize, kSize); }
    static void TearDownTestSuite() { gl_.Close(); }
    void SetUp() override { ASSERT_TRUE(opened_) << SDL_GetError(); }

    // A renderer on the test context, started with the given "opengl_version" parameter.
    std::unique_ptr<RendererImplementation> Start(const char* opengl_version = nullptr) {
        auto renderer = std::make_unique<RendererImplementation>(&context_, kSize, kSize);
        renderer->ParseVersionOverride(opengl_version);
        EXPECT_TRUE(renderer->InitGL());
        return renderer;
    }

    static std::vector<unsigned char> ReadPixels() {
        std::vector<unsigned char> pixels(kSize * kSize * 4, 7);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    test_support::TestGLContext context_;
};
test_support::OffscreenGL RendererImplementationTest::gl_;
bool RendererImplementationTest::opened_ = false;

TEST(GLVersionText, ParsesMajorAndMinor) {
    struct Case {
        const char* text;
        bool ok;
        int major, minor;
    } cases[] = {
        {"3.2 Mesa 22.3.6", true, 3, 2}, {"2.0", true, 2, 0},        {"3.0.1", true, 3, 0},
        {"3.1234567890", true, 3, 0},    {"10.5 x", true, 10, 5},    {"3", false, 0, 0},
        {"", false, 0, 0},               {"4.99999999999999", true, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int major = -1, minor = -1;
        EXPECT_EQ(c.ok, DRI_ParseGLVersion(c.text, &major, &minor));
        EXPECT_EQ(c.major, major);
        EXPECT_EQ(c.minor, minor);
    }
}

TEST(GLExtensionList, MatchesWholeNamesOnly) {
    struct Case {
        const char* list;
        bool present;
    } cases[] = {
        {"GL_OES_texture_npot", true},
        {"GL_A GL_OES_texture_npot", true},
        {"GL_OES_texture_npot GL_B", true},
        {"GL_OES_texture_npot_2D GL_B", false},
        {"GL_OES_texture_npot_2D GL_OES_texture_npot", true},
        {"XGL_OES_texture_npot", false},
        {"GL_OES_texture_np", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(c.present, DRI_HasGLExtension(c.list, "GL_OES_texture_npot"));
    }
}

TEST(GLRendererName, SoftwareRasterisersAreKnownByTheirNames) {
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true}, {"softpipe", true}, {"Mali-G78", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false}, {"", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer ? c.renderer : "null");
        EXPECT_EQ(c.software, DRI_IsSoftwareGLRenderer(c.renderer));
    }
}

TEST(GLVersionOverride, KnowsOnlyThreeAndTwo) {
    struct Case {
        const char* first;
        const char* second;
        int index;
    } cases[] = {
        {nullptr, nullptr, -1}, {"3.0", nullptr, 0}, {"2.0", nullptr, 1}, {"2.0", "2.1", 1},
        {"3.0", "garbage", 0},  {"1.0", nullptr, -1}, {"2.0 extra", nullptr, 1},
    };
    for (const Case& c : cases) {
        RendererImplementation renderer(nullptr, 1, 1);
        renderer.ParseVersionOverride(c.first);
        renderer.ParseVersionOverride(c.second);
        EXPECT_EQ(c.index, renderer.GetVersionOverrideIndex()) << (c.first ? c.first : "null");
    }
}

TEST(GLVertexLayout, OrdersAttributesByIndex) {
    Array<dr_gl_vertex_attribute_t> layout;
    EXPECT_EQ(24, DRI_BuildGLVertexLayout(1 | 2 | 4, false, &layout));
    ASSERT_EQ(3, layout.Count());
    EXPECT_EQ(12, layout[1].offset);
    EXPECT_EQ(GL_TRUE, layout[1].normalised);
    EXPECT_EQ(16, layout[2].offset);
    // TEXTURE_COORDINATE_1 (bit 16) comes before NORMAL (bit 8).
    EXPECT_EQ(32, DRI_BuildGLVertexLayout(1 | 8 | 16, false, &layout));
    ASSERT_EQ(3, layout.Count());
    EXPECT_EQ(3u, layout[1].index);
    EXPECT_EQ(12, layout[1].offset);
    EXPECT_EQ(4u, layout[2].index);
    EXPECT_EQ(20, layout[2].offset);
    EXPECT_EQ(60, DRI_BuildGLVertexLayout(1 | 2 | 4 | 8 | 32 | 64, false, &layout));
}

TEST_F(RendererImplementationTest, OpenGLES3ContextUsesTheES3Paths) {
    test_support::LogCapture log;
    auto renderer = Start();
    EXPECT_GE(renderer->GetMajorVersion(), 3);
    EXPECT_STREQ("#version 300 es", renderer->GetShaderHeader());
    EXPECT_EQ((uint32_t)ShaderTool::kTargetESSL30, renderer->GetShaderTarget());
    const uint32_t es3 = 0x2 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x400;
    EXPECT_EQ(es3, renderer->GetFeatures() & ~DRI_GL_FEATURE_ANISOTROPIC_FILTERING);
    for (const char* name : kES3Names) EXPECT_TRUE(Contains(context_.asked, name)) << name;
    EXPECT_EQ(1, log.Count("Using OpenGL ES Shading Language version 3.00."));
    EXPECT_EQ(1, log.Count("OpenGL renderer supports the following features:"));
    EXPECT_EQ(1, log.Count("Vertex Array Objects"));
    EXPECT_EQ(0, log.Count("Debug Callback"));
    EXPECT_TRUE(renderer->IsFormatSampleable(5));
}

TEST_F(RendererImplementationTest, ForcedVersion2SelectsVersion100AndNoES3LookUps) {
    test_support::LogCapture log;
    auto renderer = Start("2.0");
    EXPECT_EQ(2, renderer->GetMajorVersion());
    EXPECT_EQ(0, renderer->GetMinorVersion());
    EXPECT_STREQ("#version 100", renderer->GetShaderHeader());
    EXPECT_EQ((uint32_t)ShaderTool::kTargetESSL20, renderer->GetShaderTarget());
    for (const char* name : kES3Names) EXPECT_FALSE(Contains(context_.asked, name)) << name;
    EXPECT_EQ(1, log.Count("Overriding renderer version to 2.0."));
    EXPECT_EQ(1, log.Count("Using OpenGL ES Shading Language version 1.00."));
    EXPECT_FALSE(renderer->HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING));
    EXPECT_FALSE(renderer->HasFeature(DRI_GL_FEATURE_IMMUTABLE_TEXTURES));
    EXPECT_FALSE(renderer->IsFormatSampleable(5));
    // The ES 2 replacements: nothing to call for these.
    renderer->gl.glDrawBuffers(0, nullptr);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(RendererImplementationTest, ForcedVersion3KeepsTheES3Paths) {
    test_support::LogCapture log;
    auto renderer = Start("3.0");
    EXPECT_EQ(3, renderer->GetMajorVersion());
    EXPECT_EQ(0, renderer->GetMinorVersion());
    EXPECT_STREQ("#version 300 es", renderer->GetShaderHeader());
    EXPECT_TRUE(renderer->HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING));
    // Only a version below the context's is taken.
    EXPECT_EQ(renderer->GetMajorVersion() * 10 + renderer->GetMinorVersion() < 32 ? 1 : 0,
              log.Count("Overriding renderer version to 3.0."));
}

TEST_F(RendererImplementationTest, MissingES3FunctionFallsBackToES2) {
    struct Case {
        const char* refused;
    } cases[] = {{"glMapBufferRange"}, {"glBindVertexArray"}, {"glUnmapBuffer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        test_support::LogCapture log;
        context_.refused = {c.refused};
        context_.asked.clear();
        auto renderer = Start();
        EXPECT_STREQ("#version 100", renderer->GetShaderHeader());
        EXPECT_EQ((uint32_t)ShaderTool::kTargetESSL20, renderer->GetShaderTarget());
        EXPECT_FALSE(renderer->HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING));
        EXPECT_EQ(nullptr, renderer->gl.glMapBufferRange);
        EXPECT_EQ(1, log.Count(std::string("[WARNING] OpenGL renderer is missing the function '") + c.refused +
                               "'; using OpenGL ES 2.0."));
    }
    context_.refused.clear();
}

// Counting wrappers around the linked GL functions.
std::map<std::string, int> g_calls;
void GL_APIENTRY CountEnable(GLenum cap) { g_calls["glEnable"]++; glEnable(cap); }
void GL_APIENTRY CountDisable(GLenum cap) { g_calls["glDisable"]++; glDisable(cap); }
void GL_APIENTRY CountBlendFunc(GLenum a, GLenum b, GLenum c, GLenum d) {
    g_calls["glBlendFuncSeparate"]++;
    glBlendFuncSeparate(a, b, c, d);
}
void GL_APIENTRY CountBlendEquation(GLenum a, GLenum b) { g_calls["glBlendEquationSeparate"]++; glBlendEquationSeparate(a, b); }
void GL_APIENTRY CountViewport(GLint x, GLint y, GLsizei w, GLsizei h) { g_calls["glViewport"]++; glViewport(x, y, w, h); }
void GL_APIENTRY CountScissor(GLint x, GLint y, GLsizei w, GLsizei h) { g_calls["glScissor"]++; glScissor(x, y, w, h); }
void GL_APIENTRY CountClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { g_calls["glClearColor"]++; glClearColor(r, g, b, a); }
void GL_APIENTRY CountColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) { g_calls["glColorMask"]++; glColorMask(r, g, b, a); }
void GL_APIENTRY CountDepthFunc(GLenum f) { g_calls["glDepthFunc"]++; glDepthFunc(f); }
void GL_APIENTRY CountDepthMask(GLboolean f) { g_calls["glDepthMask"]++; glDepthMask(f); }
void GL_APIENTRY CountCullFace(GLenum f) { g_calls["glCullFace"]++; glCullFace(f); }
void GL_APIENTRY CountActiveTexture(GLenum u) { g_calls["glActiveTexture"]++; glActiveTexture(u); }
void GL_APIENTRY CountBindTexture(GLenum t, GLuint n) { g_calls["glBindTexture"]++; glBindTexture(t, n); }
void GL_APIENTRY CountUseProgram(GLuint p) { g_calls["glUseProgram"]++; glUseProgram(p); }
void GL_APIENTRY CountBindFramebuffer(GLenum t, GLuint n) { g_calls["glBindFramebuffer"]++; glBindFramebuffer(t, n); }
void GL_APIENTRY CountDepthRange(GLfloat n, GLfloat f) { g_calls["glDepthRangef"]++; glDepthRangef(n, f); }

void WrapWithCounters(dr_gl_functions_t* gl) {
    gl->glEnable = CountEnable;
    gl->glDisable = CountDisable;
    gl->glBlendFuncSeparate = CountBlendFunc;
    gl->glBlendEquationSeparate = CountBlendEquation;
    gl->glViewport = CountViewport;
    gl->glScissor = CountScissor;
    gl->glClearColor = CountClearColor;
    gl->glColorMask = CountColorMask;
    gl->glDepthFunc = CountDepthFunc;
    gl->glDepthMask = CountDepthMask;
    gl->glCullFace = CountCullFace;
    gl->glActiveTexture = CountActiveTexture;
    gl->glBindTexture = CountBindTexture;
    gl->glUseProgram = CountUseProgram;
    gl->glBindFramebuffer = CountBindFramebuffer;
    gl->glDepthRangef = CountDepthRange;
}

TEST_F(RendererImplementationTest, AStateSetTwiceMakesOneGLCall) {
    auto renderer = Start();
    RendererImplementation* r = renderer.get();
    GL::Texture texture;
    glGenTextures(1, &texture.name);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    struct Case {
        const char* function;
        std::function<void()> set;
    } cases[] = {
        {"glDisable", [&] { r->SetBlending(false); }},
        {"glBlendFuncSeparate", [&] { r->SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE); }},
        {"glBlendEquationSeparate", [&] { r->SetBlendEquation(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD); }},
        {"glViewport", [&] { r->SetViewport(0, 0, 16, 8); }},
        {"glScissor", [&] { r->SetScissorBox(1, 2, 3, 4); }},
        {"glEnable", [&] { r->SetScissorTest(true); }},
        {"glClearColor", [&] { r->SetClearColor(0.5f, 0.25f, 0.0f, 1.0f); }},
        {"glColorMask", [&] { r->SetColorWrites(false); }},
        {"glDepthFunc", [&] { r->SetDepthFunction(GL_LEQUAL); }},
        {"glDepthMask", [&] { r->SetDepthWrites(false); }},
        {"glCullFace", [&] { r->SetCullFace(GL_FRONT); }},
        {"glActiveTexture", [&] { r->SetActiveTextureUnit(3); }},
        {"glBindTexture", [&] { r->BindTexture(3, &texture); }},
        {"glBindFramebuffer", [&] { r->BindFramebuffer(framebuffer); }},
        {"glDepthRangef", [&] { r->SetDepthRange(0.25f, 0.75f); }},
    };
    WrapWithCounters(&r->gl);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        g_calls.clear();
        c.set();
        c.set();
        EXPECT_EQ(1, g_calls[c.function]);
        EXPECT_EQ(1u, g_calls.size());
    }
    // A value equal to the fresh cache's makes no call at all.
    g_calls.clear();
    r->SetCullFace(GL_FRONT);
    r->SetDepthTest(false);
    r->SetFaceCulling(false);
    EXPECT_TRUE(g_calls.empty());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    r->BindTexture(3, nullptr);
    glDeleteTextures(1, &texture.name);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(RendererImplementationTest, ClearColourSetThroughTheCacheReadsBack) {
    auto renderer = Start();
    const float colours[][3] = {{1, 0, 0}, {0.25f, 0.5f, 0.75f}, {0, 0, 0}};
    for (const auto& c : colours) {
        renderer->SetViewport(0, 0, kSize, kSize);
        renderer->SetClearColor(c[0], c[1], c[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<unsigned char> pixels = ReadPixels();
        for (int k = 0; k < 3; k++) EXPECT_NEAR(c[k] * 255.0f, pixels[(5 * kSize + 9) * 4 + k], 1.0f);
    }
}

TEST_F(RendererImplementationTest, TextureSizeFollowsMipmapsAndPowerOfTwo) {
    struct Case {
        const char* version;
        int type, width, height, levels;
        bool created;
        int texture_width, texture_height;
        float u_max, v_min;
        bool not_power_of_two;
    } cases[] = {
        {nullptr, GL::kTexture2D, 100, 60, 2, true, 128, 64, 0.78125f, 0.0625f, false},
        {nullptr, GL::kTexture2D, 100, 60, 1, true, 100, 60, 1.0f, 0.0f, true},
        {nullptr, GL::kTexture2D, 64, 32, 1, true, 64, 32, 1.0f, 0.0f, false},
        {nullptr, GL::kTextureCubeMap, 20, 20, 1, true, 20, 20, 1.0f, 0.0f, false},
        {nullptr, GL::kTexture3D, 16, 16, 1, false, 0, 0, 0, 0, false},
    };
    auto renderer = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " type " + std::to_string(c.type));
        int levels = c.levels;
        dr_gl_texture_extent_t extent = {};
        GL::Texture* texture = renderer->CreateTexture(c.type, 7, c.width, c.height, &levels, &extent);
        ASSERT_EQ(c.created, texture != nullptr);
        if (!texture) continue;
        EXPECT_EQ(c.texture_width, extent.width);
        EXPECT_EQ(c.texture_height, extent.height);
        EXPECT_FLOAT_EQ(c.u_max, extent.u_max);
        EXPECT_FLOAT_EQ(c.v_min, extent.v_min);
        EXPECT_EQ(c.not_power_of_two, texture->not_power_of_two);
        EXPECT_EQ(c.levels != 1, texture->has_mipmaps);
        EXPECT_EQ(c.levels == 1, texture->mipmaps_up_to_date);
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        renderer->DeleteTexture(texture);
    }
}

const char* const kVertexSource =
    "in vec3 _in_position;\n"
    "in vec2 _in_uv;\n"
    "out vec2 _vary_uv;\n"
    "void main() { _vary_uv = _in_uv; gl_Position = vec4(_in_position, 1.0); }\n";
const char* const kPixelSource =
    "precision mediump float;\n"
    "uniform sampler2D _tex_image;\n"
    "uniform vec4 _const_tint;\n"
    "uniform vec4 _const_viewport_dimensions;\n"
    "in vec2 _vary_uv;\n"
    "out vec4 _out_color;\n"
    "void main() {\n"
    "    if (_const_viewport_dimensions.x < 0.0) discard;\n"
    "    _out_color = texture(_tex_image, _vary_uv) * _const_tint;\n"
    "}\n";

ShaderTool::ShaderDescription QuadDescription() {
    ShaderTool::ShaderDescription description;
    ShaderTool::VertexInputVariable position;
    position.name = "position";
    position.semantic = ShaderTool::kVertexPosition;
    description.vertexInputs.Add(position);
    ShaderTool::VertexInputVariable uv;
    uv.name = "uv";
    uv.semantic = ShaderTool::kVertexTextureCoordinate0;
    description.vertexInputs.Add(uv);
    ShaderTool::TextureVariable image;
    image.name = "image";
    description.pixelTextures.Add(image);
    ShaderTool::ConstantVariable tint;
    tint.name = "tint";
    tint.type.baseType = ShaderTool::Float;
    tint.type.componentCount = 4;
    tint.size = 16;
    description.pixelConstants.variables.Add(tint);
    return description;
}

TEST_F(RendererImplementationTest, TexturedQuadDrawsThroughProgramBuffersAndSamplers) {
    auto renderer = Start();
    ShaderTool::ShaderDescription description = QuadDescription();
    ShaderTool::ShaderConstantTable pixel_constants;
    ASSERT_TRUE(pixel_constants.Build(description.pixelConstants.variables));
    ProgramInfo program;
    ASSERT_TRUE(renderer->CreateProgram(description, kVertexSource, kPixelSource, nullptr, &pixel_constants, &program));
    EXPECT_GE(program.viewport_dimensions, 0);
    EXPECT_EQ(0u, renderer->cache.program);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(0, current);  // the program was current only while its samplers were set

    // A 2 x 2 texture: red, green on the bottom row, blue, white on the top row.
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    int levels = 1;
    dr_gl_texture_extent_t extent = {};
    GL::Texture* texture = renderer->CreateTexture(GL::kTexture2D, 7, 2, 2, &levels, &extent);
    ASSERT_NE(nullptr, texture);
    renderer->UploadTexture(texture, 7, 2, 2, 1, GL::kTexture2D, texels, false);

    // A quad over the whole viewport.
    const float vertices[4][5] = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
    const unsigned short indices[6] = {0, 1, 2, 1, 3, 2};
    VertexBufferStorage vertex_storage;
    IndexBufferStorage index_storage;
    ASSERT_TRUE(renderer->CreateVertexBufferObject(sizeof(vertices), 1 | 4, DRI_GL_USAGE_STATIC, &vertex_storage));
    EXPECT_EQ(20, vertex_storage.stride);
    ASSERT_TRUE(renderer->CreateIndexBufferObject(6, DRI_GL_USAGE_STATIC, &index_storage));
    renderer->BindArrayBuffer(vertex_storage.buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    renderer->BindVertexArray(renderer->cache.default_vertex_array);
    renderer->BindElementBuffer(index_storage.buffer);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(indices), indices);

    struct Case {
        float tint[4];
        GLint filter;
        unsigned char corner[4][3];  // bottom-left, bottom-right, top-left, top-right
    } cases[] = {
        {{1, 1, 1, 1}, GL_NEAREST, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}},
        {{0.5f, 1, 0, 1}, GL_NEAREST, {{127, 0, 0}, {0, 255, 0}, {0, 0, 0}, {127, 255, 0}}},
    };
    for (const Case& c : cases) {
        renderer->SetViewport(0, 0, kSize, kSize);
        renderer->SetBlending(false);
        renderer->SetClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->UseProgram(program.program);
        memcpy(pixel_constants.entries[0].data, c.tint, sizeof(c.tint));
        pixel_constants.entries[0].dirty = 1;
        bool clean = false;
        renderer->UploadConstants(nullptr, &pixel_constants, &clean);
        EXPECT_TRUE(clean);
        EXPECT_EQ(0, pixel_constants.entries[0].dirty);
        renderer->BindTexture(0, texture);
        renderer->cache.samplers[0].mag_filter = c.filter;
        renderer->cache.samplers[0].min_filter = c.filter;
        renderer->ApplySamplerStates();
        renderer->BindVertexLayout(&vertex_storage, &index_storage);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
        std::vector<unsigned char> pixels = ReadPixels();
        const int at[4][2] = {{2, 2}, {kSize - 3, 2}, {2, kSize - 3}, {kSize - 3, kSize - 3}};
        for (int k = 0; k < 4; k++) {
            const unsigned char* pixel = &pixels[(at[k][1] * kSize + at[k][0]) * 4];
            for (int channel = 0; channel < 3; channel++)
                EXPECT_NEAR(c.corner[k][channel], pixel[channel], 1) << "corner " << k << " channel " << channel;
        }
    }
    GLint mag = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(GL_NEAREST, mag);
    EXPECT_EQ(GL_NEAREST, texture->mag_filter);

    renderer->DeleteVertexBufferObject(&vertex_storage);
    renderer->DeleteIndexBufferObject(&index_storage);
    renderer->DeleteTexture(texture);
    renderer->DeleteProgram(&program);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// A sliver triangle (a crate's side seen almost edge-on from straight above, as the level map
// draws it) textured with the widest filtering the renderer offers finishes drawing. The
// corners are the ones the level map gave such a side, in clip space of a 900 x 900 view: on
// the software rasteriser's anisotropic sampler this one pixel never finished. The drawing runs
// in a fresh copy of this program, which a stalled draw would keep from ending by its deadline.
TEST_F(RendererImplementationTest, ASliverTriangleWithTheWidestFilteringFinishesDrawing) {
    auto draw = [this]() -> int {
        alarm(30);  // a draw takes milliseconds; a stalled one ends the copy by SIGALRM
        auto renderer = Start();
        ShaderTool::ShaderDescription description = QuadDescription();
        ShaderTool::ShaderConstantTable pixel_constants;
        if (!pixel_constants.Build(description.pixelConstants.variables)) return 2;
        ProgramInfo program;
        if (!renderer->CreateProgram(description, kVertexSource, kPixelSource, nullptr, &pixel_constants,
                                     &program))
            return 3;
        const std::vector<unsigned char> white(4 * 4 * 4, 255);
        int levels = 1;
        dr_gl_texture_extent_t extent = {};
        GL::Texture* texture = renderer->CreateTexture(GL::kTexture2D, 7, 4, 4, &levels, &extent);
        if (!texture) return 4;
        renderer->UploadTexture(texture, 7, 4, 4, 1, GL::kTexture2D, white.data(), false);

        // The sliver lands near (259, 26) of the 900 x 900 view: a 264 x 32 target holds it.
        const int target_width = 264, target_height = 32;
        GLuint colour = 0, framebuffer = 0;
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, target_width, target_height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        const float vertices[3][5] = {{-0.421863735f, -0.937900484f, 0, 0, 0},
                                      {-0.421293974f, -0.936655581f, 0, 0, 1},
                                      {-0.427425206f, -0.950052559f, 0, 1, 1}};
        const unsigned short indices[3] = {0, 1, 2};
        VertexBufferStorage vertex_storage;
        IndexBufferStorage index_storage;
        if (!renderer->CreateVertexBufferObject(sizeof(vertices), 1 | 4, DRI_GL_USAGE_STATIC, &vertex_storage) ||
            !renderer->CreateIndexBufferObject(3, DRI_GL_USAGE_STATIC, &index_storage))
            return 5;
        renderer->BindArrayBuffer(vertex_storage.buffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
        renderer->BindVertexArray(renderer->cache.default_vertex_array);
        renderer->BindElementBuffer(index_storage.buffer);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(indices), indices);

        renderer->SetViewport(0, 0, 900, 900);
        renderer->SetBlending(false);
        renderer->SetClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->UseProgram(program.program);
        const float tint[4] = {1, 1, 1, 1};
        memcpy(pixel_constants.entries[0].data, tint, sizeof(tint));
        pixel_constants.entries[0].dirty = 1;
        bool clean = false;
        renderer->UploadConstants(nullptr, &pixel_constants, &clean);
        renderer->BindTexture(0, texture);
        // The samplers' widest filtering, as the high-level renderer asks for it (filter 3).
        renderer->cache.samplers[0].mag_filter = GL_LINEAR;
        renderer->cache.samplers[0].min_filter = GL_LINEAR;
        renderer->cache.samplers[0].max_anisotropy =
            renderer->HasFeature(DRI_GL_FEATURE_ANISOTROPIC_FILTERING) ? renderer->GetMaxAnisotropy() : 0.0f;
        renderer->ApplySamplerStates();
        renderer->BindVertexLayout(&vertex_storage, &index_storage);
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        std::vector<unsigned char> pixels(target_width * target_height * 4, 0);
        glReadPixels(0, 0, target_width, target_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int drawn = 0;
        for (int i = 0; i < target_width * target_height; i++) drawn += pixels[4 * i] == 255 ? 1 : 0;
        fprintf(stderr, "drawn pixels %d\n", drawn);
        return drawn >= 1 && glGetError() == GL_NO_ERROR ? 0 : 6;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(draw()), testing::ExitedWithCode(0), "drawn pixels [1-9]");
}

TEST_F(RendererImplementationTest, ProgramFailuresAreLoggedAndLeaveNoProgram) {
    auto renderer = Start();
    ShaderTool::ShaderDescription description = QuadDescription();
    struct Case {
        const char* vertex;
        const char* pixel;
        const char* first_line;
    } cases[] = {
        {"void main() { gl_Position = undefined_name; }\n", kPixelSource,
         "[ERROR] OpenGL renderer failed to compile the vertex shader:"},
        {kVertexSource, "precision mediump float; out vec4 o; void main() { o = 1; }\n",
         "[ERROR] OpenGL renderer failed to compile the fragment shader:"},
        // The pixel shader reads a varying the vertex shader never writes.
        {kVertexSource,
         "precision mediump float; in vec4 _vary_missing; out vec4 o; void main() { o = _vary_missing; }\n",
         "[ERROR] OpenGL renderer failed to link a program:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_line);
        test_support::LogCapture log;
        ProgramInfo program;
        EXPECT_FALSE(renderer->CreateProgram(description, c.vertex, c.pixel, nullptr, nullptr, &program));
        EXPECT_EQ(0u, program.program);
        // The message, then the GL log's lines.
        std::vector<std::string> lines = log.Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(c.first_line, lines[0]);
        EXPECT_NE("no log available.", lines[1]);
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    }
}

// Counts the renderer's shader compilations through its entry points.
int compile_count = 0;
decltype(dr_gl_functions_t::glCompileShader) real_compile_shader = nullptr;
void CountingCompileShader(GLuint shader) {
    compile_count++;
    real_compile_shader(shader);
}

TEST_F(RendererImplementationTest, ProgramsSharingCodeCompileItOnceUntilTheShadersAreReleased) {
    auto renderer = Start();
    real_compile_shader = renderer->gl.glCompileShader;
    renderer->gl.glCompileShader = CountingCompileShader;
    compile_count = 0;
    ShaderTool::ShaderDescription description = QuadDescription();
    const char* const green_pixel =
        "precision mediump float;\n"
        "in vec2 _vary_uv;\n"
        "out vec4 _out_color;\n"
        "void main() { _out_color = vec4(0.0, 1.0, 0.0, 1.0) + vec4(_vary_uv, 0.0, 0.0) * 0.0; }\n";
    const char* const bad_pixel = "precision mediump float; out vec4 o; void main() { o = 1; }\n";
    struct Step {
        const char* pixel;
        bool release_first;
        bool links;
        int compiles;  // the count after the step
    } steps[] = {
        {kPixelSource, false, true, 2},  // both compiled
        {green_pixel, false, true, 3},   // the vertex shader reused
        {kPixelSource, false, true, 3},  // both reused
        {bad_pixel, false, false, 4},    // a failure keeps nothing of its own
        {bad_pixel, false, false, 5},
        {kPixelSource, true, true, 7},   // released: compiled anew
    };
    ProgramInfo programs[6];
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        if (steps[i].release_first) {
            renderer->ReleaseCompiledShaders();
            EXPECT_FALSE(renderer->HasCompiledShaders());
        }
        test_support::LogCapture log;
        EXPECT_EQ(steps[i].links,
                  renderer->CreateProgram(description, kVertexSource, steps[i].pixel, nullptr, nullptr, &programs[i]));
        EXPECT_EQ(steps[i].compiles, compile_count);
        EXPECT_TRUE(renderer->HasCompiledShaders());
        GLint attached = -1;
        if (programs[i].program) glGetProgramiv(programs[i].program, GL_ATTACHED_SHADERS, &attached);
        if (programs[i].program) {
            EXPECT_EQ(0, attached);
        }
    }

    // The program built on the reused vertex shader draws.
    const float vertices[4][5] = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
    const unsigned short indices[6] = {0, 1, 2, 1, 3, 2};
    VertexBufferStorage vertex_storage;
    IndexBufferStorage index_storage;
    ASSERT_TRUE(renderer->CreateVertexBufferObject(sizeof(vertices), 1 | 4, DRI_GL_USAGE_STATIC, &vertex_storage));
    ASSERT_TRUE(renderer->CreateIndexBufferObject(6, DRI_GL_USAGE_STATIC, &index_storage));
    renderer->BindArrayBuffer(vertex_storage.buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    renderer->BindVertexArray(renderer->cache.default_vertex_array);
    renderer->BindElementBuffer(index_storage.buffer);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(indices), indices);
    renderer->SetViewport(0, 0, kSize, kSize);
    renderer->SetBlending(false);
    renderer->SetClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->UseProgram(programs[1].program);
    renderer->BindVertexLayout(&vertex_storage, &index_storage);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
    std::vector<unsigned char> pixels = ReadPixels();
    const unsigned char* middle = &pixels[((kSize / 2) * kSize + kSize / 2) * 4];
    EXPECT_EQ(0, middle[0]);
    EXPECT_EQ(255, middle[1]);
    EXPECT_EQ(0, middle[2]);

    renderer->ReleaseCompiledShaders();
    EXPECT_FALSE(renderer->HasCompiledShaders());
    renderer->DeleteVertexBufferObject(&vertex_storage);
    renderer->DeleteIndexBufferObject(&index_storage);
    for (ProgramInfo& program : programs) renderer->DeleteProgram(&program);
    renderer->gl.glCompileShader = real_compile_shader;
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(RendererImplementationTest, RenderTargetAttachmentDetachesBeforeDeletion) {
    auto renderer = Start();
    int levels = 1;
    dr_gl_texture_extent_t extent = {};
    GL::Texture* texture = renderer->CreateTexture(GL::kTexture2D, 7, 8, 8, &levels, &extent);
    ASSERT_NE(nullptr, texture);
    renderer->BindRenderTargetFramebuffer();
    renderer->AttachColor(0, texture, 0);
    EXPECT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER));
    renderer->SetViewport(0, 0, 8, 8);
    renderer->SetClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[1]);
    renderer->BindFramebuffer(0);
    renderer->DeleteTexture(texture);
    EXPECT_EQ(nullptr, renderer->cache.color_attachments[0]);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);
    renderer->BindRenderTargetFramebuffer();
    GLint attached = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(0, attached);
    renderer->BindFramebuffer(0);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

}  // namespace

namespace {

TEST_F(RendererImplementationTest, DiscardingNamesTheBuffersOfTheBoundFramebuffer) {
    for (const char* version : {(const char*)nullptr, "2.0"}) {
        SCOPED_TRACE(version ? version : "3");
        auto renderer = Start(version);
        for (int bits : {1, 2, 4, 7}) {
            renderer->BindFramebuffer(0);
            renderer->DiscardFramebuffer(bits);
            EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError()) << "window, bits " << bits;
            renderer->BindRenderTargetFramebuffer();
            renderer->DiscardFramebuffer(bits);
            EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError()) << "target, bits " << bits;
        }
        renderer->BindFramebuffer(0);
    }
}

}  // namespace
