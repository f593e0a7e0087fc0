// The built-in operator overloads of the shader language, registered by loops
// over the type groups in an order that makes the first match the promotion
// order int, uint, float.
#include "engine/shader_compiler/operator_table.h"

#include "engine/shader_compiler/syntax_node.h"

namespace ShaderTool {

void OperatorOverloadList::Append(const OperatorOverload& entry) {
    if (entries.Capacity() == 0) entries.SetCapacity(32);
    entries.Add(entry);
}

VariableType OperatorType(const char* name) {
    VariableType type;
    TypeFromName(name, &type);
    return type;
}

namespace {

const char* const kIntegerTypes[] = {"int", "uint", "int2", "int3", "int4", "uint2", "uint3", "uint4"};
const char* const kNumericTypes[] = {"int",  "uint",  "float",  "int2",     "int3",     "int4",     "uint2",   "uint3",
                                     "uint4", "float2", "float3", "float4", "float2x2", "float3x3", "float4x4"};
const char* const kScalarTypes[] = {"int", "uint", "float"};
// Each vector type with its component.
struct VectorType {
    const char* vector;
    const char* component;
};
const VectorType kVectorTypes[] = {{"int2", "int"},    {"int3", "int"},     {"int4", "int"},
                                   {"uint2", "uint"},  {"uint3", "uint"},   {"uint4", "uint"},
                                   {"float2", "float"}, {"float3", "float"}, {"float4", "float"}};
// Each matrix type with its row.
struct MatrixType {
    const char* matrix;
    const char* row;
};
const MatrixType kMatrixTypes[] = {{"float2x2", "float2"}, {"float3x3", "float3"}, {"float4x4", "float4"}};

// The value types: bool, then the numeric types.
template <typename Visit>
void ForEachValueType(Visit visit) {
    visit("bool");
    for (const char* name : kNumericTypes) visit(name);
}

}  // namespace

OperatorTable::OperatorTable() {
    lists.SetCapacity(kOperatorCodeCount);
    for (int code = 0; code < kOperatorCodeCount; code++) lists.Add(OperatorOverloadList());
    RegisterBuiltInOperators();
}

OperatorTable::~OperatorTable() {
    for (int code = lists.Count() - 1; code >= 0; code--) {
        Array<OperatorOverload>& entries = lists[code].entries;
        while (entries.Count() > 0) entries.RemoveAt(entries.Count() - 1);
    }
    lists.Clear();
}

void OperatorTable::AddOverload(int32_t code, const VariableType& result, const VariableType& left,
                                const VariableType& right) {
    if (code < 0 || code >= lists.Count()) return;
    lists[code].Append(OperatorOverload(result, left, right));
}

int OperatorTable::EntryCount() const {
    int total = 0;
    for (const OperatorOverloadList& list : lists) total += list.Count();
    return total;
}

void OperatorTable::RegisterBuiltInOperators() {
    const VariableType voidType = OperatorType("void");
    const VariableType boolType = OperatorType("bool");
    const VariableType floatType = OperatorType("float");
    auto add = [this](int32_t code, const char* result, const char* left, const char* right) {
        AddOverload(code, OperatorType(result), OperatorType(left), OperatorType(right));
    };
    auto addSame = [&](int32_t code, const char* type) { add(code, type, type, type); };
    auto addUnary = [&](int32_t code, const char* type) {
        const VariableType operand = OperatorType(type);
        AddOverload(code, operand, operand, voidType);
    };

    // Unary operators.
    for (const char* type : kIntegerTypes) addUnary(kOpBitwiseNot, type);
    addUnary(kOpLogicalNot, "bool");
    for (const char* type : kNumericTypes) {
        const VariableType operand = OperatorType(type);
        if (operand.baseType != UInt) addUnary(kOpNegate, type);
    }
    for (const char* type : {"int", "int2", "int3", "int4"}) addUnary(kOpUnaryPlus, type);
    for (int32_t code : {kOpPostDecrement, kOpPostIncrement, kOpPreDecrement, kOpPreIncrement}) {
        for (const char* type : kNumericTypes) addUnary(code, type);
    }

    // Same type in and out.
    for (int32_t code : {kOpAssign, kOpAlternatives}) {
        ForEachValueType([&](const char* type) { addSame(code, type); });
    }
    for (int32_t code : {kOpBitwiseAnd, kOpBitwiseOr, kOpBitwiseXor, kOpLeftShift, kOpRightShift, kOpAssignAnd,
                         kOpAssignOr, kOpAssignXor, kOpAssignLeftShift, kOpAssignRightShift}) {
        for (const char* type : kIntegerTypes) addSame(code, type);
    }

    // Comparisons and logic.
    for (int32_t code : {kOpEqual, kOpNotEqual}) {
        ForEachValueType([&](const char* type) { AddOverload(code, boolType, OperatorType(type), OperatorType(type)); });
    }
    for (int32_t code : {kOpLess, kOpLessEqual, kOpGreater, kOpGreaterEqual}) {
        for (const char* type : kScalarTypes) add(code, "bool", type, type);
    }
    for (int32_t code : {kOpLogicalAnd, kOpLogicalOr}) AddOverload(code, boolType, boolType, boolType);

    // Arithmetic; only "*" takes a float vector times a matrix, and "/" has
    // no scalar over matrix.
    for (int32_t code : {kOpAdd, kOpSubtract, kOpMultiply, kOpDivide}) {
        for (const char* type : kScalarTypes) addSame(code, type);
        for (const VectorType& v : kVectorTypes) {
            add(code, v.vector, v.component, v.vector);
            add(code, v.vector, v.vector, v.component);
            addSame(code, v.vector);
            if (code == kOpMultiply && OperatorType(v.vector).baseType == Float) {
                const char* matrix = kMatrixTypes[OperatorType(v.vector).componentCount - 2].matrix;
                add(code, v.vector, v.vector, matrix);
            }
        }
        for (const MatrixType& m : kMatrixTypes) {
            if (code != kOpDivide) AddOverload(code, OperatorType(m.matrix), floatType, OperatorType(m.matrix));
            AddOverload(code, OperatorType(m.matrix), OperatorType(m.matrix), floatType);
            addSame(code, m.matrix);
        }
    }

    // Arithmetic assignment: the target's shape never changes.
    for (int32_t code : {kOpAssignAdd, kOpAssignSubtract, kOpAssignMultiply, kOpAssignDivide}) {
        for (const char* type : kScalarTypes) addSame(code, type);
        for (const VectorType& v : kVectorTypes) {
            add(code, v.vector, v.vector, v.component);
            addSame(code, v.vector);
            if (code == kOpAssignMultiply && OperatorType(v.vector).baseType == Float) {
                const char* matrix = kMatrixTypes[OperatorType(v.vector).componentCount - 2].matrix;
                add(code, v.vector, v.vector, matrix);
            }
        }
        for (const MatrixType& m : kMatrixTypes) {
            AddOverload(code, OperatorType(m.matrix), OperatorType(m.matrix), floatType);
            addSame(code, m.matrix);
        }
    }

    // Remainder: integers only, no scalar with a vector on the right.
    for (int32_t code : {kOpModulo, kOpAssignModulo}) {
        for (const char* type : {"int", "uint"}) addSame(code, type);
        for (const VectorType& v : kVectorTypes) {
            if (OperatorType(v.vector).baseType == Float) continue;
            add(code, v.vector, v.vector, v.component);
            addSame(code, v.vector);
        }
    }

    // Index: a vector gives its component, a matrix its row.
    for (const VectorType& v : kVectorTypes) {
        add(kOpIndex, v.component, v.vector, "int");
        add(kOpIndex, v.component, v.vector, "uint");
    }
    for (const MatrixType& m : kMatrixTypes) {
        add(kOpIndex, m.row, m.matrix, "int");
        add(kOpIndex, m.row, m.matrix, "uint");
    }

    // Selection: the condition and the value of the ":" node.
    ForEachValueType([&](const char* type) { AddOverload(kOpConditional, OperatorType(type), boolType, OperatorType(type)); });
}

const char* GetOperatorText(int32_t code) {
    static const char* const kTexts[] = {
        "~",  "()", "!",  "-",  "+",  "--", "++", "--", "++", "+",  "=",  "+=", "&=", "/=", "<<=", "%=",
        "*=", "|=", ">>=", "-=", "^=", "&", "|",  "^",  "/",  "==", ">",  ">=", "<<", "<",  "<=",  "&&",
        "||", ".",  "%",  "*",  "!=", ">>", "[]", "-",  "?",  ":",  "",   "break", "continue", "discard",
        "return"};
    static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 47, "one text per code 0 to 46");
    return code >= 0 && code < 47 ? kTexts[code] : "";
}

}  // namespace ShaderTool
