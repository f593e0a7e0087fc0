// The SPIR-V style translator: GLSL for a SPIR-V compiler, every resource at
// an explicit set and binding and every stage input and output at a location.
#include "engine/shader_translators/spirv_translator.h"

#include <cstring>

namespace ShaderTool {

namespace {

const char* const kRayTracingExtension = "GL_NV_ray_tracing";
const char* const kSixteenBitStorageExtension = "GL_EXT_shader_16bit_storage";
const char* const kNonUniformExtension = "GL_EXT_nonuniform_qualifier";

bool IsRayStage(int32_t stage) {
    return stage == kStageClosestHit || stage == kStageRayGeneration || stage == kStageMiss;
}

const char* SamplerSuffix(int32_t dimension) {
    switch (dimension) {
        case kTexture2D: return "2D";
        case kTexture3D: return "3D";
        case kTextureCube: return "Cube";
        default: return "";
    }
}

const SyntaxNode* ArgumentAt(const FunctionNode* call, int index) {
    const BlockNode* arguments = call ? call->Parameters() : nullptr;
    return arguments && index < arguments->children.Count() ? arguments->children[index] : nullptr;
}

int ArgumentCount(const FunctionNode* call) {
    const BlockNode* arguments = call ? call->Parameters() : nullptr;
    return arguments ? arguments->children.Count() : 0;
}

// Names are compared by length, then by text.
bool SameName(const String& a, const char* b) {
    const size_t length = strlen(b);
    return static_cast<size_t>(a.Length()) == length && memcmp(a.c_str(), b, length) == 0;
}

bool HasBody(const FunctionNode* function) { return function->isDefined && function->children.Count() > 1; }

// The element type of a buffer or texture as a plain type: no array, no buffer marks.
VariableType PlainType(const VariableType& type) {
    VariableType plain = type;
    plain.arraySize = 0;
    plain.isBufferElement = 0;
    plain.isIndexBuffer = 0;
    plain.qualifiers = 0;
    return plain;
}

}  // namespace

SPIRVTranslator::SPIRVTranslator(MessageLog* messageLog) : GLSL31Translator(messageLog) {
    FindOrAddRename("unpackUnorm4ToFloat4")->to = "unpackUnorm4x8";
}

void SPIRVTranslator::Reset() {
    GLSL31Translator::Reset();
    positionOutputName = String();
    extensions.Clear();
    usesViewportDimensions = 0;
    payloadsDeclared = 0;
}

void SPIRVTranslator::BeginProgram(const ShaderDescription* shaderDescription) {
    GLSL31Translator::BeginProgram(shaderDescription);
    if (IsRayStage(stage)) RequireExtension(kRayTracingExtension);
}

void SPIRVTranslator::EmitCall(const FunctionNode* call) {
    if (!call) return;
    switch (call->isBuiltIn ? call->op : -1) {
        case kBuiltInFloatBitsToUint:
        case kBuiltInUnpackUnorm4ToFloat4: Translator::EmitCall(call); return;
        case kBuiltInLoadIndices: EmitLoadIndices(call); return;
        case kBuiltInObjectSpaceToWorld: EmitObjectToWorld(call); return;
        case kBuiltInSampleTexture:
        case kBuiltInSampleTextureGrad:
        case kBuiltInSampleTextureLod:
        case kBuiltInSampleTextureLodOffset: EmitSampleWithSampler(call); return;
        case kBuiltInStoreImage: EmitImageStore(call); return;
        case kBuiltInTrace: EmitTraceRay(call); return;
        default: GLSL21Translator::EmitCall(call); return;
    }
}

void SPIRVTranslator::EmitLoadIndices(const FunctionNode* call) {
    const SyntaxNode* buffer = ArgumentAt(call, 0);
    const SyntaxNode* first = ArgumentAt(call, 1);
    // Three consecutive 16-bit elements, each widened to 32 bits.
    output.AppendFormat("uvec3(");
    EmitNode(buffer);
    output.AppendFormat("[");
    EmitNode(first);
    output.AppendFormat("]");
    for (int i = 1; i <= 2; i++) {
        output.AppendFormat(", ");
        EmitNode(buffer);
        output.AppendFormat("[(");
        EmitNode(first);
        output.AppendFormat(") + %i]", i);
    }
    output.AppendFormat(")");
}

void SPIRVTranslator::EmitObjectToWorld(const FunctionNode* call) {
    output.AppendFormat("(gl_ObjectToWorldNV * (");
    EmitNode(ArgumentAt(call, 0));
    output.AppendFormat("))");
}

void SPIRVTranslator::EmitSampleWithSampler(const FunctionNode* call) {
    const String name = GetBuiltinName(call);
    output.AppendFormat("%s(", name.c_str());
    const SyntaxNode* texture = ArgumentAt(call, 0);
    const ExpressionNode* access = NodeAs<ExpressionNode>(texture);
    const VariableNode* member = access && access->op == kOpMember ? NodeAs<VariableNode>(access->right) : nullptr;
    if (stage == kStagePixel && member) {
        // Pixel-stage textures and samplers are separate objects, combined here.
        output.AppendFormat("sampler%s(", SamplerSuffix(access->type.textureDimension));
        EmitNode(texture);
        output.AppendFormat(", _smp_%s)", member->name.c_str());
    } else {
        // The ray stages declare combined texture samplers.
        EmitNode(texture);
    }
    for (int i = 1; i < ArgumentCount(call); i++) {
        output.AppendFormat(", ");
        EmitNode(ArgumentAt(call, i));
    }
    output.AppendFormat(")");
}

void SPIRVTranslator::EmitImageStore(const FunctionNode* call) {
    output.AppendFormat("imageStore(");
    EmitNode(ArgumentAt(call, 0));
    output.AppendFormat(", ivec2(");
    EmitNode(ArgumentAt(call, 1));
    output.AppendFormat("), ");
    EmitNode(ArgumentAt(call, 2));
    output.AppendFormat(")");
}

void SPIRVTranslator::EmitTraceRay(const FunctionNode* call) {
    // Arguments: ray flags, cull mask, hit-group offset, miss index, origin,
    // minimum distance, direction, maximum distance, payload location.
    output.AppendFormat("traceNV(_acceleration_structure");
    for (int i = 0; i < 3; i++) {
        output.AppendFormat(", ");
        EmitNode(ArgumentAt(call, i));
    }
    output.AppendFormat(", 0, ");
    EmitNode(ArgumentAt(call, 3));
    for (int i = 4; i < 9; i++) {
        output.AppendFormat(", ");
        EmitNode(ArgumentAt(call, i));
    }
    output.AppendFormat(")");
}

void SPIRVTranslator::EmitFunction(const FunctionNode* function) {
    if (!function) return;
    if (HasBody(function) && !payloadsDeclared && IsRayStage(stage) && description) {
        for (const RayPayloadVariable& payload : description->rayPayloads) {
            const String layout = String::Format("layout(location = %i)", payload.slot);
            const String typeName = GetTypeName(payload.type);
            output.AppendFormat("%s %s %s _pay_%s;\n", layout.c_str(),
                                payload.isInput ? "rayPayloadInNV" : "rayPayloadNV", typeName.c_str(),
                                payload.name.c_str());
        }
        if (description->rayPayloads.Count() > 0) output.AppendFormat("\n");
        payloadsDeclared = 1;
    }
    Translator::EmitFunction(function);
}

bool SPIRVTranslator::EmitBuiltinInput(const char* name) {
    static const struct {
        const char* name;
        const char* text;
    } kBuiltins[] = {
        {"dispatch_id", "gl_LaunchIDNV"},
        {"dispatch_size", "gl_LaunchSizeNV"},
        {"face_direction", "(gl_FrontFacing ? 1.0f : -1.0f)"},
        {"hit_attribute", "_hit_attribute"},
        {"instance_custom_id", "gl_InstanceCustomIndexNV"},
        {"is_front_facing", "gl_FrontFacing"},
        {"primitive_id", "gl_PrimitiveID"},
        {"ray_length", "gl_RayTmaxNV"},
        {"vertex_id", "gl_VertexIndex"},
        {"world_ray_direction", "gl_WorldRayDirectionNV"},
        {"world_ray_origin", "gl_WorldRayOriginNV"},
    };
    if (strcmp(name, "instance_id") == 0) {
        // Vulkan's vertex stage counts instances from the draw's first
        // instance; the ray stages name the hit instance's index gl_InstanceID.
        output.AppendFormat("%s", IsRayStage(stage) ? "gl_InstanceID" : "gl_InstanceIndex");
        return true;
    }
    for (const auto& builtin : kBuiltins) {
        if (strcmp(name, builtin.name) == 0) {
            output.AppendFormat("%s", builtin.text);
            return true;
        }
    }
    return false;
}

bool SPIRVTranslator::EmitInputMember(const char* name, const VariableType& type) {
    if (EmitBuiltinInput(name)) return true;
    if (stage == kStageVertex) {
        // Bone indices are declared unsigned (the vertex format's type); the
        // language reads them as signed integers.
        if (description) {
            for (const VertexInputVariable& input : description->vertexInputs) {
                if (input.semantic == kVertexBoneIndices && SameName(input.name, name) && type.baseType != UInt) {
                    const String typeName = GetTypeName(PlainType(type));
                    output.AppendFormat("%s(_in_%s)", typeName.c_str(), name);
                    return true;
                }
            }
        }
        output.AppendFormat("_in_%s", name);
        return true;
    }
    if (IsRayStage(stage)) {
        output.AppendFormat("_in_%s", name);
        return true;
    }
    if (stage == kStagePixel) {
        if (positionOutputName.Length() > 0 && SameName(positionOutputName, name)) {
            output.AppendFormat("gl_FragCoord");
        } else {
            output.AppendFormat("_vary_%s", name);
        }
        return true;
    }
    return false;
}

bool SPIRVTranslator::EmitBlockMember(const ExpressionNode* access) {
    const VariableNode* block = access ? NodeAs<VariableNode>(access->left) : nullptr;
    const VariableNode* member = access ? NodeAs<VariableNode>(access->right) : nullptr;
    if (!block || !member) return false;
    if (strcmp(block->name.c_str(), "ray_payloads") == 0) {
        output.AppendFormat("_pay_%s", member->name.c_str());
        return true;
    }
    if (strcmp(block->name.c_str(), "buffers") == 0 && access->type.isBufferElement && access->type.arraySize == 0) {
        if (!GLSL21Translator::EmitBlockMember(access)) return false;
        output.AppendFormat(".data");
        return true;
    }
    return GLSL21Translator::EmitBlockMember(access);
}

bool SPIRVTranslator::EmitBufferMember(const char* name) {
    output.AppendFormat("_buf_%s", name);
    return true;
}

bool SPIRVTranslator::EmitImageMember(const char* name) {
    output.AppendFormat("_img_%s", name);
    return true;
}

void SPIRVTranslator::EmitOperator(const ExpressionNode* operation) {
    if (!operation) return;
    if (operation->op == kOpMember && EmitBlockMember(operation)) return;
    Translator::EmitOperator(operation);
    if (operation->op == kOpIndex) {
        // An element of an array of buffers is a block: its values are in data.
        const TypedNode* left = NodeAs<TypedNode>(operation->left);
        if (left && left->type.isBufferElement && left->type.arraySize != 0) output.AppendFormat(".data");
    }
}

void SPIRVTranslator::BeginUniformBlock(const ConstantList& constants) {
    if (constants.pushConstantOffset != -1) {
        preamble.AppendFormat("layout(push_constant) uniform Uniforms\n{\n");
    } else {
        preamble.AppendFormat("layout(set = %i, binding = %i) uniform Uniforms\n{\n", stage == kStagePixel ? 1 : 0, 0);
    }
}

void SPIRVTranslator::EmitUniformMember(const ConstantVariable& constant, const char* prefix) {
    const String typeName = GetTypeName(PlainType(constant.type));
    if (constant.type.arraySize != 0) {
        preamble.AppendFormat("\t%s%s _const_%s[%i];\n", prefix, typeName.c_str(), constant.name.c_str(),
                              constant.type.arraySize);
    } else {
        preamble.AppendFormat("\t%s%s _const_%s;\n", prefix, typeName.c_str(), constant.name.c_str());
    }
}

void SPIRVTranslator::EmitConstantDeclarations(const ConstantList& constants) {
    // The vertex and pixel stages also read the description's shared constants
    // ("constants.name"): they share the stage's one block, in front.
    const ConstantList* shared = nullptr;
    if (description && (stage == kStageVertex || stage == kStagePixel) && &constants != &description->constants &&
        description->constants.variables.Count() > 0) {
        shared = &description->constants;
    }
    if (constants.variables.Count() == 0 && !shared) return;
    WritePreambleSeparator();
    BeginUniformBlock(constants);
    bool first = true;
    for (const ConstantList* list : {shared, &constants}) {
        if (!list) continue;
        for (const ConstantVariable& constant : list->variables) {
            String prefix;
            if (first && constants.pushConstantOffset != -1 && constants.pushConstantOffset != 0) {
                prefix = String::Format("layout(offset = %i) ", constants.pushConstantOffset);
            }
            EmitUniformMember(constant, prefix.c_str());
            first = false;
        }
    }
    preamble.AppendFormat("};\n");
}

void SPIRVTranslator::EmitBufferDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->buffers.Count() == 0) return;
    WritePreambleSeparator();
    for (int i = 0; i < shaderDescription->buffers.Count(); i++) {
        const BufferVariable& buffer = shaderDescription->buffers[i];
        if (i > 0) preamble.AppendFormat("\n");
        const String layout = String::Format("layout(set = %i, binding = %i", 1, buffer.slot) + ")";
        String element;
        if (buffer.type.isIndexBuffer) {
            element = "uint16_t";
            RequireExtension(kSixteenBitStorageExtension);
        } else {
            element = GetTypeName(PlainType(buffer.type));
        }
        const bool array = buffer.type.arraySize != 0;
        if (array) RequireExtension(kNonUniformExtension);
        preamble.AppendFormat("%s buffer Buffer%i\n{\n\t%s data[];\n} _buf_%s%s;\n", layout.c_str(), i, element.c_str(),
                              buffer.name.c_str(), array ? "[]" : "");
    }
}

