// The material overrides screen: gathering the overrides from the type or the actor, the live
// preview, the colour and texture pickers, and the write-back when the screen is left.
#include "framework/editor/screen_model_material_overrides.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/render/actor_renderer.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_set.h"

namespace {

const float kTransitionSpeed = 4.0f;
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kPendingTint[4] = {0.2f, 1.0f, 0.3f, 1.0f};
const int kSummaryLimit = 64;
const int32_t kKeyEnter = 13;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

String Format(const char* pattern, const char* a, const char* b = nullptr) {
    String text;
    if (b) {
        text.AppendFormat(pattern, a, b);
    } else {
        text.AppendFormat(pattern, a);
    }
    return text;
}

void SetTint(UIComp* comp, const float* tint) {
    if (comp) memcpy(comp->color, tint, sizeof comp->color);
}

}  // namespace

const char* const ScreenModelMaterialOverrides::kSlotNames[6] = {"diffuse", "normal", "specular",
                                                                 "glow",    "sphere", "custom"};

ScreenModelMaterialOverrides::ScreenModelMaterialOverrides() {
    SetName(kName);
    preview.delegate_name = "Editor";
}

ScreenModelMaterialOverrides::~ScreenModelMaterialOverrides() { preview.Release(); }

bool ScreenModelMaterialOverrides::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    actor_type = ActorType::GetActorTypeCount() > 0 ? ActorType::GetActorTypeAt(0) : nullptr;
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

KeyValueStore* ScreenModelMaterialOverrides::GetSourceStore() const {
    if (actor) return &actor->key_values;
    return actor_type ? &actor_type->custom_key_values : nullptr;
}

ModelSurfaceMaterial* ScreenModelMaterialOverrides::FindModelMaterial() const {
    if (!actor_type || !actor_type->model || selected_material.IsEmpty()) return nullptr;
    for (ModelSurfaceMaterial* material : actor_type->model->materials) {
        if (material && Is(material->name.c_str(), selected_material.c_str())) return material;
    }
    return nullptr;
}

void ScreenModelMaterialOverrides::Gather() {
    overrides.Clear();
    const KeyValueStore* source = GetSourceStore();
    if (!source) return;
    for (int i = 0; i < source->GetCount(); i++) {
        const KeyValue* value = source->GetKeyValueAt(i);
        const char* name = value ? value->GetName() : nullptr;
        // The glow colours are gathered too: the glow picker then starts from the stored glow,
        // and writing back never replaces a stored glow by the picker's white.
        if (TextStartsWith(name, "mtl_") || TextStartsWith(name, "color_material_") ||
            TextStartsWith(name, "color_glow_material_")) {
            overrides.AddKeyValue(value->Clone());
        }
    }
}

void ScreenModelMaterialOverrides::ShowInPreview() {
    preview.SetActorType(actor_type);
    if (SOActor* shown = preview.GetFocusActor()) {
        shown->key_values.MergeFrom(&overrides);
        shown->RefreshRenderer();
    }
    preview.paused = true;
}

