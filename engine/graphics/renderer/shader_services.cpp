// The shader slots of the graphics sub-table, served by the process's shader registry, and the
// frame's creation of the programs that other threads asked for.
#include <stddef.h>

#include "engine/core/log.h"
#include "engine/core/threading.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader_registry.h"

namespace {

ShaderRegistry* Shaders() { return DRI_GetRendererObjects().shaders; }

dr_shader_t* DR_Graphics_GetShader(const char* name) { return Shaders()->GetShader(name); }

float* DR_Graphics_GetShaderConstant(dr_shader_t* shader, int index) {
    return shader ? ShaderRegistry::GetConstant(shader->shared_constants, index) : nullptr;
}

int DR_Graphics_GetShaderConstantIndex(dr_shader_t* shader, const char* name) {
    return shader ? ShaderRegistry::GetConstantIndex(shader->shared_constants, name) : -1;
}

float* DR_Graphics_GetShaderPixelConstant(dr_shader_t* shader, int index) {
    return shader ? ShaderRegistry::GetConstant(shader->pixel_constants, index) : nullptr;
}

int DR_Graphics_GetShaderPixelConstantIndex(dr_shader_t* shader, const char* name) {
    return shader ? ShaderRegistry::GetConstantIndex(shader->pixel_constants, name) : -1;
}

// The shader's tags text.
const char* DR_Graphics_GetShaderRendererData(dr_shader_t* shader) { return shader ? shader->tags.c_str() : nullptr; }

const char* DR_Graphics_GetShaderUserParameter(dr_shader_t* shader, const char* name) {
    return Shaders()->GetUserParameter(shader, name);
}

float* DR_Graphics_GetShaderVertexConstant(dr_shader_t* shader, int index) {
    return shader ? ShaderRegistry::GetConstant(shader->vertex_constants, index) : nullptr;
}

int DR_Graphics_GetShaderVertexConstantIndex(dr_shader_t* shader, const char* name) {
    return shader ? ShaderRegistry::GetConstantIndex(shader->vertex_constants, name) : -1;
}

bool DR_Graphics_IsShaderLoaded(dr_shader_t* shader) { return Shaders()->WaitUntilShaderLoaded(shader); }

bool DR_Graphics_ReleaseShader(dr_shader_t* shader) {
    if (!shader) return false;
    // Programs are deleted and created with the GL context, which only the main thread has.
    if (!DR_Threading_IsMainThread()) {
        DR_Log(1, "Shader '%s' can only be reloaded on the main thread.", shader->name);
        return false;
    }
    DRI_FlushPendingBatch();
    return Shaders()->ReloadShader(shader);
}

void DR_Graphics_SetSecondaryShader(dr_shader_t* shader) { Shaders()->SetSecondaryShader(shader); }

void DR_Graphics_SetShader(dr_shader_t* shader) { Shaders()->SetShader(shader); }

// Constant setters: pending vertices are drawn with the values they were batched under.
void DR_Graphics_SetShaderConstant(dr_shader_t* shader, int index, int, const float* value) {
    if (Shaders()->IsShaderLoaded(shader)) DRI_FlushPendingBatch();
    Shaders()->SetSharedConstant(shader, index, value);
}

void DR_Graphics_SetShaderPixelConstant(dr_shader_t* shader, int index, int, const float* value) {
    if (Shaders()->IsShaderLoaded(shader)) DRI_FlushPendingBatch();
    Shaders()->SetPixelConstant(shader, index, value);
}

void DR_Graphics_SetShaderVertexConstant(dr_shader_t* shader, int index, int, const float* value) {
    if (Shaders()->IsShaderLoaded(shader)) DRI_FlushPendingBatch();
    Shaders()->SetVertexConstant(shader, index, value);
}

bool DR_Graphics_ShaderHasDefinition(dr_shader_t* shader, const char* word) {
    return ShaderRegistry::HasDefinition(shader, word);
}

}  // namespace

void DRI_FillShaderSlots(dr_graphics_api_t* table) {
    table->DR_Graphics_GetShader = DR_Graphics_GetShader;
    table->DR_Graphics_GetShaderConstant = DR_Graphics_GetShaderConstant;
    table->DR_Graphics_GetShaderConstantIndex = DR_Graphics_GetShaderConstantIndex;
    table->DR_Graphics_GetShaderPixelConstant = DR_Graphics_GetShaderPixelConstant;
    table->DR_Graphics_GetShaderPixelConstantIndex = DR_Graphics_GetShaderPixelConstantIndex;
    table->DR_Graphics_GetShaderRendererData = DR_Graphics_GetShaderRendererData;
    table->DR_Graphics_GetShaderUserParameter = DR_Graphics_GetShaderUserParameter;
    table->DR_Graphics_GetShaderVertexConstant = DR_Graphics_GetShaderVertexConstant;
    table->DR_Graphics_GetShaderVertexConstantIndex = DR_Graphics_GetShaderVertexConstantIndex;
    table->DR_Graphics_IsShaderLoaded = DR_Graphics_IsShaderLoaded;
    table->DR_Graphics_ReleaseShader = DR_Graphics_ReleaseShader;
    table->DR_Graphics_SetSecondaryShader = DR_Graphics_SetSecondaryShader;
    table->DR_Graphics_SetShader = DR_Graphics_SetShader;
    table->DR_Graphics_SetShaderConstant = DR_Graphics_SetShaderConstant;
    table->DR_Graphics_SetShaderPixelConstant = DR_Graphics_SetShaderPixelConstant;
    table->DR_Graphics_SetShaderVertexConstant = DR_Graphics_SetShaderVertexConstant;
    table->DR_Graphics_ShaderHasDefinition = DR_Graphics_ShaderHasDefinition;
}

void DRI_CreatePendingShaders() { Shaders()->CreatePendingShaders(); }
