// The GLSL 2.1 translator: writes a stage in the attribute and varying form of
// the older desktop shading language, and is the base of the other GLSL targets.
#include "engine/shader_translators/glsl21_translator.h"

#include <cstring>

namespace ShaderTool {

namespace {

const char* const kGpuShader4 = "GL_EXT_gpu_shader4";
// Gives GLSL 1.20 vertex shaders gl_InstanceID (built in from 1.40 on).
const char* const kDrawInstanced = "GL_ARB_draw_instanced";

bool IsIntegerBase(int32_t base) { return base == Int || base == UInt; }

int32_t ComponentCountOf(const SyntaxNode* node) {
    const TypedNode* typed = NodeAs<TypedNode>(node);
    return typed ? typed->type.componentCount : 0;
}

const char* TextureSuffix(int32_t dimension) {
    switch (dimension) {
        case kTexture2D: return "2D";
        case kTexture3D: return "3D";
        case kTextureCube: return "Cube";
        default: return "";
    }
}

// The operator that a compound assignment applies, or -1.
int32_t BinaryOfCompound(int32_t code) {
    switch (code) {
        case kOpAssignAdd: return kOpAdd;
        case kOpAssignDivide: return kOpDivide;
        case kOpAssignModulo: return kOpModulo;
        case kOpAssignMultiply: return kOpMultiply;
        case kOpAssignSubtract: return kOpSubtract;
        default: return -1;
    }
}

bool IsStep(int32_t code) {
    return code == kOpPostDecrement || code == kOpPostIncrement || code == kOpPreDecrement ||
           code == kOpPreIncrement;
}

}  // namespace

GLSL21Translator::GLSL21Translator(MessageLog* messageLog) : Translator(messageLog) {
    bitwiseAllowed = 0;
    FindOrAddRename("atan2")->to = "atan";
    FindOrAddRename("frac")->to = "fract";
    FindOrAddRename("lerp")->to = "mix";
    FindOrAddRename("rsqrt")->to = "inversesqrt";
    for (const char* sampling : {"sampleTexture", "sampleTextureGrad", "sampleTextureLod", "sampleTextureLodOffset"}) {
        FindOrAddRename(sampling)->to = "texture";
    }
}

GLSL21Translator::~GLSL21Translator() {
    positionOutputName = String();
    extensions.Reset();
}

void GLSL21Translator::Reset() {
    Translator::Reset();
    positionOutputName = String();
    extensions.Clear();
    usesViewportDimensions = 0;
    rawOutputDepth = 0;
}

String GLSL21Translator::FloatTypeOfCount(int32_t count) {
    return count > 1 ? String::Format("vec%i", count) : String("float");
}

String GLSL21Translator::IntTypeOfCount(int32_t count) {
    return count > 1 ? String::Format("ivec%i", count) : String("int");
}

String GLSL21Translator::GetTypeName(const VariableType& type) {
    switch (type.baseType) {
        case Float:
            if (type.componentCount >= 2) return String::Format("vec%i", type.componentCount);
            if (type.matrixSize > 0) return String::Format("mat%i", type.matrixSize);
            return String("float");
        case Int:
            if (type.componentCount >= 2) return String::Format("ivec%i", type.componentCount);
            return String("int");
        case UInt:
            if (target != kTargetSPIRV) ReportError("unsigned integers are not supported.");
            if (type.componentCount >= 2) return String::Format("uvec%i", type.componentCount);
            return String("uint");
        default: return Translator::GetTypeName(type);
    }
}

String GLSL21Translator::GetBuiltinName(const FunctionNode* call) {
    String name = Translator::GetBuiltinName(call);
    if (!call) return name;
    const int32_t code = call->op;
    if (code != kBuiltInSampleTexture && code != kBuiltInSampleTextureGrad && code != kBuiltInSampleTextureLod &&
        code != kBuiltInSampleTextureLodOffset) {
        return name;
    }
    const BlockNode* arguments = call->Parameters();
    const TypedNode* texture =
        arguments && arguments->children.Count() > 0 ? NodeAs<TypedNode>(arguments->children[0]) : nullptr;
    if (texture) name.AppendFormat("%s", TextureSuffix(texture->type.textureDimension));
    if (code == kBuiltInSampleTextureGrad) name.AppendFormat("Grad");
    if (code == kBuiltInSampleTextureLod) name.AppendFormat("Lod");
    if (code == kBuiltInSampleTextureLodOffset) name.AppendFormat("LodOffset");
    return name;
}

void GLSL21Translator::RequireExtension(const char* name) {
    for (const char* extension : extensions) {
        if (strcmp(extension, name) == 0) return;
    }
    extensions.Add(name);
}

void GLSL21Translator::EmitCall(const FunctionNode* call) {
    if (!call) return;
    const BlockNode* arguments = call->Parameters();
    const SyntaxNode* first = arguments && arguments->children.Count() > 0 ? arguments->children[0] : nullptr;
    switch (call->isBuiltIn ? call->op : -1) {
        case kBuiltInAll:
        case kBuiltInAny: {
            const String name = GetBuiltinName(call);
            output.AppendFormat("%s(bvec%i(", name.c_str(), ComponentCountOf(first));
            EmitNode(first);
            output.AppendFormat("))");
            return;
        }
        case kBuiltInFloatBitsToUint:
        case kBuiltInLoadIndices:
        case kBuiltInObjectSpaceToWorld:
        case kBuiltInSampleTextureCompareLodZero:
        case kBuiltInSampleTextureCompareLodZeroOffset:
        case kBuiltInStoreImage:
        case kBuiltInTrace:
        case kBuiltInUnpackUnorm4ToFloat4:
            ReportError("function '%s' is not supported.", call->name.c_str());
            return;
        case kBuiltInSampleTextureGrad:
        case kBuiltInSampleTextureLod:
        case kBuiltInSampleTextureLodOffset:
            RequireExtension(kGpuShader4);
            Translator::EmitCall(call);
            return;
        case kBuiltInSaturate: {
            // The bounds go through EmitLiteral, so a target's literal form applies.
            LiteralNode zero;
            LiteralNode one;
            MakeLiteralNode(&zero, Float, "0.0f");
            MakeLiteralNode(&one, Float, "1.0f");
            output.AppendFormat("clamp(");
            EmitNode(first);
            output.AppendFormat(", ");
            EmitLiteral(&zero);
            output.AppendFormat(", ");
            EmitLiteral(&one);
            output.AppendFormat(")");
            return;
        }
        default: Translator::EmitCall(call); return;
    }
}

void GLSL21Translator::EmitInitializerList(const ExpressionNode* operation) {
    if (!operation) return;
    const String element = GetTypeName(operation->type);
    output.AppendFormat(" = %s[]\n", element.c_str());
    EmitBracketedList(NodeAs<BlockNode>(operation->right), "(", ")");
}

void GLSL21Translator::EmitModulo(const ExpressionNode* operation) {
    const int32_t leftCount = ComponentCountOf(operation->left);
    const int32_t rightCount = ComponentCountOf(operation->right);
    if (operation->op == kOpAssignModulo) {
        EmitNode(operation->left);
        output.AppendFormat(" = ");
    }
    const String integer = IntTypeOfCount(leftCount);
    const String leftFloat = FloatTypeOfCount(leftCount);
    const String rightFloat = FloatTypeOfCount(rightCount);
    output.AppendFormat("%s(mod(%s(", integer.c_str(), leftFloat.c_str());
    EmitNode(operation->left);
    output.AppendFormat("), %s(", rightFloat.c_str());
    EmitNode(operation->right);
    output.AppendFormat(")))");
}

void GLSL21Translator::EmitOperator(const ExpressionNode* operation) {
    if (!operation) return;
    const int32_t code = operation->op;
    if ((code == kOpAssign || IsStep(code) || (code >= kOpAssignAdd && code <= kOpAssignXor)) &&
        WritesRoutedOutput(operation->left)) {
        EmitRoutedOutputWrite(operation);
        return;
    }
    if (code == kOpAssignModulo || code == kOpModulo) {
        EmitModulo(operation);
        return;
    }
    if (code == kOpMember && EmitBlockMember(operation)) return;
    Translator::EmitOperator(operation);
}

void GLSL21Translator::EmitRoutedOutputWrite(const ExpressionNode* operation) {
    const int32_t code = operation->op;
    const int32_t binary = BinaryOfCompound(code);
    if (code != kOpAssign && binary < 0) {
        // Steps work on the float as they would on the integer; the bit-wise
        // assignments are refused by the base.
        rawOutputDepth++;
        Translator::EmitOperator(operation);
        rawOutputDepth--;
        return;
    }
    const TypedNode* target = NodeAs<TypedNode>(operation->left);
    const String carrier = FloatTypeOfCount(target ? target->type.componentCount : 1);
    rawOutputDepth++;
    EmitNode(operation->left);
    rawOutputDepth--;
    output.AppendFormat(" = %s(", carrier.c_str());
    if (code == kOpAssign) {
        EmitNode(operation->right);
    } else {
        // The compound operation on the integer value, then back to the float.
        ExpressionNode value;
        value.op = binary;
        value.left = operation->left;
        value.right = operation->right;
        if (target) value.type = target->type;
        EmitOperator(&value);
    }
    output.AppendFormat(")");
}

bool GLSL21Translator::EmitBlockMember(const ExpressionNode* access) {
    const VariableNode* block = access ? NodeAs<VariableNode>(access->left) : nullptr;
    const VariableNode* member = access ? NodeAs<VariableNode>(access->right) : nullptr;
    if (!block || !member) return false;
    const char* blockName = block->name.c_str();
    const char* name = member->name.c_str();
    if (strcmp(blockName, "input") == 0) return EmitInputMember(name, access->type);
    if (strcmp(blockName, "output") == 0) return EmitOutputMember(name);
    if (strcmp(blockName, "buffers") == 0) return EmitBufferMember(name);
    if (strcmp(blockName, "constants") == 0) return EmitConstantMember(name);
    if (strcmp(blockName, "images") == 0) return EmitImageMember(name);
    if (strcmp(blockName, "texture") == 0) return EmitTextureMember(name);
    return false;
}

bool GLSL21Translator::EmitInputMember(const char* name, const VariableType& type) {
    if (strcmp(name, "face_direction") == 0) {
        output.AppendFormat("(gl_FrontFacing ? 1.0f : -1.0f)");
        return true;
    }
    if (strcmp(name, "instance_id") == 0) {
        if (target == kTargetGLSL21) RequireExtension(kDrawInstanced);
        output.AppendFormat("gl_InstanceID");
        return true;
    }
    if (strcmp(name, "is_front_facing") == 0) {
        output.AppendFormat("gl_FrontFacing");
        return true;
    }
    for (const char* unsupported : {"dispatch_id", "dispatch_size", "hit_attribute", "instance_custom_id",
                                    "primitive_id", "ray_length", "vertex_id", "world_ray_direction",
                                    "world_ray_origin"}) {
        if (strcmp(name, unsupported) == 0) {
            ReportError("'input.%s' is not supported.", name);
            return true;
        }
    }
    if (stage == kStageVertex) {
        if (type.baseType == Float) {
            output.AppendFormat("_in_%s", name);
        } else {
            const String typeName = GetTypeName(type);
            output.AppendFormat("%s(_in_%s)", typeName.c_str(), name);
        }
        return true;
    }
    if (stage == kStagePixel) {
        if (positionOutputName.Length() > 0 && strcmp(name, positionOutputName.c_str()) == 0) {
            // The fragment position with y measured from the top, as the
            // vertex stage's POSITION output means it.
            output.AppendFormat("vec4(gl_FragCoord.x, _const_%s.y - gl_FragCoord.y, gl_FragCoord.zw)",
                                "viewport_dimensions");
            usesViewportDimensions = 1;
        } else if (IsRoutedOutput(name)) {
            // Interpolation may leave an integer value a little off: round it.
            const String typeName = GetTypeName(type);
            output.AppendFormat("%s(floor(_vary_%s + 0.5))", typeName.c_str(), name);
        } else {
            output.AppendFormat("_vary_%s", name);
        }
        return true;
    }
    return false;
}

bool GLSL21Translator::EmitOutputMember(const char* name) {
    if (stage == kStageVertex) {
        if (positionOutputName.Length() > 0 && strcmp(name, positionOutputName.c_str()) == 0) {
            output.AppendFormat("gl_Position");
        } else if (rawOutputDepth == 0 && IsRoutedOutput(name)) {
            const String typeName = GetTypeName(FindVertexOutput(name)->type);
            output.AppendFormat("%s(_vary_%s)", typeName.c_str(), name);
        } else {
            output.AppendFormat("_vary_%s", name);
        }
        return true;
    }
    if (stage == kStagePixel) {
        output.AppendFormat("gl_FragColor");
        return true;
    }
    return false;
}

bool GLSL21Translator::EmitBufferMember(const char*) { return false; }

bool GLSL21Translator::EmitImageMember(const char*) { return false; }

bool GLSL21Translator::EmitConstantMember(const char* name) {
    output.AppendFormat("_const_%s", name);
    return true;
}

bool GLSL21Translator::EmitTextureMember(const char* name) {
    output.AppendFormat("_tex_%s", name);
    return true;
}

const VertexOutputVariable* GLSL21Translator::FindVertexOutput(const char* name) const {
    if (!description || !name) return nullptr;
    for (const VertexOutputVariable& output : description->vertexOutputs) {
        if (strcmp(output.name.c_str(), name) == 0) return &output;
    }
    return nullptr;
}

bool GLSL21Translator::IsRoutedOutput(const char* name) const {
    if (integerVaryings || (stage != kStageVertex && stage != kStagePixel)) return false;
    const VertexOutputVariable* output = FindVertexOutput(name);
    if (!output || output->semantic == kVaryingPosition) return false;
    return IsIntegerBase(output->type.baseType);
}

bool GLSL21Translator::WritesRoutedOutput(const SyntaxNode* target) const {
    if (stage != kStageVertex) return false;
    while (const ExpressionNode* access = NodeAs<ExpressionNode>(target)) {
        if (access->op != kOpMember && access->op != kOpIndex) return false;
        const VariableNode* block = NodeAs<VariableNode>(access->left);
        const VariableNode* member = NodeAs<VariableNode>(access->right);
        if (access->op == kOpMember && block && member && strcmp(block->name.c_str(), "output") == 0) {
            return IsRoutedOutput(member->name.c_str());
        }
        target = access->left;
    }
    return false;
}

void GLSL21Translator::BeginProgram(const ShaderDescription* shaderDescription) {
    positionOutputName = String();
    if (!shaderDescription || (stage != kStageVertex && stage != kStagePixel)) return;
    for (const VertexOutputVariable& output : shaderDescription->vertexOutputs) {
        if (output.semantic == kVaryingPosition) {
            positionOutputName = output.name;
            return;
        }
    }
}

void GLSL21Translator::EndProgram(const ShaderDescription* shaderDescription) {
    if (!shaderDescription) return;
    switch (stage) {
        case kStageVertex:
            EmitVertexInputDeclarations(shaderDescription);
            EmitSharedConstantDeclarations(shaderDescription);
            EmitConstantDeclarations(shaderDescription->vertexConstants);
            EmitVaryingOutputDeclarations(shaderDescription);
            break;
        case kStagePixel:
            EmitVaryingInputDeclarations(shaderDescription);
            EmitSharedConstantDeclarations(shaderDescription);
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
            break;
        default: break;
    }
}

void GLSL21Translator::EmitVertexInputDeclarations(const ShaderDescription* shaderDescription) {
    for (const VertexInputVariable& input : shaderDescription->vertexInputs) {
        VariableType carrier = input.type;
        if (carrier.baseType != Float) {
            carrier = ScalarType(Float);
            carrier.componentCount = input.type.componentCount;
        }
        const String typeName = GetTypeName(carrier);
        preamble.AppendFormat("attribute %s _in_%s;\n", typeName.c_str(), input.name.c_str());
    }
}

void GLSL21Translator::DeclareVarying(const VertexOutputVariable& output) {
    if (output.semantic == kVaryingPosition) return;
    if (output.type.baseType == Bool) {
        ReportError("vertex output '%s' of type 'bool' is not supported.", output.name.c_str());
        return;
    }
    String typeName;
    if (IsIntegerBase(output.type.baseType)) {
        // No integer varyings: carried as floats, converted back where read.
        if (output.type.baseType == UInt) GetTypeName(output.type);
        typeName = FloatTypeOfCount(output.type.componentCount);
    } else {
        typeName = GetTypeName(output.type);
    }
    preamble.AppendFormat("varying %s _vary_%s;\n", typeName.c_str(), output.name.c_str());
}

void GLSL21Translator::EmitVaryingOutputDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->vertexOutputs.Count() > 0) WritePreambleSeparator();
    for (const VertexOutputVariable& output : shaderDescription->vertexOutputs) DeclareVarying(output);
}

