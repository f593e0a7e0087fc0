// The base of the shader translators: walks one stage's syntax tree and writes
// what reads the same in every target; each target decision is a virtual operation.
#include "engine/shader_translators/translator.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/shader_compiler/operator_table.h"

namespace ShaderTool {

namespace {

bool IsPrefixOperator(int32_t code) {
    return code == kOpBitwiseNot || code == kOpLogicalNot || code == kOpNegate || code == kOpUnaryPlus ||
           code == kOpPreDecrement || code == kOpPreIncrement;
}

const BlockNode* AsBlockWithOp(const SyntaxNode* node, int32_t op) {
    if (!node || node->nodeClass != kNodeBlock) return nullptr;
    const BlockNode* block = static_cast<const BlockNode*>(node);
    return block->op == op ? block : nullptr;
}

// Statements that get a blank line before and after them inside a block.
bool StandsApart(const SyntaxNode* node) {
    if (!node) return false;
    switch (node->nodeClass) {
        case kNodeBlock: {
            const BlockNode* block = static_cast<const BlockNode*>(node);
            if (block->op == kOpStatementList || block->op == kOpStructDeclaration) return true;
            if (block->op != kOpDeclarationList || block->type.arraySize == 0 || block->children.Count() == 0) {
                return false;
            }
            const SyntaxNode* first = block->children[0];
            return first && first->nodeClass == kNodeExpression;
        }
        case kNodeFunction: return HasFunctionBody(node);
        case kNodeLoop:
        case kNodeIf: return true;
        default: return false;
    }
}

}  // namespace

bool HasFunctionBody(const SyntaxNode* node) {
    if (!node || node->nodeClass != kNodeFunction) return false;
    const FunctionNode* function = static_cast<const FunctionNode*>(node);
    return function->isDefined && function->children.Count() > 1;
}

const SyntaxNode* CallArgument(const FunctionNode* call, int index) {
    const BlockNode* arguments = call ? call->Parameters() : nullptr;
    return arguments && index >= 0 && index < arguments->children.Count() ? arguments->children[index] : nullptr;
}

int CallArgumentCount(const FunctionNode* call) {
    const BlockNode* arguments = call ? call->Parameters() : nullptr;
    return arguments ? arguments->children.Count() : 0;
}

bool NameEquals(const String& name, const char* text) {
    const size_t length = strlen(text);
    return static_cast<size_t>(name.Length()) == length && memcmp(name.c_str(), text, length) == 0;
}

bool IsBitwiseOperator(int32_t code) {
    switch (code) {
        case kOpBitwiseNot:
        case kOpAssignAnd:
        case kOpAssignLeftShift:
        case kOpAssignOr:
        case kOpAssignRightShift:
        case kOpAssignXor:
        case kOpBitwiseAnd:
        case kOpBitwiseOr:
        case kOpBitwiseXor:
        case kOpLeftShift:
        case kOpRightShift: return true;
        default: return false;
    }
}

Translator::Translator(MessageLog* messageLog) : log(messageLog) {}

Translator::~Translator() {
    for (Rename* rename : renames) delete rename;
    renames.Reset();
}

bool Translator::Translate(const ShaderDescription* shaderDescription, uint32_t shaderTarget, uint32_t levels,
                           int32_t shaderStage, const SyntaxNode* root) {
    Reset();
    description = shaderDescription;
    target = shaderTarget;
    compileLevels = levels;
    stage = shaderStage;
    descriptionVersion = shaderDescription ? shaderDescription->version : 0;
    BeginProgram(shaderDescription);
    if (const BlockNode* block = AsBlockWithOp(root, kOpDeclarationList)) {
        EmitVariableDeclaration(block);
    } else if (const BlockNode* structBlock = AsBlockWithOp(root, kOpStructDeclaration)) {
        EmitStruct(structBlock);
    } else if (const BlockNode* statements = AsBlockWithOp(root, kOpStatementList)) {
        EmitBlock(statements, true);
    }
    if (ok) {
        EndProgram(shaderDescription);
        EmitPreamble();
        JoinPreamble();
    }
    return ok != 0;
}

void Translator::Reset() {
    preamble = String();
    output = String();
    indentation = 0;
    description = nullptr;
    target = 0;
    stage = kNoStage;
    inFunctionBody = 0;
    ok = 1;
    declarationEnded = 0;
}

void Translator::ReportError(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (log) log->AddError(message);
    ok = 0;
}

void Translator::JoinPreamble() {
    if (preamble.IsEmpty()) return;
    preamble.AppendFormat("\n");
    output = preamble + output;
}

void Translator::WriteIndentation() {
    for (int32_t i = 0; i < indentation; i++) output.AppendFormat("\t");
}

Translator::Rename* Translator::FindOrAddRename(const char* name) {
    const char* key = name ? name : "";
    for (Rename* rename : renames) {
        if (strcmp(rename->from.c_str(), key) == 0) return rename;
    }
    Rename* rename = new Rename;
    rename->from = key;
    renames.Add(rename);
    return rename;
}

String Translator::GetTypeName(const VariableType& type) { return GetShaderTypeName(type, false); }

String Translator::GetQualifiedTypeName(const VariableType& type) {
    const String name = GetTypeName(type);
    return String::Format("%s%s", (type.qualifiers & kQualifierConst) ? "const " : "", name.c_str());
}

String Translator::GetBuiltinName(const FunctionNode* call) {
    if (!call) return String();
    const int32_t code = call->op;
    if (code >= kConstructorBool && code <= kConstructorUInt4) {
        VariableType type;
        type.arraySize = 0;
        type.qualifiers = 0;
        type.textureDimension = kTextureNone;
        if (code == kConstructorBool) {
            type.baseType = Bool;
            type.componentCount = 1;
        } else if (code <= kConstructorFloat4) {
            type.baseType = Float;
            type.componentCount = code - kConstructorFloat + 1;
        } else if (code <= kConstructorFloat4x4) {
            type.baseType = Float;
            type.componentCount = 0;
            type.matrixSize = code - kConstructorFloat2x2 + 2;
        } else if (code <= kConstructorInt4) {
            type.baseType = Int;
            type.componentCount = code - kConstructorInt + 1;
        } else {
            type.baseType = UInt;
            type.componentCount = code - kConstructorUInt + 1;
        }
        return GetTypeName(type);
    }
    // A conversion to a matrix is named after the source language's type; the target names
    // that type its own way.
    if (code == kConstructorNone && call->type.matrixSize > 0) return GetTypeName(call->type);
    for (const Rename* rename : renames) {
        if (strcmp(rename->from.c_str(), call->name.c_str()) == 0 && rename->to) return String(rename->to);
    }
    return call->name;
}

void Translator::EmitPreamble() {}

void Translator::BeginProgram(const ShaderDescription*) {}

void Translator::EndProgram(const ShaderDescription*) {}

void Translator::EmitNode(const SyntaxNode* node) {
    if (!node) return;
    switch (node->nodeClass) {
        case kNodeBlock: {
            const BlockNode* block = static_cast<const BlockNode*>(node);
            if (block->op == kOpStatementList) {
                EmitBlock(block, true);
            } else if (block->op == kOpStructDeclaration) {
                EmitStruct(block);
            } else if (block->op == kOpDeclarationList) {
                EmitVariableDeclaration(block);
            }
            break;
        }
        case kNodeFunction: EmitFunction(static_cast<const FunctionNode*>(node)); break;
        case kNodeCall: EmitCall(static_cast<const FunctionNode*>(node)); break;
        case kNodeLoop: EmitLoop(static_cast<const LoopNode*>(node)); break;
        case kNodeJump: EmitJump(static_cast<const JumpNode*>(node)); break;
        case kNodeLiteral: EmitLiteral(static_cast<const LiteralNode*>(node)); break;
        case kNodeExpression: EmitOperator(static_cast<const ExpressionNode*>(node)); break;
        case kNodeIf: EmitIf(static_cast<const IfNode*>(node)); break;
        case kNodeVariable: EmitIdentifier(static_cast<const VariableNode*>(node)); break;
        default: break;
    }
}

void Translator::EmitStatement(const SyntaxNode* node, bool indentFirst, bool newlineAfter) {
    if (!node) return;
    // A block indents its own braces and statements.
    const bool isBlock = AsBlockWithOp(node, kOpStatementList) != nullptr;
    if (indentFirst && !isBlock) WriteIndentation();
    EmitNode(node);
    bool semicolon = false;
    switch (node->nodeClass) {
        case kNodeCall:
        case kNodeJump:
        case kNodeLiteral:
        case kNodeExpression:
        case kNodeVariable: semicolon = true; break;
        case kNodeBlock: {
            const int32_t op = static_cast<const BlockNode*>(node)->op;
            semicolon = op == kOpStructDeclaration || op == kOpDeclarationList;
            break;
        }
        case kNodeFunction: semicolon = !HasFunctionBody(node); break;
        default: break;
    }
    if (semicolon) output.AppendFormat(";");
    if (newlineAfter) output.AppendFormat("\n");
}

void Translator::EmitBlock(const BlockNode* block, bool withBraces) {
    if (!block) return;
    const bool braces = withBraces && block->braced;
    if (braces) {
        WriteIndentation();
        output.AppendFormat("{\n");
        indentation++;
    }
    const SyntaxNode* previous = nullptr;
    for (const SyntaxNode* statement : block->children) {
        if (!statement) continue;
        if (previous && (StandsApart(previous) || StandsApart(statement))) output.AppendFormat("\n");
        const bool nestedBlock = AsBlockWithOp(statement, kOpStatementList) != nullptr;
        EmitStatement(statement, true, !nestedBlock);
        previous = statement;
    }
    if (braces) {
        indentation--;
        WriteIndentation();
        output.AppendFormat("}");
    }
}

void Translator::EmitCall(const FunctionNode* call) {
    if (!call) return;
    const String name = call->isBuiltIn ? GetBuiltinName(call) : call->name;
    output.AppendFormat("%s(", name.c_str());
    if (const BlockNode* arguments = call->Parameters()) {
        for (int i = 0; i < arguments->children.Count(); i++) {
            if (i > 0) output.AppendFormat(", ");
            EmitNode(arguments->children[i]);
        }
    }
    output.AppendFormat(")");
}

void Translator::EmitFunction(const FunctionNode* function) {
    if (!function) return;
    const String returnType = GetQualifiedTypeName(function->type);
    output.AppendFormat("%s %s(", returnType.c_str(), function->name.c_str());
    if (const BlockNode* parameters = function->Parameters()) {
        for (int i = 0; i < parameters->children.Count(); i++) {
            const VariableNode* parameter = NodeAs<VariableNode>(parameters->children[i]);
            if (!parameter) continue;
            const String type = GetQualifiedTypeName(parameter->type);
            output.AppendFormat("%s%s %s", i > 0 ? ", " : "", type.c_str(), parameter->name.c_str());
            if (parameter->type.arraySize != 0) output.AppendFormat("[%i]", parameter->type.arraySize);
        }
    }
    output.AppendFormat(")");
    if (HasFunctionBody(function)) {
        output.AppendFormat("\n");
        inFunctionBody = 1;
        EmitBlock(NodeAs<BlockNode>(function->children[1]), true);
        inFunctionBody = 0;
    }
}

void Translator::EmitBody(const SyntaxNode* body) {
    if (!body) return;
    if (const BlockNode* block = AsBlockWithOp(body, kOpStatementList)) {
        EmitBlock(block, true);
    } else if (const BlockNode* structBlock = AsBlockWithOp(body, kOpStructDeclaration)) {
        EmitStruct(structBlock);
    } else if (const BlockNode* declaration = AsBlockWithOp(body, kOpDeclarationList)) {
        EmitVariableDeclaration(declaration);
    } else {
        indentation++;
        EmitStatement(body, true, false);
        indentation--;
    }
}

void Translator::EmitLoop(const LoopNode* loop) {
    if (!loop) return;
    if (loop->loopKind == kLoopWhile) {
        EmitWhileHeader(loop);
    } else if (loop->loopKind == kLoopFor) {
        EmitForHeader(loop);
    } else {
        output.AppendFormat("do\n");
    }
    EmitBody(loop->body);
    if (loop->loopKind == kLoopDoWhile) EmitWhileHeader(loop);
}

void Translator::EmitWhileHeader(const LoopNode* loop) {
    if (!loop) return;
    if (loop->loopKind == kLoopDoWhile) {
        output.AppendFormat("\n");
        WriteIndentation();
    }
    output.AppendFormat("while (");
    EmitCondition(loop->condition);
    output.AppendFormat(")%c", loop->loopKind == kLoopDoWhile ? ';' : '\n');
}

void Translator::EmitCondition(const SyntaxNode* condition) {
    // A condition that declares its variable ("bool more = ...") is its initialising
    // assignment: the declaration's type goes in front of it.
    const ExpressionNode* assignment = NodeAs<ExpressionNode>(condition);
    const VariableNode* declared = assignment ? NodeAs<VariableNode>(assignment->left) : nullptr;
    if (declared && assignment->op == kOpAssign && (assignment->flags & kNodeFlagInitializer)) {
        const String type = GetQualifiedTypeName(declared->type);
        output.AppendFormat("%s ", type.c_str());
    }
    EmitNode(condition);
}

void Translator::EmitForHeader(const LoopNode* loop) {
    if (!loop) return;
    output.AppendFormat("for (");
    EmitNode(loop->init);
    output.AppendFormat("; ");
    EmitCondition(loop->condition);
    output.AppendFormat("; ");
    EmitNode(loop->increment);
    output.AppendFormat(")\n");
}

void Translator::EmitJump(const JumpNode* jump) {
    if (!jump) return;
    output.AppendFormat("%s", GetOperatorText(jump->op));
    if (jump->value) {
        output.AppendFormat(" ");
        EmitNode(jump->value);
    }
}

void Translator::EmitLiteral(const LiteralNode* literal) {
    if (literal) output.AppendFormat("%s", literal->text.c_str());
}

void Translator::EmitOperator(const ExpressionNode* operation) {
    if (!operation) return;
    const int32_t code = operation->op;
    const char* text = GetOperatorText(code);
    if (IsPrefixOperator(code)) {
        output.AppendFormat("%s", text);
        EmitNode(operation->left);
    } else if (code == kOpPostDecrement || code == kOpPostIncrement) {
        EmitNode(operation->left);
        output.AppendFormat("%s", text);
    } else if (code == kOpParentheses) {
        output.AppendFormat("(");
        EmitNode(operation->left);
        output.AppendFormat(")");
    } else if (code == kOpIndex) {
        EmitNode(operation->left);
        output.AppendFormat("[");
        EmitNode(operation->right);
        output.AppendFormat("]");
    } else {
        EmitNode(operation->left);
        if (code == kOpMember) {
            output.AppendFormat(".");
        } else {
            output.AppendFormat(" %s ", text);
        }
        EmitNode(operation->right);
    }
    if (!bitwiseAllowed && IsBitwiseOperator(code)) ReportError("bit-wise operations are not supported.");
}

void Translator::EmitIf(const IfNode* node) {
    if (!node) return;
    output.AppendFormat("if (");
    EmitNode(node->condition);
    output.AppendFormat(")\n");
    EmitBody(node->thenStatement);
    if (!node->elseStatement) return;
    output.AppendFormat("\n");
    WriteIndentation();
    const bool elseIf = node->elseStatement->nodeClass == kNodeIf;
    output.AppendFormat("else%c", elseIf ? ' ' : '\n');
    if (elseIf) {
        EmitStatement(node->elseStatement, false, false);
    } else {
        EmitBody(node->elseStatement);
    }
}

void Translator::EmitStruct(const BlockNode* declaration) {
    if (!declaration) return;
    const String name = GetTypeName(declaration->type);
    output.AppendFormat("%sstruct %s\n", (declaration->type.qualifiers & kQualifierConst) ? "const " : "",
                        name.c_str());
    WriteIndentation();
    output.AppendFormat("{\n");
    indentation++;
    for (const SyntaxNode* child : declaration->children) {
        const VariableNode* member = NodeAs<VariableNode>(child);
        if (!member) continue;
        WriteIndentation();
        const String type = GetQualifiedTypeName(member->type);
        output.AppendFormat("%s %s;\n", type.c_str(), member->name.c_str());
    }
    indentation--;
    WriteIndentation();
    output.AppendFormat("}");
}

void Translator::EmitIdentifier(const VariableNode* identifier) {
    if (!identifier) return;
    output.AppendFormat(identifier->isStageConstant ? "_const_%s" : "%s", identifier->name.c_str());
}

void Translator::EmitVariableDeclaration(const BlockNode* declaration) {
    if (!declaration) return;
    const String type = GetQualifiedTypeName(declaration->type);
    output.AppendFormat("%s ", type.c_str());
    if (declaration->type.arraySize != 0) {
        EmitArrayDeclarator(declaration);
        return;
    }
    for (int i = 0; i < declaration->children.Count(); i++) {
        if (i > 0) output.AppendFormat(", ");
        EmitNode(declaration->children[i]);
    }
}

void Translator::EmitArrayDeclarator(const BlockNode* declaration) {
    if (!declaration) return;
    declarationEnded = 0;
    for (int i = 0; i < declaration->children.Count(); i++) {
        const SyntaxNode* declarator = declaration->children[i];
        if (!declarator) continue;
        if (i > 0) {
            if (declarationEnded) {
                // The initializer closed the declaration with statements of its own.
                output.AppendFormat(";\n");
                WriteIndentation();
                const String type = GetQualifiedTypeName(declaration->type);
                output.AppendFormat("%s ", type.c_str());
            } else {
                output.AppendFormat(", ");
            }
        }
        declarationEnded = 0;
        const TypedNode* typed = NodeAs<TypedNode>(declarator);
        const int32_t size =
            typed && typed->type.arraySize != 0 ? typed->type.arraySize : declaration->type.arraySize;
        if (declarator->nodeClass == kNodeExpression) {
            const ExpressionNode* operation = static_cast<const ExpressionNode*>(declarator);
            EmitNode(operation->left);
            output.AppendFormat("[%i]", size);
            EmitInitializerList(operation);
        } else {
            EmitNode(declarator);
            output.AppendFormat("[%i]", size);
        }
    }
    declarationEnded = 0;
}

void Translator::EmitInitializerList(const ExpressionNode* operation) {
    if (!operation) return;
    output.AppendFormat(" =\n");
    EmitBracketedList(NodeAs<BlockNode>(operation->right), "{", "}");
}

void Translator::WritePreambleSeparator() {
    if (!preamble.IsEmpty()) preamble.AppendFormat("\n");
}

void Translator::EmitBracketedList(const BlockNode* list, const char* open, const char* close) {
    WriteIndentation();
    output.AppendFormat("%s\n", open);
    indentation++;
    if (list) {
        for (int i = 0; i < list->children.Count(); i++) {
            if (i > 0) output.AppendFormat(",\n");
            WriteIndentation();
            EmitNode(list->children[i]);
        }
    }
    indentation--;
    output.AppendFormat("\n");
    WriteIndentation();
    output.AppendFormat("%s", close);
}

}  // namespace ShaderTool
