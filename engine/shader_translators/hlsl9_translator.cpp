// The HLSL 9 translator: sampler objects with the tex2D family of functions and
// the VPOS, VFACE and COLOR semantics; the root of the HLSL family.
#include "engine/shader_translators/hlsl9_translator.h"

#include <cstring>

#include "engine/shader_translators/hlsl_matrices.h"

namespace ShaderTool {

namespace {

int32_t ComponentCountOf(const SyntaxNode* node) {
    const TypedNode* typed = NodeAs<TypedNode>(node);
    return typed ? typed->type.componentCount : 0;
}

bool IsVectorConstructor(int32_t code) {
    return (code >= kConstructorFloat2 && code <= kConstructorFloat4) ||
           (code >= kConstructorInt2 && code <= kConstructorInt4) ||
           (code >= kConstructorUInt2 && code <= kConstructorUInt4);
}

int32_t ConstructedComponentCount(int32_t code) {
    if (code >= kConstructorFloat && code <= kConstructorFloat4) return code - kConstructorFloat + 1;
    if (code >= kConstructorInt && code <= kConstructorInt4) return code - kConstructorInt + 1;
    if (code >= kConstructorUInt && code <= kConstructorUInt4) return code - kConstructorUInt + 1;
    return 0;
}

const char* VertexInputSemantic(int32_t semantic) {
    switch (semantic) {
        case kVertexPosition: return "POSITION";
        case kVertexColor: return "COLOR";
        case kVertexTextureCoordinate0: return "TEXCOORD0";
        case kVertexNormal: return "NORMAL";
        case kVertexTextureCoordinate1: return "TEXCOORD1";
        case kVertexTangent: return "TANGENT";
        case kVertexBitangent: return "BINORMAL";
        case kVertexBoneIndices: return "BLENDINDICES";
        case kVertexBoneWeights: return "BLENDWEIGHT";
        default: return "";
    }
}

// The member name of "texture.name", or null.
const char* TextureMemberName(const SyntaxNode* node) {
    const ExpressionNode* access = NodeAs<ExpressionNode>(node);
    if (!access || access->op != kOpMember) return nullptr;
    const VariableNode* member = NodeAs<VariableNode>(access->right);
    return member ? member->name.c_str() : nullptr;
}

}  // namespace

HLSL9Translator::HLSL9Translator(MessageLog* messageLog) : Translator(messageLog) {
    bitwiseAllowed = 0;
    for (const char* sampling : {"sampleTexture", "sampleTextureGrad", "sampleTextureLod", "sampleTextureLodOffset"}) {
        FindOrAddRename(sampling)->to = "tex";
    }
}

void HLSL9Translator::Reset() {
    Translator::Reset();
    pixelFacingDeclaration = nullptr;
    instanceIdDeclaration = nullptr;
    vertexIdDeclaration = nullptr;
    pixelTextures = nullptr;
    memset(reciprocalDimensionsDeclared, 0, sizeof(reciprocalDimensionsDeclared));
}

String HLSL9Translator::GetBuiltinName(const FunctionNode* call) {
    String name = Translator::GetBuiltinName(call);
    if (!call) return name;
    const int32_t code = call->op;
    if (code != kBuiltInSampleTexture && code != kBuiltInSampleTextureGrad && code != kBuiltInSampleTextureLod &&
        code != kBuiltInSampleTextureLodOffset) {
        return name;
    }
    if (const TypedNode* texture = NodeAs<TypedNode>(CallArgument(call, 0))) {
        switch (texture->type.textureDimension) {
            case kTexture2D: name.AppendFormat("2D"); break;
            case kTexture3D: name.AppendFormat("3D"); break;
            case kTextureCube: name.AppendFormat("CUBE"); break;
            default: break;
        }
    }
    if (code == kBuiltInSampleTextureGrad) name.AppendFormat("grad");
    if (code == kBuiltInSampleTextureLod || code == kBuiltInSampleTextureLodOffset) name.AppendFormat("lod");
    return name;
}

void HLSL9Translator::BeginProgram(const ShaderDescription* shaderDescription) {
    if (stage == kStagePixel && shaderDescription) pixelTextures = &shaderDescription->pixelTextures;
}

void HLSL9Translator::EmitCall(const FunctionNode* call) {
    if (!call) return;
    const int32_t code = call->isBuiltIn ? call->op : -1;
    if (IsVectorConstructor(code) && CallArgumentCount(call) == 1 &&
        ComponentCountOf(CallArgument(call, 0)) != ConstructedComponentCount(code)) {
        EmitVectorCast(call);
        return;
    }
    switch (code) {
        case kBuiltInFloatBitsToUint:
        case kBuiltInLoadIndices:
        case kBuiltInObjectSpaceToWorld:
        case kBuiltInSampleTextureCompareLodZero:
        case kBuiltInSampleTextureCompareLodZeroOffset:
        case kBuiltInStoreImage:
        case kBuiltInTrace:
        case kBuiltInUnpackUnorm4ToFloat4:
            ReportError("function '%s' is not supported.", call->name.c_str());
            Translator::EmitCall(call);
            return;
        case kBuiltInSampleTextureLod:
        case kBuiltInSampleTextureLodOffset: EmitLodSample(call); return;
        case kConstructorFloat2x2:
        case kConstructorFloat3x3:
        case kConstructorFloat4x4: EmitHLSLMatrixConstructor(this, call); return;
        default: Translator::EmitCall(call); return;
    }
}

void HLSL9Translator::EmitVectorCast(const FunctionNode* call) {
    const String type = GetBuiltinName(call);
    output.AppendFormat("(%s)(", type.c_str());
    EmitNode(CallArgument(call, 0));
    output.AppendFormat(")");
}

void HLSL9Translator::EmitLodSample(const FunctionNode* call) {
    const String name = GetBuiltinName(call);
    const SyntaxNode* texture = CallArgument(call, 0);
    const SyntaxNode* coordinate = CallArgument(call, 1);
    output.AppendFormat("%s(", name.c_str());
    EmitNode(texture);
    output.AppendFormat(", float4(");
    EmitNode(coordinate);
    if (call->op == kBuiltInSampleTextureLodOffset) {
        const String reciprocal = GetReciprocalDimensionsName(texture);
        output.AppendFormat(" + %s * ", reciprocal.c_str());
        EmitNode(CallArgument(call, 3));
    }
    output.AppendFormat(", ");
    if (ComponentCountOf(coordinate) == 2) output.AppendFormat("0.0f, ");
    EmitNode(CallArgument(call, 2));
    output.AppendFormat("))");
}

String HLSL9Translator::GetReciprocalDimensionsName(const SyntaxNode* textureArgument) {
    const char* prefix = "_const_reciprocal_texture_dimensions_";
    const char* member = TextureMemberName(textureArgument);
    if (!pixelTextures || !member) return String(prefix);
    for (int i = 0; i < pixelTextures->Count(); i++) {
        const TextureVariable& texture = (*pixelTextures)[i];
        if (!NameEquals(texture.name, member)) continue;
        const String name = String::Format("%s%i", prefix, i);
        const int flag = i < 8 ? i : -1;
        if (flag >= 0 && !reciprocalDimensionsDeclared[flag]) {
            const char* type = texture.type.textureDimension == kTexture2D   ? "float2"
                               : texture.type.textureDimension == kTexture3D ? "float3"
                                                                             : "";
            preamble.AppendFormat("%s %s;\n", type, name.c_str());
            reciprocalDimensionsDeclared[flag] = 1;
        }
        return name;
    }
    return String(prefix);
}

void HLSL9Translator::EmitMatrixProduct(const ExpressionNode* operation) { EmitHLSLMatrixProduct(this, operation); }

void HLSL9Translator::EmitOperator(const ExpressionNode* operation) {
    if (!operation) return;
    if (EmitHLSLMatrixOperator(this, operation)) return;
    if (operation->op == kOpMember && EmitBlockMember(operation)) return;
    Translator::EmitOperator(operation);
}

bool HLSL9Translator::EmitBlockMember(const ExpressionNode* access) {
    const VariableNode* block = access ? NodeAs<VariableNode>(access->left) : nullptr;
    const VariableNode* member = access ? NodeAs<VariableNode>(access->right) : nullptr;
    if (!block || !member) return false;
    const char* blockName = block->name.c_str();
    const char* name = member->name.c_str();
    if (strcmp(blockName, "input") == 0) return EmitInputMember(name);
    if (strcmp(blockName, "buffers") == 0) return EmitBufferMember(name);
    if (strcmp(blockName, "constants") == 0) {
        output.AppendFormat("_const_%s", name);
        return true;
    }
    if (strcmp(blockName, "images") == 0) return EmitImageMember(name);
    if (strcmp(blockName, "texture") == 0) {
        output.AppendFormat("_tex_%s", name);
        return true;
    }
    return false;
}

bool HLSL9Translator::EmitInputMember(const char* name) {
    if (strcmp(name, "face_direction") == 0) {
        output.AppendFormat("input._facing");
        pixelFacingDeclaration = "float _facing : VFACE";
        return true;
    }
    if (strcmp(name, "is_front_facing") == 0) {
        output.AppendFormat("(input._facing > 0.0f)");
        pixelFacingDeclaration = "float _facing : VFACE";
        return true;
    }
    for (const char* unsupported : {"dispatch_id", "dispatch_size", "hit_attribute", "instance_custom_id",
                                    "instance_id", "primitive_id", "ray_length", "vertex_id",
                                    "world_ray_direction", "world_ray_origin"}) {
        if (strcmp(name, unsupported) == 0) {
            ReportError("'input.%s' is not supported.", name);
            return true;
        }
    }
    return false;
}

bool HLSL9Translator::EmitBufferMember(const char*) { return false; }

bool HLSL9Translator::EmitImageMember(const char*) { return false; }

void HLSL9Translator::EmitIdentifier(const VariableNode* identifier) {
    if (!identifier) return;
    if (!identifier->isStageConstant) {
        output.AppendFormat("%s", identifier->name.c_str());
    } else if (identifier->type.baseType == Int) {
        output.AppendFormat("int%i(_const_%s)", identifier->type.componentCount, identifier->name.c_str());
    } else {
        output.AppendFormat("_const_%s", identifier->name.c_str());
    }
}

void HLSL9Translator::EmitVariableDeclaration(const BlockNode* declaration) {
    if (!declaration) return;
    if (!inFunctionBody) output.AppendFormat("static ");
    Translator::EmitVariableDeclaration(declaration);
}

void HLSL9Translator::EmitFunction(const FunctionNode* function) {
    if (!function) return;
    if (HasFunctionBody(function) && NameEquals(function->name, "main")) {
        EmitMainFunction(function);
        return;
    }
    Translator::EmitFunction(function);
}

void HLSL9Translator::EmitMainFunction(const FunctionNode* function) {
    const bool vertex = stage == kStageVertex;
    const char* result = vertex ? "VertexOutput" : "PixelOutput";
    output.AppendFormat("%s main(%s input)\n", result, vertex ? "VertexInput" : "PixelInput");
    WriteIndentation();
    output.AppendFormat("{\n");
    indentation++;
    WriteIndentation();
    output.AppendFormat("%s output;\n", result);
    const BlockNode* body = NodeAs<BlockNode>(function->children[1]);
    inFunctionBody = 1;
    EmitBlock(body, false);
    inFunctionBody = 0;
    if (body && body->children.Count() > 0) {
        // A nested block as the last statement leaves its line open.
        const int32_t length = output.Length();
        if (length > 0 && output.c_str()[length - 1] != '\n') output.AppendFormat("\n");
        output.AppendFormat("\n");
    }
    WriteIndentation();
    output.AppendFormat("return output;\n");
    indentation--;
    WriteIndentation();
    output.AppendFormat("}");
}

ConstantList HLSL9Translator::StageConstants(const ConstantList& shared, const ConstantList& own) {
    ConstantList all;
    for (const ConstantVariable& constant : shared.variables) all.variables.Add(constant);
    for (const ConstantVariable& constant : own.variables) all.variables.Add(constant);
    return all;
}

void HLSL9Translator::EndProgram(const ShaderDescription* shaderDescription) {
    if (!shaderDescription) return;
    WritePreambleSeparator();
    switch (stage) {
        case kStageVertex:
            EmitVertexInputStruct(shaderDescription);
            // The shared constants are read as "constants.name" in both stages, so both declare them.
            EmitConstantDeclarations(StageConstants(shaderDescription->constants, shaderDescription->vertexConstants));
            EmitVaryingStruct(shaderDescription, "VertexOutput");
            break;
        case kStagePixel:
            EmitVaryingStruct(shaderDescription, "PixelInput");
            EmitConstantDeclarations(StageConstants(shaderDescription->constants, shaderDescription->pixelConstants));
            EmitTextureDeclarations(shaderDescription);
            EmitPixelOutputStruct(shaderDescription);
            break;
        case kStageClosestHit:
        case kStageRayGeneration:
        case kStageMiss:
            EmitConstantDeclarations(shaderDescription->constants);
            EmitBufferDeclarations(shaderDescription);
            EmitImageDeclarations(shaderDescription);
            EmitRayTracingTextureDeclarations(shaderDescription);
            break;
        default: break;
    }
}

void HLSL9Translator::EmitVertexInputStruct(const ShaderDescription* shaderDescription) {
    preamble.AppendFormat("struct VertexInput\n{\n");
    for (const VertexInputVariable& input : shaderDescription->vertexInputs) {
        const String type = input.semantic == kVertexBoneIndices ? String("uint4") : GetTypeName(input.type);
        preamble.AppendFormat("\t%s %s : %s;\n", type.c_str(), input.name.c_str(), VertexInputSemantic(input.semantic));
    }
    if (instanceIdDeclaration) preamble.AppendFormat("\t%s;\n", instanceIdDeclaration);
    if (vertexIdDeclaration) preamble.AppendFormat("\t%s;\n", vertexIdDeclaration);
    preamble.AppendFormat("};\n");
}

void HLSL9Translator::EmitVaryingStruct(const ShaderDescription* shaderDescription, const char* structName) {
    const bool vertexOutput = strcmp(structName, "VertexOutput") == 0;
    if (vertexOutput && shaderDescription->vertexOutputs.Count() > 0) preamble.AppendFormat("\n");
    preamble.AppendFormat("struct %s\n{\n", structName);
    for (const VertexOutputVariable& varying : shaderDescription->vertexOutputs) {
        String semantic;
        if (varying.semantic == kVaryingColor) {
            semantic = String::Format("%s%i", "COLOR", varying.semanticIndex);
        } else if (varying.semantic == kVaryingTextureCoordinate) {
            semantic = String::Format("%s%i", "TEXCOORD", varying.semanticIndex);
        } else {
            semantic = String(vertexOutput ? vertexPositionSemantic : pixelPositionSemantic);
        }
        const String type = GetTypeName(varying.type);
        preamble.AppendFormat("\t%s %s : %s;\n", type.c_str(), varying.name.c_str(), semantic.c_str());
    }
    if (!vertexOutput && pixelFacingDeclaration) preamble.AppendFormat("\t%s;\n", pixelFacingDeclaration);
    preamble.AppendFormat("};\n");
}

void HLSL9Translator::EmitPixelOutputStruct(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelOutputs.Count() > 0) preamble.AppendFormat("\n");
    preamble.AppendFormat("struct PixelOutput\n{\n");
    for (int i = 0; i < shaderDescription->pixelOutputs.Count(); i++) {
        preamble.AppendFormat("\tfloat4 %s : %s%i;\n", shaderDescription->pixelOutputs[i].c_str(), pixelOutputSemantic,
                              i);
    }
    preamble.AppendFormat("};\n");
}

