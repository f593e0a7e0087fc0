// The HLSL 11 translator: texture objects with sampler states, one constant
// buffer and system-value semantics.
#pragma once

#include "engine/shader_translators/hlsl9_translator.h"

namespace ShaderTool {

// The HLSL 9 output with another configuration; the newer HLSL and the PSSL
// translators derive from it.
class HLSL11Translator : public HLSL9Translator {
public:
    explicit HLSL11Translator(MessageLog* messageLog);
    ~HLSL11Translator() override;

    // HLSL 9's reset, and the comparison textures of a translation that
    // failed before its declarations were written are forgotten.
    void Reset() override;
    void EmitPreamble() override;
    void EmitCall(const FunctionNode* call) override;
    void EmitOperator(const ExpressionNode* operation) override;
    void EmitConstantDeclarations(const ConstantList& constants) override;
    bool EmitInputMember(const char* name) override;
    bool EmitBlockMember(const ExpressionNode* access) override;
    void EmitTextureDeclarations(const ShaderDescription* description) override;
    // The texture object's method of a sampling built-in; "" for other ids.
    virtual const char* GetSampleMethodName(int32_t builtIn);

    // "_tex_name.Method(_smp_name, arguments...)".
    void EmitTextureSample(const FunctionNode* call);
    // The system-value inputs face_direction, is_front_facing, instance_id and
    // vertex_id, declared with the given member texts; false for other names.
    bool EmitSystemValueInput(const char* name, const char* facing, const char* instanceId, const char* vertexId);

    const char* constantBufferKeyword = "cbuffer";
    // Member names of the textures sampled with a comparison while writing
    // the body; emptied once the texture declarations are written.
    Array<String> comparisonTextures;
    unsigned char constantBufferRegisters = 0;

protected:
    // Whether the built-in is one of the six sampling functions.
    static bool IsSampling(int32_t builtIn);
    // "2D", "3D" or "Cube" after "Texture" in a texture object's type; "" for other dimensions.
    static const char* TextureObjectSuffix(int32_t dimension);
};

}  // namespace ShaderTool
