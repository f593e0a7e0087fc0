// Declarations as the grammar reduces them: functions, parameters,
// variables with their initialisers, structs, returns and scopes.
#include <cstdio>
#include <cstring>

#include "engine/shader_compiler/shader_parser.h"

namespace ShaderTool {

namespace {

// The names of the interface variables; no variable of the source may take one.
const char* const kBuiltInVariableNames[] = {"buffers", "constants", "images", "input",
                                             "output",  "ray_payloads", "texture"};

bool IsBuiltInVariableName(const char* name) {
    for (const char* reserved : kBuiltInVariableNames) {
        if (strcmp(reserved, name) == 0) return true;
    }
    return false;
}

int32_t LineOf(const Token& token) { return static_cast<int32_t>(token.line); }
int32_t ColumnOf(const Token& token) { return static_cast<int32_t>(token.column); }

bool IsMain(const FunctionNode* function) { return strcmp(function->name.c_str(), "main") == 0; }

}  // namespace

void ShaderParser::DeclareFunction(FunctionNode* function, bool isDefinition) {
    if (!function) return;
    if (isDefinition) function->isDefined = true;
    SetSignatureKey(function->name.c_str(), function);
    if (IsMain(function) &&
        (!isDefinition || function->type.baseType != Void || strcmp(function->signature.c_str(), "main,") != 0)) {
        ReportAt(function, "main() must be defined only and can not have overloads.");
    }
    FunctionEntry* entry = functionTable.Find(function->signature.c_str());
    if (!entry) {
        functionTable.InsertIfAbsent(function, isDefinition);
        return;
    }
    if (isDefinition) {
        // A built-in keeps receiving the calls of its key, so a definition
        // under that key would never run: it is refused like a second one.
        if (entry->isDefined || entry->function->isBuiltIn) {
            ReportAt(function, "function '%s' already has a definition.", function->name.c_str());
        }
        entry->isDefined = true;
    } else {
        ReportAt(function, "function '%s' already has a declaration.", function->name.c_str());
    }
}

void ShaderParser::CheckParameter(SyntaxNode* node, bool voidAllowed) {
    const TypedNode* typed = NodeAs<TypedNode>(node);
    if (!typed) return;
    const VariableType& type = typed->type;
    if (type.baseType == Texture || (type.baseType == Void && !voidAllowed)) {
        ReportAt(node, "invalid type specifier.");
    }
    if (type.qualifiers & kQualifierConst) ReportAt(node, "'const' is not allowed in function declarations.");
    if (const VariableNode* variable = NodeAs<VariableNode>(node)) {
        if (strcmp(variable->name.c_str(), "texture") == 0) {
            ReportAt(node, "parameter can not have the same name as built-in variable '%s'.", "texture");
        }
    }
}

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

SyntaxNode* ShaderParser::DeclareVariable(const VariableType& declaredType, const Token& name,
                                          SyntaxNode* initializer, const Token& location) {
    VariableType type = declaredType;
    CheckVariableType(type, name);
    CheckInitializer(&type, name, initializer);
    VariableNode* variable = NewVariable(type, name);
    AddSymbol(variable);
    if (!initializer) return variable;
    ExpressionNode* assignment = NewNode<ExpressionNode>(location);
    assignment->op = kOpAssign;
    assignment->flags = kNodeFlagInitializer;
    CheckOperator(assignment, variable, initializer);
    return assignment;
}

void ShaderParser::CheckVariableType(const VariableType& type, const Token& name) {
    if (type.baseType == Texture || type.baseType == Void) Report(LineOf(name), ColumnOf(name), "invalid type specifier.");
    if (IsBuiltInVariableName(name.text)) {
        Report(LineOf(name), ColumnOf(name), "variable can not have the same name as built-in variable '%s'.",
               name.text);
    }
}

void ShaderParser::CheckInitializer(VariableType* type, const Token& name, const SyntaxNode* initializer) {
    const TypedNode* typed = NodeAs<TypedNode>(initializer);
    const bool constantInitializer = typed && typed->type.isConstantExpression;
    if (!(type->qualifiers & kQualifierConst)) {
        if (!currentFunction && initializer && !constantInitializer) {
            Report(LineOf(name), ColumnOf(name), "initializer of a global variable must be a constant expression.");
        }
        return;
    }
    if (!initializer) {
        Report(LineOf(name), ColumnOf(name), "'const' variable must be initialized.");
    } else if (!constantInitializer) {
        ReportAt(initializer, "initializer of 'const' variable must be a constant expression.");
    } else if (type->arraySize != 0) {
        Report(LineOf(name), ColumnOf(name), "'const' is not allowed in array declarations.");
    } else {
        type->isConstantExpression = 1;
    }
}

void ShaderParser::AddSymbol(VariableNode* variable) {
    if (!variable || variable->name.Length() == 0) return;
    // Names are never shadowed: every visible symbol counts, all scopes at once.
    if (symbols.Find(variable->name.c_str())) {
        ReportAt(variable, "symbol '%s' already has a declaration.", variable->name.c_str());
        return;
    }
    PushSymbol(variable);
}

void ShaderParser::DefineStruct(const Token& name, const StructMemberList* members) {
    StructTable::Entry definition;
    definition.name = name.text;
    if (members) {
        for (int i = 0; i < members->Count(); i++) {
            const StructMemberRecord& member = (*members)[i];
            for (int earlier = 0; earlier < i; earlier++) {
                if (strcmp((*members)[earlier].name, member.name) != 0) continue;
                Report(static_cast<int32_t>(member.line), static_cast<int32_t>(member.column),
                       "struct '%s' already has member '%s'.", name.text, member.name);
            }
            definition.AddMember(member.name, TypeFromSpecifier(member.specifier));
        }
    }
    if (FindStruct(name.text)) {
        Report(LineOf(name), ColumnOf(name), "struct '%s' already has a declaration.", name.text);
        return;
    }
    StructTable::Entry* entry = AddStruct(name.text);
    if (entry) entry->members = definition.members;
}

BlockNode* ShaderParser::MakeStructDeclaration(const TypeSpecifier& specifier) {
    BlockNode* block = NewBlock(kOpStructDeclaration);
    block->type = TypeFromSpecifier(specifier);
    const StructTable::Entry* entry = specifier.base == Struct ? FindStruct(specifier.structName) : nullptr;
    const char* refusal = nullptr;
    if (!entry) {
        refusal = "invalid declaration.";
    } else if (specifier.qualifiers != 0) {
        refusal = "qualifiers are not allowed in struct declarations.";
    } else if (currentFunction) {
        refusal = "structs must be declared in global scope.";
    }
    if (refusal) {
        ReportAtLastToken(refusal);
        return block;
    }
    for (const StructTable::Member& member : entry->members) {
        Token memberName;
        snprintf(memberName.text, sizeof(memberName.text), "%s", member.name.c_str());
        block->children.Add(NewVariable(member.type, memberName));
    }
    return block;
}

void ShaderParser::CheckArrayInitializer(TypeSpecifier* specifier, BlockNode* list, const Token& location) {
    if (!specifier || !list) return;
    const int32_t items = list->children.Count();
    if (specifier->arraySize == -1) specifier->arraySize = items;
    if (specifier->arraySize == 0) {
        Report(LineOf(location), ColumnOf(location), "array size must be larger than 0.");
        return;
    }
    if (specifier->arraySize != items) {
        Report(LineOf(location), ColumnOf(location),
               "array size does not match with the number of items in the initializer list.");
        return;
    }
    list->type = TypeFromSpecifier(*specifier);
    CheckInitializerList(list);
}

void ShaderParser::CheckInitializerList(BlockNode* list) {
    if (!list) return;
    const VariableType& listType = list->type;
    bool constant = true;
    for (SyntaxNode* item : list->children) {
        const TypedNode* typed = NodeAs<TypedNode>(item);
        const VariableType itemType = typed ? typed->type : VariableType();
        const bool matches = itemType.componentCount == listType.componentCount &&
                             itemType.matrixSize == listType.matrixSize &&
                             itemType.textureDimension == listType.textureDimension &&
                             itemType.isBufferElement == listType.isBufferElement && itemType.arraySize == 0 &&
                             strcmp(itemType.structName.c_str(), listType.structName.c_str()) == 0 &&
                             itemType.baseType == listType.baseType;
        if (!matches) {
            ReportAt(item, "member in initializer list does not match the list type. NOTE: implicit conversion is "
                           "not allowed.");
        }
        constant = constant && itemType.isConstantExpression;
    }
    if (constant) list->type.isConstantExpression = 1;
}

void ShaderParser::CheckReturn(JumpNode* jump) {
    if (!jump) return;
    returnCount++;
    if (!currentFunction) return;
    if (IsMain(currentFunction)) ReportAt(jump, "returning from main() is not allowed.");
    const VariableType& returnType = currentFunction->type;
    if (!jump->value) {
        if (returnType.baseType != Void) ReportAt(jump, "return value type does not match the function type.");
        return;
    }
    const TypedNode* value = NodeAs<TypedNode>(jump->value);
    if (!value || !IsCompatibleType(returnType, value->type, true, false)) {
        ReportAt(jump, "return value type does not match the function type.");
        return;
    }
    const int32_t base = value->type.baseType;
    if ((returnType.baseType == Float && (base == Int || base == UInt)) || (returnType.baseType == UInt && base == Int)) {
        jump->value = MakeConversion(jump->value, returnType);
    }
}

void ShaderParser::EndFunction() {
    if (currentFunction && returnCount == 0 && currentFunction->type.baseType != Void) {
        ReportAt(currentFunction, "function '%s' must return a value.", currentFunction->name.c_str());
    }
    currentFunction = nullptr;
    returnCount = 0;
}

Array<FunctionEntry*> ShaderParser::FindUndefinedReferences() const {
    Array<FunctionEntry*> undefined;
    for (int i = 0; i < functionTable.Count(); i++) {
        FunctionEntry* entry = functionTable.At(i);
        if (entry->isReferenced && !entry->isDefined) undefined.Add(entry);
    }
    return undefined;
}

void ShaderParser::CheckFunctions() {
    if (!functionTable.Find("main,")) Report(0, 0, "main() has no definition.");
    for (FunctionEntry* entry : FindUndefinedReferences()) {
        ReportAt(entry->function, "function '%s' is referenced but has no definition.", entry->function->name.c_str());
    }
}

}  // namespace ShaderTool