void ScreenModelMaterialOverrides::Refresh() {
    if (!actor_type || !actor_type->model || actor_type->model->materials.Count() == 0) return;
    Model* model = actor_type->model;
    ScreenManager& screens = Screens();

    if (UICompDropDownList* list = GetComp<UICompDropDownList>("Materials")) {
        list->RemoveAllLines();
        int found = -1;
        for (int i = 0; i < model->materials.Count(); i++) {
            const char* name = model->materials[i] ? model->materials[i]->name.c_str() : "";
            list->AddLine(name, name);
            if (found < 0 && !selected_material.IsEmpty() && Is(name, selected_material.c_str())) found = i;
        }
        list->SetSelectedIndex(found < 0 ? 0 : found);
        if (selected_material.IsEmpty()) {
            const UICompDropDownList::Line* line = list->GetLine(0);
            if (line && line->id.c_str()) selected_material = line->id.c_str();
        }
    } else if (selected_material.IsEmpty() && model->materials[0]) {
        selected_material = model->materials[0]->name.c_str();
    }

    ModelSurfaceMaterial* material = FindModelMaterial();
    if (material) {
        const color_t own = {material->color[0], material->color[1], material->color[2], material->color[3]};
        const color_t color =
            overrides.GetKeyValueColor(Format("color_material_%s", selected_material.c_str()).c_str(), own);
        const color_t white = {1.0f, 1.0f, 1.0f, 1.0f};
        const color_t glow =
            overrides.GetKeyValueColor(Format("color_glow_material_%s", selected_material.c_str()).c_str(), white);
        const float color_tint[4] = {color.r, color.g, color.b, color.a};
        const float glow_tint[4] = {glow.r, glow.g, glow.b, glow.a};
        SetTint(GetComp("MaterialColor"), color_tint);
        SetTint(GetComp("MaterialGlowColor"), glow_tint);
    }

    screens.SetCompText(GetComp("KeyValueStore"), "Resulting Key Values... (%s)",
                        overrides.GetSummaryText(kSummaryLimit).c_str());

    SOActor* shown = preview.GetFocusActor();
    if (!material || !shown) return;
    const ModelInstanceRecord* surface = nullptr;
    if (const ModelInstance* instance = shown->render_instance) {
        for (int i = 0; i < instance->record_count; i++) {
            const ModelInstanceRecord& record = instance->records[i];
            if (record.material && Is(record.material->name.c_str(), selected_material.c_str())) {
                surface = &record;
                break;
            }
        }
    }
    for (int slot = 1; slot <= 6; slot++) {
        UIComp* row = GetComp(Format("Texture_%s", kSlotNames[slot - 1]).c_str());
        if (!row) continue;
        if (surface) {
            const dr_bitmap_t* bitmap = surface->material->textures[slot].bitmap;
            screens.SetCompText(row, "%s", bitmap && bitmap->name ? bitmap->name : "");
        } else {
            screens.SetCompText(row, "%s", "(Not overridden)");
        }
        screens.SetCompVisible(row, material->textures[slot].bitmap != nullptr);
    }
}

void ScreenModelMaterialOverrides::PickColor(const char* key_pattern, const float* default_color, const char* title,
                                             const char* reply_key) {
    if (selected_material.IsEmpty()) return;
    const String key = Format(key_pattern, selected_material.c_str());
    const color_t fallback = {default_color[0], default_color[1], default_color[2], default_color[3]};
    const color_t current = overrides.GetKeyValueColor(key.c_str(), fallback);
    KeyValueColor* stored = overrides.SetKeyValueColor(key.c_str(), current.r, current.g, current.b, current.a);
    if (!stored) return;
    const float initial[4] = {current.r, current.g, current.b, current.a};
    ScreenColorPicker::Show(title, this, reply_key, initial, &stored->red);
    Screens().SendScreenMessageByName("ColorPicker", "PanelOffset", "-0.25,0");
}

void ScreenModelMaterialOverrides::WhitenEditboxes() {
    if (!ui_set) return;
    for (UIComp* comp : ui_set->components) {
        if (comp && comp->type == UICOMP_EDITBOX) SetTint(comp, kWhite);
    }
}

void ScreenModelMaterialOverrides::OnUpdate(float dt) {
    if (Screens().GetScreenFromTop(0) != this) {
        if (SOActor* shown = preview.GetFocusActor()) {
            shown->key_values.MergeFrom(&overrides);
            shown->RefreshRenderer();
        }
    }
    preview.Update(dt);
}

void ScreenModelMaterialOverrides::OnDrawComp(UIComp* comp) {
    if (comp && Is(comp->name.text, "Preview") && actor_type) preview.DrawToComp(comp, false, 0.0f);
}

void ScreenModelMaterialOverrides::OnEnter() {
    Gather();
    Refresh();
    if (!actor_type || !actor_type->model) {
        ScreenEditorPopup::Show("No 3D Model", "ActorType doesn't have initial model.", nullptr, nullptr, nullptr,
                                nullptr, nullptr);
        Screens().PopScreen(this);
    }
}