void GLSL21Translator::EmitVaryingInputDeclarations(const ShaderDescription* shaderDescription) {
    for (const VertexOutputVariable& output : shaderDescription->vertexOutputs) DeclareVarying(output);
}

void GLSL21Translator::EmitConstantDeclarations(const ConstantList& constants) {
    if (constants.variables.Count() == 0 && !usesViewportDimensions) return;
    WritePreambleSeparator();
    for (const ConstantVariable& constant : constants.variables) {
        const String typeName = GetTypeName(constant.type);
        if (constant.type.arraySize != 0) {
            preamble.AppendFormat("uniform %s _const_%s[%i];\n", typeName.c_str(), constant.name.c_str(),
                                  constant.type.arraySize);
        } else {
            preamble.AppendFormat("uniform %s _const_%s;\n", typeName.c_str(), constant.name.c_str());
        }
    }
    if (usesViewportDimensions) preamble.AppendFormat("uniform %s _const_%s;\n", "vec4", "viewport_dimensions");
}

void GLSL21Translator::EmitSharedConstantDeclarations(const ShaderDescription* shaderDescription) {
    // The shared constants are read as "constants.name" in both stages, so
    // both stages declare them; the viewport constant stays with the stage's own list.
    if (shaderDescription->constants.variables.Count() == 0) return;
    const unsigned char viewport = usesViewportDimensions;
    usesViewportDimensions = 0;
    EmitConstantDeclarations(shaderDescription->constants);
    usesViewportDimensions = viewport;
}

void GLSL21Translator::EmitTextureDeclarations(const ShaderDescription* shaderDescription) {
    if (shaderDescription->pixelTextures.Count() > 0) WritePreambleSeparator();
    for (const TextureVariable& texture : shaderDescription->pixelTextures) {
        preamble.AppendFormat("uniform sampler%s _tex_%s;\n", TextureSuffix(texture.type.textureDimension),
                              texture.name.c_str());
    }
}

void GLSL21Translator::EmitPixelOutputDeclarations(const ShaderDescription*) {}

void GLSL21Translator::EmitBufferDeclarations(const ShaderDescription*) {}

void GLSL21Translator::EmitImageDeclarations(const ShaderDescription*) {}

void GLSL21Translator::EmitRayTracingTextureDeclarations(const ShaderDescription*) {}

void GLSL21Translator::EmitPreamble() {
    if (extensions.Count() == 0) return;
    String header;
    for (const char* extension : extensions) header.AppendFormat("#extension %s : require\n", extension);
    header.AppendFormat("\n");
    preamble = header + preamble;
}

}  // namespace ShaderTool
