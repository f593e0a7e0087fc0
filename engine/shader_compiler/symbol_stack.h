// The declared variables in scope while a source is parsed: one flat array of
// Variable nodes for all scopes, and how many of the last belong to each scope.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/shader_compiler/syntax_node.h"

namespace ShaderTool {

// Neither array gives storage back when it shrinks; the nodes belong to the
// node registry.
class SymbolStack {
public:
    SymbolStack() { Reset(); }

    // No symbols; one open scope (the global one) with count 0.
    void Reset();
    // Opens a scope: appends a count of 0.
    void OpenScope();
    // Declares variable in the innermost scope.
    void Push(VariableNode* variable);
    // Closes the innermost scope: removes its symbols (never more than there
    // are), then its count. Nothing happens when no scope is open.
    void LeaveScope();
    // The first (outermost) symbol named name, or null.
    VariableNode* Find(const char* name) const;

    Array<VariableNode*> symbols;
    Array<int32_t> scopeSymbolCounts;  // one per open scope, innermost last
};

}  // namespace ShaderTool
