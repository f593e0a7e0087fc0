#include "engine/graphics/models/model_manager.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"

namespace {

NamedLockSite g_lock_site("MODELMAN");
// Signalled whenever a load that ran outside the lock is over.
std::condition_variable_any g_loaded;
// Entries with the path each was requested by; lookups compare these keys, never the model's
// own name, which an XML load rewrites while it runs outside the lock.
struct Entry {
    String key;
    Model* model;
};
Array<Entry> g_models;
bool g_free_at_zero = true;

class ManagerLock {
public:
    ManagerLock() : lock_(g_lock_site.name, &g_lock_site.fallback), guard_(lock_) {}
    // Waits (releasing the lock meanwhile) until no load of the model runs outside the lock.
    void WaitForLoad(const Model* model) {
        g_loaded.wait(guard_, [model] { return !model->loading; });
    }
    void Unlock() { guard_.unlock(); }
    void Lock() { guard_.lock(); }

private:
    NamedMutexLock lock_;
    std::unique_lock<NamedMutexLock> guard_;
};

Model* FindLocked(const char* model_name) {
    for (const Entry& entry : g_models) {
        if (model_name && strcmp(entry.key.c_str(), model_name) == 0) return entry.model;
    }
    return nullptr;
}

Model* AddLocked(const char* model_name) {
    Model* model = new Model(model_name ? model_name : "");
    g_models.Add(Entry{String(model_name ? model_name : ""), model});
    return model;
}

// Loads from the path the entry was requested by; the model keeps that path as its name also
// when the load went through another file (a ".model" read from its ".xml").
void LoadEntry(Model* model, const char* path) {
    String requested(path);
    model->Load(requested.c_str());
    model->name = requested;
}

bool FileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists ? dr->fs->DR_FileSystem_FileExists(path)
                                                             : DR_FileSystem_FileExists(path);
}

}  // namespace

void ModelManager::Init() {
    if (dr && dr->threading && dr->threading->DR_Threading_CreateMutex) dr->threading->DR_Threading_CreateMutex("MODELMAN");
}

Model* ModelManager::FindOrAddModel(const char* model_name) {
    ManagerLock lock;
    Model* model = FindLocked(model_name);
    if (model) return model;
    return AddLocked(model_name);
}

Model* ModelManager::GetModel(const char* model_name) {
    ManagerLock lock;
    Model* model = FindLocked(model_name);
    if (model) {
        lock.WaitForLoad(model);
        if (model->references++ == 0 && !model->loaded) LoadEntry(model, model_name);
        return model;
    }
    model = AddLocked(model_name);
    model->references = 1;
    model->loading = 1;
    lock.Unlock();
    LoadEntry(model, model_name);
    lock.Lock();
    model->loading = 0;
    g_loaded.notify_all();
    return model;
}

Model* ModelManager::AddModelReference(Model* model) {
    if (!model) return nullptr;
    ManagerLock lock;
    lock.WaitForLoad(model);
    if (model->references++ == 0 && !model->loaded) LoadEntry(model, model->name.c_str());
    return model;
}

void ModelManager::ReleaseModel(Model* model) {
    if (!model) return;
    ManagerLock lock;
    lock.WaitForLoad(model);
    if (model->references < 1) {
        SERVICE_POPUP(1, "ModelManager::ReleaseModel '%s' trying to release model with reference count %d.",
                      model->name.c_str(), model->references.load());
        return;
    }
    // Decided and done under the lock, so a reference taken meanwhile by another thread
    // either comes first (nothing is freed) or after (it loads the model again).
    if (--model->references < 1 && g_free_at_zero) model->Free();
}

void ModelManager::ReloadModel(Model* model) {
    if (!model || !FileExists(model->name.c_str())) return;
    ManagerLock lock;
    lock.WaitForLoad(model);
    String path = model->name;
    model->Free();
    LoadEntry(model, path.c_str());
}

int ModelManager::GetModelCount() {
    ManagerLock lock;
    return g_models.Count();
}

Model* ModelManager::GetModelAt(int index) {
    ManagerLock lock;
    return index >= 0 && index < g_models.Count() ? g_models[index].model : nullptr;
}

void ModelManager::UpdateAllMaterialShaderEffects() {
    ManagerLock lock;
    for (const Entry& entry : g_models) entry.model->UpdateMaterialShaderEffects();
}

void ModelManager::FreeAll() {
    ManagerLock lock;
    for (const Entry& entry : g_models) lock.WaitForLoad(entry.model);
    for (const Entry& entry : g_models) {
        entry.model->Free();
        delete entry.model;
    }
    g_models.Reset();
}

void ModelManager::SetFreeAtZero(bool free_at_zero) {
    ManagerLock lock;
    g_free_at_zero = free_at_zero;
}

namespace {

dr_model_t* ExportedFindOrAddModel(const char* name) { return ModelManager::FindOrAddModel(name); }
int32_t ExportedReferenceCount(const dr_model_t* model) {
    if (!model) return 0;
    ManagerLock lock;
    return static_cast<const Model*>(model)->references;
}
void ExportedAddReference(dr_model_t* model) { ModelManager::AddModelReference(static_cast<Model*>(model)); }
const char* ExportedModelName(const dr_model_t* model) {
    return model ? static_cast<const Model*>(model)->name.c_str() : "";
}

}  // namespace

void ModelManager::FillDataExports(dr_data_exports_t* exports) {
    if (!exports) return;
    exports->FindOrAddModel = ExportedFindOrAddModel;
    exports->GetModelReferenceCount = ExportedReferenceCount;
    exports->AddModelReference = ExportedAddReference;
    exports->GetModelName = ExportedModelName;
}

void ModelManager::ClearDataExports(dr_data_exports_t* exports) {
    if (!exports) return;
    exports->FindOrAddModel = nullptr;
    exports->GetModelReferenceCount = nullptr;
    exports->AddModelReference = nullptr;
    exports->GetModelName = nullptr;
}
