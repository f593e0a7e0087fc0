// The translation driver on Shader XML texts: its report texts, per-target code,
// refusals, the pairing of vertex and pixel sources and the up-to-date passes.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/file_system.h"
#include "engine/shader_translators/translation_driver.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/shader_translators/translation_fixture.h"

namespace translator_test {
namespace {

const char* const kVertexSource = "void main()\n{\n\toutput.position = input.position;\n}\n";
const char* const kPixelSource = "void main()\n{\n\toutput.color = float4(1.0, 0.5, 0.0, 1.0);\n}\n";

// A Shader XML with the given info lines, pixel outputs and source nodes.
std::string ShaderXml(const std::string& info, const std::string& outputs, const std::string& sources) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"info\">"
           "<node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"3\"/>" +
           info +
           "</array>\n<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/></array>\n"
           "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/></array>\n"
           "<array id=\"pixel_output\">" +
           outputs + "</array>\n<array id=\"sources\">" + sources + "</array>\n</root>\n";
}

std::string Source(const char* stage, const char* code, const char* target = nullptr) {
    std::string node = std::string("<node type=\"") + stage + "\"";
    if (target) node += std::string(" target=\"") + target + "\"";
    return node + "><![CDATA[\n" + code + "]]></node>";
}

std::string PlainSources() { return Source("vertex", kVertexSource) + Source("pixel", kPixelSource); }

std::string StageText(TranslationDriver* driver, uint32_t target, int32_t stage) {
    const ShaderCode* code = driver->CodeOf(target);
    if (!code || !(code->stageMask & (1u << stage))) return std::string();
    return std::string(reinterpret_cast<const char*>(code->stageCode[stage].data));
}

class TranslationDriverTest : public fs_test::FileSystemTest {
protected:
    // Reads the text into the driver and translates it for the targets.
    bool Translate(const std::string& xml, uint32_t targets, int32_t lastTranslationTime = 0,
                   int64_t modificationTime = 0) {
        driver_.Clear();
        driver_.SetUp(kTargetsESSL | kTargetsGLSL, "", lastTranslationTime != 0);
        if (!driver_.reader.ReadMemory(xml.c_str(), false)) {
            ADD_FAILURE() << driver_.messages.text.c_str();
            return false;
        }
        driver_.reader.description.modificationTime = modificationTime;
        // Includes are found beside the source's file.
        for (ShaderSource& source : driver_.reader.description.sources) source.file = "res://shaders/test.xml";
        driver_.FlushMessages("");
        TranslationRequest request;
        request.targets = targets;
        request.lastTranslationTime = lastTranslationTime;
        request.descriptionLoaded = 1;
        return driver_.TranslateShaderXML("shaders/test.xml", request, false);
    }

    std::string Report() const { return driver_.report.text.c_str(); }
    bool ReportHas(const std::string& part) const { return Report().find(part) != std::string::npos; }

    TranslationDriver driver_;
};

TEST_F(TranslationDriverTest, EachTargetGetsItsOwnCodePerStage) {
    ASSERT_TRUE(Translate(ShaderXml("", "<node id=\"color\"/>", PlainSources()), kTargetESSL20 | kTargetESSL30))
        << Report();
    const std::string es2 = StageText(&driver_, kTargetESSL20, kStageVertex);
    const std::string es3 = StageText(&driver_, kTargetESSL30, kStageVertex);
    EXPECT_NE(es2.find("attribute vec4 _in_position;"), std::string::npos) << es2;
    EXPECT_EQ(es3.find("attribute"), std::string::npos) << es3;
    EXPECT_NE(es3.find("in vec4 _in_position;"), std::string::npos) << es3;
    EXPECT_NE(StageText(&driver_, kTargetESSL30, kStagePixel).find("layout(location = 0) out vec4 _out_color;"),
              std::string::npos);
    EXPECT_TRUE(StageText(&driver_, kTargetGLSL21, kStageVertex).empty());
    EXPECT_TRUE(ReportHas("Translating Shader XML 'shaders/test.xml'...\n"));
    EXPECT_TRUE(ReportHas("Translating vertex shader code of shader source 1...\nTranslating for target 'ESSL20'...\n"
                          "Translating for target 'ESSL30'...\n"));
    EXPECT_TRUE(ReportHas("\nTranslation SUCCEEDED\n")) << Report();
}

struct RefusalCase {
    const char* name;
    std::string info;
    std::string outputs;
    std::string sources;
    uint32_t targets;
    bool result;
    const char* text;
};

class DriverRefusals : public TranslationDriverTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DriverRefusals, ReportNamesTheReason) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(Translate(ShaderXml(c.info, c.outputs, c.sources), c.targets), c.result) << Report();
    EXPECT_TRUE(ReportHas(c.text)) << Report();
}

