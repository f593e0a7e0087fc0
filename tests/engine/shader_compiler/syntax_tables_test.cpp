// Tests of the compile context's tables and tree helpers: the function table,
// the scope stack, struct member types and literal nodes.
#include <gtest/gtest.h>

#include <string>

#include "engine/shader_compiler/function_table.h"
#include "engine/shader_compiler/struct_table.h"
#include "engine/shader_compiler/symbol_stack.h"
#include "engine/shader_compiler/syntax_node.h"

namespace ShaderTool {
namespace {

TEST(FunctionTable, KeepsTheFirstEntryPerKeyInInsertionOrder) {
    Array<FunctionNode> nodes;
    for (int i = 0; i < 600; i++) {
        FunctionNode node;
        node.signature.AssignFormat("f%i,", i % 500);  // the last 100 repeat earlier keys
        nodes.Add(node);
    }
    FunctionTable table;
    int added = 0;
    for (FunctionNode& node : nodes) added += table.InsertIfAbsent(&node, &node == &nodes[3]) ? 1 : 0;
    EXPECT_EQ(added, 500);
    ASSERT_EQ(table.Count(), 500);
    for (int i = 0; i < 500; i++) {
        const String key = String::Format("f%i,", i);
        FunctionEntry* entry = table.Find(key.c_str());
        ASSERT_NE(entry, nullptr) << key.c_str();
        EXPECT_EQ(entry->function, &nodes[i]);
        EXPECT_EQ(table.At(i), entry);
        EXPECT_EQ(entry->isDefined, i == 3);
        EXPECT_FALSE(entry->isReferenced);
    }
    EXPECT_EQ(table.Find("f500,"), nullptr);
    EXPECT_EQ(table.Find(nullptr), nullptr);
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find("f1,"), nullptr);
    EXPECT_TRUE(table.InsertIfAbsent(&nodes[1], false));
    EXPECT_EQ(table.Find("f1,")->function, &nodes[1]);
}

TEST(SymbolStack, ScopesRemoveTheirOwnSymbols) {
    VariableNode global, parameter, local1, local2;
    global.name = "g";
    parameter.name = "p";
    local1.name = "a";
    local2.name = "b";
    SymbolStack stack;
    ASSERT_EQ(stack.scopeSymbolCounts.Count(), 1);
    stack.Push(&global);
    stack.OpenScope();
    stack.Push(&parameter);
    stack.OpenScope();
    stack.Push(&local1);
    stack.Push(&local2);
    EXPECT_EQ(stack.Find("b"), &local2);
    const int symbolCapacity = stack.symbols.Capacity();
    const int countCapacity = stack.scopeSymbolCounts.Capacity();

    stack.LeaveScope();  // two symbols and one count fewer
    EXPECT_EQ(stack.symbols.Count(), 2);
    EXPECT_EQ(stack.scopeSymbolCounts.Count(), 2);
    EXPECT_EQ(stack.Find("b"), nullptr);
    stack.OpenScope();  // a scope without declarations only drops its count
    stack.LeaveScope();
    EXPECT_EQ(stack.symbols.Count(), 2);
    EXPECT_EQ(stack.Find("p"), &parameter);
    stack.LeaveScope();
    stack.LeaveScope();
    EXPECT_EQ(stack.symbols.Count(), 0);
    EXPECT_EQ(stack.scopeSymbolCounts.Count(), 0);
    stack.LeaveScope();  // nothing open: nothing happens
    EXPECT_EQ(stack.symbols.Capacity(), symbolCapacity);
    EXPECT_EQ(stack.scopeSymbolCounts.Capacity(), countCapacity);

    stack.Reset();
    ASSERT_EQ(stack.scopeSymbolCounts.Count(), 1);
    EXPECT_EQ(stack.scopeSymbolCounts[0], 0);
}

TEST(SymbolStack, FindsTheOutermostOfEqualNames) {
    VariableNode first, second;
    first.name = "x";
    second.name = "x";
    SymbolStack stack;
    stack.Push(&first);
    stack.OpenScope();
    stack.Push(&second);
    EXPECT_EQ(stack.Find("x"), &first);
}

TEST(StructTable, MemberTypesInDeclarationOrder) {
    StructTable table;
    VariableType float3;
    ASSERT_TRUE(TypeFromName("float3", &float3));
    StructTable::Entry* light = table.FindOrAdd("S");
    ASSERT_NE(light, nullptr);
    const char* names[] = {"n", "a", "z", "m"};
    for (const char* name : names) EXPECT_TRUE(light->AddMember(name, float3));
    EXPECT_FALSE(light->AddMember("a", ScalarType(Int)));  // the first type stays
    EXPECT_EQ(table.FindOrAdd("S"), light);
    ASSERT_EQ(light->members.Count(), 4);
    for (int i = 0; i < 4; i++) EXPECT_STREQ(light->members[i].name.c_str(), names[i]);

    VariableType member = GetStructMemberType(table, "S", "a");
    EXPECT_EQ(member.baseType, Float);
    EXPECT_EQ(member.componentCount, 3);
    member.structName = "changed";
    EXPECT_TRUE(table.FindMember("S", "a")->structName.IsEmpty());

    for (const VariableType& missing :
         {GetStructMemberType(table, "S", "q"), GetStructMemberType(table, "T", "n")}) {
        EXPECT_EQ(missing.baseType, None);
        EXPECT_EQ(missing.imageDimension, kImageNone);
        EXPECT_EQ(missing.textureDimension, kTextureNone);
    }
}

TEST(SyntaxNode, MakeLiteralNode) {
    struct Case {
        int32_t base;
        const char* text;
        const char* typeName;
    };
    const Case cases[] = {{Float, "0.0f", "float"}, {Float, "", "float"}, {Bool, "true", "bool"}, {UInt, "7u", "uint"}};
    for (const Case& c : cases) {
        LiteralNode node;
        node.line = 5;
        node.flags = 2;
        node.text = "old";
        EXPECT_EQ(MakeLiteralNode(&node, c.base, String(c.text)), &node);
        EXPECT_EQ(node.nodeClass, kNodeLiteral);
        EXPECT_EQ(node.line, 0);
        EXPECT_EQ(node.flags, 0);
        EXPECT_STREQ(node.text.c_str(), c.text);
        EXPECT_EQ(node.type.componentCount, 1);
        EXPECT_EQ(node.type.imageDimension, kImageNone);
        EXPECT_EQ(node.type.textureDimension, kTextureNone);
        EXPECT_EQ(node.type.isConstantExpression, 1);
        EXPECT_STREQ(GetShaderTypeName(node.type, false).c_str(), c.typeName);
    }
}

}  // namespace
}  // namespace ShaderTool
