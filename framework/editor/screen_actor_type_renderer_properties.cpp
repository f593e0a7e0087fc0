// The renderer properties screen: the renderer, model, bitmap, blend mode, colour, decal type
// and shadow choices through the pickers, the typed and clamped numbers, the render flags, and
// the preview with the type's colour applied every frame.
#include "framework/editor/screen_actor_type_renderer_properties.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/editor/screen_actor_type_props_editor.h"
#include "framework/render/actor_renderer.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/factories.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int kKeyShift = 16;
const double kRadiansToDegrees = 57.29577951308232;
const double kDegreesToRadians = 0.017453292519943295;
const char* const kBlendModes = "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD";
const char* const kBitmapWildcard = "*.png;*.jpg;*.tga;*.bms";
const char* const kShadowMethods[3] = {"NONE", "COOKIE", "WRAP_ON_SURFACE"};

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool Named(const UIComp* comp, const char* name) { return comp && Is(comp->name.text, name); }
bool StartsWith(const char* text, const char* prefix) {
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

const char* BitmapName(const dr_bitmap_t* bitmap) { return bitmap && bitmap->name ? bitmap->name : "(none)"; }

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

int ColorByte(float value) { return static_cast<int>(value * 255.0f); }

Array<String> SplitAtCommas(const char* text) {
    Array<String> parts;
    std::string list = text;
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        parts.Add(String(list.substr(at, comma - at).c_str()));
        at = comma + 1;
    }
    return parts;
}

dr_bitmap_t* GetBitmapOrNull(const char* name) {
    if (!name || !dr || !dr->graphics || !dr->graphics->DR_Graphics_GetBitmap) return nullptr;
    return dr->graphics->DR_Graphics_GetBitmap(name);
}

// The check boxes and the flags they set.
struct Flag {
    const char* comp;
    bool ActorType::*value;
};
const Flag kFlags[6] = {
    {"Actor_cast_shadows", &ActorType::cast_shadows},
    {"Actor_receive_shadows", &ActorType::receive_shadows},
    {"Actor_has_reflection", &ActorType::has_reflection},
    {"Actor_allow_instancing", &ActorType::allow_instancing},
    {"Actor_allow_static_caching", &ActorType::allow_static_caching},
    {"Actor_shadow_drawn_for_each_bone", &ActorType::shadow_drawn_for_each_bone},
};

// The numeric fields: where the value lives, its clamp, and whether it is an angle.
struct Number {
    const char* comp;
    float* (*value)(ActorType*);
    float low, high;
    bool angle;
};
const float kNoLimit = 3.0e38f;
const Number kNumbers[] = {
    {"Actor_shadow_scale", [](ActorType* t) { return &t->shadow_scale; }, 0.0f, 1000.0f, false},
    {"Actor_shadow_angle", [](ActorType* t) { return &t->shadow_angle; }, -kNoLimit, kNoLimit, true},
    {"Actor_shadow_alpha", [](ActorType* t) { return &t->shadow_alpha; }, 0.0f, 1.0f, false},
    {"Actor_shadow_offset_x", [](ActorType* t) { return &t->shadow_offset_x; }, -kNoLimit, kNoLimit, false},
    {"Actor_shadow_offset_y", [](ActorType* t) { return &t->shadow_offset_y; }, -kNoLimit, kNoLimit, false},
    {"Actor_decal_scale", [](ActorType* t) { return &t->ground_decal_scale; }, 0.0f, 1000.0f, false},
    {"Actor_decal_angle", [](ActorType* t) { return &t->ground_decal_angle; }, -kNoLimit, kNoLimit, true},
    {"Actor_decal_alpha", [](ActorType* t) { return &t->ground_decal_alpha; }, 0.0f, 1.0f, false},
    {"Actor_decal_offset_x", [](ActorType* t) { return &t->ground_decal_offset_x; }, -kNoLimit, kNoLimit, false},
    {"Actor_decal_offset_y", [](ActorType* t) { return &t->ground_decal_offset_y; }, -kNoLimit, kNoLimit, false},
    {"Actor_render_scale", [](ActorType* t) { return &t->render_scale; }, -kNoLimit, kNoLimit, false},
    {"Actor_render_offset_x", [](ActorType* t) { return &t->render_offset[0]; }, -kNoLimit, kNoLimit, false},
    {"Actor_render_offset_y", [](ActorType* t) { return &t->render_offset[1]; }, -kNoLimit, kNoLimit, false},
    {"Actor_render_offset_z", [](ActorType* t) { return &t->render_offset[2]; }, -kNoLimit, kNoLimit, false},
    {"Actor_visual_bounds_size_multiplier", [](ActorType* t) { return &t->visual_bounds_size_multiplier; }, 0.001f,
     1000.0f, false},
};

