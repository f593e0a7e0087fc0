// The PSSL translator: the HLSL 11 output in the console shading language's words.
#include "engine/shader_translators/pssl_translator.h"

namespace ShaderTool {

PSSLTranslator::PSSLTranslator(MessageLog* messageLog) : HLSL11Translator(messageLog) {
    pixelPositionSemantic = "S_POSITION";
    pixelOutputSemantic = "S_TARGET_OUTPUT";
    vertexPositionSemantic = "S_POSITION";
    constantBufferKeyword = "ConstantBuffer";
}

PSSLTranslator::~PSSLTranslator() { colorInputName = String(); }

void PSSLTranslator::Reset() {
    HLSL11Translator::Reset();
    colorInputName = String();
}

void PSSLTranslator::BeginProgram(const ShaderDescription* shaderDescription) {
    HLSL11Translator::BeginProgram(shaderDescription);
    if (!shaderDescription || stage != kStageVertex) return;
    for (const VertexInputVariable& input : shaderDescription->vertexInputs) {
        if (input.semantic == kVertexColor) {
            colorInputName = input.name;
            break;
        }
    }
}

const char* PSSLTranslator::GetSampleMethodName(int32_t builtIn) {
    switch (builtIn) {
        case kBuiltInSampleTexture: return "Sample";
        case kBuiltInSampleTextureCompareLodZero:
        case kBuiltInSampleTextureCompareLodZeroOffset: return "SampleCmpLOD0";
        case kBuiltInSampleTextureGrad: return "SampleGradient";
        case kBuiltInSampleTextureLod:
        case kBuiltInSampleTextureLodOffset: return "SampleLOD";
        default: return "";
    }
}

void PSSLTranslator::EmitVectorTest(const FunctionNode* call) {
    const SyntaxNode* argument = CallArgument(call, 0);
    const TypedNode* typed = NodeAs<TypedNode>(argument);
    output.AppendFormat("%s((bool%i)(", call->name.c_str(), typed ? typed->type.componentCount : 0);
    EmitNode(argument);
    output.AppendFormat("))");
}

void PSSLTranslator::EmitCall(const FunctionNode* call) {
    if (call && call->isBuiltIn && (call->op == kBuiltInAll || call->op == kBuiltInAny)) {
        EmitVectorTest(call);
        return;
    }
    HLSL11Translator::EmitCall(call);
}

void PSSLTranslator::EmitOperator(const ExpressionNode* operation) {
    // Bit-wise operators are allowed at every level.
    HLSL9Translator::EmitOperator(operation);
}

bool PSSLTranslator::EmitInputMember(const char* name) {
    if (stage == kStageVertex && colorInputName.Length() > 0 && NameEquals(colorInputName, name)) {
        // Where the console's compiler defines __PROSPERO__ the colour arrives in bgra order.
        output.AppendFormat("input.%s\n\n#if defined(__PROSPERO__)\n\n", name);
        WriteIndentation();
        output.AppendFormat(".bgra\n\n#endif\n\n");
        WriteIndentation();
        return true;
    }
    if (EmitSystemValueInput(name, "float _facing : S_FRONT_FACE", "uint _instance_id : S_INSTANCE_ID",
                             "uint _vertex_id : S_VERTEX_ID")) {
        return true;
    }
    return HLSL11Translator::EmitInputMember(name);
}

}  // namespace ShaderTool