void SPIRVTranslator::EmitRayTracingTextureDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelTextures.Count() == 0) return;
    WritePreambleSeparator();
    for (const TextureVariable& texture : shaderDescription->pixelTextures) {
        const String layout = String::Format("layout(set = %i, binding = %i", 2, texture.slot) + ")";
        const bool array = texture.type.arraySize != 0;
        // A texture array without a size is only allowed with the extension.
        if (array) RequireExtension(kNonUniformExtension);
        preamble.AppendFormat("%s uniform sampler%s _tex_%s%s;\n", layout.c_str(),
                              SamplerSuffix(texture.type.textureDimension), texture.name.c_str(), array ? "[]" : "");
    }
}

void SPIRVTranslator::EmitImageDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->images.Count() == 0) return;
    WritePreambleSeparator();
    for (int i = 0; i < shaderDescription->images.Count(); i++) {
        const ImageVariable& image = shaderDescription->images[i];
        const String layout =
            String::Format("layout(set = %i, binding = %i", 0, 2 + i) + String::Format(", %s", "rgba8") + ")";
        preamble.AppendFormat("%s uniform image%s _img_%s;\n", layout.c_str(),
                              image.type.imageDimension == kImage2D ? "2D" : "", image.name.c_str());
    }
}

void SPIRVTranslator::EmitTextureDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelTextures.Count() == 0) return;
    WritePreambleSeparator();
    for (int i = 0; i < shaderDescription->pixelTextures.Count(); i++) {
        const TextureVariable& texture = shaderDescription->pixelTextures[i];
        preamble.AppendFormat("layout(set = %i, binding = %i) uniform sampler _smp_%s;\n", 2, i, texture.name.c_str());
        preamble.AppendFormat("layout(set = %i, binding = %i) uniform texture%s _tex_%s;\n", 3, i,
                              SamplerSuffix(texture.type.textureDimension), texture.name.c_str());
    }
}

