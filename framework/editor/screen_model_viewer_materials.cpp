// The model viewer's "Materials" tab: the selected material's colours, shininess, render and
// blend modes, two-sided flag, tags and textures, the shader effect it resolves to, and the
// way to the shader effects screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/screen_model_viewer.h"
#include "framework/render/shader_effect_post_processing.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_dropdownlist.h"

namespace {

const char* const kSetTexturePrefix = "SetTexture_";
const char* const kRemoveTexturePrefix = "RemoveTexture_";
const char* const kRenderModes = "OPAQUE,TRANSPARENT";
const char* const kBlendModes = "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD";
// The texture slot names of component names, by slot; slots 0 and 6 share the empty name.
const char* const kSlotNames[ModelSurfaceMaterial::kTextureSlots] = {"", "Diffuse", "Normal", "Specular",
                                                                      "Glow", "SphereMap", ""};

ScreenManager& Screens() { return ScreenManager::Instance(); }
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool StartsWith(const char* text, const char* prefix) {
    return text && prefix && strncmp(text, prefix, strlen(prefix)) == 0;
}

void FillModes(UICompDropDownList* list, const char* modes, int selected) {
    if (!list) return;
    list->RemoveAllLines();
    const char* start = modes;
    while (start && *start) {
        const char* comma = strchr(start, ',');
        const size_t length = comma ? static_cast<size_t>(comma - start) : strlen(start);
        const String token = String::Format("%.*s", static_cast<int>(length), start);
        list->AddLine(token.c_str(), token.c_str());
        start = comma ? comma + 1 : nullptr;
    }
    list->SetSelectedIndex(selected);
}

}  // namespace

namespace model_viewer {

float ShininessSliderValue(float specular_power) {
    const float value = specular_power / 512.0f;
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

float SpecularPowerFromSlider(float value) { return value * 512.0f + 0.001f; }

String ShownTextureName(const char* name) {
    if (!name) return String("");
    const char* const pattern = "models/textures";
    const size_t pattern_length = strlen(pattern);
    String shown("");
    const char* at = name;
    while (const char* found = strstr(at, pattern)) {
        shown = String::Format("%s%.*s... ", shown.c_str(), static_cast<int>(found - at), at);
        at = found + pattern_length;
    }
    return String::Format("%s%s", shown.c_str(), at);
}

}  // namespace model_viewer

int ScreenModelViewer::GetSelectedMaterialIndex() const {
    if (!model) return -1;
    int index = 0;
    const UICompDropDownList* list = GetComp<UICompDropDownList>("Materials");
    const UICompDropDownList::Line* line = list ? list->GetSelectedLine() : nullptr;
    if (line) index = atoi(line->id.c_str());
    return index >= 0 && index < model->materials.Count() ? index : -1;
}

ModelSurfaceMaterial* ScreenModelViewer::GetSelectedMaterial() const {
    const int index = GetSelectedMaterialIndex();
    return index >= 0 ? model->materials[index] : nullptr;
}

void ScreenModelViewer::FillMaterialDetails() {
    ModelSurfaceMaterial* material = GetSelectedMaterial();
    if (!material) return;
    ScreenManager& screens = Screens();
    const SurfaceShaderEffect* effect =
        SurfaceEffectRegistry::FindSurfaceMaterialEffectForLights(material, model->IsSkinned(), &instance.lighting);
    screens.SetCompText(GetComp("Material_resolved_shader_effect"), "%s", effect ? effect->name.c_str() : "NONE");
    const String tags = material->tags.ToString();
    screens.SetCompText(GetComp("Material_tags"), "%s", tags.IsEmpty() ? "(NONE)" : tags.c_str());
    for (int slot = 0; slot < ModelSurfaceMaterial::kTextureSlots; slot++) {
        const dr_bitmap_t* bitmap = material->textures[slot].bitmap;
        const String button = String::Format("%s%s", kSetTexturePrefix, kSlotNames[slot]);
        if (bitmap && bitmap->name) {
            screens.SetCompText(GetComp(button.c_str()), "%s", model_viewer::ShownTextureName(bitmap->name).c_str());
        } else {
            screens.SetCompText(GetComp(button.c_str()), "Browse...");
        }
    }
    FillModes(GetComp<UICompDropDownList>("RenderMode"), kRenderModes, material->render_mode);
    FillModes(GetComp<UICompDropDownList>("BlendMode"), kBlendModes, material->blend_mode);
    screens.SetSliderValue(GetComp("Material_specular_shininess"),
                           model_viewer::ShininessSliderValue(material->specular_power));
}

namespace {

// A slot takes the bitmap with a reference of its own and gives up the one it held, so that
// freeing the model (which releases every slot's bitmap once) stays balanced, also when one
// bitmap fills two slots.
void PutTexture(ModelSurfaceMaterial* material, int slot, dr_bitmap_t* bitmap, bool add_reference) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    dr_bitmap_t* previous = material->textures[slot].bitmap;
    if (bitmap && add_reference && g && g->DR_Graphics_IncreaseBitmapReferenceCount) {
        const int one = 1;
        g->DR_Graphics_IncreaseBitmapReferenceCount(bitmap, &one);
    }
    material->textures[slot].bitmap = bitmap;
    if (previous && g && g->DR_Graphics_ReleaseBitmap) g->DR_Graphics_ReleaseBitmap(previous);
}

}  // namespace

