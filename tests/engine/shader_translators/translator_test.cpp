#include <gtest/gtest.h>

#include "engine/shader_translators/essl20_translator.h"
#include "tests/engine/shader_translators/translation_fixture.h"

namespace translator_test {
namespace {

const char* const kVertex =
    "void main()\n{\n\toutput.position = input.position + constants.offset;\n\toutput.color = input.color;\n"
    "\toutput.level = 17;\n}\n";
const char* const kPixel =
    "float4 Shade(float4 c);\n"
    "float4 Shade(float4 c) { return c * constants.tint; }\n"
    "void main()\n{\n\tint r = input.level % 5;\n\tint3 v = int3(input.level, input.level + 2, input.level - 8) % int3(4, 6, 3);\n"
    "\tfloat4 d = sampleTexture(texture.diffuse, input.color.xy);\n"
    "\tfloat a[2] = {0.5, 1.0}, b;\n\tb[0] = saturate(d.x);\n"
    "\tif (r == 2) { output.color = Shade(input.color); } else if (r > 3) output.color = d; else { discard; }\n"
    "\tfor (int i = 0; i < 2; i++) { a[i] += 1.0; }\n\tdo { r -= 1; } while (r > 0);\n"
    "\toutput.color.w = input.position.y + a[1] + float(v.z) + input.face_direction;\n}\n";

TEST(Dump, Print) {
    ShaderDescription d = MakeDescription();
    for (int t = 0; t < 2; t++) {
        MessageLog unused;
        GLSL21Translator glsl(&unused);
        ESSL20Translator essl(&unused);
        Translator* translator = t == 0 ? static_cast<Translator*>(&glsl) : &essl;
        for (int stage = 0; stage < 2; stage++) {
            StageResult r = CompileStage(translator, d, stage, stage == 0 ? kVertex : kPixel, t == 0 ? kTargetGLSL21 : kTargetESSL20);
            printf("==== target %d stage %d parsed %d translated %d\n%s\n---- log\n%s\n", t, stage, r.parsed, r.translated, r.text.c_str(), r.log.c_str());
            std::string report;
            bool valid = Validate(t == 0 ? "#version 120" : "#version 100", r.text, stage, &report);
            printf("valid %d\n%s\n", valid, valid ? "" : report.c_str());
        }
    }
}

}  // namespace
}  // namespace translator_test
