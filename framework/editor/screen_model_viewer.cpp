// The model viewer's screen: loading, entering and leaving, the shown model and its instance,
// the tabs, statistics, surface and bone lists, the animation slots, messages and clicks.
#include "framework/editor/screen_model_viewer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/render/shader_effect.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_set.h"

namespace {

const int kKeyShift = 16;
const char* const kModelsPrefix = "models/";
const char* const kLoadAnimationPrefix = "LoadAnimationSequence_";
const char* const kAdditivePrefix = "ConvertAnimationSequenceToAdditive_";
const float kWhite[4] = {1, 1, 1, 1};

ScreenManager& Screens() { return ScreenManager::Instance(); }
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool StartsWith(const char* text, const char* prefix) {
    return text && prefix && strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

namespace model_viewer {

String ShownModelName(const char* name) {
    if (!name) return String("");
    if (strncmp(name, kModelsPrefix, 7) == 0) return String(name + 7);
    return String(name);
}

int AdditiveSlotFromName(const char* name) {
    if (!name || strlen(name) >= 64) return -1;
    const char* first = strchr(name, '_');
    if (!first) return -1;
    char part[64];
    size_t length = 0;
    for (const char* c = first + 1; *c && *c != '_' && length + 1 < sizeof part; c++) part[length++] = *c;
    part[length] = 0;
    return atoi(part);
}

}  // namespace model_viewer

ScreenModelViewer::ScreenModelViewer() { SetName(kName); }

ScreenModelViewer::~ScreenModelViewer() {
    instance.Init(nullptr, nullptr);
    delete pose;
    pose = nullptr;
    for (AnimationSlot& slot : slots) slot.animation = SkeletonAnimation::Free(slot.animation);
}

bool ScreenModelViewer::OnLoad() {
    // Available in every environment: artists check models in release builds as well.
    LoadUI("editor/ui");
    model = nullptr;
    for (AnimationSlot& slot : slots) {
        slot.animation = SkeletonAnimation::Free(slot.animation);
        slot.blend_factor = 1.0f;
        slot.time = 0.0f;
    }
    SetModel(nullptr);
    SetAnimation(0, nullptr);
    SetAnimation(1, nullptr);
    draw_scale = 1.0f;
    for (int i = 0; i < 3; i++) rotation[i] = pan[i] = 0.0f;
    const float ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    const float background[4] = {0.0f, 0.1f, 0.0f, 1.0f};
    const float light_position[3] = {60.0f, -110.0f, -138.0f};
    memcpy(ambient_light_color, ambient, sizeof ambient);
    memcpy(background_color, background, sizeof background);
    memcpy(point_light_position, light_position, sizeof light_position);
    memcpy(point_light_color, kWhite, sizeof kWhite);
    point_light_radius = 500.0f;
    memcpy(directional_light_color, kWhite, sizeof kWhite);
    ResetLightingControls();
    opaque = false;
    selector_navigation_off = true;
    return true;
}

void ScreenModelViewer::ResetLightingControls() {
    Screens().SetCompText(GetComp("PointLight_intensity"), "1");
    Screens().SetCompText(GetComp("DirectionalLight_intensity"), "1");
    Screens().SetCompText(GetComp("PointLight_radius"), "500");
    Screens().SetCheckboxValue(GetComp("LightingEnabledDirectional"), true);
    Screens().SetCheckboxValue(GetComp("LightingEnabledPoint"), true);
}

void ScreenModelViewer::OnEnter() {
    ShowTab("File");
    camera_position[0] = 0.0f;
    camera_position[1] = 0.0f;
    camera_position[2] = -400.0f;
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    registry.fog_color[3] = 0.0f;
    Screens().SetCompText(GetComp("Scene_fog_range"), "%0.f..%0.f", registry.fog_range_density[0],
                          registry.fog_range_density[1]);
}

void ScreenModelViewer::OnLeave() {
    SetModel(nullptr);
    ScreenManager& screens = Screens();
    if (screens.IsNamedScreenInStack("StageEditor") && !screens.IsNamedScreenInStack("ActorTypeEditor")) {
        screens.SendScreenMessageByName("StageEditor", "SetStageFromTopUndoState", "");
    }
}

void ScreenModelViewer::SetModel(Model* new_model) {
    model = new_model;
    Screens().SetCompVisible(GetComp("ModelDetails"), model != nullptr);
    instance.Init(nullptr, nullptr);
    delete pose;
    pose = nullptr;
    selected_surface = -1;
    selected_vertex = -1;
    if (!model) return;
    if (model->IsSkinned() && model->skeleton) pose = SkeletonPose::Create(model->skeleton);
    instance.Init(model, pose);
    for (int i = 0; i < 2; i++) {
        if (slots[i].animation && !slots[i].animation->IsCompatibleWith(model->skeleton)) SetAnimation(i, nullptr);
    }
    Screens().SetCompText(GetComp("ModelName"), "%s", model_viewer::ShownModelName(model->name.c_str()).c_str());
    model->RecreateBuffers();
    instance.Refresh();
    instance.AssignShaderEffects();
    memcpy(instance.lighting.ambient, ambient_light_color, sizeof ambient_light_color);
    RefreshModelDetails();
    const float fitted = 10.0f / model->sphere_radius;
    if (std::isfinite(fitted)) Screens().SetSliderValue(GetComp("DrawScale"), fitted);
    FrameModel(std::isfinite(fitted) ? fitted * 16.0f : 1.0f);
    RefreshBoneList();
    ShowBoneInfo(0);
}

void ScreenModelViewer::FrameModel(float scale) {
    // Seen from the front and a little above, turned a third of the way to its left side (the
    // model's -z is up and +x forward; the camera looks along +z), with the middle of its
    // bounding sphere at the middle of the view.
    rotation[0] = model_viewer::kFramedPitch;
    rotation[1] = 0.0f;
    rotation[2] = model_viewer::kFramedYaw;
    for (int i = 0; i < 3; i++) pan[i] = 0.0f;
    if (!model) return;
    float world[16];
    model_viewer::BuildModelTransform(pan, scale, rotation, world);
    const float* c = model->sphere_center;
    for (int r = 0; r < 3; r++) pan[r] = -(world[4 * r] * c[0] + world[4 * r + 1] * c[1] + world[4 * r + 2] * c[2]);
}

void ScreenModelViewer::RefreshAfterModelChange() {
    if (!model) return;
    model->RecreateBuffers();
    float saved_rotation[3], saved_pan[3];
    memcpy(saved_rotation, rotation, sizeof rotation);
    memcpy(saved_pan, pan, sizeof pan);
    UIComp* slider = GetComp("DrawScale");
    const float saved_scale = slider ? Screens().GetSliderValue(slider) : NAN;
    Model* shown = model;
    SetModel(nullptr);
    SetModel(shown);
    memcpy(rotation, saved_rotation, sizeof rotation);
    memcpy(pan, saved_pan, sizeof pan);
    if (std::isfinite(saved_scale)) Screens().SetSliderValue(slider, saved_scale);
}

ModelSurface* ScreenModelViewer::GetSelectedSurface() const {
    if (!model) return nullptr;
    int index = 0;
    const UICompDropDownList* list = GetComp<UICompDropDownList>("Surfaces");
    const UICompDropDownList::Line* line = list ? list->GetSelectedLine() : nullptr;
    if (line) index = atoi(line->id.c_str());
    if (index < 0 || index >= model->surfaces.Count()) return nullptr;
    return model->surfaces[index];
}

void ScreenModelViewer::RefreshModelDetails() {
    if (!model) return;
    ScreenManager& screens = Screens();
    RefreshVertexInfo();
    for (int i = 0; i < instance.record_count; i++) {
        ModelInstanceRecord& record = instance.records[i];
        const ModelSurfaceMaterial* material = record.material ? record.material
                                               : record.surface ? record.surface->material
                                                                : nullptr;
        if (material) memcpy(record.color, material->color, sizeof record.color);
    }
    const int bones = model->skeleton ? model->skeleton->bones.Count() : 0;
    screens.SetCompText(GetComp("ModelVertices"), "Vertices: %d", model->GetVertexCount());
    screens.SetCompText(GetComp("ModelTriangles"), "Triangles: %d", model->GetTriangleCount());
    screens.SetCompText(GetComp("ModelSurfaces"), "Surfaces: %d", model->surfaces.Count());
    screens.SetCompText(GetComp("ModelBones"), "Bones: %d", bones);
    screens.SetCompText(GetComp("NumberOfBones"), "%d Bones", bones);
    screens.SetCompText(GetComp("ModelVertexWeights"), "Vertex Weights: %d", model->GetVertexWeightCount());
    if (UICompDropDownList* surfaces = GetComp<UICompDropDownList>("Surfaces")) {
        // The list keeps its selected index over the refill.
        surfaces->RemoveAllLines();
        for (int i = 0; i < model->surfaces.Count(); i++) {
            char id[16];
            snprintf(id, sizeof id, "%d", i);
            surfaces->AddLine(id, model->surfaces[i]->name.c_str());
        }
        const int index = surfaces->GetSelectedIndex();
        if (model->surfaces.Count() > 0 && index >= 0 && index < model->surfaces.Count()) {
            const ModelSurface* surface = model->surfaces[index];
            const SurfaceShaderEffect* effect = surface->material ? surface->material->shader_effect : nullptr;
            screens.SetCompText(GetComp("Surface_num_vertices"), "Vertices: %d", surface->vertex_count);
            screens.SetCompText(GetComp("Surface_num_triangles"), "Triangles: %d", surface->index_count / 3);
            screens.SetCompText(GetComp("Surface_num_vertex_weights"), "Vertex Weights: %d",
                                surface->vertex_weight_count);
            screens.SetCompText(GetComp("Surface_shader_effect"), "Shader Effect: %s",
                                effect ? effect->name.c_str() : "NONE");
        }
    }
    if (UICompDropDownList* materials = GetComp<UICompDropDownList>("Materials")) {
        materials->RemoveAllLines();
        for (int i = 0; i < model->materials.Count(); i++) {
            char id[16];
            snprintf(id, sizeof id, "%d", i);
            materials->AddLine(id, model->materials[i]->name.c_str());
        }
    }
    if (GetSelectedMaterial()) FillMaterialDetails();
}

void ScreenModelViewer::RefreshBoneList() {
    UICompListbox* bones = GetComp<UICompListbox>("Bones");
    UICompDropDownList* groups = GetComp<UICompDropDownList>("BoneGroups");
    if (!bones || !groups) return;
    bones->RemoveAllLines();
    groups->RemoveAllLines();
    if (!model || !model->skeleton) return;
    const Skeleton* skeleton = model->skeleton;
    for (const SkeletonBone* bone : skeleton->bones) bones->AddLine(nullptr, "%s", bone->name.c_str());
    bones->SetSelectedIndex(0);
    for (const BoneGroup* group : skeleton->bone_groups) groups->AddLine(group->name.c_str(), group->name.c_str());
    Screens().SetCompText(GetComp("Skeleton_name"), "%s", skeleton->name.c_str());
}

void ScreenModelViewer::ShowBoneInfo(int index) {
    ScreenManager& screens = Screens();
    const Skeleton* skeleton = model ? model->skeleton : nullptr;
    if (!skeleton || index < 0 || index >= skeleton->bones.Count()) {
        screens.SetCompVisible(GetComp("BoneInfoGroup"), false);
        return;
    }
    const SkeletonBone* bone = skeleton->bones[index];
    screens.SetCompVisible(GetComp("BoneInfoGroup"), true);
    screens.SetCompText(GetComp("BoneId"), "%s", bone->name.c_str());
    const char* parent = bone->parent ? bone->parent->name.c_str() : "";
    screens.SetCompText(GetComp("BoneParentId"), "%s", parent && *parent ? parent : "<no parent>");
    const float* m = bone->rest;
    screens.SetCompText(GetComp("BonePosition"), "x=%.2f y=%.2f z=%.2f", m[3], m[7], m[11]);
    screens.SetCompText(GetComp("BoneRotation"),
                        "x-axis: (%.2f %.2f %.2f)\ny-axis: (%.2f %.2f %.2f)\nz-axis: (%.2f %.2f %.2f)\n", m[0], m[1],
                        m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
}

void ScreenModelViewer::SetAnimation(int slot, SkeletonAnimation* animation) {
    if (slot < 0 || slot > 1) {
        SkeletonAnimation::Free(animation);
        return;
    }
    AnimationSlot& target = slots[slot];
    if (animation && model && model->skeleton && !animation->IsCompatibleWith(model->skeleton)) {
        animation->BindToSkeleton(model->skeleton);
    }
    if (target.animation != animation) SkeletonAnimation::Free(target.animation);
    target.animation = animation;
    target.blend_factor = 1.0f;
    target.time = 0.0f;
    ScreenManager& screens = Screens();
    char name[64];
    snprintf(name, sizeof name, "Animation_%d_controls", slot);
    screens.SetCompVisible(GetComp(name), animation != nullptr);
    snprintf(name, sizeof name, "LoadAnimationSequence_%d", slot);
    screens.SetCompText(GetComp(name), "%s", animation ? animation->animation_name.c_str() : "Load Animation...");
    snprintf(name, sizeof name, "Animation_%d_length", slot);
    screens.SetCompText(GetComp(name), "%.2f", animation ? animation->length : 0.0f);
}

void ScreenModelViewer::UpdateAnimations(float dt) {
    ScreenManager& screens = Screens();
    const float speed = screens.GetSliderValue(GetComp("Speed"));
    for (int i = 0; i < 2; i++) {
        AnimationSlot& slot = slots[i];
        if (!slot.animation) continue;
        char name[64];
        snprintf(name, sizeof name, "Animation_%d_play", i);
        if (!screens.GetCheckboxValue(GetComp(name), false)) continue;
        const float length = slot.animation->length;
        slot.time += 2.0f * speed * dt;
        if (slot.time > length) slot.time -= length;
        const float key = slot.time / length;
        snprintf(name, sizeof name, "Animation_%d_key", i);
        if (std::isfinite(key)) screens.SetSliderValue(GetComp(name), key);
    }
}

void ScreenModelViewer::ShowTab(const char* tab_name) {
    current_tab = tab_name ? tab_name : "";
    Screens().SetCompText(GetComp("TabTitle"), "%s", tab_name ? tab_name : "");
    if (!ui_set) return;
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        UIComp* comp = ui_set->GetComponent(i);
        const char* name = comp ? comp->name.c_str() : nullptr;
        if (!name) continue;
        if (StartsWith(name, "Tab_")) {
            comp->active = !(tab_name && strcmp(name + 4, tab_name) == 0);
        } else if (StartsWith(name, "TabGroup_")) {
            comp->SetVisible(tab_name && strcmp(name + 9, tab_name) == 0);
        }
    }
}

void ScreenModelViewer::UpdateSkeletonName() {
    // Only an existing box holding a new, non-empty name renames the skeleton: animations are
    // matched to it by the name's hash, so an empty or missing box must not rename it.
    if (!model || !model->skeleton) return;
    const UIComp* box = GetComp("Skeleton_name");
    if (!box) return;
    const String text = Screens().GetCompText(box, "");
    if (text.IsEmpty() || strcmp(text.c_str(), model->skeleton->name.c_str()) == 0) return;
    model->skeleton->SetName(text.c_str());
}

void ScreenModelViewer::OnUpdate(float dt) {
    ScreenManager& screens = Screens();
    const bool skeleton = model && model->skeleton;
    screens.SetCompVisible(GetComp("Tab_Skeleton"), skeleton);
    screens.SetCompVisible(GetComp("Tab_Animation"), skeleton);
    for (const char* name : {"Tab_Materials", "Tab_Surfaces", "ReloadModel", "SaveModel", "SaveModelAs",
                             "model_details"}) {
        screens.SetCompVisible(GetComp(name), model != nullptr);
    }
    UpdateAnimations(dt);
    UpdateColorSwatches();
    UpdateMaterialControls();
    UpdateSkeletonName();
    ReadLightEditboxes();
    UpdateLightKeys(dt);
}

bool ScreenModelViewer::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : nullptr;
    if (!name) return false;
    if (StartsWith(name, "Tab_")) {
        ShowTab(name + 4);
        return true;
    }
    if (Is(name, "Exit")) {
        Screens().PopScreen(this);
    } else if (Is(name, "LoadModel")) {
        const bool shift = dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyShift) != 0;
        ScreenFilePicker::Show("models/", shift ? "*.model;*.xml" : "*.model", true, "LoadModel", false);
    } else if (StartsWith(name, kLoadAnimationPrefix)) {
        if (model && model->skeleton) {
            const char* skeleton = model->skeleton->name.c_str();
            const String wildcard = String::Format("%s*.anim;%s*.xml", skeleton, skeleton);
            ScreenFilePicker::Show("models/animations", wildcard.c_str(), false, name, false);
        }
    } else if (StartsWith(name, kAdditivePrefix)) {
        const int slot = model && model->skeleton ? model_viewer::AdditiveSlotFromName(name) : -1;
        if (slot >= 0 && slot <= 1 && slots[slot].animation) slots[slot].animation->MakeAdditive();
    } else if (Is(name, "Bones")) {
        const UICompListbox* bones = GetComp<UICompListbox>("Bones");
        ShowBoneInfo(bones ? bones->GetSelectedIndex() : -1);
    } else if (Is(name, "Surfaces")) {
        RefreshModelDetails();
    } else if (Is(name, "ReloadModel")) {
        ReloadModel();
    } else if (Is(name, "OptimizeModel")) {
        OptimizeModel();
    } else if (Is(name, "GenerateTangentsAndBitangents")) {
        GenerateTangents();
    } else if (Is(name, "GenerateNormals")) {
        GenerateNormals();
    } else if (Is(name, "FlipNormals")) {
        FlipAllNormals();
    } else if (Is(name, "ScaleModel")) {
        ScaleModel();
    } else if (Is(name, "ReverseTriangleOrder")) {
        ReverseAllTriangles();
    } else if (Is(name, "SaveModel")) {
        SaveModel();
    } else if (Is(name, "SaveModelAs")) {
        SaveModelAs();
    } else if (Is(name, "LoadAndSaveAllModels")) {
        LoadAndSaveAllModels();
    } else if (Is(name, "LightingEnabledPoint") || Is(name, "LightingEnabledDirectional")) {
        RefreshAfterModelChange();
    } else if (Is(name, "Vertex_prev") || Is(name, "Vertex_next")) {
        selected_vertex += Is(name, "Vertex_next") ? 1 : -1;
        RefreshVertexInfo();
    } else if (Is(name, "Scene_fog_range")) {
        ApplyFogRange(Screens().GetCompText(comp, "").c_str());
    } else if (Is(name, "AmbientLightColor")) {
        OpenColorPicker("Select Ambient Light Color", name, ambient_light_color);
    } else if (Is(name, "PointLightColor")) {
        OpenColorPicker("Point Light Color", name, point_light_color);
    } else if (Is(name, "DirectionalLightColor")) {
        OpenColorPicker("Directional Light Color", name, directional_light_color);
    } else if (Is(name, "BackgroundColor")) {
        OpenColorPicker("Select BackgroundColor", name, background_color);
    } else if (Is(name, "Scene_fog_color")) {
        OpenColorPicker("Fog Color", name, ShaderEffectRegistry::Instance().fog_color);
    } else {
        return OnMaterialClick(comp);
    }
    return true;
}

void ScreenModelViewer::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "LoadModel")) {
        SetModel(value ? ModelManager::GetModel(value) : nullptr);
    } else if (StartsWith(key, kLoadAnimationPrefix)) {
        const int slot = atoi(key + strlen(kLoadAnimationPrefix));
        if (slot != 0 && slot != 1) return;
        SkeletonAnimation* animation = SkeletonAnimation::LoadFromFile(value ? value : "");
        // A file that cannot be read gives an animation without frames, which nothing can
        // sample: the slot is emptied instead.
        if (animation && !animation->IsValid()) animation = SkeletonAnimation::Free(animation);
        SetAnimation(slot, animation);
    } else if (!ReadColorReply(key, value)) {
        OnMaterialMessage(key, value);
    }
}
