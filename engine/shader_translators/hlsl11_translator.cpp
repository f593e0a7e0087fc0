// The HLSL 11 translator: texture objects with sampler states, one constant
// buffer and system-value semantics.
#include "engine/shader_translators/hlsl11_translator.h"

#include <cstring>

namespace ShaderTool {

HLSL11Translator::HLSL11Translator(MessageLog* messageLog) : HLSL9Translator(messageLog) {
    pixelPositionSemantic = "SV_POSITION";
    pixelOutputSemantic = "SV_TARGET";
    vertexPositionSemantic = "SV_POSITION";
    bitwiseAllowed = 1;
}

HLSL11Translator::~HLSL11Translator() { comparisonTextures.Reset(); }

void HLSL11Translator::Reset() {
    HLSL9Translator::Reset();
    comparisonTextures.Clear();
}

void HLSL11Translator::EmitPreamble() {
    if (target != kTargetHLSL11) return;
    preamble = String("#pragma warning(disable : 3078)\n\n") + preamble;
}

const char* HLSL11Translator::TextureObjectSuffix(int32_t dimension) {
    switch (dimension) {
        case kTexture2D: return "2D";
        case kTexture3D: return "3D";
        case kTextureCube: return "Cube";
        default: return "";
    }
}

bool HLSL11Translator::IsSampling(int32_t builtIn) {
    return builtIn >= kBuiltInSampleTexture && builtIn <= kBuiltInSampleTextureLodOffset;
}

const char* HLSL11Translator::GetSampleMethodName(int32_t builtIn) {
    switch (builtIn) {
        case kBuiltInSampleTexture: return "Sample";
        case kBuiltInSampleTextureCompareLodZero:
        case kBuiltInSampleTextureCompareLodZeroOffset: return "SampleCmpLevelZero";
        case kBuiltInSampleTextureGrad: return "SampleGrad";
        case kBuiltInSampleTextureLod:
        case kBuiltInSampleTextureLodOffset: return "SampleLevel";
        default: return "";
    }
}

void HLSL11Translator::EmitCall(const FunctionNode* call) {
    if (call && call->isBuiltIn && IsSampling(call->op)) {
        EmitTextureSample(call);
        return;
    }
    HLSL9Translator::EmitCall(call);
}

void HLSL11Translator::EmitTextureSample(const FunctionNode* call) {
    const SyntaxNode* texture = CallArgument(call, 0);
    output.AppendFormat("_tex_");
    EmitNode(texture);
    output.AppendFormat(".%s(_smp_", GetSampleMethodName(call->op));
    for (int i = 0; i < CallArgumentCount(call); i++) {
        if (i > 0) output.AppendFormat(", ");
        EmitNode(CallArgument(call, i));
    }
    output.AppendFormat(")");
    if (call->op == kBuiltInSampleTextureCompareLodZero || call->op == kBuiltInSampleTextureCompareLodZeroOffset) {
        const ExpressionNode* access = NodeAs<ExpressionNode>(texture);
        const VariableNode* member = access && access->op == kOpMember ? NodeAs<VariableNode>(access->right) : nullptr;
        if (member) comparisonTextures.Add(member->name);
    }
}

void HLSL11Translator::EmitOperator(const ExpressionNode* operation) {
    HLSL9Translator::EmitOperator(operation);
    if (operation && (compileLevels & kCompileLevelHLSL11Low) && IsBitwiseOperator(operation->op)) {
        ReportError("bit-wise operations are not supported in level 'HLSL11_LOW'.");
    }
}

void HLSL11Translator::EmitConstantDeclarations(const ConstantList& constants) {
    if (constants.variables.Count() == 0) return;
    const String registerText =
        constantBufferRegisters ? String::Format(" : register(b%i)", stage == kStagePixel ? 1 : 0) : String();
    WritePreambleSeparator();
    preamble.AppendFormat("%s Constants%s\n{\n", constantBufferKeyword, registerText.c_str());
    for (const ConstantVariable& constant : constants.variables) {
        const String type = GetTypeName(constant.type);
        if (constant.type.arraySize != 0) {
            preamble.AppendFormat("\t%s _const_%s[%i];\n", type.c_str(), constant.name.c_str(),
                                  constant.type.arraySize);
        } else {
            preamble.AppendFormat("\t%s _const_%s;\n", type.c_str(), constant.name.c_str());
        }
    }
    preamble.AppendFormat("};\n");
}

bool HLSL11Translator::EmitInputMember(const char* name) {
    if (EmitSystemValueInput(name, "bool _facing : SV_IsFrontFace", "uint _instance_id : SV_InstanceID",
                             "uint _vertex_id : SV_VertexID")) {
        return true;
    }
    return HLSL9Translator::EmitInputMember(name);
}

bool HLSL11Translator::EmitSystemValueInput(const char* name, const char* facing, const char* instanceId,
                                            const char* vertexId) {
    if (strcmp(name, "face_direction") == 0 || strcmp(name, "is_front_facing") == 0) {
        output.AppendFormat(name[0] == 'f' ? "input._facing" : "(input._facing > 0.0f)");
        pixelFacingDeclaration = facing;
        return true;
    }
    if (strcmp(name, "instance_id") == 0) {
        output.AppendFormat("input._instance_id");
        instanceIdDeclaration = instanceId;
        return true;
    }
    if (strcmp(name, "vertex_id") == 0) {
        output.AppendFormat("input._vertex_id");
        vertexIdDeclaration = vertexId;
        return true;
    }
    return false;
}

bool HLSL11Translator::EmitBlockMember(const ExpressionNode* access) {
    const VariableNode* block = access ? NodeAs<VariableNode>(access->left) : nullptr;
    const VariableNode* member = access ? NodeAs<VariableNode>(access->right) : nullptr;
    if (block && member && strcmp(block->name.c_str(), "texture") == 0) {
        // The sampling call writes the prefixes around the bare name.
        output.AppendFormat("%s", member->name.c_str());
        return true;
    }
    return HLSL9Translator::EmitBlockMember(access);
}

void HLSL11Translator::EmitTextureDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelTextures.Count() > 0) {
        preamble.AppendFormat("\n");
        for (int i = 0; i < shaderDescription->pixelTextures.Count(); i++) {
            const TextureVariable& texture = shaderDescription->pixelTextures[i];
            bool comparison = false;
            for (const String& name : comparisonTextures) {
                if (NameEquals(texture.name, name.c_str())) comparison = true;
            }
            const char* sampler = comparison ? "SamplerComparisonState" : "SamplerState";
            preamble.AppendFormat("%s _smp_%s : register(s%i);\n", sampler, texture.name.c_str(), i);
            preamble.AppendFormat("Texture%s _tex_%s : register(t%i);\n",
                                  TextureObjectSuffix(texture.type.textureDimension), texture.name.c_str(), i);
        }
    }
    comparisonTextures.Clear();
}

}  // namespace ShaderTool
