// The HLSL 9 translator: sampler objects with the tex2D family of functions and
// the VPOS, VFACE and COLOR semantics. It is the root of the HLSL family: the
// stage's inputs and outputs travel in the structures VertexInput,
// VertexOutput, PixelInput and PixelOutput that the entry function takes and
// returns.
#pragma once

#include "engine/shader_translators/translator.h"

namespace ShaderTool {

// Matrices follow the language's one meaning (see translator.h and
// hlsl_matrices.h): column reads and matrix constructors are written through
// transpose(), and "*" with a matrix becomes mul().
class HLSL9Translator : public Translator {
public:
    explicit HLSL9Translator(MessageLog* messageLog);

    void Reset() override;
    String GetBuiltinName(const FunctionNode* call) override;
    void BeginProgram(const ShaderDescription* description) override;
    void EmitCall(const FunctionNode* call) override;
    void EmitFunction(const FunctionNode* function) override;
    void EmitOperator(const ExpressionNode* operation) override;
    void EndProgram(const ShaderDescription* description) override;
    void EmitIdentifier(const VariableNode* identifier) override;
    void EmitVariableDeclaration(const BlockNode* declaration) override;

    // The HLSL family's own operations. The member operations get the
    // member's name and return true when they wrote the access.
    virtual void EmitBufferDeclarations(const ShaderDescription* description);
    virtual bool EmitBufferMember(const char* name);
    virtual void EmitRayTracingTextureDeclarations(const ShaderDescription* description);
    virtual void EmitConstantDeclarations(const ConstantList& constants);
    virtual void EmitImageDeclarations(const ShaderDescription* description);
    virtual bool EmitImageMember(const char* name);
    virtual bool EmitInputMember(const char* name);
    virtual void EmitMainFunction(const FunctionNode* function);
    virtual bool EmitBlockMember(const ExpressionNode* access);
    virtual void EmitTextureDeclarations(const ShaderDescription* description);

    // "(float4)(x)": a vector built from one argument of another size; also
    // "(float3x3)(m)", the upper-left part of a matrix.
    void EmitVectorCast(const FunctionNode* call);
    // tex2Dlod and its relatives, with the coordinate widened to float4.
    void EmitLodSample(const FunctionNode* call);
    // The constant holding 1 / size of the texture that the argument names;
    // declared in the preamble the first time.
    String GetReciprocalDimensionsName(const SyntaxNode* textureArgument);
    // "mul(left, right)", or "left = mul(left, right)" for "*=".
    void EmitMatrixProduct(const ExpressionNode* operation);
    void EmitVertexInputStruct(const ShaderDescription* description);
    void EmitVaryingStruct(const ShaderDescription* description, const char* structName);
    void EmitPixelOutputStruct(const ShaderDescription* description);

    const char* pixelFacingDeclaration = nullptr;
    const char* instanceIdDeclaration = nullptr;
    const char* vertexIdDeclaration = nullptr;
    const char* pixelPositionSemantic = "VPOS";
    const char* pixelOutputSemantic = "COLOR";
    const char* vertexPositionSemantic = "POSITION";
    const Array<TextureVariable>* pixelTextures = nullptr;  // the description's, not owned
    unsigned char reciprocalDimensionsDeclared[8] = {};

protected:
    // The constants a stage declares: the shared ones, then the stage's own.
    static ConstantList StageConstants(const ConstantList& shared, const ConstantList& own);
};

}  // namespace ShaderTool
