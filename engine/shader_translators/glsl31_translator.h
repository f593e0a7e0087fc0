// The GLSL 3.1 translator: stage inputs and outputs declared with "in" and
// "out", the overloaded "texture" sampling functions and named pixel outputs.
#pragma once

#include "engine/shader_translators/glsl21_translator.h"

namespace ShaderTool {

// Integer vertex outputs keep their type and are declared "flat" (integers
// are never interpolated); bit-wise operators and "%" are written as they stand.
class GLSL31Translator : public GLSL21Translator {
public:
    explicit GLSL31Translator(MessageLog* messageLog);

    String GetBuiltinName(const FunctionNode* call) override;
    void EmitCall(const FunctionNode* call) override;
    void EmitOperator(const ExpressionNode* operation) override;
    bool EmitInputMember(const char* name, const VariableType& type) override;
    bool EmitOutputMember(const char* name) override;
    void EmitVaryingInputDeclarations(const ShaderDescription* description) override;
    void EmitPixelOutputDeclarations(const ShaderDescription* description) override;
    void EmitVertexInputDeclarations(const ShaderDescription* description) override;
    void EmitVaryingOutputDeclarations(const ShaderDescription* description) override;

protected:
    // One "in" or "out" line of a vertex output; nothing for POSITION.
    void DeclareStageVarying(const char* direction, const VertexOutputVariable& output);
};

// The OpenGL ES shading language 3.00 form: precision lines in the pixel
// stage and pixel outputs at explicit locations.
class ESSL30Translator : public GLSL31Translator {
public:
    explicit ESSL30Translator(MessageLog* messageLog) : GLSL31Translator(messageLog) {}

    void EmitPreamble() override;
    void EmitPixelOutputDeclarations(const ShaderDescription* description) override;
};

}  // namespace ShaderTool
