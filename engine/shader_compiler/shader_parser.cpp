// The compile context of the shader language: everything the front end knows
// about the one source it compiles, from the built-ins to the syntax tree.
#include "engine/shader_compiler/shader_parser.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ShaderTool {

ShaderParser::ShaderParser(MessageLog* messageLog) : log(messageLog), lexer(messageLog) {
    lexer.userTypes = &structTable;
    lexer.rejectLeadingUnderscore = 1;
}

ShaderParser::~ShaderParser() {
    // The function table points into the library and the registry: empty it first.
    functionTable.Clear();
    symbols.Reset();
    FreeAllNodes();
    structTable.Clear();
    lexer.Reset();
    FreeMemberLists();
}

void ShaderParser::Reset() {
    currentFunction = nullptr;
    ClearFunctionList(&library.intrinsics);
    fallbackVariable = nullptr;
    functionTable.Clear();
    symbols.Reset();
    root = nullptr;
    description = nullptr;
    FreeAllNodes();
    structTable.Clear();
    lexer.Reset();
    unsetVertexOutputs.Clear();
    returnCount = 0;
    ok = true;
    FreeMemberLists();
}

void ShaderParser::FreeMemberLists() {
    for (StructMemberList* list : memberLists) delete list;
    memberLists.Clear();
}

StructMemberList* ShaderParser::NewMemberList() {
    StructMemberList* list = new StructMemberList;
    memberLists.Add(list);
    return list;
}

void ShaderParser::FreeAllNodes() { nodes.FreeAll(); }

void ShaderParser::BeginSource(const ShaderDescription* sourceDescription, const ShaderSource& source) {
    Reset();
    library.AddStageIntrinsics(source.stage);
    for (FunctionNode& function : library.functions) functionTable.InsertIfAbsent(&function, false);
    for (FunctionNode& function : library.intrinsics) functionTable.InsertIfAbsent(&function, false);

    fallbackVariable = nodes.Make<VariableNode>();
    fallbackVariable->name = "_dummy";
    fallbackVariable->type = ScalarType(Int);
    fallbackVariable->type.qualifiers = kQualifierConst;

    description = sourceDescription;
    lexer.Begin(source, false);
    stage = source.stage;
}

BlockNode* ShaderParser::NewBlock(int32_t op) {
    BlockNode* block = nodes.Make<BlockNode>();
    block->op = op;
    return block;
}

FunctionNode* ShaderParser::NewFunctionNode(int32_t nodeClass, const Token& name, const Token& location) {
    FunctionNode* node = nodes.Make<FunctionNode>();
    node->nodeClass = nodeClass == kNodeCall ? kNodeCall : kNodeFunction;
    node->name = name.text;
    node->column = static_cast<int32_t>(location.column);
    node->line = static_cast<int32_t>(location.line);
    node->children.Add(NewBlock(kOpStatementList));
    return node;
}

FunctionNode* ShaderParser::NewConstructorCall(const VariableType& type, int32_t constructorId,
                                               const Token& location) {
    FunctionNode* node = nodes.Make<FunctionNode>();
    node->nodeClass = kNodeCall;
    node->op = constructorId;
    node->name = GetShaderTypeName(type, false);
    node->isBuiltIn = true;
    node->column = static_cast<int32_t>(location.column);
    node->line = static_cast<int32_t>(location.line);
    node->children.Add(NewBlock(kOpStatementList));
    return node;
}

LiteralNode* ShaderParser::NewLiteral(int32_t baseType, const Token& token, const Token& location) {
    String text(token.text);
    if (baseType == Float) {
        const int length = text.Length();
        const char last = length > 0 ? text.c_str()[length - 1] : 0;
        if (last != 'f' && last != 'F') text.AppendFormat("f");
    }
    LiteralNode* node = MakeLiteralNode(nodes.Make<LiteralNode>(), baseType, text);
    node->column = static_cast<int32_t>(location.column);
    node->line = static_cast<int32_t>(location.line);
    return node;
}

VariableNode* ShaderParser::NewVariable(const VariableType& type, const Token& name) {
    VariableNode* node = nodes.Make<VariableNode>();
    node->type = type;
    node->name = name.text;
    node->column = static_cast<int32_t>(name.column);
    node->line = static_cast<int32_t>(name.line);
    return node;
}

VariableNode* ShaderParser::NewStageConstant(const ConstantVariable& constant) {
    VariableNode* node = nodes.Make<VariableNode>();
    node->type = constant.type;
    node->name = constant.name;
    node->isStageConstant = true;
    return node;
}

void ShaderParser::AddStructMember(const char* structName, const char* memberName, const VariableType& type) {
    StructTable::Entry* entry = structTable.Find(structName);
    if (entry) entry->AddMember(memberName, type);
}

