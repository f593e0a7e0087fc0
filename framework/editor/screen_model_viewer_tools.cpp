// The model viewer's tools: reload, optimise, tangents, normals, flipping normals, scaling and
// reversing triangle order, and saving in either file form, also every model at once.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/root_services.h"
#include "engine/graphics/models/model.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/editor_prompts.h"
#include "framework/editor/screen_model_viewer.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/services/framework_services.h"
#include "framework/services/program_info.h"

namespace {

void ShowPopup(const char* title, const char* text) {
    ScreenEditorPopup::Show(title, text, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool EndsWith(const char* text, const char* ending) {
    const size_t length = text ? strlen(text) : 0, ending_length = strlen(ending);
    return length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}

// The model written to the path. Resource files are read-only to the file system: in the
// development environment a resource path is written as a generated resource instead, the
// model going first to a cache file of the same form whose bytes then replace the resource
// in one step (a failed write leaves the previous file as it was). Other paths are written
// by the model writer itself.
bool WriteModelFile(Model* model, const char* path) {
    const int scheme = DRI_GetPathScheme(path);
    const char* rest = DRI_GetPathRest(path);
    int index = -1;
    const bool writable_resource =
        (scheme == DRI_SCHEME_RES || scheme == DRI_SCHEME_RELATIVE) && *rest &&
        ProgramInfo::ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT") && !DRI_ResolveWritePath(rest, &index).IsEmpty();
    const bool known_form = EndsWith(path, "xml") || EndsWith(path, "model");
    if (!writable_resource || !known_form) return model->Save(path);
    const String staged = String::Format("cache://model-viewer-save.%s", EndsWith(path, "xml") ? "xml" : "model");
    if (!model->Save(staged.c_str())) return false;
    bool written = false;
    if (dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(staged.c_str(), "r")) {
        std::vector<char> bytes(file->size > 0 ? static_cast<size_t>(file->size) : 0);
        const size_t read = bytes.empty() ? 0 : dr->fs->DR_FileSystem_ReadFile(bytes.data(), bytes.size(), file);
        dr->fs->DR_FileSystem_CloseFile(file);
        written = read == bytes.size() && DRI_ReplaceGeneratedResource(rest, bytes.data(), bytes.size());
    }
    if (dr->fs->DR_FileSystem_DeleteFile) dr->fs->DR_FileSystem_DeleteFile(staged.c_str());
    return written;
}

}  // namespace

namespace model_viewer {

String SaveAsFileName(const char* chosen) {
    String name(chosen ? chosen : "");
    if (!strstr(name.c_str(), ".xml") && !strstr(name.c_str(), ".model")) name = String::Format("%s.model", name.c_str());
    return name;
}

void ReverseTriangleOrder(ModelSurface* surface) {
    if (!surface || !surface->indices || surface->index_count <= 0 || surface->index_count % 3 != 0) return;
    for (int t = 0; t < surface->index_count; t += 3) {
        const uint16_t first = surface->indices[t];
        surface->indices[t] = surface->indices[t + 2];
        surface->indices[t + 2] = first;
    }
}

void FlipNormals(ModelSurface* surface) {
    if (!surface || !surface->normals) return;
    for (int i = 0; i < 3 * surface->vertex_count; i++) surface->normals[i] = -surface->normals[i];
}

}  // namespace model_viewer

void ScreenModelViewer::ReloadModel() {
    if (!model) return;
    const String name = model->name;
    Model* reloaded = model;
    SetModel(nullptr);
    ModelManager::ReloadModel(reloaded);
    SetModel(ModelManager::GetModel(name.c_str()));
}

void ScreenModelViewer::OptimizeModel() {
    if (!model) return;
    const bool changed = model->Optimize();
    // Optimising merges and removes vertices: the instance and a selected vertex would point
    // past the new arrays, so the model is shown again from its new data.
    if (changed) RefreshAfterModelChange();
    ShowPopup(changed ? "Model was optimized" : "Model already optimal", model->name.c_str());
}

void ScreenModelViewer::GenerateTangents() {
    if (!model) return;
    model->CalculateTangents();
    model->RecreateBuffers();
    RefreshAfterModelChange();
}

void ScreenModelViewer::GenerateNormals() {
    if (!model) return;
    model->CalculateNormals();
    model->RecreateBuffers();
    RefreshAfterModelChange();
}

void ScreenModelViewer::FlipAllNormals() {
    if (!model) return;
    for (ModelSurface* surface : model->surfaces) model_viewer::FlipNormals(surface);
    RefreshAfterModelChange();
}

void ScreenModelViewer::ScaleModel() {
    if (!model) return;
    EditorAskValue("EditValue: Enter Scale", "1.0", [this](const char* answer) {
        const float scale = static_cast<float>(atof(answer));
        if (!model || !(scale >= 0.00001f)) return;
        const float matrix[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1};
        model->Transform(matrix);
        RefreshAfterModelChange();
    });
}

void ScreenModelViewer::ReverseAllTriangles() {
    if (!model) return;
    for (ModelSurface* surface : model->surfaces) model_viewer::ReverseTriangleOrder(surface);
    RefreshAfterModelChange();
}

void ScreenModelViewer::SaveModel() {
    if (!model) return;
    const String path = FindFileInSearchPaths(model->name.c_str());
    const bool saved = WriteModelFile(model, path.c_str());
    ShowPopup(saved ? "Save Successful" : "Save Failed", path.c_str());
}

void ScreenModelViewer::SaveModelAs() {
    if (!model) return;
    EditorChooseFile("res://models/", "*.model;*.xml", kEditorChooseSave, nullptr, [this](const char* answer) {
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Selected '%s'\n", answer);
        if (!model) return;
        // The dialog names resources below "res://data/", the content's own folder.
        const String path =
            model_viewer::SaveAsFileName(ScreenStageEditor::StripNativeDialogPrefix(answer, false).c_str());
        WriteModelFile(model, path.c_str());
    });
}

void ScreenModelViewer::LoadAndSaveAllModels() {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles("models", "*.model", true);
    if (!files) return;
    bool shown_changed = false;
    for (int i = 0; i < files->count; i++) {
        Model* loaded = ModelManager::GetModel(files->items[i]);
        if (!loaded) continue;
        if (loaded->Validate()) {
            loaded->Optimize();
            const String path = FindFileInSearchPaths(loaded->name.c_str());
            if (dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path.c_str())) {
                WriteModelFile(loaded, path.c_str());
            }
        } else {
            FrameworkServices::Instance().PrintWarning("Model '%s' is not valid.", loaded->name.c_str());
        }
        if (loaded == model) shown_changed = true;
        ModelManager::ReleaseModel(loaded);
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
    // The shown model comes from the same manager and was optimised too: its instance and
    // vertex selection are rebuilt from the new data.
    if (shown_changed) RefreshAfterModelChange();
}