// Sets a boolean engine setting through its handle, or into the store when there is none yet;
// gives the value it had.
bool SwapSettingBoolean(EngineSetting setting, bool on) {
    FrameworkServices& framework = FrameworkServices::Instance();
    const bool before = framework.GetSettingBoolean(setting);
    KeyValue* handle = framework.GetSettingHandle(setting);
    if (handle && handle->GetType() == KEY_VALUE_TYPE_BOOLEAN) {
        static_cast<KeyValueBoolean*>(handle)->value = on;
    } else {
        framework.setting_handles[setting] = framework.settings.SetKeyValueBoolean(GetEngineSettingKey(setting), on);
    }
    return before;
}

}  // namespace

String FormatRendererColorSwatch(const float* color) {
    return String::Format("Color|#%.2x%.2x%.2x%.2x||img src='editor/ui/gfx/tab-decals.png'|", ColorByte(color[0]),
                          ColorByte(color[1]), ColorByte(color[2]), ColorByte(color[3]));
}

ScreenActorTypeRendererProperties::ScreenActorTypeRendererProperties() {
    SetName(kName);
    preview.delegate_name = "Editor";
}

ScreenActorTypeRendererProperties::~ScreenActorTypeRendererProperties() { preview.Release(); }

bool ScreenActorTypeRendererProperties::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    Screens().SetCompVisible(GetComp("ActorTypeInfo"), false);
    actor_type = ActorType::GetActorTypeCount() > 0 ? ActorType::GetActorTypeAt(0) : nullptr;
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    preview.paused = true;
    return true;
}

void ScreenActorTypeRendererProperties::OnEnter() {
    RefreshUI();
    preview.LoadStage(StagePreview::kActorTypeStage, actor_type, this);
}

void ScreenActorTypeRendererProperties::OnUpdate(float dt) {
    draw_bounds = Screens().GetCheckboxValue(GetComp("draw_bounds"), false);
    preview.Update(dt);
    SOActor* actor = preview.GetFocusActor();
    if (!actor || !actor_type) return;
    memcpy(actor->attributes.color, actor_type->attributes.color, sizeof actor->attributes.color);
    actor->model_renderable.SetColorForTaggedMaterials(TagRegistry::GetTagById("COLORABLE"), actor->attributes.color);
    actor->SetRendererDirty();
}

void ScreenActorTypeRendererProperties::OnDrawComp(UIComp* comp) {
    if (!Named(comp, "Preview") || !actor_type) return;
    const bool before = SwapSettingBoolean(SETTING_draw_stage_object_bounds, draw_bounds);
    preview.DrawToComp(comp, false, 0.0f);
    SwapSettingBoolean(SETTING_draw_stage_object_bounds, before);
}

void ScreenActorTypeRendererProperties::OnLeave() { preview.Release(); }

void ScreenActorTypeRendererProperties::OnBackAction() { Screens().PopScreen(this, true); }

void ScreenActorTypeRendererProperties::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (comp && comp->type == UICOMP_EDITBOX) ApplyUI();
}

void ScreenActorTypeRendererProperties::OnBecameTop() { preview.SetActorType(actor_type); }

void ScreenActorTypeRendererProperties::OnScreenPushedAbove(Screen* above) {
    if (above && Is(above->name.c_str(), "ColorPicker")) return;
    preview.Release();
}

bool ScreenActorTypeRendererProperties::OnEvent(const dr_event_t* event) {
    preview.HandleEvent(event);
    // Up and Down step the number of a focused value box, which then lands as Enter lands it.
    if (StepFocusedValueBox(this, event)) ApplyUI();
    return true;
}

void ScreenActorTypeRendererProperties::WriteField(const char* name, float value) {
    UIComp* comp = GetComp(name);
    if (!comp) return;
    Screens().SetCompText(comp, "%g", value);
    written_.Remember(name, Screens().GetCompText(comp, "").c_str());
}

bool ScreenActorTypeRendererProperties::ReadField(const char* name, float* value) const {
    const UIComp* comp = GetComp(name);
    if (!comp) return false;
    const std::string text = Screens().GetCompText(comp, "").c_str();
    if (!written_.Changed(name, text.c_str())) return false;
    *value = static_cast<float>(atof(text.c_str()));
    return true;
}

