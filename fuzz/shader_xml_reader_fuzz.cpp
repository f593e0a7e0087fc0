// Fuzz target for the Shader XML reader: any bytes, read from memory with sources read and
// deferred, must fail cleanly or give a description that keeps the reader's own promises
// (names unique per list, slots valid and unique, constant sizes that fit 16-bit fields).
//
// The engine's log stays quiet while it runs.
// Seeds are the built-in Shader XMLs and small ones for each variable array.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/file_text.h"
#include "engine/core/log.h"
#include "engine/core/root_services.h"
#include "engine/data/file_system.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/shader_description.h"
#include "engine/shader_compiler/shader_targets.h"
#include "engine/shader_compiler/shader_xml_reader.h"
#include "platform/platform.h"

using namespace ShaderTool;



namespace {

void Check(bool condition) {
    if (!condition) abort();
}

bool SameText(const String& a, const String& b) { return strcmp(a.c_str(), b.c_str()) == 0; }

template <typename T>
void CheckNamesUnique(const Array<T>& list) {
    for (int i = 0; i < list.Count(); i++) {
        for (int j = i + 1; j < list.Count(); j++) Check(!SameText(list[i].name, list[j].name));
    }
}

// Every kept slot is a real one, and no two variables share it.
template <typename T>
void CheckSlotsUnique(const Array<T>& list, bool optional) {
    for (int i = 0; i < list.Count(); i++) {
        Check(list[i].slot >= 0 || (optional && list[i].slot == -1));
        for (int j = i + 1; j < list.Count(); j++) Check(list[i].slot < 0 || list[i].slot != list[j].slot);
    }
}

void CheckConstants(const ConstantList& list) {
    CheckNamesUnique(list.variables);
    for (const ConstantVariable& constant : list.variables) {
        Check(constant.type.arraySize >= 0 && constant.type.arraySize <= kMaxConstantArraySize);
        Check(constant.size > 0 && constant.size <= INT16_MAX);
        Check(constant.size == GetConstantSize(constant.type));
    }
    // The renderer's table must take whatever the reader kept.
    ShaderConstantTable table;
    Check(table.Build(list.variables));
    table.Clear();
}

void CheckDescription(const ShaderDescription& description, bool deferred) {
    CheckNamesUnique(description.vertexInputs);
    CheckNamesUnique(description.vertexOutputs);
    CheckNamesUnique(description.pixelTextures);
    CheckNamesUnique(description.buffers);
    CheckNamesUnique(description.images);
    CheckNamesUnique(description.rayPayloads);
    CheckNamesUnique(description.definitions);
    for (int i = 0; i < description.pixelOutputs.Count(); i++) {
        for (int j = i + 1; j < description.pixelOutputs.Count(); j++) {
            Check(!SameText(description.pixelOutputs[i], description.pixelOutputs[j]));
        }
    }
    CheckSlotsUnique(description.pixelTextures, true);
    CheckSlotsUnique(description.buffers, false);
    CheckSlotsUnique(description.rayPayloads, false);
    CheckConstants(description.vertexConstants);
    CheckConstants(description.pixelConstants);
    CheckConstants(description.constants);
    Check(description.vertexInputs.Count() <= kMaxVertexInputs);
    Check(description.pixelTextures.Count() <= kMaxPixelTextures);

    for (const ShaderSource& source : description.sources) {
        Check(source.stage >= 0 && source.stage < kShaderStageCount);
        Check((description.stages >> source.stage) & 1u);
        Check(source.targets != 0);
        if (deferred) {
            Check(source.code.Length() == 0 && source.line == 0);
        } else {
            Check(source.line >= 1);
            Check(strlen(source.code.c_str()) == static_cast<size_t>(source.code.Length()));
        }
    }
}

void Read(ShaderXMLReader* reader, MessageLog* log, const char* text, bool deferSources) {
    reader->Reset();
    log->Clear();
    if (reader->ReadMemory(text, deferSources)) CheckDescription(reader->description, deferSources);
    Check(reader->document == nullptr);
}

// Quiet log services and no file system or graphics: included definitions, file
// sources and texture sources are not found.
dr_api_t MakeApi() {
    dr_api_t api = {};
    api.DR_Popup = DR_Popup;
    api.DR_Log = DR_Log;
    api.DR_IsDeveloperModeEnabled = DR_IsDeveloperModeEnabled;
    return api;
}

dr_api_t g_api = MakeApi();

}  // namespace


// Runs once before the first input: the engine's own log and popups stay quiet and the
// harness's services table is installed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    dr = &g_api;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The reader takes NUL-terminated text.
    std::string text(reinterpret_cast<const char*>(data), size);
    MessageLog log;
    ShaderXMLReader reader(&log);
    Read(&reader, &log, text.c_str(), true);
    Read(&reader, &log, text.c_str(), false);
    return 0;
}
