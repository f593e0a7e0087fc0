// The SPIR-V style translator: GLSL text in the form that a SPIR-V compiler
// takes for Vulkan, with explicit descriptor sets, bindings and locations.
#pragma once

#include "engine/shader_translators/glsl31_translator.h"

namespace ShaderTool {

// The text carries no "#version" line: the caller puts "#version 450" in front
// of vertex and pixel stages and "#version 460" in front of the ray stages.
//
// Resource layout: constants form the block "Uniforms" (set 0 binding 0, set 1
// in the pixel stage) or a push-constant block; the ray stages have their
// acceleration structure at set 0 binding 1, images at set 0 binding 2 + i,
// buffers at set 1 binding slot and combined textures at set 2 binding slot;
// the pixel stage has separate samplers (set 2) and textures (set 3), both at
// binding i, combined at every sampling call. Stage inputs and outputs have
// the location of their position in the description.
//
// loadIndices(buffer, first) reads the three 16-bit indices at element
// positions first, first + 1 and first + 2: `first` counts indices, not bytes
// (the HLSL 12 form reads the same three).
class SPIRVTranslator : public GLSL31Translator {
public:
    explicit SPIRVTranslator(MessageLog* messageLog);

    void Reset() override;
    void BeginProgram(const ShaderDescription* description) override;
    void EmitCall(const FunctionNode* call) override;
    void EmitFunction(const FunctionNode* function) override;
    void EmitOperator(const ExpressionNode* operation) override;
    void EndProgram(const ShaderDescription* description) override;

    void EmitBufferDeclarations(const ShaderDescription* description) override;
    bool EmitBufferMember(const char* name) override;
    void EmitRayTracingTextureDeclarations(const ShaderDescription* description) override;
    void EmitConstantDeclarations(const ConstantList& constants) override;
    void EmitImageDeclarations(const ShaderDescription* description) override;
    bool EmitImageMember(const char* name) override;
    bool EmitInputMember(const char* name, const VariableType& type) override;
    bool EmitBlockMember(const ExpressionNode* access) override;
    void EmitVaryingInputDeclarations(const ShaderDescription* description) override;
    void EmitPixelOutputDeclarations(const ShaderDescription* description) override;
    void EmitTextureDeclarations(const ShaderDescription* description) override;
    void EmitVertexInputDeclarations(const ShaderDescription* description) override;
    void EmitVaryingOutputDeclarations(const ShaderDescription* description) override;

    // Set once the ray payloads have been declared in the current stage.
    unsigned char payloadsDeclared = 0;

private:
    // The head of the constants block, up to and including its "{" line.
    void BeginUniformBlock(const ConstantList& constants);
    // One member line of the constants block.
    void EmitUniformMember(const ConstantVariable& constant, const char* prefix);
    void EmitLoadIndices(const FunctionNode* call);
    void EmitObjectToWorld(const FunctionNode* call);
    void EmitSampleWithSampler(const FunctionNode* call);
    void EmitImageStore(const FunctionNode* call);
    void EmitTraceRay(const FunctionNode* call);
    // The stage-independent built-in inputs; false for any other name.
    bool EmitBuiltinInput(const char* name);
    // "layout(location = i) <direction> <type> _vary_<name>" of one vertex output.
    void DeclareLocatedVarying(const char* direction, const VertexOutputVariable& output, int32_t location);
};

}  // namespace ShaderTool