void ScreenActorTypeRendererProperties::RefreshUI() {
    if (actor_type) {
        actor_type->ComputeShadowBounds();
        preview.SetActorType(actor_type);
    }
    ActorType* t = actor_type;
    if (!t) return;
    ScreenManager& screens = Screens();
    screens.SetCompText(GetComp("ActorRenderer"), "%s", t->renderer ? t->renderer->id.c_str() : "");
    screens.SetCompText(GetComp("ActorModel"), "%s", t->model ? t->model->name.c_str() : "(none)");
    screens.SetCompText(GetComp("ActorBitmap_a"), "%s", BitmapName(t->initial_bitmap_a));
    screens.SetCompText(GetComp("ActorBitmap_b"), "%s", BitmapName(t->initial_bitmap_b));
    screens.SetCompText(GetComp("BlendMode"), "%s", DR_BlendModeToString(t->blend_mode));
    screens.SetCompText(GetComp("DecalType"), "%s", t->ground_decal_type ? t->ground_decal_type->id.c_str() : "<none>");
    screens.SetCompText(GetComp("ShadowBitmap"), "%s", BitmapName(t->shadow_bitmap));
    const String& bone = t->shadow_bone_id;
    screens.SetCompText(GetComp("ShadowBoneId"), "%s", bone.IsEmpty() ? "(none)" : bone.c_str());
    for (const Flag& flag : kFlags) screens.SetCheckboxValue(GetComp(flag.comp), t->*flag.value);
    if (UICompDropDownList* list = GetComp<UICompDropDownList>("Actor_shadow_method")) {
        list->RemoveAllLines();
        for (const char* method : kShadowMethods) list->AddLine(method, method);
        list->SetSelectedIndex(t->shadow_method);
    }
    for (const Number& number : kNumbers) {
        const float value = *number.value(t);
        WriteField(number.comp, number.angle ? static_cast<float>(value * kRadiansToDegrees) : value);
    }
    screens.SetCompText(GetComp("ActorColor"), "%s", FormatRendererColorSwatch(t->attributes.color).c_str());
    const int kind = t->renderer ? t->renderer->type : ACTOR_RENDERER_NONE;
    screens.SetCompVisible(GetComp("ActorBitmapOptions"), kind == ACTOR_RENDERER_BITMAP);
    screens.SetCompVisible(GetComp("ActorModelOptions"),
                           kind == ACTOR_RENDERER_MODEL || kind == ACTOR_RENDERER_MODEL_SKINNED);
}

void ScreenActorTypeRendererProperties::ApplyUI() {
    ActorType* t = actor_type;
    if (!t) return;
    ScreenManager& screens = Screens();
    for (const Flag& flag : kFlags) t->*flag.value = screens.GetCheckboxValue(GetComp(flag.comp), false);
    if (const UICompDropDownList* list = GetComp<UICompDropDownList>("Actor_shadow_method")) {
        t->shadow_method = list->GetSelectedIndex();
    }
    for (const Number& number : kNumbers) {
        float typed = 0.0f;
        if (!ReadField(number.comp, &typed)) continue;
        if (number.angle) typed = static_cast<float>(typed * kDegreesToRadians);
        *number.value(t) = Clamp(typed, number.low, number.high);
    }
    RefreshUI();
}

