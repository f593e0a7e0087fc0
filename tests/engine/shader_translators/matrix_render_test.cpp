// The one meaning of matrices, shown on a real headless context through the
// GLSL targets: an engine-style translation matrix (row-major, translation in
// elements 3 and 7) uploaded as the renderer uploads it moves a quad when the
// shader writes "position * matrix", M[i] is column i of that product, and
// float4x4(a, b, c, d) lists columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/shader_translators/translation_driver.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/gl_test_context.h"
#include "tests/engine/shader_translators/translation_fixture.h"

namespace translator_test {
namespace {

const int kSize = 4;

// Red: element 3 of column 0 read as a vector component; green: the same
// element through M[0][3]; blue: row 3 of a constructed matrix's column 1.
const char* const kMatrixXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
<array id="info"><node id="version" value="2"/><node id="revision" value="3"/></array>
<array id="vertex_input"><node id="position" semantic="POSITION"/></array>
<array id="vertex_constants"><node id="move" type="FLOAT4X4"/></array>
<array id="vertex_output"><node id="position" type="FLOAT4" semantic="POSITION"/>
<node id="color" type="FLOAT4" semantic="COLOR"/></array>
<array id="pixel_output"><node id="color"/></array>
<array id="sources">
<node type="vertex"><![CDATA[
void main()
{
	float4x4 built = float4x4(float4(0.0f, 0.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 0.0f, 0.25f),
		float4(0.0f, 0.0f, 0.0f, 0.0f), float4(0.0f, 0.0f, 0.0f, 0.0f));
	output.position = input.position * constants.move;
	output.color = float4(constants.move[0].w, constants.move[0][3] * 0.5f, built[1][3], 1.0f);
}
]]></node>
<node type="pixel"><![CDATA[
void main()
{
	output.color = input.color;
}
]]></node>
</array>
</root>
)";

struct RenderCase {
    const char* name;
    uint32_t target;
    const char* version;
};

GLuint CompileGL(GLenum kind, const std::string& text) {
    const char* pointer = text.c_str();
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        ADD_FAILURE() << log << "\n" << text;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

std::string StageText(const ShaderCode* code, int32_t stage) {
    if (!code || !(code->stageMask & (1u << stage))) return std::string();
    return std::string(reinterpret_cast<const char*>(code->stageCode[stage].data));
}

class MatrixRenderTest : public fs_test::FileSystemTest, public ::testing::WithParamInterface<RenderCase> {
protected:
    static void SetUpTestSuite() { opened_ = gl_.Open(kSize, kSize); }
    static void TearDownTestSuite() { gl_.Close(); }

    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        ASSERT_TRUE(opened_) << SDL_GetError();
        glGenTextures(1, &target_);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glBindTexture(GL_TEXTURE_2D, target_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override {
        if (program_) glDeleteProgram(program_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &target_);
        fs_test::FileSystemTest::TearDown();
    }

    void Link(const std::string& vertex, const std::string& pixel) {
        const std::string version = std::string(GetParam().version) + "\n";
        GLuint vertexShader = CompileGL(GL_VERTEX_SHADER, version + vertex);
        GLuint pixelShader = CompileGL(GL_FRAGMENT_SHADER, version + pixel);
        ASSERT_TRUE(vertexShader && pixelShader);
        program_ = glCreateProgram();
        glAttachShader(program_, vertexShader);
        glAttachShader(program_, pixelShader);
        glBindAttribLocation(program_, 0, "_in_position");
        glLinkProgram(program_);
        glDeleteShader(vertexShader);
        glDeleteShader(pixelShader);
        GLint linked = GL_FALSE;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        char log[2048] = {};
        glGetProgramInfoLog(program_, sizeof(log), nullptr, log);
        ASSERT_EQ(linked, GL_TRUE) << log;
        glUseProgram(program_);
    }

    static std::vector<int> Pixel(int x, int y) {
        unsigned char pixel[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    GLuint target_ = 0;
    GLuint framebuffer_ = 0;
    GLuint program_ = 0;
};

test_support::OffscreenGL MatrixRenderTest::gl_;
bool MatrixRenderTest::opened_ = false;

TEST_P(MatrixRenderTest, TranslationMatrixMovesTheQuadAndIndexesColumns) {
    const uint32_t target = GetParam().target;
    TranslationDriver driver;
    driver.SetUp(target, "", false);
    ASSERT_TRUE(driver.reader.ReadMemory(kMatrixXml, false)) << driver.messages.text.c_str();
    driver.FlushMessages("");
    TranslationRequest request;
    request.targets = target;
    request.descriptionLoaded = 1;
    ASSERT_TRUE(driver.TranslateShaderXML("shaders/matrix.xml", request, false)) << driver.report.text.c_str();
    ASSERT_NO_FATAL_FAILURE(Link(StageText(driver.CodeOf(target), kStageVertex),
                                 StageText(driver.CodeOf(target), kStagePixel)));

    // The engine's layout: row-major, translation (1, 0, 0) in element 3,
    // uploaded without transposing, as the renderer does.
    const float move[16] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program_, "_const_move"), 1, GL_FALSE, move);
    // The left half of the target; moved by 1 it covers the right half.
    static const float positions[] = {-1, -1, 0, 1, 0, -1, 0, 1, 0, 1, 0, 1, -1, -1, 0, 1, 0, 1, 0, 1, -1, 1, 0, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, positions);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableVertexAttribArray(0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const int expectedLeft[4] = {0, 0, 0, 0};
    const int expectedRight[4] = {255, 128, 64, 255};
    for (int y : {0, 3}) {
        const std::vector<int> left = Pixel(1, y);
        const std::vector<int> right = Pixel(2, y);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(left[i], expectedLeft[i], 1) << "left channel " << i << " row " << y;
            EXPECT_NEAR(right[i], expectedRight[i], 1) << "right channel " << i << " row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, MatrixRenderTest,
                         ::testing::Values(RenderCase{"ESSL30", kTargetESSL30, "#version 300 es"},
                                           RenderCase{"ESSL20", kTargetESSL20, "#version 100"}),
                         [](const ::testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace translator_test
