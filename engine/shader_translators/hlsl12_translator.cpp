// The HLSL 12 translator: the HLSL family's vertex and pixel output with
// explicit registers, and the ray-tracing stages with payloads and TraceRay.
#include "engine/shader_translators/hlsl12_translator.h"

#include <cstdlib>
#include <cstring>

namespace ShaderTool {

namespace {

const char* const kVisibility = "visibility = SHADER_VISIBILITY_";

// Reads three 16-bit indices starting at index `first` of the buffer; the
// buffer is read in aligned 32-bit words.
const char* const kLoadIndicesFunction =
    "uint3 _loadIndices(ByteAddressBuffer buffer, uint first)\n{\n\tconst uint offset = first * 2;\n"
    "\tconst uint aligned_offset = offset & ~3;\n\tconst uint2 packed_indices = buffer.Load2(aligned_offset);\n"
    "\tuint3 indices;\n\n\tif (offset == aligned_offset)\n\t{\n\t\tindices.x = packed_indices.x & 0xFFFF;\n"
    "\t\tindices.y = packed_indices.x >> 16;\n\t\tindices.z = packed_indices.y & 0xFFFF;\n\t}\n\telse\n\t{\n"
    "\t\tindices.x = packed_indices.x >> 16;\n\t\tindices.y = packed_indices.y & 0xFFFF;\n"
    "\t\tindices.z = packed_indices.y >> 16;\n\t}\n\n\treturn indices;\n}\n";

const char* const kUnpackFunction =
    "float4 _unpackUnorm4ToFloat4(uint value)\n{\n\treturn float4\n\t(\n\t\tvalue >> 24,\n"
    "\t\t(value & 0xFF0000) >> 16,\n\t\t(value & 0xFF00) >> 8,\n\t\tvalue & 0xFF\n\t) / 255.0f;\n}\n";

const char* const kRootSignatureHead =
    "#define ROOT_SIGNATURE \\\n\t\"RootFlags(\" \\\n\t\t\"ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |\" \\\n"
    "\t\t\"DENY_DOMAIN_SHADER_ROOT_ACCESS |\" \\\n\t\t\"DENY_GEOMETRY_SHADER_ROOT_ACCESS |\" \\\n"
    "\t\t\"DENY_HULL_SHADER_ROOT_ACCESS)";

bool IsRayStage(int32_t stage) {
    return stage == kStageClosestHit || stage == kStageRayGeneration || stage == kStageMiss;
}

String Register(char kind, int32_t index, int32_t space) {
    return String::Format("register(%c%i, space%i)", kind, index, space);
}

}  // namespace

HLSL12Translator::HLSL12Translator(MessageLog* messageLog) : HLSL11Translator(messageLog) {
    constantBufferRegisters = 1;
    FindOrAddRename("floatBitsToUint")->to = "asuint";
    FindOrAddRename("loadIndices")->to = "_loadIndices";
    FindOrAddRename("unpackUnorm4ToFloat4")->to = "_unpackUnorm4ToFloat4";
}

HLSL12Translator::~HLSL12Translator() {
    rootSignature = String();
    payloadSlots.Reset();
}

void HLSL12Translator::Reset() {
    HLSL11Translator::Reset();
    rootSignature = String();
    loadIndicesUsed = false;
    unpackUsed = false;
    rayDescriptionDeclared = false;
    payloadStructsWritten = false;
}

void HLSL12Translator::BeginProgram(const ShaderDescription* shaderDescription) {
    HLSL11Translator::BeginProgram(shaderDescription);
    payloadSlots.Clear();
    if (!shaderDescription || !IsRayStage(stage)) return;
    // The table has one entry per payload, so the slots must be exactly 0 .. n - 1.
    const int32_t count = shaderDescription->rayPayloads.Count();
    for (int32_t i = 0; i < count; i++) payloadSlots.Add(PayloadSlot());
    for (const RayPayloadVariable& payload : shaderDescription->rayPayloads) {
        if (payload.slot < 0 || payload.slot >= count) {
            ReportError("ray payload '%s' has slot %i; the slots of %i ray payloads must run from 0 to %i.",
                        payload.name.c_str(), payload.slot, count, count - 1);
            continue;
        }
        PayloadSlot& entry = payloadSlots[payload.slot];
        if (entry.payload) {
            ReportError("ray payloads '%s' and '%s' have the same slot %i.", entry.payload->name.c_str(),
                        payload.name.c_str(), payload.slot);
            continue;
        }
        entry.payload = &payload;
    }
}

void HLSL12Translator::EmitCall(const FunctionNode* call) {
    // Calls that HLSL 9 and HLSL 11 refuse or do not know are written here;
    // the others (sampling, vector casts, matrices) are theirs.
    switch (call && call->isBuiltIn ? call->op : -1) {
        case kBuiltInLoadIndices:
            loadIndicesUsed = true;
            Translator::EmitCall(call);
            return;
        case kBuiltInFloatBitsToUint: Translator::EmitCall(call); return;
        case kBuiltInUnpackUnorm4ToFloat4:
            unpackUsed = true;
            Translator::EmitCall(call);
            return;
        case kBuiltInObjectSpaceToWorld: EmitObjectToWorld(call); return;
        case kBuiltInStoreImage: EmitImageStore(call); return;
        case kBuiltInTrace: EmitTraceRay(call); return;
        default: HLSL11Translator::EmitCall(call); return;
    }
}

void HLSL12Translator::EmitObjectToWorld(const FunctionNode* call) {
    output.AppendFormat("mul(ObjectToWorld3x4()");
    output.AppendFormat(", (");
    EmitNode(CallArgument(call, 0));
    output.AppendFormat("))");
}

void HLSL12Translator::EmitImageStore(const FunctionNode* call) {
    EmitNode(CallArgument(call, 0));
    output.AppendFormat("[");
    EmitNode(CallArgument(call, 1));
    output.AppendFormat("] = ");
    EmitNode(CallArgument(call, 2));
}

void HLSL12Translator::EmitTraceRay(const FunctionNode* call) {
    // trace(ray flags, instance mask, hit-group offset, miss index, origin,
    // minimum distance, direction, maximum distance, payload slot).
    if (!rayDescriptionDeclared) {
        output.AppendFormat("RayDesc _ray_description;\n");
        WriteIndentation();
        rayDescriptionDeclared = true;
    }
    static const char* const kFields[] = {"Origin", "TMin", "Direction", "TMax"};
    for (int i = 0; i < 4; i++) {
        output.AppendFormat("_ray_description.%s = ", kFields[i]);
        EmitNode(CallArgument(call, 4 + i));
        output.AppendFormat(";\n");
        WriteIndentation();
    }
    const LiteralNode* literal = NodeAs<LiteralNode>(CallArgument(call, 8));
    const int32_t slot =
        literal && !literal->text.IsEmpty() ? static_cast<int32_t>(strtol(literal->text.c_str(), nullptr, 0)) : 0;
    PayloadSlot* entry =
        slot >= 0 && slot < payloadSlots.Count() && payloadSlots[slot].payload ? &payloadSlots[slot] : nullptr;
    if (!entry) {
        ReportError("trace() selects payload slot %i, which no ray payload has.", slot);
    } else {
        EmitPayloadDeclaration(entry, true);
    }
    output.AppendFormat("TraceRay(_acceleration_structure");
    for (int i = 0; i < 3; i++) {
        output.AppendFormat(", ");
        EmitNode(CallArgument(call, i));
    }
    output.AppendFormat(", 0, ");
    EmitNode(CallArgument(call, 3));
    output.AppendFormat(", _ray_description, _pay_%s)", entry ? entry->payload->name.c_str() : "");
}

void HLSL12Translator::EmitPayloadDeclaration(PayloadSlot* entry, bool local) {
    if (!entry || !entry->payload || entry->declared) return;
    const RayPayloadVariable& payload = *entry->payload;
    const String type =
        payload.type.baseType == Struct ? GetTypeName(payload.type) : String::Format("_Pay_%s", payload.name.c_str());
    output.AppendFormat("%s _pay_%s", type.c_str(), payload.name.c_str());
    if (local) {
        output.AppendFormat(";\n");
        WriteIndentation();
    }
    entry->declared = true;
}

HLSL12Translator::PayloadSlot* HLSL12Translator::FindPayload(const char* name) {
    for (PayloadSlot& entry : payloadSlots) {
        if (entry.payload && NameEquals(entry.payload->name, name)) return &entry;
    }
    ReportError("ray payload '%s' has no slot.", name);
    return nullptr;
}

String HLSL12Translator::GetPayloadAccess(const char* member) {
    PayloadSlot* entry = FindPayload(member);
    if (!entry) return String(member);
    EmitPayloadDeclaration(entry, true);
    if (entry->payload->type.baseType == Struct) return entry->payload->name;
    return String::Format("%s.%s", entry->payload->name.c_str(), member);
}

void HLSL12Translator::EmitFunction(const FunctionNode* function) {
    if (!function) return;
    rayDescriptionDeclared = false;
    // Payload variables are locals or parameters: each function declares its own.
    for (PayloadSlot& entry : payloadSlots) entry.declared = false;
    if (HasFunctionBody(function) && !payloadStructsWritten) {
        // A payload must be a structure: plain payload types get a wrapper.
        for (const PayloadSlot& entry : payloadSlots) {
            if (!entry.payload || entry.payload->type.baseType == Struct) continue;
            const String typeName = GetTypeName(entry.payload->type);
            output.AppendFormat("struct _Pay_%s\n{\n\t%s %s;\n};\n\n", entry.payload->name.c_str(), typeName.c_str(),
                                entry.payload->name.c_str());
        }
        payloadStructsWritten = true;
    }
    HLSL11Translator::EmitFunction(function);
}

void HLSL12Translator::EmitMainFunction(const FunctionNode* function) {
    if (compileLevels & (kCompileLevelHLSL12XboxOne | kCompileLevelHLSL12XboxSX)) {
        output.AppendFormat(
            "#if defined(__XBOX_ONE) || defined(__XBOX_SCARLETT)\n\n[RootSignature(ROOT_SIGNATURE)]\n\n#endif\n\n");
    }
    if (stage == kStageVertex || stage == kStagePixel) {
        HLSL11Translator::EmitMainFunction(function);
        return;
    }
    const char* kind = stage == kStageClosestHit      ? "closesthit"
                       : stage == kStageRayGeneration ? "raygeneration"
                                                      : "miss";
    output.AppendFormat("[shader(\"%s\")]\n", kind);
    EmitRayTracingEntrySignature();
    WriteIndentation();
    output.AppendFormat("{\n");
    indentation++;
    inFunctionBody = 1;
    EmitBlock(NodeAs<BlockNode>(function->children[1]), false);
    inFunctionBody = 0;
    indentation--;
    WriteIndentation();
    output.AppendFormat("}");
}

void HLSL12Translator::EmitRayTracingEntrySignature() {
    output.AppendFormat("void main(");
    bool parameter = false;
    if (stage == kStageClosestHit || stage == kStageMiss) {
        for (PayloadSlot& entry : payloadSlots) {
            if (!entry.payload || !entry.payload->isInput) continue;
            output.AppendFormat("inout ");
            EmitPayloadDeclaration(&entry, false);
            parameter = true;
            break;
        }
    }
    if (stage == kStageClosestHit) {
        output.AppendFormat("%sBuiltInTriangleIntersectionAttributes _hit_attributes", parameter ? ", " : "");
    }
    output.AppendFormat(")\n");
}

bool HLSL12Translator::EmitBlockMember(const ExpressionNode* access) {
    const VariableNode* block = access ? NodeAs<VariableNode>(access->left) : nullptr;
    const VariableNode* member = access ? NodeAs<VariableNode>(access->right) : nullptr;
    if (block && member && strcmp(block->name.c_str(), "ray_payloads") == 0) {
        const String payload = GetPayloadAccess(member->name.c_str());
        output.AppendFormat("_pay_%s", payload.c_str());
        return true;
    }
    return HLSL11Translator::EmitBlockMember(access);
}

bool HLSL12Translator::EmitBufferMember(const char* name) {
    output.AppendFormat("_buf_%s", name);
    return true;
}

bool HLSL12Translator::EmitImageMember(const char* name) {
    output.AppendFormat("_img_%s", name);
    return true;
}

bool HLSL12Translator::EmitInputMember(const char* name) {
    static const struct {
        const char* name;
        const char* text;
    } kRayInputs[] = {
        {"dispatch_id", "DispatchRaysIndex()"},
        {"dispatch_size", "DispatchRaysDimensions()"},
        {"hit_attribute", "_hit_attributes.barycentrics"},
        {"instance_custom_id", "InstanceID()"},
        {"instance_id", "InstanceIndex()"},
        {"primitive_id", "PrimitiveIndex()"},
        {"ray_length", "RayTCurrent()"},
        {"world_ray_direction", "WorldRayDirection()"},
        {"world_ray_origin", "WorldRayOrigin()"},
    };
    if (IsRayStage(stage)) {
        for (const auto& input : kRayInputs) {
            if (strcmp(name, input.name) == 0) {
                output.AppendFormat("%s", input.text);
                return true;
            }
        }
    }
    if (strcmp(name, "face_direction") == 0) {
        // The facing value is a bool; the language's direction is +1 or -1.
        output.AppendFormat("(input._facing ? 1.0f : -1.0f)");
        pixelFacingDeclaration = "bool _facing : SV_IsFrontFace";
        return true;
    }
    // The other inputs are HLSL 11's; the ray inputs are refused outside the ray stages.
    return HLSL11Translator::EmitInputMember(name);
}

void HLSL12Translator::EmitPreamble() {
    if (loadIndicesUsed) preamble.AppendFormat("\n%s", kLoadIndicesFunction);
    if (unpackUsed) preamble.AppendFormat("\n%s", kUnpackFunction);
}

void HLSL12Translator::AddRootEntry(const String& entry) {
    rootSignature.AppendFormat(",\" \\\n\t\"%s", entry.c_str());
}

void HLSL12Translator::AddConstantBufferViews(const ShaderDescription* shaderDescription) {
    const char* flags = "flags = DATA_STATIC_WHILE_SET_AT_EXECUTE";
    if (shaderDescription->vertexConstants.variables.Count() > 0) {
        AddRootEntry(String::Format("CBV(b0, %s, %sVERTEX)", flags, kVisibility));
    }
    // The pixel stage's constant buffer is always register b1.
    if (shaderDescription->pixelConstants.variables.Count() > 0) {
        AddRootEntry(String::Format("CBV(b%i, %s, %sPIXEL)", 1, flags, kVisibility));
    }
}

void HLSL12Translator::AddDescriptorTables() {
    AddRootEntry(String::Format("DescriptorTable(Sampler(s0, %s, numDescriptors = %i), %sPIXEL)",
                                "flags = DESCRIPTORS_VOLATILE", 8, kVisibility));
    AddRootEntry(String::Format("DescriptorTable(SRV(t0, %s, numDescriptors = %i), %sPIXEL)",
                                "flags = DESCRIPTORS_VOLATILE | DATA_STATIC_WHILE_SET_AT_EXECUTE", 8, kVisibility));
}

void HLSL12Translator::BuildRootSignature(const ShaderDescription* shaderDescription) {
    rootSignature = String(kRootSignatureHead);
    AddConstantBufferViews(shaderDescription);
    AddDescriptorTables();
    rootSignature.AppendFormat("\"\n");
}

void HLSL12Translator::EmitBufferDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->buffers.Count() == 0) return;
    WritePreambleSeparator();
    for (const BufferVariable& buffer : shaderDescription->buffers) {
        String type;
        if (buffer.type.isIndexBuffer) {
            type = "ByteAddressBuffer";
        } else {
            const String element = GetTypeName(buffer.type);
            type = String::Format("Buffer<%s>", element.c_str());
        }
        const String name = String::Format("%s%s", buffer.name.c_str(), buffer.type.arraySize != 0 ? "[]" : "");
        const String reg = Register('t', 0, buffer.slot + 1);
        preamble.AppendFormat("%s _buf_%s : %s;\n", type.c_str(), name.c_str(), reg.c_str());
    }
}

