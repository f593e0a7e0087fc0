// The shader registry: 128 slots handed out by name for the life of the process, loaded from
// a Shader XML description and the compiled ESSL files of the active target, created as GL
// programs through the backend; the shader-selection and constant services; the built-in
// shaders "internal_default" and "internal_distance_field".
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/core/threading.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/shader_xml_reader.h"

enum { DRI_SHADER_SLOTS = 128 };

// One text per stage (vertex, pixel, rchit, rgen, rmiss); present marks the stages given.
struct dr_shader_sources_t {
    String code[ShaderTool::kShaderStageCount];
    bool present[ShaderTool::kShaderStageCount] = {};
};

class ShaderRegistry {
public:
    ShaderRegistry(RendererImplementation* implementation, HighLevelRenderer* renderer);
    ~ShaderRegistry();
    ShaderRegistry(const ShaderRegistry&) = delete;
    ShaderRegistry& operator=(const ShaderRegistry&) = delete;

    // DR_Graphics_GetShader: the slot of that name, loaded on its first request; null only
    // when all 128 slots are taken (with a popup). A shader that failed stays unloaded.
    dr_shader_t* GetShader(const char* name);
    // The slot of a name, added when new (*existed tells); null when the registry is full.
    dr_shader_t* FindOrAddShader(const char* name, bool* existed);
    // The compiled ESSL file of a stage: "shaders/ESSL30/<base>.<stage>" for
    // "shaders/<base>.xml"; empty for a name outside "shaders/".
    static String CompiledFilePath(const char* name, uint32_t target, int32_t stage);

    // Built-ins, for the active target: created from their Shader XML text and hand-written
    // code; false when either is missing.
    bool CreateBuiltInShaders();
    dr_shader_t* CreateBuiltInShader(const char* name, const char* xml, const dr_shader_sources_t& sources);

    // Selection: null means "internal_default"; a shader without a GL program is ignored.
    void SetShader(dr_shader_t* shader);
    void SetSecondaryShader(dr_shader_t* shader);
    bool IsShaderLoaded(const dr_shader_t* shader) const;

    // Constants: index by name (-1 when absent), storage by index (null out of range), and
    // setters that copy the value in and mark it for upload only when it differs.
    static int GetConstantIndex(const ShaderTool::ShaderConstantTable& table, const char* name);
    static float* GetConstant(ShaderTool::ShaderConstantTable& table, int index);
    void SetConstant(dr_shader_t* shader, ShaderTool::ShaderConstantTable* table, int index, const void* value);
    void SetPixelConstant(dr_shader_t* shader, int index, const void* value);
    void SetVertexConstant(dr_shader_t* shader, int index, const void* value);
    void SetSharedConstant(dr_shader_t* shader, int index, const void* value);

    // DR_Graphics_ShaderHasDefinition: the word is one of the shader's tags (separated by
    // spaces, ',' or ';').
    static bool HasDefinition(const dr_shader_t* shader, const char* word);

    // Renderer shutdown: every GL program deleted, the loaded flags cleared.
    void DeletePrograms();

    // The slots live as long as the process; their programs only as long as one backend.
    void set_implementation(RendererImplementation* implementation) { gl_ = implementation; }

    int used() const { return used_; }
    dr_shader_t* slot(int index) { return (index >= 0 && index < used_) ? &slots_[index] : nullptr; }

private:
    // 0 loaded, 1 failed, 3 up to date (2, try again, never comes from this platform's popup).
    int LoadShader(dr_shader_t* shader, bool copy_description, bool forced);
    void CopyDescription(dr_shader_t* shader, const ShaderTool::ShaderDescription& description);
    bool CreateInRenderer(dr_shader_t* shader, const ShaderTool::ShaderDescription& description,
                          const dr_shader_sources_t& sources);
    void ClearContent(dr_shader_t* shader);

    RendererImplementation* gl_;
    HighLevelRenderer* renderer_;
    dr_shader_t slots_[DRI_SHADER_SLOTS];
    int used_ = 0;
    ShaderTool::MessageLog log_;
    ShaderTool::ShaderXMLReader reader_;
    NamedLockSite translator_lock_{"ShaderTranslator"};
};
