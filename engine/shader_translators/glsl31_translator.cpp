// The GLSL 3.1 and ESSL 3.00 translators.
#include "engine/shader_translators/glsl31_translator.h"

#include <cstring>

namespace ShaderTool {

GLSL31Translator::GLSL31Translator(MessageLog* messageLog) : GLSL21Translator(messageLog) {
    bitwiseAllowed = 1;
    integerVaryings = 1;
    FindOrAddRename("sampleTextureGrad")->to = "textureGrad";
    FindOrAddRename("sampleTextureLod")->to = "textureLod";
    FindOrAddRename("sampleTextureLodOffset")->to = "textureLodOffset";
}

String GLSL31Translator::GetBuiltinName(const FunctionNode* call) { return Translator::GetBuiltinName(call); }

void GLSL31Translator::EmitCall(const FunctionNode* call) {
    if (!call) return;
    if (call->isBuiltIn) {
        switch (call->op) {
            case kBuiltInSampleTextureGrad:
            case kBuiltInSampleTextureLod:
            case kBuiltInSampleTextureLodOffset: Translator::EmitCall(call); return;
            default: break;
        }
    }
    GLSL21Translator::EmitCall(call);
}

void GLSL31Translator::EmitOperator(const ExpressionNode* operation) {
    if (!operation) return;
    if (operation->op == kOpMember && EmitBlockMember(operation)) return;
    Translator::EmitOperator(operation);
}

bool GLSL31Translator::EmitInputMember(const char* name, const VariableType& type) {
    if (strcmp(name, "vertex_id") == 0) {
        output.AppendFormat("gl_VertexID");
        return true;
    }
    return GLSL21Translator::EmitInputMember(name, type);
}

bool GLSL31Translator::EmitOutputMember(const char* name) {
    if (stage == kStageVertex) {
        if (positionOutputName.Length() > 0 && strcmp(name, positionOutputName.c_str()) == 0) {
            output.AppendFormat("gl_Position");
        } else {
            output.AppendFormat("_vary_%s", name);
        }
        return true;
    }
    if (stage == kStagePixel) {
        output.AppendFormat("_out_%s", name);
        return true;
    }
    return false;
}

void GLSL31Translator::EmitVertexInputDeclarations(const ShaderDescription* shaderDescription) {
    for (const VertexInputVariable& input : shaderDescription->vertexInputs) {
        VariableType carrier = input.type;
        if (carrier.baseType != Float) {
            carrier = ScalarType(Float);
            carrier.componentCount = input.type.componentCount;
        }
        const String typeName = GetTypeName(carrier);
        preamble.AppendFormat("in %s _in_%s;\n", typeName.c_str(), input.name.c_str());
    }
}

void GLSL31Translator::DeclareStageVarying(const char* direction, const VertexOutputVariable& output) {
    if (output.semantic == kVaryingPosition) return;
    if (output.type.baseType == Bool) {
        ReportError("vertex output '%s' of type 'bool' is not supported.", output.name.c_str());
        return;
    }
    const String typeName = GetTypeName(output.type);
    // Integer stage outputs and inputs must not be interpolated.
    const bool integer = output.type.baseType == Int || output.type.baseType == UInt;
    preamble.AppendFormat("%s%s %s _vary_%s;\n", integer ? "flat " : "", direction, typeName.c_str(),
                          output.name.c_str());
}

void GLSL31Translator::EmitVaryingOutputDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->vertexOutputs.Count() > 0) WritePreambleSeparator();
    for (const VertexOutputVariable& output : shaderDescription->vertexOutputs) DeclareStageVarying("out", output);
}

void GLSL31Translator::EmitVaryingInputDeclarations(const ShaderDescription* shaderDescription) {
    for (const VertexOutputVariable& output : shaderDescription->vertexOutputs) DeclareStageVarying("in", output);
}

void GLSL31Translator::EmitPixelOutputDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelOutputs.Count() == 0) return;
    WritePreambleSeparator();
    for (const String& name : shaderDescription->pixelOutputs) {
        preamble.AppendFormat("out vec4 _out_%s;\n", name.c_str());
    }
}

void ESSL30Translator::EmitPreamble() {
    if (stage != kStagePixel) return;
    preamble = String("precision highp float;\nprecision lowp sampler3D;\n\n") + preamble;
}

void ESSL30Translator::EmitPixelOutputDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelOutputs.Count() == 0) return;
    WritePreambleSeparator();
    int32_t location = 0;
    for (const String& name : shaderDescription->pixelOutputs) {
        preamble.AppendFormat("layout(location = %i) out vec4 _out_%s;\n", location++, name.c_str());
    }
}

}  // namespace ShaderTool
