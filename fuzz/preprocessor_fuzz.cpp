// Fuzz target for the shader preprocessor: the input up to its first NUL is the source,
// the rest is the text of every file it includes (whatever the name), so includes nest,
// repeat and include themselves. A run must end, keep its output and the macro table
// well formed, and fail only with messages in the log.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/preprocessor.h"

namespace {

std::string g_include_text;

dr_file_t* OpenFile(const char*, const char*) {
    static dr_file_t file;
    file.path = nullptr;
    file.file = nullptr;
    file.size = static_cast<int64_t>(g_include_text.size());
    return &file;
}

size_t ReadFile(void* destination, size_t byte_count, dr_file_t*) {
    const size_t count = byte_count < g_include_text.size() ? byte_count : g_include_text.size();
    if (count) memcpy(destination, g_include_text.data(), count);
    return count;
}

void CloseFile(dr_file_t*) {}

void InstallFiles() {
    static dr_file_system_api_t fs{};
    static dr_api_t api{};
    fs.DR_FileSystem_OpenFile = OpenFile;
    fs.DR_FileSystem_ReadFile = ReadFile;
    fs.DR_FileSystem_CloseFile = CloseFile;
    api.fs = &fs;
    dr = &api;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstallFiles();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string code = input.substr(0, split);
    g_include_text = split == std::string::npos ? std::string() : input.substr(split + 1);

    ShaderTool::ShaderDescription description;
    ShaderTool::ShaderSource source;
    source.file = "shaders/fuzz.shader";
    source.code = code.c_str();
    source.line = 1;
    Array<String> definitions;
    definitions.Add(String("USE_FOG"));
    definitions.Add(String("1"));

    ShaderTool::MessageLog log;
    ShaderTool::Preprocessor preprocessor(&log);
    const bool ok = preprocessor.Run(&description, ShaderTool::kTargetGLSL21, source, definitions, false);
    if (!ok && !log.hasErrors) abort();
    if (preprocessor.conditionDepth < 0 || preprocessor.conditionDepth > ShaderTool::Preprocessor::kMaxConditionDepth) {
        abort();
    }
    if (preprocessor.macros.Count() < preprocessor.predefinedCount) abort();
    for (const ShaderTool::Macro& macro : preprocessor.macros) {
        if (strlen(macro.value.text) > ShaderTool::kMaxTokenLength) abort();
    }
    if (static_cast<int>(strlen(preprocessor.output.c_str())) != preprocessor.output.Length()) abort();
    return 0;
}
