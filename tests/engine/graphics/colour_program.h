// A program that draws batch vertices in their own colours, with the world-view-projection
// transform as its one constant: for renderer tests that need a shader without the registry.
#pragma once

#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/shader_compiler/shader_description.h"

namespace test_support {

inline const char* const kColourVertexSource =
    "in vec3 _in_position;\n"
    "in vec4 _in_color;\n"
    "uniform mat4 _const_wvp;\n"
    "out vec4 _vary_color;\n"
    "void main() { _vary_color = _in_color; gl_Position = vec4(_in_position, 1.0) * _const_wvp; }\n";
inline const char* const kColourPixelSource =
    "precision mediump float;\n"
    "in vec4 _vary_color;\n"
    "out vec4 _out_color;\n"
    "void main() { _out_color = _vary_color; }\n";

// Builds the shader's vertex constants and links its program; false when either fails.
inline bool CreateColourProgram(RendererImplementation* backend, dr_shader_t* shader) {
    ShaderTool::ShaderDescription description;
    ShaderTool::VertexInputVariable input;
    input.name = "position";
    input.semantic = ShaderTool::kVertexPosition;
    description.vertexInputs.Add(input);
    input.name = "color";
    input.semantic = ShaderTool::kVertexColor;
    description.vertexInputs.Add(input);
    ShaderTool::ConstantVariable wvp;
    wvp.name = "wvp";
    wvp.semantic = ShaderTool::kConstantSemanticWorldViewProjectionTransform;
    wvp.type.baseType = ShaderTool::Float;
    wvp.type.matrixSize = 4;
    wvp.size = 64;
    description.vertexConstants.variables.Add(wvp);
    if (!shader->vertex_constants.Build(description.vertexConstants.variables)) return false;
    return backend->CreateProgram(description, kColourVertexSource, kColourPixelSource, &shader->vertex_constants,
                                  &shader->pixel_constants, &shader->program);
}

}  // namespace test_support
