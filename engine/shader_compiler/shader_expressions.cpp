// Typing of expressions as the grammar reduces them: identifiers, members,
// indexing, calls and operators, with the promotion of integer operands.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/shader_compiler/shader_parser.h"

namespace ShaderTool {

VariableNode* ShaderParser::LookupIdentifier(const Token& name) {
    if (VariableNode* variable = symbols.Find(name.text)) return variable;
    Report(static_cast<int32_t>(name.line), static_cast<int32_t>(name.column), "undeclared identifier '%s'.",
           name.text);
    Token unnamed;
    unnamed.line = name.line;
    unnamed.column = name.column;
    return NewVariable(VariableType(), unnamed);
}

void ShaderParser::ResolveMember(ExpressionNode* node, SyntaxNode* base, const Token& member) {
    if (!node || !base) return;
    // Struct members take their declared type; swizzles and unknown members
    // stay untyped.
    const TypedNode* typedBase = NodeAs<TypedNode>(base);
    if (typedBase && typedBase->type.baseType == Struct) {
        node->type = GetStructMemberType(structTable, typedBase->type.structName.c_str(), member.text);
    }
    node->left = base;
    Token name = member;
    name.line = 0;
    name.column = 0;
    VariableNode* memberNode = NewVariable(node->type, name);
    node->right = memberNode;
}

void ShaderParser::ResolveIndex(ExpressionNode* node, SyntaxNode* base, SyntaxNode* index) {
    if (!node || !base) return;
    const TypedNode* typedBase = NodeAs<TypedNode>(base);
    const VariableType baseType = typedBase ? typedBase->type : VariableType();
    if (baseType.isBufferElement) {
        ResolveBufferElement(node, base, index);
    } else if (baseType.arraySize != 0) {
        // An array element keeps the array's type without its size.
        node->type = baseType;
        node->type.arraySize = 0;
        node->left = base;
        node->right = index;
    } else {
        ResolveOperator(node, base, index, false, false);
    }
}

void ShaderParser::ResolveBufferElement(ExpressionNode* node, SyntaxNode* base, SyntaxNode* index) {
    node->left = base;
    node->right = index;
    const VariableType baseType = NodeAs<TypedNode>(base)->type;
    VariableType element;
    element.baseType = baseType.baseType;
    element.componentCount = baseType.componentCount;
    element.qualifiers = baseType.qualifiers;
    // An element of an array of buffers is itself a buffer.
    element.isBufferElement = baseType.arraySize != 0 ? 1 : 0;
    if (baseType.isIndexBuffer) {
        if (baseType.arraySize != 0) {
            element.isIndexBuffer = 1;
        } else {
            ReportAt(node, "buffers of type 'INDEX' must be accessed via loadIndices() only.");
        }
    }
    node->type = element;
}

void ShaderParser::ResolveCall(FunctionNode* call) {
    if (!call) return;
    BlockNode* arguments = call->Parameters();
    const int argumentCount = arguments ? arguments->children.Count() : 0;
    String prefix(call->name.c_str());
    prefix.AppendFormat(",");
    bool hadCandidates = false;
    FunctionEntry* found = nullptr;
    for (int i = 0; i < functionTable.Count() && !found; i++) {
        FunctionEntry* entry = functionTable.At(i);
        if (strncmp(entry->key.c_str(), prefix.c_str(), static_cast<size_t>(prefix.Length())) != 0) continue;
        hadCandidates = true;
        const BlockNode* parameters = entry->function->Parameters();
        const int parameterCount = parameters ? parameters->children.Count() : 0;
        if (parameterCount != argumentCount) continue;
        bool accepts = true;
        for (int k = 0; k < parameterCount && accepts; k++) {
            const TypedNode* parameter = NodeAs<TypedNode>(parameters->children[k]);
            const TypedNode* argument = NodeAs<TypedNode>(arguments->children[k]);
            accepts = parameter && argument && IsCompatibleType(parameter->type, argument->type, true, true);
        }
        if (accepts) found = entry;
    }
    if (!found) {
        ReportAt(call, hadCandidates ? "no instance of function '%s' matches the argument list."
                                     : "undeclared function '%s'.",
                 call->name.c_str());
        return;
    }
    FunctionNode* callee = found->function;
    if (callee->isBuiltIn) {
        call->op = callee->op;
        call->isBuiltIn = true;
    } else {
        found->isReferenced = true;
    }
    call->type = callee->type;
    const BlockNode* parameters = callee->Parameters();
    if (call->op >= kConstructorBool && call->op <= kConstructorInt4) {
        bool constant = true;
        for (SyntaxNode* argument : arguments->children) {
            const TypedNode* typed = NodeAs<TypedNode>(argument);
            constant = constant && typed && typed->type.isConstantExpression;
        }
        call->type.isConstantExpression = constant ? 1 : 0;
    } else {
        for (int k = 0; k < argumentCount; k++) {
            const TypedNode* parameter = NodeAs<TypedNode>(parameters->children[k]);
            arguments->children[k] = ConvertOperand(parameter->type, arguments->children[k]);
        }
    }
    if (callee->isBuiltIn) CheckIntrinsicArguments(call);
}

void ShaderParser::CheckOperator(ExpressionNode* node, SyntaxNode* left, SyntaxNode* right) {
    if (!node || !left) return;
    // Assignments are resolved with their target's type kept; an
    // initialiser's "=" may assign arrays.
    bool exactLeft = false;
    switch (node->op) {
        case kOpAssign:
        case kOpAssignAdd:
        case kOpAssignDivide:
        case kOpAssignModulo:
        case kOpAssignMultiply:
        case kOpAssignSubtract: exactLeft = true; break;
        default: break;
    }
    const bool allowArrays = node->op == kOpAssign && (node->flags & kNodeFlagInitializer) != 0;
    ResolveOperator(node, left, right, exactLeft, allowArrays);
}

SyntaxNode* ShaderParser::ConvertOperand(const VariableType& target, SyntaxNode* operand) {
    const TypedNode* typed = NodeAs<TypedNode>(operand);
    if (!typed) return operand;
    const int32_t base = typed->type.baseType;
    if ((target.baseType == Float && (base == Int || base == UInt)) || (target.baseType == UInt && base == Int)) {
        return MakeConversion(operand, target);
    }
    return operand;
}

SyntaxNode* ShaderParser::MakeConversion(SyntaxNode* operand, const VariableType& target) {
    if (!operand || target.baseType == UInt) return operand;
    if (LiteralNode* literal = NodeAs<LiteralNode>(operand)) {
        const int32_t value = static_cast<int32_t>(strtoll(literal->text.c_str(), nullptr, 0));
        char text[64];
        snprintf(text, sizeof(text), "%ff", static_cast<double>(value));
        literal->text = text;
        literal->type = target;
        literal->type.isConstantExpression = 1;
        return literal;
    }
    Token location;
    location.line = static_cast<uint32_t>(operand->line);
    location.column = static_cast<uint32_t>(operand->column);
    const int32_t id = target.componentCount >= 1 && target.componentCount <= 4 ? kConstructorBool + target.componentCount
                                                                                 : kConstructorNone;
    FunctionNode* conversion = NewConstructorCall(target, id, location);
    conversion->Parameters()->children.Add(operand);
    return conversion;
}

}  // namespace ShaderTool
