// The compile context's table of functions: signature key to the first
// function node entered under it, built-ins and the shader's own alike.
#include "engine/shader_compiler/function_table.h"

#include <cstring>

#include "engine/core/name_hash.h"

namespace ShaderTool {

namespace {
const int kFirstBucketCount = 256;
}

bool FunctionTable::InsertIfAbsent(FunctionNode* function, bool defined) {
    if (!function || Find(function->signature.c_str())) return false;
    if (buckets.Count() == 0) Rehash(kFirstBucketCount);
    else if (entries.Count() >= buckets.Count()) Rehash(buckets.Count() * 2);
    if (buckets.Count() == 0) return false;  // no memory for the buckets (logged)

    FunctionEntry* entry = new FunctionEntry;
    entry->key = function->signature;
    entry->function = function;
    entry->isDefined = defined;
    const int before = entries.Count();
    entries.Add(entry);
    if (entries.Count() == before) {
        delete entry;  // no memory to hold it; the failure is logged
        return false;
    }
    const uint32_t bucket = DRI_HashName(entry->key.c_str()) % static_cast<uint32_t>(buckets.Count());
    entry->next = buckets[bucket];
    buckets[bucket] = before;
    return true;
}

FunctionEntry* FunctionTable::Find(const char* key) const {
    if (!key || buckets.Count() == 0) return nullptr;
    const uint32_t bucket = DRI_HashName(key) % static_cast<uint32_t>(buckets.Count());
    for (int32_t index = buckets[bucket]; index >= 0; index = entries[index]->next) {
        if (strcmp(entries[index]->key.c_str(), key) == 0) return entries[index];
    }
    return nullptr;
}

void FunctionTable::Clear() {
    for (FunctionEntry* entry : entries) delete entry;
    entries.Clear();
    for (int32_t& head : buckets) head = -1;
}

void FunctionTable::Rehash(int bucketCount) {
    buckets.Clear();
    for (int i = 0; i < bucketCount; i++) buckets.Add(-1);
    if (buckets.Count() == 0) return;
    for (int i = 0; i < entries.Count(); i++) {
        const uint32_t bucket = DRI_HashName(entries[i]->key.c_str()) % static_cast<uint32_t>(buckets.Count());
        entries[i]->next = buckets[bucket];
        buckets[bucket] = i;
    }
}

}  // namespace ShaderTool