void SPIRVTranslator::EmitVertexInputDeclarations(const ShaderDescription* shaderDescription) {
    for (int i = 0; i < shaderDescription->vertexInputs.Count(); i++) {
        const VertexInputVariable& input = shaderDescription->vertexInputs[i];
        const String typeName =
            input.semantic == kVertexBoneIndices ? String("uvec4") : GetTypeName(PlainType(input.type));
        preamble.AppendFormat("layout(location = %i) in %s _in_%s;\n", i, typeName.c_str(), input.name.c_str());
    }
}

void SPIRVTranslator::DeclareLocatedVarying(const char* direction, const VertexOutputVariable& output,
                                            int32_t location) {
    if (output.type.baseType == Bool) {
        ReportError("vertex output '%s' of type 'bool' is not supported.", output.name.c_str());
        return;
    }
    const String typeName = GetTypeName(PlainType(output.type));
    // Integer values cannot be interpolated; Vulkan requires them flat.
    const bool integer = output.type.baseType == Int || output.type.baseType == UInt;
    preamble.AppendFormat("layout(location = %i) %s%s %s _vary_%s;\n", location, integer ? "flat " : "", direction,
                          typeName.c_str(), output.name.c_str());
}

void SPIRVTranslator::EmitVaryingOutputDeclarations(const ShaderDescription* shaderDescription) {
    bool separated = false;
    for (int i = 0; i < shaderDescription->vertexOutputs.Count(); i++) {
        const VertexOutputVariable& output = shaderDescription->vertexOutputs[i];
        // POSITION is gl_Position; its location stays unused.
        if (output.semantic == kVaryingPosition) continue;
        if (!separated) WritePreambleSeparator();
        separated = true;
        DeclareLocatedVarying("out", output, i);
    }
}

