// The compile context's table of functions: signature key to the first
// function node entered under it, built-ins and the shader's own alike.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/syntax_node.h"

namespace ShaderTool {

struct FunctionEntry {
    String key;                        // the function's signature key
    FunctionNode* function = nullptr;  // not owned: the first node entered under the key
    bool isDefined = false;
    bool isReferenced = false;         // a call resolved to it
    int32_t next = -1;                 // next entry of the same bucket
};

// Hashed by key; iterated in insertion order, so overloads are tried in the
// order they were registered. Entries keep their address until Clear.
class FunctionTable {
public:
    FunctionTable() {}
    ~FunctionTable() { Clear(); }
    FunctionTable(const FunctionTable&) = delete;
    FunctionTable& operator=(const FunctionTable&) = delete;

    // Adds an entry under the node's signature (isDefined = defined,
    // isReferenced clear) unless the key is present, which changes nothing.
    // True when the entry was added.
    bool InsertIfAbsent(FunctionNode* function, bool defined);
    // The entry under key, or null.
    FunctionEntry* Find(const char* key) const;
    // Forgets every entry; the nodes belong to their own owners.
    void Clear();
    int Count() const { return entries.Count(); }
    // Entries in insertion order.
    FunctionEntry* At(int index) const { return entries[index]; }

    Array<FunctionEntry*> entries;
    Array<int32_t> buckets;  // first entry index per bucket, -1 for none

private:
    void Rehash(int bucketCount);
};

}  // namespace ShaderTool
