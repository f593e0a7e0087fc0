// Shader XML files translated by the driver to ESSL 3.00 on a real headless context:
// both stages compile and link with "#version 300 es", and two pixel outputs land in
// two colour attachments, read back.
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

// Two pixel outputs, a shared constant read in both stages, an integer vertex
// output (flat), and bit-wise and modulo operators on integers.
const char* const kTwoOutputsXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
<array id="info"><node id="version" value="2"/><node id="revision" value="4"/></array>
<array id="vertex_input"><node id="position" semantic="POSITION"/></array>
<array id="constants"><node id="tint" type="FLOAT4"/></array>
<array id="vertex_output"><node id="position" type="FLOAT4" semantic="POSITION"/>
<node id="level" type="INT" semantic="TEXTURE_COORDINATE"/></array>
<array id="pixel_output"><node id="color"/><node id="extra"/></array>
<array id="sources">
<node type="vertex"><![CDATA[
void main()
{
	output.position = input.position + constants.tint * 0.0f;
	output.level = 13;
}
]]></node>
<node type="pixel"><![CDATA[
void main()
{
	int bits = input.level & 5;
	int rest = input.level % 4;
	output.color = constants.tint;
	output.extra = float4(float(bits) * 0.2f, float(rest) * 0.5f, 0.0f, 1.0f);
}
]]></node>
</array>
</root>
)";

GLuint CompileGL(GLenum kind, const std::string& text) {
    const std::string source = "#version 300 es\n" + text;
    const char* pointer = source.c_str();
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        ADD_FAILURE() << log << "\n" << source;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

std::string StageText(const ShaderCode* code, int32_t stage) {
    if (!code || !(code->stageMask & (1u << stage))) return std::string();
    return std::string(reinterpret_cast<const char*>(code->stageCode[stage].data));
}

class ESSL30RenderTest : public fs_test::FileSystemTest {
protected:
    static void SetUpTestSuite() { opened_ = gl_.Open(kSize, kSize); }
    static void TearDownTestSuite() { gl_.Close(); }

    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        ASSERT_TRUE(opened_) << SDL_GetError();
        glGenTextures(2, targets_);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        for (int i = 0; i < 2; i++) {
            glBindTexture(GL_TEXTURE_2D, targets_[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, targets_[i], 0);
        }
        const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, buffers);
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override {
        if (program_) glDeleteProgram(program_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(2, targets_);
        fs_test::FileSystemTest::TearDown();
    }

    void Link(const std::string& vertex, const std::string& pixel) {
        GLuint vertexShader = CompileGL(GL_VERTEX_SHADER, vertex);
        GLuint pixelShader = CompileGL(GL_FRAGMENT_SHADER, pixel);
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

    static std::vector<int> Pixel(int attachment, int x, int y) {
        glReadBuffer(GL_COLOR_ATTACHMENT0 + attachment);
        unsigned char pixel[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    GLuint targets_[2] = {};
    GLuint framebuffer_ = 0;
    GLuint program_ = 0;
};

test_support::OffscreenGL ESSL30RenderTest::gl_;
bool ESSL30RenderTest::opened_ = false;

TEST_F(ESSL30RenderTest, TwoPixelOutputsAtLocationsZeroAndOne) {
    TranslationDriver driver;
    driver.SetUp(kTargetESSL30, "", false);
    ASSERT_TRUE(driver.reader.ReadMemory(kTwoOutputsXml, false)) << driver.messages.text.c_str();
    driver.FlushMessages("");
    TranslationRequest request;
    request.targets = kTargetESSL30;
    request.descriptionLoaded = 1;
    ASSERT_TRUE(driver.TranslateShaderXML("shaders/two.xml", request, false)) << driver.report.text.c_str();
    const std::string vertex = StageText(driver.CodeOf(kTargetESSL30), kStageVertex);
    const std::string pixel = StageText(driver.CodeOf(kTargetESSL30), kStagePixel);
    EXPECT_NE(vertex.find("flat out int _vary_level;"), std::string::npos) << vertex;
    EXPECT_NE(vertex.find("uniform vec4 _const_tint;"), std::string::npos) << vertex;
    EXPECT_NE(pixel.find("layout(location = 1) out vec4 _out_extra;"), std::string::npos) << pixel;
    ASSERT_NO_FATAL_FAILURE(Link(vertex, pixel));

    glUniform4f(glGetUniformLocation(program_, "_const_tint"), 0.2f, 0.4f, 0.6f, 1.0f);
    static const float positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, positions);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableVertexAttribArray(0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::vector<int> first = Pixel(0, 1, 1);
    const std::vector<int> second = Pixel(1, 1, 1);
    const int expectedFirst[4] = {51, 102, 153, 255};
    // 13 & 5 = 5 -> 1.0; 13 % 4 = 1 -> 0.5.
    const int expectedSecond[4] = {255, 128, 0, 255};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(first[i], expectedFirst[i], 1) << "output 0 channel " << i;
        EXPECT_NEAR(second[i], expectedSecond[i], 1) << "output 1 channel " << i;
    }
}

}  // namespace
}  // namespace translator_test
