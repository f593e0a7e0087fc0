// Translating the built-in shaders: per shader, the driver's whole translation of its
// Shader XML text to ESSL 3.00 (read, preprocess, parse, translate) beside the reference
// validator's parse of the same output, started as a process as a build step would run it.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/quiet_services.h"
#include "engine/shader_translators/translation_driver.h"

namespace {

const char* const kShaders[] = {"internal_default", "internal_distance_field"};

std::string ReadShaderXml(const char* name) {
    std::ifstream file(std::string(GLOOMKIN_SOURCE_DIR) + "/res/shaders/" + name + ".xml", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One whole translation; returns the pixel stage's text.
std::string Translate(ShaderTool::TranslationDriver* driver, const std::string& xml) {
    driver->Clear();
    driver->reader.ReadMemory(xml.c_str(), false);
    driver->FlushMessages("");
    ShaderTool::TranslationRequest request;
    request.targets = ShaderTool::kTargetESSL30;
    request.descriptionLoaded = 1;
    std::string pixel;
    if (driver->TranslateShaderXML("shaders/bench.xml", request, false)) {
        const ShaderTool::ShaderCode* code = driver->CodeOf(ShaderTool::kTargetESSL30);
        if (code->stageMask & (1u << ShaderTool::kStagePixel)) {
            pixel = reinterpret_cast<const char*>(code->stageCode[ShaderTool::kStagePixel].data);
        }
    }
    return pixel;
}

void BM_TranslateBuiltIn(benchmark::State& state) {
    bench_support::InstallQuietServices();
    const std::string xml = ReadShaderXml(kShaders[state.range(0)]);
    ShaderTool::TranslationDriver driver;
    driver.SetUp(ShaderTool::kTargetESSL30, "", false);
    for (auto _ : state) benchmark::DoNotOptimize(Translate(&driver, xml));
    state.SetLabel(kShaders[state.range(0)]);
}
BENCHMARK(BM_TranslateBuiltIn)->DenseRange(0, 1);

// Anchor: the reference validator parsing the translated pixel stage.
void BM_ValidatorParse(benchmark::State& state) {
    bench_support::InstallQuietServices();
    ShaderTool::TranslationDriver driver;
    driver.SetUp(ShaderTool::kTargetESSL30, "", false);
    const std::string pixel = Translate(&driver, ReadShaderXml(kShaders[state.range(0)]));
    char directory[] = "/tmp/shader_bench_XXXXXX";
    if (pixel.empty() || !mkdtemp(directory)) {
        state.SkipWithError("no translated text");
        return;
    }
    const std::string path = std::string(directory) + "/s.frag";
    std::ofstream(path, std::ios::binary) << "#version 300 es\n" << pixel;
    const std::string command = "glslangValidator " + path + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (system(command.c_str()) != 0) {
            state.SkipWithError("validator refused the text or is missing");
            break;
        }
    }
    unlink(path.c_str());
    rmdir(directory);
    state.SetLabel(kShaders[state.range(0)]);
}
BENCHMARK(BM_ValidatorParse)->DenseRange(0, 1);

}  // namespace