namespace {

void AppendReport(MessageLog* log, const char* file, int32_t line, int32_t column, const char* format,
                  va_list args) {
    if (!log) return;
    char message[1024];
    vsnprintf(message, sizeof(message), format, args);
    log->AddError(file, line, column, message);
}

}  // namespace

void ShaderParser::Report(int32_t line, int32_t column, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendReport(log, lexer.fileName.c_str(), line, column, format, args);
    va_end(args);
    ok = false;
}

void ShaderParser::ReportAt(const SyntaxNode* node, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendReport(log, lexer.fileName.c_str(), node ? node->line : 0, node ? node->column : 0, format, args);
    va_end(args);
    ok = false;
}

void ShaderParser::ReportAtLastToken(const char* message) {
    Report(static_cast<int32_t>(lexer.tokenLine), static_cast<int32_t>(lexer.tokenColumn), "%s", message);
}

VariableType ShaderParser::TypeFromSpecifier(const TypeSpecifier& specifier) {
    VariableType type;
    type.imageDimension = kImageNone;
    type.textureDimension = kTextureNone;
    if (specifier.base == Texture) {
        type.baseType = Texture;
        type.textureDimension = specifier.textureKind;
        type.qualifiers = kQualifierConst;
        type.componentCount = 0;
        return type;
    }
    type.arraySize = specifier.arraySize;
    type.qualifiers = specifier.qualifiers;
    if (specifier.base == Struct) {
        type.baseType = Struct;
        type.structName = specifier.structName;
        type.componentCount = 0;
    } else if (specifier.matrixSize > 0) {
        type.baseType = Float;
        type.matrixSize = specifier.matrixSize;
        type.componentCount = 0;
    } else {
        type.baseType = specifier.base;
        type.componentCount = specifier.vectorSize;
    }
    return type;
}

namespace {

// The type of a node's value; base none for nodes without one.
VariableType TypeOf(const SyntaxNode* node) {
    const TypedNode* typed = NodeAs<TypedNode>(node);
    return typed ? typed->type : VariableType();
}

}  // namespace

void ShaderParser::ResolveOperator(ExpressionNode* node, SyntaxNode* left, SyntaxNode* right, bool exactLeft,
                                   bool allowArrays) {
    if (!node) return;
    const VariableType leftType = TypeOf(left);
    const VariableType rightType = right ? TypeOf(right) : OperatorType("void");
    const OperatorOverloadList* list = operators.List(node->op);
    const OperatorOverload* match = nullptr;
    // A lone operand is never promoted: negating a uint must not turn it into
    // a float through the float entry.
    const bool promoteLeft = !exactLeft && right != nullptr;
    if (list && (rightType.arraySize == 0 || allowArrays)) {
        for (const OperatorOverload& entry : list->entries) {
            if (IsCompatibleType(entry.left, leftType, promoteLeft, allowArrays) &&
                IsCompatibleType(entry.right, rightType, true, true) && leftType.arraySize == rightType.arraySize) {
                match = &entry;
                break;
            }
        }
    }
    if (!match) {
        ReportAt(node, "no operator '%s' matches the operands.", GetOperatorText(node->op));
        return;
    }
    node->left = ConvertOperand(match->left, left);
    node->right = ConvertOperand(match->right, right);
    node->type = match->result;
    node->type.arraySize = leftType.arraySize;
    node->type.qualifiers = leftType.qualifiers;
    node->type.isConstantExpression =
        leftType.isConstantExpression && (!right || rightType.isConstantExpression) ? 1 : 0;
}

void ShaderParser::CheckCondition(SyntaxNode* condition) {
    const TypedNode* typed = NodeAs<TypedNode>(condition);
    if (!typed) return;
    // A bool, or an int or uint scalar that the translators wrap as a bool:
    // no target takes a vector or an array as a condition.
    const VariableType& type = typed->type;
    const int32_t base = type.baseType;
    const bool scalar = type.componentCount == 1 && type.matrixSize == 0 && type.arraySize == 0 &&
                        !type.isBufferElement;
    if ((base != Bool && base != Int && base != UInt) || !scalar) {
        ReportAt(condition, "expression must be a boolean expression.");
    }
}

void ShaderParser::CheckIntrinsicArguments(const FunctionNode* call) {
    if (!call) return;
    const BlockNode* arguments = call->Parameters();
    const int count = arguments ? arguments->children.Count() : 0;
    if (call->op == kBuiltInTrace) {
        const SyntaxNode* last = count > 0 ? arguments->children[count - 1] : nullptr;
        if (!last || last->nodeClass != kNodeLiteral) {
            ReportAt(call, "the last argument of trace() must be a literal.");
        }
    } else if (call->op == kBuiltInLoadIndices) {
        const TypedNode* first = count > 0 ? NodeAs<TypedNode>(arguments->children[0]) : nullptr;
        if (!first || !first->type.isIndexBuffer) {
            ReportAt(call, "the first argument of loadIndices() must be a buffer of type 'INDEX'.");
        }
    }
}

}  // namespace ShaderTool
