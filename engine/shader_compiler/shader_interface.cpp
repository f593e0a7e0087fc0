// The stage interface: the structs and predeclared variables through which a
// source reaches its description's inputs, outputs, constants and resources,
// and the check that a vertex shader writes every output.
#include <cstdio>
#include <cstring>

#include "engine/shader_compiler/shader_parser.h"

namespace ShaderTool {

namespace {

// Descriptions above version 2.2 keep their constants in the "_Constants" struct.
const uint32_t kVersion2_2 = (2u << 16) | 2u;

VariableType StructType(const char* name, bool isConst) {
    VariableType type;
    type.baseType = Struct;
    type.structName = name;
    type.componentCount = 0;
    type.qualifiers = isConst ? kQualifierConst : 0;
    return type;
}

VariableType ConstType(const VariableType& base) {
    VariableType type = base;
    type.qualifiers |= kQualifierConst;
    return type;
}

VariableType ConstScalar(int32_t base) { return ConstType(ScalarType(base)); }

VariableType ConstVector(int32_t base, int32_t components) {
    VariableType type = ConstScalar(base);
    type.componentCount = components;
    return type;
}

bool IsRayStage(int32_t stage) {
    return stage == kStageClosestHit || stage == kStageRayGeneration || stage == kStageMiss;
}

}  // namespace

void ShaderParser::BuildStageInterface(const ShaderDescription* stageDescription) {
    if (stageDescription) description = stageDescription;
    if (!description) return;
    DeclareCommonInterface();
    switch (stage) {
        case kStageVertex: DeclareVertexInterface(); break;
        case kStagePixel: DeclarePixelInterface(); break;
        case kStageClosestHit: DeclareClosestHitInterface(); break;
        case kStageRayGeneration: DeclareRayGenerationInterface(); break;
        case kStageMiss: DeclareMissInterface(); break;
        default: break;
    }
    for (const ConstantVariable& constant : description->constants.variables) {
        AddStructMember("_Constants", constant.name.c_str(), constant.type);
    }
}

namespace {

// A global interface variable of a struct type, at no source position.
VariableNode* NewInterfaceVariable(ShaderParser* parser, const char* name, const char* structName, bool isConst,
                                   const Token& location) {
    Token token = location;
    snprintf(token.text, sizeof(token.text), "%s", name);
    token.length = static_cast<int32_t>(strlen(token.text));
    return parser->NewVariable(StructType(structName, isConst), token);
}

}  // namespace

void ShaderParser::DeclareCommonInterface() {
    for (const char* name : {"_Buffers", "_Images", "_Input", "_Output", "_Texture"}) AddStruct(name);
    const Token nowhere;
    PushSymbol(NewInterfaceVariable(this, "buffers", "_Buffers", true, nowhere));
    PushSymbol(NewInterfaceVariable(this, "images", "_Images", true, nowhere));
    PushSymbol(NewInterfaceVariable(this, "texture", "_Texture", true, nowhere));
    if (description->version > kVersion2_2) {
        AddStruct("_Constants");
        PushSymbol(NewInterfaceVariable(this, "constants", "_Constants", true, nowhere));
    }
}

void ShaderParser::DeclareStageConstants(const ConstantList& constants) {
    for (const ConstantVariable& constant : constants.variables) {
        if (description->version > kVersion2_2) {
            AddStructMember("_Constants", constant.name.c_str(), constant.type);
        } else {
            AddSymbol(NewStageConstant(constant));
        }
    }
}

void ShaderParser::DeclareVertexInterface() {
    for (const VertexInputVariable& input : description->vertexInputs) {
        AddStructMember("_Input", input.name.c_str(), input.type);
    }
    AddStructMember("_Input", "instance_id", ConstScalar(Int));
    AddStructMember("_Input", "vertex_id", ConstScalar(Int));
    for (const VertexOutputVariable& output : description->vertexOutputs) {
        AddStructMember("_Output", output.name.c_str(), output.type);
        unsetVertexOutputs.Add(output.name.c_str());
    }
    DeclareStageConstants(description->vertexConstants);
}

void ShaderParser::DeclarePixelInterface() {
    // The pixel shader reads what the vertex shader wrote; no target lets it
    // write its inputs, so they are const here.
    for (const VertexOutputVariable& output : description->vertexOutputs) {
        AddStructMember("_Input", output.name.c_str(), ConstType(output.type));
    }
    AddStructMember("_Input", "face_direction", ConstScalar(Float));
    AddStructMember("_Input", "is_front_facing", ConstScalar(Bool));
    if (description->pixelOutputs.Count() == 0) {
        Report(0, 0, "at least one pixel output variable must be declared.");
    } else {
        VariableType color = ScalarType(Float);
        color.componentCount = 4;
        for (const String& name : description->pixelOutputs) AddStructMember("_Output", name.c_str(), color);
    }
    DeclareStageConstants(description->pixelConstants);
    DeclareTextureMembers();
}

void ShaderParser::DeclareClosestHitInterface() {
    AddStructMember("_Input", "hit_attribute", ConstVector(Float, 2));
    AddStructMember("_Input", "instance_custom_id", ConstScalar(UInt));
    AddStructMember("_Input", "primitive_id", ConstScalar(UInt));
    AddStructMember("_Input", "ray_length", ConstScalar(Float));
    AddStructMember("_Input", "world_ray_direction", ConstVector(Float, 3));
    AddStructMember("_Input", "world_ray_origin", ConstVector(Float, 3));
    DeclareTextureMembers();
    DeclareResourceMembers();
}

void ShaderParser::DeclareRayGenerationInterface() {
    AddStructMember("_Input", "dispatch_id", ConstVector(UInt, 3));
    AddStructMember("_Input", "dispatch_size", ConstVector(UInt, 3));
    DeclareTextureMembers();
    DeclareResourceMembers();
}

void ShaderParser::DeclareMissInterface() {
    AddStructMember("_Input", "ray_length", ConstScalar(Float));
    AddStructMember("_Input", "world_ray_direction", ConstVector(Float, 3));
    AddStructMember("_Input", "world_ray_origin", ConstVector(Float, 3));
    DeclareTextureMembers();
    DeclareResourceMembers();
}

void ShaderParser::DeclareTextureMembers() {
    for (const TextureVariable& texture : description->pixelTextures) {
        AddStructMember("_Texture", texture.name.c_str(), texture.type);
    }
}

void ShaderParser::DeclareResourceMembers() {
    for (const BufferVariable& buffer : description->buffers) {
        AddStructMember("_Buffers", buffer.name.c_str(), buffer.type);
    }
    for (const ImageVariable& image : description->images) {
        AddStructMember("_Images", image.name.c_str(), image.type);
    }
}

void ShaderParser::DeclareMainInterface(const Token& location) {
    AddSymbol(NewInterfaceVariable(this, "input", "_Input", true, location));
    AddSymbol(NewInterfaceVariable(this, "output", "_Output", true, location));
    if (!IsRayStage(stage) || !description) return;
    StructTable::Entry payloads;
    for (const RayPayloadVariable& payload : description->rayPayloads) {
        if (payload.type.baseType == Struct && !FindStruct(payload.type.structName.c_str())) {
            Report(static_cast<int32_t>(location.line), static_cast<int32_t>(location.column),
                   "can not declare ray payload variable '%s' as its type '%s' is invalid.", payload.name.c_str(),
                   GetShaderTypeName(payload.type, false).c_str());
            continue;
        }
        payloads.AddMember(payload.name.c_str(), payload.type);
    }
    if (!FindStruct("_RayPayloads")) {
        if (StructTable::Entry* entry = AddStruct("_RayPayloads")) entry->members = payloads.members;
    }
    AddSymbol(NewInterfaceVariable(this, "ray_payloads", "_RayPayloads", false, location));
}

void ShaderParser::CheckVertexOutputs() {
    for (const char* name : unsetVertexOutputs) Report(0, 0, "vertex shader output '%s' is not set.", name);
}

}  // namespace ShaderTool
