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

namespace {

// Whether a value of the type can be a member access's result or an
// assignment's target.
bool IsUsableValueType(const VariableType& type) {
    switch (type.baseType) {
        case Bool:
        case Int:
        case UInt:
            if (type.matrixSize != 0) return false;
            return type.structName.Length() == 0;
        case Float: return type.structName.Length() == 0;
        case Image:
        case Struct:
        case Texture:
        case Void:
            if (type.arraySize != 0 && type.baseType == Void) return false;
            if (type.componentCount != 0 && !(type.baseType == Void && type.componentCount == 1)) return false;
            if (type.matrixSize != 0 || type.isBufferElement) return false;
            if (type.baseType == Texture && type.textureDimension == kTextureNone) return false;
            if (type.baseType == Image && type.imageDimension != kImage2D) return false;
            if (type.structName.Length() != 0 && type.baseType != Struct) return false;
            return true;
        default: return false;
    }
}

// The component a swizzle letter names (1 to 4) in its letter set (0 xyzw,
// 1 rgba); 0 for any other letter.
int SwizzleComponent(char letter, int* set) {
    const char* const sets[] = {"xyzw", "rgba"};
    for (int s = 0; s < 2; s++) {
        const char* found = strchr(sets[s], letter);
        if (letter && found) {
            *set = s;
            return static_cast<int>(found - sets[s]) + 1;
        }
    }
    return 0;
}

}  // namespace

VariableType ShaderParser::MemberType(const SyntaxNode* base, const char* member, bool* repeated) {
    if (repeated) *repeated = false;
    const TypedNode* typed = NodeAs<TypedNode>(base);
    if (!typed || !member) return VariableType();
    const VariableType& baseType = typed->type;
    VariableType result;
    if (baseType.baseType == Struct) {
        result = GetStructMemberType(structTable, baseType.structName.c_str(), member);
    } else if (baseType.componentCount >= 2 && baseType.componentCount <= 4 && baseType.arraySize == 0 &&
               !baseType.isBufferElement) {
        // Swizzles of a single vector; an array or a buffer has no components.
        const int length = static_cast<int>(strlen(member));
        if (length < 1 || length > 4) return VariableType();
        int firstSet = -1;
        bool seen[5] = {};
        bool twice = false;
        for (int i = 0; i < length; i++) {
            int set = -1;
            const int component = SwizzleComponent(member[i], &set);
            if (component == 0 || component > baseType.componentCount) return VariableType();
            if (firstSet == -1) firstSet = set;
            if (set != firstSet) return VariableType();
            if (seen[component]) twice = true;
            seen[component] = true;
        }
        result.baseType = baseType.baseType;
        result.componentCount = length;
        result.qualifiers = baseType.qualifiers;
        if (repeated) *repeated = twice;
    } else {
        return VariableType();
    }
    if (baseType.isConstantExpression) result.isConstantExpression = 1;
    return result;
}

void ShaderParser::ResolveMember(ExpressionNode* node, SyntaxNode* base, const Token& member) {
    if (!node || !base) return;
    bool repeated = false;
    node->type = MemberType(base, member.text, &repeated);
    if (IsUsableValueType(node->type)) {
        node->left = base;
        Token name = member;
        name.line = 0;
        name.column = 0;
        node->right = NewVariable(node->type, name);
        if (repeated) node->flags |= kNodeFlagRepeatedSwizzle;
        return;
    }
    node->left = fallbackVariable;
    node->right = fallbackVariable;
    // An unknown member is reported too, unless the base itself failed earlier.
    const TypedNode* typedBase = NodeAs<TypedNode>(base);
    if (typedBase && typedBase->type.baseType != None) {
        ReportAt(node, "'%s' has no member '%s'.", GetShaderTypeName(typedBase->type, false).c_str(), member.text);
    }
    node->type = VariableType();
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
    bool hadCandidates = false;
    FunctionEntry* found = FindOverload(call, &hadCandidates);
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
    ConvertArguments(call, callee->Parameters());
    if (callee->isBuiltIn) CheckIntrinsicArguments(call);
}