void SPIRVTranslator::EmitVaryingInputDeclarations(const ShaderDescription* shaderDescription) {
    for (int i = 0; i < shaderDescription->vertexOutputs.Count(); i++) {
        const VertexOutputVariable& output = shaderDescription->vertexOutputs[i];
        if (output.semantic == kVaryingPosition) continue;
        DeclareLocatedVarying("in", output, i);
    }
}

void SPIRVTranslator::EmitPixelOutputDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelOutputs.Count() == 0) return;
    WritePreambleSeparator();
    for (int i = 0; i < shaderDescription->pixelOutputs.Count(); i++) {
        preamble.AppendFormat("layout(location = %i) out vec4 _out_%s;\n", i,
                              shaderDescription->pixelOutputs[i].c_str());
    }
}

void SPIRVTranslator::EndProgram(const ShaderDescription* shaderDescription) {
    if (!shaderDescription) return;
    switch (stage) {
        case kStageVertex:
            EmitVertexInputDeclarations(shaderDescription);
            EmitConstantDeclarations(shaderDescription->vertexConstants);
            EmitVaryingOutputDeclarations(shaderDescription);
            break;
        case kStagePixel:
            EmitVaryingInputDeclarations(shaderDescription);
            EmitConstantDeclarations(shaderDescription->pixelConstants);
            EmitTextureDeclarations(shaderDescription);
            EmitPixelOutputDeclarations(shaderDescription);
            break;
        case kStageClosestHit:
        case kStageRayGeneration:
        case kStageMiss:
            EmitConstantDeclarations(shaderDescription->constants);
            EmitBufferDeclarations(shaderDescription);
            EmitImageDeclarations(shaderDescription);
            EmitRayTracingTextureDeclarations(shaderDescription);
            WritePreambleSeparator();
            preamble.AppendFormat("%s uniform accelerationStructureNV _acceleration_structure;\n",
                                  (String::Format("layout(set = %i, binding = %i", 0, 1) + ")").c_str());
            // The built-in triangle intersection gives two barycentric weights.
            if (stage == kStageClosestHit) preamble.AppendFormat("hitAttributeNV vec2 _hit_attribute;\n");
            break;
        default: break;
    }
}

}  // namespace ShaderTool
