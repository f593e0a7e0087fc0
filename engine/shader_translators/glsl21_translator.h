// The GLSL 2.1 translator: writes a stage in the attribute and varying form of
// the older desktop shading language, and is the base of the other GLSL targets.
#pragma once

#include "engine/shader_translators/translator.h"

namespace ShaderTool {

// Vertex inputs and integer vertex outputs travel as float vectors (the
// language has no integer attributes or varyings); every read converts back.
class GLSL21Translator : public Translator {
public:
    explicit GLSL21Translator(MessageLog* messageLog);
    ~GLSL21Translator() override;

    void Reset() override;
    String GetBuiltinName(const FunctionNode* call) override;
    String GetTypeName(const VariableType& type) override;
    void EmitPreamble() override;
    void BeginProgram(const ShaderDescription* description) override;
    void EmitInitializerList(const ExpressionNode* operation) override;
    void EmitCall(const FunctionNode* call) override;
    void EmitOperator(const ExpressionNode* operation) override;
    void EndProgram(const ShaderDescription* description) override;

    // The GLSL family's own operations. The member operations get the
    // member's name and return true when they wrote the access.
    virtual void EmitBufferDeclarations(const ShaderDescription* description);
    virtual bool EmitBufferMember(const char* name);
    virtual void EmitRayTracingTextureDeclarations(const ShaderDescription* description);
    virtual void EmitConstantDeclarations(const ConstantList& constants);
    // The description's shared constants, declared in the vertex and pixel stages.
    void EmitSharedConstantDeclarations(const ShaderDescription* description);
    virtual bool EmitConstantMember(const char* name);
    virtual void EmitImageDeclarations(const ShaderDescription* description);
    virtual bool EmitImageMember(const char* name);
    virtual bool EmitInputMember(const char* name, const VariableType& type);
    virtual bool EmitBlockMember(const ExpressionNode* access);
    virtual bool EmitOutputMember(const char* name);
    virtual void EmitVaryingInputDeclarations(const ShaderDescription* description);
    virtual void EmitPixelOutputDeclarations(const ShaderDescription* description);
    virtual void EmitTextureDeclarations(const ShaderDescription* description);
    virtual bool EmitTextureMember(const char* name);
    virtual void EmitVertexInputDeclarations(const ShaderDescription* description);
    virtual void EmitVaryingOutputDeclarations(const ShaderDescription* description);

    // Name of the first vertex output with the POSITION semantic, in the
    // vertex and pixel stages; empty otherwise.
    String positionOutputName;
    Array<const char*> extensions;  // required extensions, each once, in order added
    unsigned char usesViewportDimensions = 0;

protected:
    // Adds the extension unless it is there already.
    void RequireExtension(const char* name);
    // "float"/"vecN" and "int"/"ivecN" of a component count.
    static String FloatTypeOfCount(int32_t count);
    static String IntTypeOfCount(int32_t count);
    // The vertex output of that name, or null.
    const VertexOutputVariable* FindVertexOutput(const char* name) const;
    // Whether an output of that name is carried in a float varying although
    // its own type is an integer type.
    bool IsRoutedOutput(const char* name) const;
    // Whether the expression writes into a routed vertex output (the output's
    // member access, or a swizzle or element of it).
    bool WritesRoutedOutput(const SyntaxNode* target) const;
    // The assignment or step of a routed vertex output, in float terms.
    void EmitRoutedOutputWrite(const ExpressionNode* operation);
    // The declaration of one varying, refused for bool.
    void DeclareVarying(const VertexOutputVariable& output);
    // The modulo rule: integer operands through the float mod function.
    void EmitModulo(const ExpressionNode* operation);

    // While set, a routed output is written as its raw float varying.
    int32_t rawOutputDepth = 0;
    // Set by targets with integer stage inputs and outputs: integer vertex
    // outputs are then declared with their own type and never routed.
    unsigned char integerVaryings = 0;
};

}  // namespace ShaderTool
