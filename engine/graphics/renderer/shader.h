// The shader record (dr_shader_t): one slot of the shader registry, with its texture inputs,
// its three constant tables and its GL program.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/shader_compiler/shader_description.h"

struct dr_bitmap_t;

enum { DRI_SHADER_TEXTURE_INPUTS = 8, DRI_SHADER_VERTEX_INPUTS = 9 };
// Shader flags.
enum : uint32_t { DRI_SHADER_CONSTANTS_CLEAN = 1, DRI_SHADER_LOADED = 2 };

// One texture input: its fixed bitmap (bound to the input's unit whenever the shader is
// applied), address modes U, V, W and filters magnification, minification, mip (0 = not
// given).
struct dr_shader_texture_input_t {
    String name;
    dr_bitmap_t* bitmap = nullptr;
    int32_t address[3] = {0, 0, 0};
    int32_t filter[3] = {0, 0, 0};
};

// One vertex input: byte offset, component type (1 float, 2 unsigned byte), semantic bit and
// component count.
struct dr_shader_vertex_input_t {
    int32_t offset = 0;
    int32_t component_type = 0;
    int32_t semantic = 0;
    int32_t components = 0;
};

struct dr_shader_t {
    char* name = nullptr;  // owned
    int32_t kind = 4;
    int32_t slot = 0;
    uint32_t source_stamp = 0;
    dr_shader_texture_input_t textures[DRI_SHADER_TEXTURE_INPUTS];
    // A constant's renderer data holds its GL location + 1 (0: none); dirty means not clean.
    ShaderTool::ShaderConstantTable pixel_constants;
    ShaderTool::ShaderConstantTable shared_constants;
    ShaderTool::ShaderConstantTable vertex_constants;
    ProgramInfo program;
    String tags;
    int32_t texture_count = 0;
    int32_t vertex_input_count = 0;
    int32_t vertex_format = 0;
    dr_shader_vertex_input_t vertex_inputs[DRI_SHADER_VERTEX_INPUTS];
    uint32_t flags = 0;
};
