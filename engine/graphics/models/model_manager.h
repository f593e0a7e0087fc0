// The model manager as its callers use it: model entries found or added by name, and
// references taken and released on them.
#pragma once

#include <cstdint>

// stand-in(graphics): a model entry is a name and a reference count until models, their files
// and their drawing exist.
struct ModelEntry {
    char* name;          // heap copy
    int32_t references;
};

// Every operation holds the manager's lock (the model manager's "MODELMAN"), so loading
// threads may take references while the main thread adds entries.
class ModelManager {
public:
    // The entry of that name, added without a reference when it is new; null for null or "".
    static ModelEntry* FindOrAddModel(const char* model_name);
    // As FindOrAddModel, taking a reference.
    static ModelEntry* GetModel(const char* model_name);
    // Another reference on an entry (null does nothing).
    static void AddModelReference(ModelEntry* model);
    // Drops one reference (never below 0); null does nothing.
    static void ReleaseModel(ModelEntry* model);
    // Frees every entry.
    static void Clear();
};
