// Declarations as the grammar reduces them: functions, parameters,
// variables with their initialisers, structs, returns and scopes.
#include <cstdio>
#include <cstring>

#include "engine/shader_compiler/shader_parser.h"

namespace ShaderTool {

void ShaderParser::DeclareFunction(FunctionNode* function, bool isDefinition) {
    if (!function) return;
    if (isDefinition) function->isDefined = true;
    SetSignatureKey(function->name.c_str(), function);
    if (FunctionEntry* entry = functionTable.Find(function->signature.c_str())) {
        if (isDefinition) entry->isDefined = true;
        return;
    }
    functionTable.InsertIfAbsent(function, isDefinition);
}

void ShaderParser::CheckParameter(SyntaxNode*, bool) {}

BlockNode* ShaderParser::AddDeclarator(BlockNode* list, const VariableType& type, const Token& name,
                                       SyntaxNode* initializer, const Token& location) {
    SyntaxNode* declared = DeclareVariable(type, name, initializer, location);
    if (!list) {
        list = NewBlock(kOpDeclarationList);
        if (const TypedNode* typed = NodeAs<TypedNode>(declared)) list->type = typed->type;
    }
    list->children.Add(declared);
    return list;
}

SyntaxNode* ShaderParser::DeclareVariable(const VariableType& type, const Token& name, SyntaxNode* initializer,
                                          const Token& location) {
    VariableNode* variable = NewVariable(type, name);
    AddSymbol(variable);
    if (!initializer) return variable;
    ExpressionNode* assignment = NewNode<ExpressionNode>(location);
    assignment->op = kOpAssign;
    assignment->flags = kNodeFlagInitializer;
    CheckOperator(assignment, variable, initializer);
    return assignment;
}

void ShaderParser::AddSymbol(VariableNode* variable) {
    if (!variable || variable->name.Length() == 0) return;
    PushSymbol(variable);
}

void ShaderParser::DefineStruct(const Token& name, const StructMemberList* members) {
    if (FindStruct(name.text)) return;
    StructTable::Entry* entry = AddStruct(name.text);
    if (!entry || !members) return;
    for (const StructMemberRecord& member : *members) {
        entry->AddMember(member.name, TypeFromSpecifier(member.specifier));
    }
}

BlockNode* ShaderParser::MakeStructDeclaration(const TypeSpecifier& specifier) {
    BlockNode* block = NewBlock(kOpStructDeclaration);
    block->type = TypeFromSpecifier(specifier);
    if (const StructTable::Entry* entry = FindStruct(specifier.structName)) {
        for (const StructTable::Member& member : entry->members) {
            Token memberName;
            snprintf(memberName.text, sizeof(memberName.text), "%s", member.name.c_str());
            block->children.Add(NewVariable(member.type, memberName));
        }
    }
    return block;
}

void ShaderParser::CheckArrayInitializer(TypeSpecifier* specifier, BlockNode* list, const Token&) {
    if (!specifier || !list) return;
    if (specifier->arraySize == -1) specifier->arraySize = list->children.Count();
    list->type = TypeFromSpecifier(*specifier);
}

void ShaderParser::CheckReturn(JumpNode*) { returnCount++; }

void ShaderParser::EndFunction() {
    currentFunction = nullptr;
    returnCount = 0;
}

void ShaderParser::DeclareMainInterface(const Token&) {}

}  // namespace ShaderTool