void ScreenModelViewer::SetTexture(const char* slot_name, dr_bitmap_t* bitmap) {
    ModelSurfaceMaterial* material = GetSelectedMaterial();
    if (!material || !slot_name) {
        // The caller's reference is given back when no slot takes it.
        if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
        return;
    }
    int slot = -1;
    if (!*slot_name) {
        slot = ModelSurfaceMaterial::NO_TEXTURE;
    } else {
        for (int i = 1; i <= 5; i++) {
            if (Is(slot_name, kSlotNames[i])) slot = i;
        }
    }
    if (slot < 0) {
        if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
        return;
    }
    PutTexture(material, slot, bitmap, false);
    if (slot == ModelSurfaceMaterial::NO_TEXTURE) PutTexture(material, ModelSurfaceMaterial::CUSTOM, bitmap, true);
    if (slot == ModelSurfaceMaterial::DIFFUSE) material->has_alpha = bitmap && (bitmap->flags & 1) != 0;
    RefreshModelDetails();
    RefreshAfterModelChange();
}

void ScreenModelViewer::BrowseTexture(const char* slot_name) {
    if (!GetSelectedMaterial()) return;
    const String key = String::Format("%s%s", kSetTexturePrefix, slot_name ? slot_name : "");
    ScreenFilePicker::Show("models/textures", "*.png;*.jpg", true, key.c_str(), false);
}

bool ScreenModelViewer::OnMaterialClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : nullptr;
    if (!name) return false;
    ScreenManager& screens = Screens();
    if (Is(name, "ShaderEffects")) {
        Screen* effects = Screen::FindScreen("ShaderEffects");
        if (effects) {
            screens.SendScreenPointer(effects, "model", model);
            screens.SendScreenPointer(effects, "material", GetSelectedMaterial());
            screens.PushScreen(effects);
        }
        return true;
    }
    if (Is(name, "ReloadShaders")) {
        StandardShaderEffects::Reload();
        RefreshAfterModelChange();
        return true;
    }
    if (Is(name, "Materials")) {
        RefreshModelDetails();
        return true;
    }
    ModelSurfaceMaterial* material = GetSelectedMaterial();
    const bool material_control = StartsWith(name, kSetTexturePrefix) || StartsWith(name, kRemoveTexturePrefix) ||
                                  Is(name, "RenderMode") || Is(name, "BlendMode") ||
                                  Is(name, "Material_specular_shininess") || Is(name, "Material_two_sided") ||
                                  Is(name, "MaterialColor") || Is(name, "Material_specular_color") ||
                                  Is(name, "Material_tags");
    if (!material_control) return false;
    if (!material) return true;
    if (StartsWith(name, kSetTexturePrefix)) {
        BrowseTexture(name + strlen(kSetTexturePrefix));
    } else if (StartsWith(name, kRemoveTexturePrefix)) {
        SetTexture(name + strlen(kRemoveTexturePrefix), nullptr);
    } else if (Is(name, "RenderMode")) {
        const UICompDropDownList* list = GetComp<UICompDropDownList>("RenderMode");
        material->render_mode = list ? list->GetSelectedIndex() : 0;
        model->UpdateMaterialShaderEffects();
    } else if (Is(name, "BlendMode")) {
        const UICompDropDownList* list = GetComp<UICompDropDownList>("BlendMode");
        material->blend_mode = list ? list->GetSelectedIndex() : 3;
        model->UpdateMaterialShaderEffects();
    } else if (Is(name, "Material_specular_shininess")) {
        material->specular_power = model_viewer::SpecularPowerFromSlider(screens.GetSliderValue(comp));
        model->UpdateMaterialShaderEffects();
    } else if (Is(name, "Material_two_sided")) {
        material->two_sided = screens.GetCheckboxValue(comp, false);
    } else if (Is(name, "MaterialColor")) {
        memcpy(material_color_preview, material->color, sizeof material_color_preview);
        previewed_material = material;
        ScreenColorPicker::Show("Material Color", this, "MaterialColor", material->color, material_color_preview);
    } else if (Is(name, "Material_specular_color")) {
        ScreenColorPicker::Show("Specular Color", this, "MaterialSpecularColor", material->specular, material->specular);
    } else if (Is(name, "Material_tags")) {
        ScreenEditorTagSelector::Show("Material Tags", this, "Material_tags", &material->tags);
    }
    return true;
}

