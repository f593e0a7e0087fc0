// The PSSL translator: the HLSL 11 output in the console shading language's
// words ("S_" semantics, ConstantBuffer, its sampling method names).
#pragma once

#include "engine/shader_translators/hlsl11_translator.h"

namespace ShaderTool {

class PSSLTranslator : public HLSL11Translator {
public:
    explicit PSSLTranslator(MessageLog* messageLog);
    ~PSSLTranslator() override;

    void Reset() override;
    void BeginProgram(const ShaderDescription* description) override;
    void EmitCall(const FunctionNode* call) override;
    void EmitOperator(const ExpressionNode* operation) override;
    bool EmitInputMember(const char* name) override;
    const char* GetSampleMethodName(int32_t builtIn) override;

    // all and any of a vector cast to a bool vector: "all((bool3)(mask))".
    void EmitVectorTest(const FunctionNode* call);

    // The vertex input with the COLOR semantic, read in bgra order where the
    // console's compiler asks for it; empty outside the vertex stage.
    String colorInputName;
};

}  // namespace ShaderTool
