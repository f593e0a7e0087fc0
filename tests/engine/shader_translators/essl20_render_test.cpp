// Translated ESSL 1.00 stages on a real headless context: they compile and link with the
// version line the renderer puts in front, and draw their known colours, read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/shader_compiler/shader_xml_reader.h"
#include "engine/shader_translators/essl20_translator.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/gl_test_context.h"
#include "tests/engine/shader_translators/translation_fixture.h"
#include "tests/project_resources.h"

namespace translator_test {
namespace {

const int kSize = 8;

GLuint CompileGL(GLenum kind, const std::string& text) {
    const std::string source = "#version 100\n" + text;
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

class ESSL20RenderTest : public fs_test::FileSystemTest {
protected:
    static void SetUpTestSuite() { opened_ = gl_.Open(kSize, kSize); }
    static void TearDownTestSuite() { gl_.Close(); }

    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        ASSERT_TRUE(opened_) << SDL_GetError();
        glGenTextures(1, &target_);
        glBindTexture(GL_TEXTURE_2D, target_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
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

    // Translates both stages to ESSL 2.0, then compiles and links them with the vertex
    // inputs bound in description order; the program is current afterwards.
    void Build(const ShaderDescription& description, const std::string& vertex, const std::string& pixel) {
        MessageLog unused;
        ESSL20Translator translator(&unused);
        const StageResult vertexStage = CompileStage(&translator, description, kStageVertex, vertex, kTargetESSL20);
        ASSERT_TRUE(vertexStage.translated) << vertexStage.log;
        const StageResult pixelStage = CompileStage(&translator, description, kStagePixel, pixel, kTargetESSL20);
        ASSERT_TRUE(pixelStage.translated) << pixelStage.log;
        GLuint vertexShader = CompileGL(GL_VERTEX_SHADER, vertexStage.text);
        GLuint pixelShader = CompileGL(GL_FRAGMENT_SHADER, pixelStage.text);
        ASSERT_TRUE(vertexShader && pixelShader);
        program_ = glCreateProgram();
        glAttachShader(program_, vertexShader);
        glAttachShader(program_, pixelShader);
        for (int i = 0; i < description.vertexInputs.Count(); i++) {
            const std::string name = std::string("_in_") + description.vertexInputs[i].name.c_str();
            glBindAttribLocation(program_, static_cast<GLuint>(i), name.c_str());
        }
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

    // Two triangles over the whole target; attribute 0 the position (x, y), 1 the colour,
    // 2 the texture coordinate.
    void DrawQuad(const float colour[4]) {
        static const float positions[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        static const float coordinates[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glEnableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glVertexAttrib4fv(1, colour);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
        glEnableVertexAttribArray(2);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(2);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    static std::vector<int> Pixel(int x, int y) {
        unsigned char pixel[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    static void ExpectNear(const std::vector<int>& got, const std::vector<int>& expected) {
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_NEAR(got[i], expected[i], 1) << "channel " << i;
        }
    }

    void SetUniform(const char* name, float x, float y, float z, float w) {
        const GLint location = glGetUniformLocation(program_, name);
        ASSERT_GE(location, 0) << name;
        glUniform4f(location, x, y, z, w);
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    GLuint target_ = 0;
    GLuint framebuffer_ = 0;
    GLuint program_ = 0;
};

test_support::OffscreenGL ESSL20RenderTest::gl_;
bool ESSL20RenderTest::opened_ = false;

// The renderer's default shader, read from its Shader XML: vertex colour times the texture.
TEST_F(ESSL20RenderTest, DefaultShaderDrawsVertexColourTimesTexture) {
    MessageLog log;
    ShaderXMLReader reader(&log);
    const std::string text = ProjectResource("shaders/internal_default.xml");
    ASSERT_TRUE(reader.ReadMemory(text.c_str(), false)) << log.text.c_str();
    ASSERT_EQ(reader.description.sources.Count(), 2);
    ASSERT_NO_FATAL_FAILURE(Build(reader.description, reader.description.sources[0].code.c_str(),
                                  reader.description.sources[1].code.c_str()));

    const GLint identity = glGetUniformLocation(program_, "_const_world_view_proj");
    ASSERT_GE(identity, 0);
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(identity, 1, GL_FALSE, matrix);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char texel[4] = {255, 128, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program_, "_tex_diffuse"), 0);

    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    DrawQuad(colour);
    glDeleteTextures(1, &texture);
    // 0.4 x 128/255 = 0.2008 -> 51.
    ExpectNear(Pixel(3, 3), {51, 51, 153, 255});
}

// Integer modulo through float mod, an integer vertex output carried in a float
// varying, and the fragment position measured from the top.
TEST_F(ESSL20RenderTest, ModuloIntegerOutputAndFlippedPosition) {
    const ShaderDescription description = MakeDescription();
    const char* const vertex =
        "void main()\n{\n\toutput.position = input.position + constants.offset;\n\toutput.color = input.color;\n"
        "\toutput.level = 16;\n\toutput.level += 1;\n}\n";
    const char* const pixel =
        "void main()\n{\n"
        "\tint r = input.level % 5;\n"
        "\tint3 v = int3(input.level, input.level + 2, input.level - 8) % int3(4, 6, 3);\n"
        "\tint s = input.level;\n\ts %= 9;\n"
        "\toutput.color = float4(float(r) * 0.2, float(v.x + v.y) * 0.2, float(v.z * 4 + s - 8) + input.position.y / 8.0, "
        "1.0);\n}\n";
    ASSERT_NO_FATAL_FAILURE(Build(description, vertex, pixel));
    SetUniform("_const_offset", 0, 0, 0, 0);
    SetUniform("_const_viewport_dimensions", kSize, kSize, 0, 0);
    const float colour[4] = {1, 1, 1, 1};
    DrawQuad(colour);
    // 17 % 5 = 2; (17 % 4) + (19 % 6) = 2; 9 % 3 = 0 and 17 % 9 = 8 add nothing; the
    // bottom row's position is 7.5 from the top, the top row's 0.5.
    ExpectNear(Pixel(0, 0), {102, 102, 239, 255});
    ExpectNear(Pixel(0, kSize - 1), {102, 102, 16, 255});
}

}  // namespace
}  // namespace translator_test