bool ScreenActorTypeRendererProperties::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.text ? comp->name.text : "";
    ActorType* t = actor_type;
    if (Is(name, "Back") || Is(name, "fader")) Screens().PopScreen(this, true);
    if (StartsWith(name, "Actor_")) ApplyUI();
    if (!t) return true;
    if (Is(name, "OpenModelViewer") && t->model) {
        if (Screen* viewer = Screen::GetScreen("ModelViewer")) {
            Screens().SendScreenMessage(viewer, "LoadModel", t->model->name.c_str());
            Screens().PushScreen(viewer, 0);
        }
    }
    if (Is(name, "ActorColor")) {
        ScreenColorPicker::Show("Select Color", this, "SelectedColor", t->attributes.color, t->attributes.color);
        Screens().SendScreenMessageByName("ColorPicker", "PanelOffset", "-0.22,0");
    }
    if (Is(name, "ActorRenderer")) {
        ActorRendererRegistry& registry = GetActorRendererRegistry();
        Array<String> ids;
        for (int i = 0; i < registry.GetCount(); i++) {
            if (const ActorRenderer* renderer = registry.GetAt(i)) ids.Add(renderer->id);
        }
        ScreenEditorValueSelector::Show("Select Renderer", this, "SelectedActorRenderer", ids,
                                        t->renderer ? t->renderer->id.c_str() : "", false);
    }
    if (Is(name, "DecalType")) {
        Array<String> ids;
        for (int i = 0; i < DecalType::GetCount(); i++) {
            if (const DecalType* decal = DecalType::GetAt(i)) ids.Add(decal->id);
        }
        ScreenEditorValueSelector::Show("Select Decal Type", this, "SelectedDecalType", ids,
                                        t->ground_decal_type ? t->ground_decal_type->id.c_str() : "", true);
    }
    if (Is(name, "BlendMode")) {
        // DR_BlendModeToString reports a stored number above 8 and names it NORMAL.
        ScreenEditorValueSelector::Show("Select Blend Mode", this, "SelectedBlendMode", SplitAtCommas(kBlendModes),
                                        DR_BlendModeToString(t->blend_mode), false);
    }
    if (Is(name, "ActorModel")) ScreenFilePicker::Show("models", "*.model", true, "SelectedModel", true);
    if (strncmp(name, "ShadowBitmap", 12) == 0) {
        const bool shift = dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyShift) != 0;
        ScreenFilePicker::Show(shift ? "" : "shadows/", kBitmapWildcard, true, "SelectedShadowBitmap", true);
    }
    if (strncmp(name, "ShadowBoneId", 12) == 0) {
        ScreenEditorValueSelector::Show("Select Shadow Bone Id", this, "SelectedShadowBoneId",
                                        GetModelBoneIds(t->model), t->shadow_bone_id.c_str(), true);
    }
    if (StartsWith(name, "ActorBitmap_")) {
        const String key = String::Format("SelectedBitmap_%s", name + strlen("ActorBitmap_"));
        ScreenFilePicker::Show("", kBitmapWildcard, true, key.c_str(), true);
    }
    return true;
}

void ScreenActorTypeRendererProperties::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "SetActorType")) {
        actor_type = ActorType::LoadActorTypeOnce(value);
        return;
    }
    ActorType* t = actor_type;
    if (!t || !key) return;
    if (Is(key, "SelectedColor")) {
        color_t color;
        ParseColorFloats(&color, value);
        memcpy(t->attributes.color, &color, sizeof t->attributes.color);
    } else if (Is(key, "SelectedActorRenderer")) {
        ActorRenderer* renderer = GetActorRendererRegistry().Find(value);
        if (!renderer) return;
        if (!renderer->IsCompatibleWithActorType(t)) {
            FrameworkServices::Instance().PrintWarning("Actor renderer '%s' is not compatible with actor type '%s'!",
                                                         renderer->id.c_str(), t->GetFileName());
        }
        t->renderer = renderer;
    } else if (Is(key, "SelectedDecalType")) {
        t->ground_decal_type = value && *value ? DecalType::GetTypeById(value) : nullptr;
        t->ground_decal_type_name = t->ground_decal_type ? t->ground_decal_type->id.c_str() : "";
    } else if (Is(key, "SelectedBlendMode")) {
        t->blend_mode = DR_BlendModeFromString(value);
    } else if (Is(key, "SelectedModel")) {
        t->model = value && *value ? ModelManager::GetModel(value) : nullptr;
    } else if (StartsWith(key, "SelectedBitmap_")) {
        const char* slot = key + strlen("SelectedBitmap_");
        // The file keeps the name (what saving writes), even for a bitmap that did not load.
        const bool chosen = value && *value;
        dr_bitmap_t* bitmap = chosen ? GetBitmapOrNull(value) : nullptr;
        if (Is(slot, "a")) {
            t->initial_bitmap_a = bitmap;
            t->initial_bitmap_a_name = chosen ? value : "";
        } else if (Is(slot, "b")) {
            t->initial_bitmap_b = bitmap;
            t->initial_bitmap_b_name = chosen ? value : "";
        }
    } else if (strncmp(key, "SelectedShadowBoneId", 20) == 0) {
        t->shadow_bone_id = value ? value : "";
    } else if (strncmp(key, "SelectedShadowBitmap", 20) == 0) {
        const bool chosen = value && *value;
        t->shadow_bitmap = chosen ? GetBitmapOrNull(value) : nullptr;
        t->shadow_bitmap_name = chosen ? value : "";
    } else {
        return;
    }
    RefreshUI();
}
