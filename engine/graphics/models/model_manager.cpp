#include "engine/graphics/models/model_manager.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/array.h"

namespace {

Array<ModelEntry*> g_models;
std::mutex g_models_lock;

ModelEntry* FindOrAddLocked(const char* model_name) {
    if (!model_name || !*model_name) return nullptr;
    for (ModelEntry* model : g_models) {
        if (strcmp(model->name, model_name) == 0) return model;
    }
    ModelEntry* model = new ModelEntry{strdup(model_name), 0};
    g_models.Add(model);
    return model;
}

}  // namespace

ModelEntry* ModelManager::FindOrAddModel(const char* model_name) {
    std::lock_guard<std::mutex> lock(g_models_lock);
    return FindOrAddLocked(model_name);
}

ModelEntry* ModelManager::GetModel(const char* model_name) {
    std::lock_guard<std::mutex> lock(g_models_lock);
    ModelEntry* model = FindOrAddLocked(model_name);
    if (model) model->references++;
    return model;
}

void ModelManager::AddModelReference(ModelEntry* model) {
    std::lock_guard<std::mutex> lock(g_models_lock);
    if (model) model->references++;
}

void ModelManager::ReleaseModel(ModelEntry* model) {
    std::lock_guard<std::mutex> lock(g_models_lock);
    if (model && model->references > 0) model->references--;
}

void ModelManager::Clear() {
    std::lock_guard<std::mutex> lock(g_models_lock);
    for (ModelEntry* model : g_models) {
        free(model->name);
        delete model;
    }
    g_models.Reset();
}
