// The shader language's built-in functions and type constructors, and the
// intrinsics of the stage being compiled, as ready-made function nodes.
#include "engine/shader_compiler/built_in_library.h"

namespace ShaderTool {

namespace {

VariableType Vector(int32_t base, int32_t components) {
    VariableType type = ScalarType(base);
    type.componentCount = components;
    return type;
}

VariableType Matrix(int32_t size) {
    VariableType type;
    type.baseType = Float;
    type.matrixSize = size;
    return type;
}

// The numeric functions come in one overload per G = float, float2, float3, float4.
enum FunctionShape {
    kShapeG_G,          // G(G)
    kShapeG_GG,         // G(G, G)
    kShapeG_GGG,        // G(G, G, G)
    kShapeFloat_G,      // float(G)
    kShapeFloat_GG,     // float(G, G)
    kShapeLerp,         // float(float, float, float); then G(G, G, float), G(G, G, G) for G of 2 to 4
    kShapeBool_Vector,  // bool(V) for int2, int3, int4, float2, float3, float4
    kShapeCross,        // float3(float3, float3)
    kShapeUInt_Float,   // uint(float)
    kShapeTranspose,    // float2x2(float2x2), float3x3(float3x3), float4x4(float4x4)
    kShapeFloat4_UInt,  // float4(uint)
};

struct FunctionRow {
    const char* name;
    int32_t id;
    FunctionShape shape;
};

// In registration order.
const FunctionRow kFunctions[] = {
    {"abs", kBuiltInAbs, kShapeG_G},
    {"acos", kBuiltInAcos, kShapeG_G},
    {"all", kBuiltInAll, kShapeBool_Vector},
    {"any", kBuiltInAny, kShapeBool_Vector},
    {"asin", kBuiltInAsin, kShapeG_G},
    {"atan", kBuiltInAtan, kShapeG_G},
    {"atan2", kBuiltInAtan2, kShapeG_GG},
    {"ceil", kBuiltInCeil, kShapeG_G},
    {"clamp", kBuiltInClamp, kShapeG_GGG},
    {"cos", kBuiltInCos, kShapeG_G},
    {"cross", kBuiltInCross, kShapeCross},
    {"degrees", kBuiltInDegrees, kShapeG_G},
    {"distance", kBuiltInDistance, kShapeFloat_GG},
    {"dot", kBuiltInDot, kShapeFloat_GG},
    {"exp", kBuiltInExp, kShapeG_G},
    {"exp2", kBuiltInExp2, kShapeG_G},
    {"floatBitsToUint", kBuiltInFloatBitsToUint, kShapeUInt_Float},
    {"floor", kBuiltInFloor, kShapeG_G},
    {"frac", kBuiltInFrac, kShapeG_G},
    {"length", kBuiltInLength, kShapeFloat_G},
    {"lerp", kBuiltInLerp, kShapeLerp},
    {"log", kBuiltInLog, kShapeG_G},
    {"log2", kBuiltInLog2, kShapeG_G},
    {"max", kBuiltInMax, kShapeG_GG},
    {"min", kBuiltInMin, kShapeG_GG},
    {"normalize", kBuiltInNormalize, kShapeG_G},
    {"pow", kBuiltInPow, kShapeG_GG},
    {"radians", kBuiltInRadians, kShapeG_G},
    {"reflect", kBuiltInReflect, kShapeG_GG},
    {"rsqrt", kBuiltInRsqrt, kShapeG_G},
    {"saturate", kBuiltInSaturate, kShapeG_G},
    {"sign", kBuiltInSign, kShapeG_G},
    {"sin", kBuiltInSin, kShapeG_G},
    {"smoothstep", kBuiltInSmoothstep, kShapeG_GGG},
    {"sqrt", kBuiltInSqrt, kShapeG_G},
    {"step", kBuiltInStep, kShapeG_GG},
    {"tan", kBuiltInTan, kShapeG_G},
    {"transpose", kBuiltInTranspose, kShapeTranspose},
    {"unpackUnorm4ToFloat4", kBuiltInUnpackUnorm4ToFloat4, kShapeFloat4_UInt},
};

// A vector has at most four components, so a composition has at most four pieces.
const int kMaxPieces = 4;

// Every way of writing `remaining` components as pieces of 1 to maxPiece
// components, in lexicographic order of the piece sizes; each complete
// sequence is handed to add.
template <typename Add>
void ForEachComposition(int remaining, int maxPiece, int* pieces, int count, Add& add) {
    if (remaining == 0) {
        add(pieces, count);
        return;
    }
    if (count >= kMaxPieces) return;
    for (int size = 1; size <= remaining && size <= maxPiece; size++) {
        pieces[count] = size;
        ForEachComposition(remaining - size, maxPiece, pieces, count + 1, add);
    }
}

}  // namespace

BuiltInLibrary::BuiltInLibrary() {
    AddConstructors();
    AddFunctions();
}

BuiltInLibrary::~BuiltInLibrary() {
    ClearFunctionList(&intrinsics);
    ClearFunctionList(&functions);
}

FunctionNode* BuiltInLibrary::NewFunction(const char* name, int32_t id, Array<FunctionNode>* list) {
    FunctionNode node;
    node.op = id;
    node.name = name;
    node.isBuiltIn = true;
    node.isDefined = true;
    BlockNode* parameters = new BlockNode;
    node.children.Add(parameters);
    const int before = list->Count();
    list->Add(std::move(node));
    if (list->Count() == before) {
        // No memory for the node (logged): its block would belong to nobody.
        DeleteNode(parameters);
        return nullptr;
    }
    return &(*list)[before];
}

void BuiltInLibrary::AddBuiltInOverload(const char* name, const VariableType& returnType, FunctionNode* node,
                                        std::initializer_list<BuiltInParameter> parameters) {
    if (!node) return;
    node->type = returnType;
    BlockNode* block = node->Parameters();
    for (const BuiltInParameter& parameter : parameters) {
        VariableNode* variable = new VariableNode;
        variable->type = parameter.type;
        block->children.Add(variable);
    }
    SetSignatureKey(name, node);
}

void BuiltInLibrary::AddRepeatedOverload(const char* name, int32_t id, const VariableType& returnType,
                                         const VariableType& parameterType, int count) {
    FunctionNode* node = NewFunction(name, id, &functions);
    if (!node) return;
    node->type = returnType;
    BlockNode* block = node->Parameters();
    for (int i = 0; i < count; i++) {
        VariableNode* variable = new VariableNode;
        variable->type = parameterType;
        block->children.Add(variable);
    }
    SetSignatureKey(name, node);
}

void BuiltInLibrary::AddConstructors() {
    // The four scalar constructors take bool, int, uint or float.
    auto addScalar = [this](int32_t base, int32_t id) {
        const VariableType type = ScalarType(base);
        const String name = GetShaderTypeName(type, false);
        const BaseType from[] = {Bool, Int, UInt, Float};
        for (BaseType source : from) {
            AddBuiltInOverload(name.c_str(), type, NewFunction(name.c_str(), id, &functions), {source});
        }
    };
    // SN(S); SN of every composition of N from scalars and smaller vectors;
    // then SN of each larger vector.
    auto addVector = [this](int32_t base, int32_t components, int32_t id) {
        const VariableType type = Vector(base, components);
        const String name = GetShaderTypeName(type, false);
        AddBuiltInOverload(name.c_str(), type, NewFunction(name.c_str(), id, &functions), {ScalarType(base)});
        auto addPieces = [&](const int* pieces, int count) {
            bool allScalars = true;
            for (int i = 0; i < count; i++) allScalars = allScalars && pieces[i] == 1;
            if (allScalars) {
                AddRepeatedOverload(name.c_str(), id, type, ScalarType(base), count);
                return;
            }
            FunctionNode* node = NewFunction(name.c_str(), id, &functions);
            if (!node) return;
            node->type = type;
            for (int i = 0; i < count; i++) {
                VariableNode* variable = new VariableNode;
                variable->type = Vector(base, pieces[i]);
                node->Parameters()->children.Add(variable);
            }
            SetSignatureKey(name.c_str(), node);
        };
        int pieces[kMaxPieces];
        ForEachComposition(components, components, pieces, 0, addPieces);
        for (int larger = components + 1; larger <= 4; larger++) {
            AddBuiltInOverload(name.c_str(), type, NewFunction(name.c_str(), id, &functions),
                               {Vector(base, larger)});
        }
    };
    // MN of N*N floats, of N vectors of N floats, then of each matrix as large or larger.
    auto addMatrix = [this](int32_t size, int32_t id) {
        const VariableType type = Matrix(size);
        const String name = GetShaderTypeName(type, false);
        AddRepeatedOverload(name.c_str(), id, type, ScalarType(Float), size * size);
        AddRepeatedOverload(name.c_str(), id, type, Vector(Float, size), size);
        for (int from = size; from <= 4; from++) {
            AddBuiltInOverload(name.c_str(), type, NewFunction(name.c_str(), id, &functions), {Matrix(from)});
        }
    };

    addScalar(Bool, kConstructorBool);
    addScalar(Float, kConstructorFloat);
    for (int n = 2; n <= 4; n++) addVector(Float, n, kConstructorFloat2 + n - 2);
    for (int n = 2; n <= 4; n++) addMatrix(n, kConstructorFloat2x2 + n - 2);
    addScalar(Int, kConstructorInt);
    for (int n = 2; n <= 4; n++) addVector(Int, n, kConstructorInt2 + n - 2);
    addScalar(UInt, kConstructorUInt);
    for (int n = 2; n <= 4; n++) addVector(UInt, n, kConstructorUInt2 + n - 2);
}

void BuiltInLibrary::AddFunctions() {
    const VariableType floatType = ScalarType(Float);
    for (const FunctionRow& row : kFunctions) {
        auto add = [&](const VariableType& returnType, std::initializer_list<BuiltInParameter> parameters) {
            AddBuiltInOverload(row.name, returnType, NewFunction(row.name, row.id, &functions), parameters);
        };
        switch (row.shape) {
            case kShapeG_G:
                for (int n = 1; n <= 4; n++) add(Vector(Float, n), {Vector(Float, n)});
                break;
            case kShapeG_GG:
                for (int n = 1; n <= 4; n++) AddRepeatedOverload(row.name, row.id, Vector(Float, n), Vector(Float, n), 2);
                break;
            case kShapeG_GGG:
                for (int n = 1; n <= 4; n++) AddRepeatedOverload(row.name, row.id, Vector(Float, n), Vector(Float, n), 3);
                break;
            case kShapeFloat_G:
                for (int n = 1; n <= 4; n++) add(floatType, {Vector(Float, n)});
                break;
            case kShapeFloat_GG:
                for (int n = 1; n <= 4; n++) AddRepeatedOverload(row.name, row.id, floatType, Vector(Float, n), 2);
                break;
            case kShapeLerp:
                AddRepeatedOverload(row.name, row.id, floatType, floatType, 3);
                for (int n = 2; n <= 4; n++) {
                    const VariableType g = Vector(Float, n);
                    add(g, {g, g, Float});
                    AddRepeatedOverload(row.name, row.id, g, g, 3);
                }
                break;
            case kShapeBool_Vector: {
                const VariableType boolType = ScalarType(Bool);
                for (int n = 2; n <= 4; n++) add(boolType, {Vector(Int, n)});
                for (int n = 2; n <= 4; n++) add(boolType, {Vector(Float, n)});
                break;
            }
            case kShapeCross:
                AddRepeatedOverload(row.name, row.id, Vector(Float, 3), Vector(Float, 3), 2);
                break;
            case kShapeUInt_Float:
                add(ScalarType(UInt), {Float});
                break;
            case kShapeTranspose:
                for (int n = 2; n <= 4; n++) add(Matrix(n), {Matrix(n)});
                break;
            case kShapeFloat4_UInt:
                add(Vector(Float, 4), {UInt});
                break;
        }
    }
}

void ClearFunctionList(Array<FunctionNode>* list) {
    if (!list) return;
    for (FunctionNode& node : *list) {
        BlockNode* parameters = node.Parameters();
        if (parameters) {
            for (SyntaxNode* parameter : parameters->children) DeleteNode(parameter);
        }
        for (SyntaxNode* child : node.children) DeleteNode(child);
        node.children.Clear();
    }
    list->Clear();
}

String BuildSignatureKey(const char* name, const FunctionNode& node) {
    String key(name ? name : "");
    const BlockNode* parameters = node.Parameters();
    const int count = parameters ? parameters->children.Count() : 0;
    for (int i = 0; i < count; i++) {
        const TypedNode* parameter = NodeAs<TypedNode>(parameters->children[i]);
        const String text = parameter ? GetShaderTypeName(parameter->type, true) : String();
        key.AppendFormat(",%s", text.c_str());
    }
    if (count == 0) key.AppendFormat(",");
    return key;
}

void SetSignatureKey(const char* name, FunctionNode* node) {
    if (node) node->signature = BuildSignatureKey(name, *node);
}

}  // namespace ShaderTool