const char* const kOne = "<node id=\"color\"/>";
const char* const kTwo = "<node id=\"color\"/><node id=\"extra\"/>";

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverRefusals,
    ::testing::Values(
        // Several targets: a skip is not a failure; for a single target it is.
        RefusalCase{"NoMatchingTargets", "<node id=\"target\" value=\"ESSL20\"/>", kOne, PlainSources(),
                    kTargetESSL30 | kTargetGLSL31, true,
                    "No translation targets match the targets specified in the Shader XML.\n\nTranslation SKIPPED\n"},
        RefusalCase{"NoMatchingTargetSingle", "<node id=\"target\" value=\"ESSL20\"/>", kOne, PlainSources(),
                    kTargetESSL30, false, "Translation SKIPPED\n"},
        RefusalCase{"TwoOutputs", "", kTwo, PlainSources(), kTargetESSL20 | kTargetESSL30 | kTargetGLSL21, false,
                    "Error: target 'ESSL20' does not support multiple pixel outputs.\n"
                    "Error: target 'GLSL21' does not support multiple pixel outputs.\n"},
        RefusalCase{"MissingPixelSource", "", kOne,
                    Source("vertex", kVertexSource) + Source("pixel", kPixelSource, "ESSL20"),
                    kTargetESSL20 | kTargetESSL30, false,
                    "Error: some targets do not have both vertex and pixel shader source specified.\n\n"
                    "Translation FAILED\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(TranslationDriverTest, NotAShaderXmlIsSkipped) {
    driver_.SetUp(kTargetESSL30, "", false);
    ASSERT_TRUE(driver_.reader.ReadMemory("<?xml version=\"1.0\"?>\n<root></root>\n", false));
    TranslationRequest request;
    request.targets = kTargetESSL30;
    request.descriptionLoaded = 1;
    EXPECT_FALSE(driver_.TranslateShaderXML("shaders/none.xml", request, false));
    EXPECT_TRUE(ReportHas("File is not a Shader XML file.\n\nTranslation SKIPPED\n")) << Report();
    request.targets = kTargetESSL30 | kTargetESSL20;
    EXPECT_TRUE(driver_.TranslateShaderXML("shaders/none.xml", request, false));
}

// A translation error in the vertex source for one target leaves the pixel
// source and the other target untouched.
TEST_F(TranslationDriverTest, ErrorOfOneTargetDoesNotFailOtherSources) {
    const char* bitwise = "void main()\n{\n\tint b = 3 & 1;\n\toutput.position = input.position * float(b);\n}\n";
    EXPECT_FALSE(Translate(ShaderXml("", kOne, Source("vertex", bitwise) + Source("pixel", kPixelSource)),
                           kTargetESSL20 | kTargetESSL30));
    EXPECT_TRUE(ReportHas("Error: bit-wise operations are not supported.\n")) << Report();
    EXPECT_FALSE(ReportHas("parsing the source failed")) << Report();
    EXPECT_FALSE(StageText(&driver_, kTargetESSL30, kStageVertex).empty()) << Report();
    EXPECT_FALSE(StageText(&driver_, kTargetESSL30, kStagePixel).empty()) << Report();
    EXPECT_FALSE(StageText(&driver_, kTargetESSL20, kStagePixel).empty()) << Report();
    EXPECT_TRUE(StageText(&driver_, kTargetESSL20, kStageVertex).empty());
}

TEST_F(TranslationDriverTest, UpToDateSourcesAndTheSecondPass) {
    const std::string xml = ShaderXml("", kOne, PlainSources());
    ASSERT_TRUE(Translate(xml, kTargetESSL30, 100, 50)) << Report();
    EXPECT_TRUE(ReportHas("Shader source is up to date, skipping translation...\n")) << Report();
    EXPECT_FALSE(ReportHas("Changes or target dependent code")) << Report();
    EXPECT_TRUE(StageText(&driver_, kTargetESSL30, kStageVertex).empty());

    // The pixel source reads a newer include: it is translated, and so, in a
    // second pass, is the up-to-date vertex source.
    fs_test::MakeDirectories(res + "/shaders");
    fs_test::WriteNative(res + "/shaders/newer.inc", "#define GREEN 0.5\n");
    const char* including = "#include \"newer.inc\"\nvoid main()\n{\n\toutput.color = float4(1.0, GREEN, 0.0, 1.0);\n}\n";
    ASSERT_TRUE(Translate(ShaderXml("", kOne, Source("vertex", kVertexSource) + Source("pixel", including)),
                          kTargetESSL30, 100, 50))
        << Report();
    EXPECT_TRUE(ReportHas("Changes or target dependent code was detected, translating up-to-date shader sources...\n"
                          "Translating vertex shader code of shader source 1...\n"))
        << Report();
    EXPECT_FALSE(StageText(&driver_, kTargetESSL30, kStageVertex).empty());
    EXPECT_NE(StageText(&driver_, kTargetESSL30, kStagePixel).find("_out_color = vec4("), std::string::npos);
}

// Output files name their target, so two targets in one folder keep their own texts.
TEST_F(TranslationDriverTest, OutputFilesPerTargetAndStage) {
    fs_test::MakeDirectories(user + "/out/fx");
    driver_.SetUp(kTargetESSL20 | kTargetESSL30, "user://out", false);
    ASSERT_STREQ(driver_.outputDirectory.c_str(), "user://out/");
    ASSERT_TRUE(driver_.reader.ReadMemory(ShaderXml("", kOne, PlainSources()).c_str(), false));
    TranslationRequest request;
    request.targets = kTargetESSL20 | kTargetESSL30;
    request.pathPrefixLength = 8;  // "shaders/"
    request.descriptionLoaded = 1;
    ASSERT_TRUE(driver_.TranslateShaderXML("shaders/fx/glow.xml", request, false)) << Report();
    EXPECT_STREQ(driver_.baseName.c_str(), "fx/glow");
    for (const char* name : {"user://out/fx/glow.ESSL20.vertex", "user://out/fx/glow.ESSL30.vertex", "user://out/fx/glow.ESSL30.pixel"}) {
        dr_file_t* file = DR_FileSystem_OpenFile(name, "r");
        EXPECT_NE(file, nullptr) << name;
        if (file) DR_FileSystem_CloseFile(file);
    }
    EXPECT_EQ(StageText(&driver_, kTargetESSL30, kStagePixel).find("gl_FragColor"), std::string::npos);
}

}  // namespace
}  // namespace translator_test
