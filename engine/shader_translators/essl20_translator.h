// The ESSL 2.0 translator: the GLSL 2.1 form as the embedded shading language
// 1.00 accepts it (precision header, plain float literals, no array constructors).
#pragma once

#include "engine/shader_translators/glsl21_translator.h"

namespace ShaderTool {

class ESSL20Translator : public GLSL21Translator {
public:
    explicit ESSL20Translator(MessageLog* messageLog) : GLSL21Translator(messageLog) {}

    void EmitPreamble() override;
    void EmitInitializerList(const ExpressionNode* operation) override;
    void EmitCall(const FunctionNode* call) override;
    void EmitLiteral(const LiteralNode* literal) override;
    bool EmitInputMember(const char* name, const VariableType& type) override;
};

}  // namespace ShaderTool
