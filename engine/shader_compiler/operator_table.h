// The built-in operator overloads of the shader language: for each operator
// code, the operand types it accepts and the type it yields.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/shader_compiler/variable_type.h"

namespace ShaderTool {

// One overload: left operand, right operand (void for unary operators) and
// result, each a plain built-in type.
struct OperatorOverload {
    OperatorOverload() {}
    OperatorOverload(const VariableType& result, const VariableType& leftType, const VariableType& rightType)
        : left(leftType), right(rightType), result(result) {}

    VariableType left;
    VariableType right;
    VariableType result;
};

// The overloads of one operator code in registration order; a look-up takes
// the first that accepts its operands.
struct OperatorOverloadList {
    // Copies the entry in; a list without storage first reserves 32 entries.
    void Append(const OperatorOverload& entry);
    int Count() const { return entries.Count(); }

    Array<OperatorOverload> entries;
};

// Codes 0 to 41 have a list each (list index = code); codes 42 to 46 belong
// to statement nodes.
enum : int32_t { kOperatorCodeCount = 42 };

// Built once per compile context and never changed afterwards.
class OperatorTable {
public:
    OperatorTable();
    ~OperatorTable();
    OperatorTable(const OperatorTable&) = delete;
    OperatorTable& operator=(const OperatorTable&) = delete;

    // Appends the table's 577 entries.
    void RegisterBuiltInOperators();
    // Appends (left, right) gives result to the list of code (0 to 41).
    void AddOverload(int32_t code, const VariableType& result, const VariableType& left, const VariableType& right);

    // The list of code; null for a code without a list.
    const OperatorOverloadList* List(int32_t code) const {
        return code >= 0 && code < lists.Count() ? &lists[code] : nullptr;
    }
    int Count() const { return lists.Count(); }
    // Every entry of every list.
    int EntryCount() const;

    Array<OperatorOverloadList> lists;
};

// The display text of an operator or statement code ("+", "[]", "return");
// "" above 46.
const char* GetOperatorText(int32_t code);

// The plain built-in type of that name ("int", "float3x3", "void").
VariableType OperatorType(const char* name);

}  // namespace ShaderTool
