// The declared variables in scope while a source is parsed: one flat array of
// Variable nodes for all scopes, and how many of the last belong to each scope.
#include "engine/shader_compiler/symbol_stack.h"

#include <cstring>

namespace ShaderTool {

void SymbolStack::Reset() {
    symbols.Clear();
    scopeSymbolCounts.Clear();
    scopeSymbolCounts.Add(0);
}

void SymbolStack::OpenScope() { scopeSymbolCounts.Add(0); }

void SymbolStack::Push(VariableNode* variable) {
    symbols.Add(variable);
    // A push with no open scope (only after an unbalanced LeaveScope) counts nowhere.
    if (scopeSymbolCounts.Count() > 0) scopeSymbolCounts[scopeSymbolCounts.Count() - 1]++;
}

void SymbolStack::LeaveScope() {
    if (scopeSymbolCounts.Count() == 0) return;
    int32_t n = scopeSymbolCounts[scopeSymbolCounts.Count() - 1];
    while (n > 0 && symbols.Count() > 0) {
        symbols.RemoveAt(symbols.Count() - 1);
        n--;
    }
    scopeSymbolCounts.RemoveAt(scopeSymbolCounts.Count() - 1);
}

VariableNode* SymbolStack::Find(const char* name) const {
    if (!name) return nullptr;
    for (VariableNode* symbol : symbols) {
        if (strcmp(symbol->name.c_str(), name) == 0) return symbol;
    }
    return nullptr;
}

}  // namespace ShaderTool