void HLSL9Translator::EmitConstantDeclarations(const ConstantList& constants) {
    if (constants.variables.Count() == 0) return;
    preamble.AppendFormat("\n");
    for (const ConstantVariable& constant : constants.variables) {
        // Integer vectors live in float registers; their reads convert back.
        const String type = constant.type.baseType == Int && constant.type.componentCount == 4
                                ? String("float4")
                                : GetTypeName(constant.type);
        if (constant.type.arraySize != 0) {
            preamble.AppendFormat("%s _const_%s[%i];\n", type.c_str(), constant.name.c_str(), constant.type.arraySize);
        } else {
            preamble.AppendFormat("%s _const_%s;\n", type.c_str(), constant.name.c_str());
        }
    }
}

void HLSL9Translator::EmitTextureDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelTextures.Count() == 0) return;
    preamble.AppendFormat("\n");
    for (int i = 0; i < shaderDescription->pixelTextures.Count(); i++) {
        preamble.AppendFormat("sampler _tex_%s : register(s%i);\n", shaderDescription->pixelTextures[i].name.c_str(),
                              i);
    }
}

void HLSL9Translator::EmitBufferDeclarations(const ShaderDescription*) {}

void HLSL9Translator::EmitRayTracingTextureDeclarations(const ShaderDescription*) {}

void HLSL9Translator::EmitImageDeclarations(const ShaderDescription*) {}

}  // namespace ShaderTool
