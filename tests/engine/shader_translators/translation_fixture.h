// Shared pieces of the translator tests: a small description, the compile of one
// stage source as the translation driver runs it, and the shader validator.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/shader_compiler/shader_parser.h"
#include "engine/shader_translators/translator.h"

namespace translator_test {

using namespace ShaderTool;

inline VariableType TypeOfName(const char* name) {
    VariableType type;
    TypeFromName(name, &type);
    return type;
}

inline void AddVertexOutput(ShaderDescription* d, const char* name, const char* type, int32_t semantic) {
    VertexOutputVariable output;
    output.name = name;
    output.type = TypeOfName(type);
    output.semantic = semantic;
    d->vertexOutputs.Add(output);
}

inline void AddConstant(ConstantList* list, const char* name, const char* type) {
    ConstantVariable constant;
    constant.name = name;
    constant.type = TypeOfName(type);
    constant.type.qualifiers = kQualifierConst;
    list->variables.Add(constant);
}

// Version 2.3: a POSITION and a COLOR vertex input, the outputs position
// (POSITION), color (COLOR) and level (an int), a vertex constant offset, a
// pixel constant tint, a 2D texture diffuse and the pixel output color.
inline ShaderDescription MakeDescription() {
    ShaderDescription d;
    d.version = (2u << 16) | 3u;
    for (uint32_t semantic : {kVertexPosition, kVertexColor}) {
        VertexInputVariable input;
        input.name = semantic == kVertexPosition ? "position" : "color";
        input.semantic = static_cast<int32_t>(semantic);
        GetVertexInputType(semantic, &input.type);
        d.vertexInputs.Add(input);
    }
    AddVertexOutput(&d, "position", "float4", kVaryingPosition);
    AddVertexOutput(&d, "color", "float4", kVaryingColor);
    AddVertexOutput(&d, "level", "int", kVaryingTextureCoordinate);
    AddConstant(&d.vertexConstants, "offset", "float4");
    AddConstant(&d.pixelConstants, "tint", "float4");
    TextureVariable diffuse;
    diffuse.name = "diffuse";
    diffuse.type = TypeOfName("Texture2D");
    d.pixelTextures.Add(diffuse);
    d.pixelOutputs.Add(String("color"));
    return d;
}

// One stage compiled by the front end and translated.
struct StageResult {
    bool parsed = false;      // the front end accepted the source
    bool translated = false;  // Translate returned true
    std::string text;         // the translator's output
    std::string log;          // every message of the compile and the translation
};

inline StageResult CompileStage(Translator* translator, const ShaderDescription& description, int32_t stage,
                                const std::string& code, uint32_t target, uint32_t compileLevels = 0) {
    MessageLog log;
    ShaderParser parser(&log);
    ShaderSource source;
    source.file = "t";
    source.code = code.c_str();
    source.line = 1;
    source.stage = stage;
    parser.BeginSource(&description, source);
    parser.BuildStageInterface(&description);
    StageResult result;
    if (parser.Parse() == 0 && !log.hasErrors) {
        parser.CheckFunctions();
        parser.CheckVertexOutputs();
    }
    result.parsed = parser.ok && !log.hasErrors;
    if (result.parsed) {
        translator->log = &log;
        result.translated = translator->Translate(&description, target, compileLevels, stage, parser.root);
        result.text = translator->output.c_str();
        translator->log = nullptr;
    }
    result.log = log.text.c_str();
    return result;
}

// Runs the reference validator on the text with the version line in front;
// true when it accepts the stage. report receives what it printed.
inline bool Validate(const std::string& version, const std::string& text, int32_t stage, std::string* report) {
    char directory[] = "/tmp/translator_test_XXXXXX";
    if (!mkdtemp(directory)) return false;
    const std::string path = std::string(directory) + (stage == kStageVertex ? "/s.vert" : "/s.frag");
    {
        std::ofstream file(path, std::ios::binary);
        file << version << "\n" << text;
    }
    const std::string command = "glslangValidator " + path + " 2>&1";
    std::string printed;
    int status = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) printed.append(buffer, read);
        status = pclose(pipe);
    }
    unlink(path.c_str());
    rmdir(directory);
    if (report) *report = printed + "\n--- source ---\n" + version + "\n" + text;
    return status == 0;
}

}  // namespace translator_test