Array<FunctionEntry*> ShaderParser::FindOverloads(const char* name) const {
    Array<FunctionEntry*> overloads;
    if (!name) return overloads;
    const size_t length = strlen(name);
    for (int i = 0; i < functionTable.Count(); i++) {
        FunctionEntry* entry = functionTable.At(i);
        const char* key = entry->key.c_str();
        if (strncmp(key, name, length) == 0 && key[length] == ',') overloads.Add(entry);
    }
    return overloads;
}

FunctionEntry* ShaderParser::FindOverload(const FunctionNode* call, bool* hadCandidates) const {
    const Array<FunctionEntry*> candidates = FindOverloads(call->name.c_str());
    if (hadCandidates) *hadCandidates = candidates.Count() > 0;
    const BlockNode* arguments = call->Parameters();
    const int argumentCount = arguments ? arguments->children.Count() : 0;
    for (FunctionEntry* entry : candidates) {
        const BlockNode* parameters = entry->function->Parameters();
        const int parameterCount = parameters ? parameters->children.Count() : 0;
        if (parameterCount != argumentCount) continue;
        bool accepts = true;
        for (int k = 0; k < parameterCount && accepts; k++) {
            const TypedNode* parameter = NodeAs<TypedNode>(parameters->children[k]);
            const TypedNode* argument = NodeAs<TypedNode>(arguments->children[k]);
            accepts = parameter && argument && IsCompatibleType(parameter->type, argument->type, true, true);
        }
        if (accepts) return entry;
    }
    return nullptr;
}

void ShaderParser::ConvertArguments(FunctionNode* call, const BlockNode* parameters) {
    BlockNode* arguments = call ? call->Parameters() : nullptr;
    if (!arguments) return;
    if (call->op >= kConstructorBool && call->op <= kConstructorInt4) {
        bool constant = true;
        for (SyntaxNode* argument : arguments->children) {
            const TypedNode* typed = NodeAs<TypedNode>(argument);
            constant = constant && typed && typed->type.isConstantExpression;
        }
        call->type.isConstantExpression = constant ? 1 : 0;
        return;
    }
    call->type.isConstantExpression = 0;
    const int count = parameters ? parameters->children.Count() : 0;
    for (int k = 0; k < count && k < arguments->children.Count(); k++) {
        const TypedNode* parameter = NodeAs<TypedNode>(parameters->children[k]);
        if (parameter) arguments->children[k] = ConvertOperand(parameter->type, arguments->children[k]);
    }
}

namespace {

// The operators that write their left operand.
bool IsAssignment(int32_t op) {
    switch (op) {
        case kOpAssign:
        case kOpAssignAdd:
        case kOpAssignAnd:
        case kOpAssignDivide:
        case kOpAssignLeftShift:
        case kOpAssignModulo:
        case kOpAssignMultiply:
        case kOpAssignOr:
        case kOpAssignRightShift:
        case kOpAssignSubtract:
        case kOpAssignXor:
        case kOpPostDecrement:
        case kOpPostIncrement:
        case kOpPreDecrement:
        case kOpPreIncrement: return true;
        default: return false;
    }
}

// Whether the expression names storage that may be written: a variable,
// or an element, member or swizzle without repeated components of one.
bool IsModifiableLValue(const SyntaxNode* left) {
    const TypedNode* typed = NodeAs<TypedNode>(left);
    if (!typed || typed->type.baseType == None || !IsUsableValueType(typed->type)) return false;
    if (typed->type.qualifiers & kQualifierConst) return false;
    const SyntaxNode* node = left;
    while (node) {
        if (node->nodeClass == kNodeVariable) return true;
        const ExpressionNode* expression = NodeAs<ExpressionNode>(node);
        if (!expression) return false;
        if (expression->op == kOpMember && (expression->flags & kNodeFlagRepeatedSwizzle)) return false;
        if (expression->op != kOpParentheses && expression->op != kOpIndex && expression->op != kOpMember) {
            return false;
        }
        node = expression->left;
    }
    return false;
}

}  // namespace