void ScreenModelMaterialOverrides::OnBecameTop() {
    // A screen that refused its type on entry is leaving: it loads no preview.
    if (leaving || !actor_type || !actor_type->model || !Screens().IsScreenInStack(this)) return;
    ShowInPreview();
    Refresh();
}

void ScreenModelMaterialOverrides::OnLeave() {
    overrides.SetFlagOnAll(KEY_VALUE_FLAG_PERSISTENT, true);
    if (actor) {
        actor->key_values.MergeFrom(&overrides);
        if (ActorType* type = actor->GetActorType()) {
            if (type->renderer) type->renderer->ApplyMaterialOverrides(actor);
        }
        if (actor->stage) actor->stage->MarkStageObjectChunkModified(actor);
        actor = nullptr;
    } else if (actor_type) {
        actor_type->custom_key_values.MergeFrom(&overrides);
        actor_type = nullptr;
    }
    preview.Release();
}

void ScreenModelMaterialOverrides::OnBackAction() { Screens().PopScreen(this); }

void ScreenModelMaterialOverrides::OnEditboxKey(UICompEditbox* editbox, uint32_t character) {
    if (character == static_cast<uint32_t>(kKeyEnter)) {
        WhitenEditboxes();
    } else {
        SetTint(editbox, kPendingTint);
    }
}

bool ScreenModelMaterialOverrides::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    const char* name = comp->name.text;
    if (comp->type == UICOMP_EDITBOX) WhitenEditboxes();
    if (Is(name, "Back") || Is(name, "fader")) {
        Screens().PopScreen(this);
    } else if (Is(name, "Materials")) {
        if (UICompDropDownList* list = GetComp<UICompDropDownList>("Materials")) {
            const UICompDropDownList::Line* line = list->GetSelectedLine();
            selected_material = line && line->id.c_str() ? line->id.c_str() : "";
        }
        Refresh();
    } else if (Is(name, "KeyValueStore")) {
        editor_entry_points::OpenKeyValueStoreEditor(&overrides, nullptr, nullptr, true, true);
    } else if (Is(name, "Reset")) {
        Gather();
        ShowInPreview();
        Refresh();
    } else if (Is(name, "MaterialColor")) {
        const ModelSurfaceMaterial* material = FindModelMaterial();
        PickColor("color_material_%s", material ? material->color : kWhite, "Select Color Override", "Color");
    } else if (Is(name, "MaterialGlowColor")) {
        PickColor("color_glow_material_%s", kWhite, "Select Glow Color Override", "GlowColor");
    } else if (TextStartsWith(name, "Texture_")) {
        ScreenFilePicker::Show("models/textures", "*.png;*.jpg", true, name, true);
    } else {
        return false;
    }
    return true;
}

bool ScreenModelMaterialOverrides::OnEvent(const dr_event_t* event) {
    const bool taken = preview.HandleEvent(event);
    // Up and Down step the number of a focused value box, which then lands as Enter lands it.
    if (StepFocusedValueBox(this, event)) {
        WhitenEditboxes();
        return true;
    }
    if (event &&
        ((event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyEnter) || event->type == DR_EVENT_POINTER_DOWN)) {
        WhitenEditboxes();
    }
    return taken;
}

void ScreenModelMaterialOverrides::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "SetActorType")) {
        actor = nullptr;
        actor_type = ActorType::LoadActorTypeOnce(value);
        selected_material = "";
        Refresh();
    } else if (TextStartsWith(key, "Texture_")) {
        const String name = Format("mtl_tex_%s_%s", key + strlen("Texture_"), selected_material.c_str());
        dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_GetBitmap(value && *value ? value : "!NONE");
        overrides.SetKeyValueBitmap(name.c_str(), bitmap);
        ShowInPreview();
    }
}

void ScreenModelMaterialOverrides::OnScreenPointer(const char* key, void* value) {
    if (!Is(key, "SetActor")) return;
    actor = static_cast<SOActor*>(value);
    if (actor) {
        actor_type = actor->GetActorType();
        selected_material = "";
        Refresh();
    }
}