bool ScreenModelViewer::OnMaterialMessage(const char* key, const char* value) {
    if (!key) return false;
    ModelSurfaceMaterial* material = GetSelectedMaterial();
    if (Is(key, "MaterialColor") || Is(key, "MaterialSpecularColor")) {
        if (!material) return true;
        color_t parsed = {1.0f, 1.0f, 1.0f, 1.0f};
        ParseColorFloats(&parsed, value);
        float* target = Is(key, "MaterialColor") ? material->color : material->specular;
        target[0] = parsed.r;
        target[1] = parsed.g;
        target[2] = parsed.b;
        target[3] = parsed.a;
        if (Is(key, "MaterialColor")) {
            previewed_material = nullptr;
            RefreshModelDetails();
        }
        return true;
    }
    if (StartsWith(key, kSetTexturePrefix)) {
        dr_bitmap_t* bitmap = nullptr;
        if (value && *value && dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap) {
            bitmap = dr->graphics->DR_Graphics_LoadBitmap(value, 4);
        }
        SetTexture(key + strlen(kSetTexturePrefix), bitmap);
        RefreshModelDetails();
        return true;
    }
    return false;
}

void ScreenModelViewer::UpdateMaterialControls() {
    ScreenManager& screens = Screens();
    // The live preview of the material colour reaches every surface drawn with the material.
    const ScreenColorPickerRequest& picker = ScreenColorPicker::GetRequest();
    if (previewed_material && picker.shown && picker.edited_color == material_color_preview) {
        for (int i = 0; i < instance.record_count; i++) {
            ModelInstanceRecord& record = instance.records[i];
            const ModelSurfaceMaterial* material = record.material ? record.material
                                                   : record.surface ? record.surface->material
                                                                    : nullptr;
            if (material == previewed_material) memcpy(record.color, material_color_preview, sizeof record.color);
        }
    }
    const ModelSurfaceMaterial* material = GetSelectedMaterial();
    if (!material) return;
    if (UICompButton* color = GetComp<UICompButton>("MaterialColor")) {
        memcpy(color->icon_color, material->color, sizeof color->icon_color);
    }
    if (UICompButton* specular = GetComp<UICompButton>("Material_specular_color")) {
        memcpy(specular->icon_color, material->specular, sizeof specular->icon_color);
    }
    screens.SetCheckboxValue(GetComp("Material_two_sided"), material->two_sided);
}

void ScreenModelViewer::OnBecameTop() {
    if (ModelSurfaceMaterial* material = GetSelectedMaterial()) {
        if (strstr(material->tags.ToString().c_str(), "TWO_SIDED")) {
            material->tags.RemoveTag("TWO_SIDED");
            material->two_sided = true;
        }
    }
    RefreshAfterModelChange();
}