void HLSL12Translator::EmitRayTracingTextureDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelTextures.Count() == 0) return;
    WritePreambleSeparator();
    for (const TextureVariable& texture : shaderDescription->pixelTextures) {
        const String name = String::Format("%s%s", texture.name.c_str(), texture.type.arraySize != 0 ? "[]" : "");
        const String samplerRegister = Register('s', 0, texture.slot);
        const String textureRegister = Register('t', 0, texture.slot + 1);
        preamble.AppendFormat("SamplerState _smp_%s : %s;\n", name.c_str(), samplerRegister.c_str());
        preamble.AppendFormat("Texture%s _tex_%s : %s;\n", TextureObjectSuffix(texture.type.textureDimension),
                              name.c_str(), textureRegister.c_str());
    }
}

void HLSL12Translator::EmitImageDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->images.Count() == 0) return;
    WritePreambleSeparator();
    for (int i = 0; i < shaderDescription->images.Count(); i++) {
        const ImageVariable& image = shaderDescription->images[i];
        const String reg = Register('u', i, 0);
        preamble.AppendFormat("RWTexture%s<float4> _img_%s : %s;\n", image.type.imageDimension == kImage2D ? "2D" : "",
                              image.name.c_str(), reg.c_str());
    }
}

void HLSL12Translator::EndProgram(const ShaderDescription* shaderDescription) {
    if (!shaderDescription) return;
    if (compileLevels & (kCompileLevelHLSL12XboxOne | kCompileLevelHLSL12XboxSX)) {
        BuildRootSignature(shaderDescription);
        preamble = rootSignature + preamble;
    }
    HLSL11Translator::EndProgram(shaderDescription);
    if (IsRayStage(stage)) {
        WritePreambleSeparator();
        const String reg = Register('t', 0, 0);
        preamble.AppendFormat("RaytracingAccelerationStructure _acceleration_structure : %s;\n", reg.c_str());
    }
}

}  // namespace ShaderTool
