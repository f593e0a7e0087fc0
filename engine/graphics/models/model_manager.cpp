#include "engine/graphics/models/model_manager.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/array.h"

namespace {

Array<ModelEntry*> g_models;

}  // namespace

ModelEntry* ModelManager::FindOrAddModel(const char* model_name) {
    if (!model_name || !*model_name) return nullptr;
    for (ModelEntry* model : g_models) {
        if (strcmp(model->name, model_name) == 0) return model;
    }
    ModelEntry* model = new ModelEntry{strdup(model_name), 0};
    g_models.Add(model);
    return model;
}

ModelEntry* ModelManager::GetModel(const char* model_name) {
    ModelEntry* model = FindOrAddModel(model_name);
    if (model) model->references++;
    return model;
}

void ModelManager::ReleaseModel(ModelEntry* model) {
    if (model && model->references > 0) model->references--;
}

void ModelManager::Clear() {
    for (ModelEntry* model : g_models) {
        free(model->name);
        delete model;
    }
    g_models.Reset();
}