void ShaderParser::CheckOperator(ExpressionNode* node, SyntaxNode* left, SyntaxNode* right) {
    if (!node || !left) return;
    if (!IsAssignment(node->op)) {
        ResolveOperator(node, left, right, false, false);
        return;
    }
    if (unsetVertexOutputs.Count() > 0) MarkOutputAssigned(left, right);
    if (node->flags & kNodeFlagInitializer) {
        if (node->op == kOpAssign && AssignStruct(node, left, right)) return;
        ResolveOperator(node, left, right, true, true);
        return;
    }
    // Every write, the increments and the bit-wise compounds included, needs
    // a target that can be written.
    if (!IsModifiableLValue(left)) {
        ReportAt(node, "expression must be a modifiable l-value.");
        return;
    }
    ResolveOperator(node, left, right, true, false);
}

void ShaderParser::MarkOutputAssigned(const SyntaxNode* target, const SyntaxNode*) {
    // Down the left operands to the variable, remembering the member taken
    // from the level just above it.
    const SyntaxNode* node = target;
    const SyntaxNode* above = nullptr;
    while (const ExpressionNode* expression = NodeAs<ExpressionNode>(node)) {
        above = node;
        node = expression->left;
    }
    const VariableNode* variable = NodeAs<VariableNode>(node);
    if (!variable || strcmp(variable->name.c_str(), "output") != 0 || !above) return;
    const ExpressionNode* access = NodeAs<ExpressionNode>(above);
    if (!access || access->op != kOpMember) return;
    const VariableNode* member = NodeAs<VariableNode>(access->right);
    if (!member) return;
    for (int i = 0; i < unsetVertexOutputs.Count(); i++) {
        if (strcmp(unsetVertexOutputs[i], member->name.c_str()) == 0) {
            unsetVertexOutputs.RemoveAt(i);
            return;
        }
    }
}

bool ShaderParser::AssignStruct(ExpressionNode* node, SyntaxNode* target, SyntaxNode* value) {
    const TypedNode* typedTarget = NodeAs<TypedNode>(target);
    const TypedNode* typedValue = NodeAs<TypedNode>(value);
    if (!typedTarget || !typedValue || typedTarget->type.baseType != Struct || typedValue->type.baseType != Struct) {
        return false;
    }
    const VariableType& a = typedTarget->type;
    const VariableType& b = typedValue->type;
    if (a.componentCount == b.componentCount && a.matrixSize == b.matrixSize &&
        a.textureDimension == b.textureDimension && a.isBufferElement == b.isBufferElement && b.arraySize == 0 &&
        strcmp(a.structName.c_str(), b.structName.c_str()) == 0) {
        node->left = target;
        node->right = value;
        node->type = a;
    } else {
        // Another struct, or an array of it, cannot initialise the variable.
        ReportAt(node, "no operator '%s' matches the operands.", GetOperatorText(node->op));
    }
    return true;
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
        // A uint literal keeps its unsigned value: 4294967295u is not -1.
        const long long read = strtoll(literal->text.c_str(), nullptr, 0);
        const double value = literal->type.baseType == UInt
                                 ? static_cast<double>(static_cast<uint32_t>(strtoull(literal->text.c_str(), nullptr, 0)))
                                 : static_cast<double>(static_cast<int32_t>(read));
        char text[64];
        snprintf(text, sizeof(text), "%ff", value);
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
    // The wrapper is the value the tree now reads: it has the target type and
    // is as constant as what it converts.
    const TypedNode* typed = NodeAs<TypedNode>(operand);
    conversion->type = target;
    conversion->type.isConstantExpression = typed ? typed->type.isConstantExpression : 0;
    return conversion;
}

}  // namespace ShaderTool
