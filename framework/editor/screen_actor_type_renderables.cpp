// The renderables screen: the type's renderable list with add (through the value selector) and
// remove, the help text of the selected renderable, and the paused preview with the type's
// colour.
#include "framework/editor/screen_actor_type_renderables.h"

#include <cstring>

#include "engine/core/dr_event.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/render/renderables.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool Named(const UIComp* comp, const char* name) { return comp && Is(comp->name.text, name); }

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

// The selected line's id, or null when no line is selected.
const char* SelectedId(const UICompListbox* list) {
    if (!list) return nullptr;
    const UICompListbox::Line* line = list->GetLine(list->GetSelectedIndex());
    return line ? line->id.c_str() : nullptr;
}

}  // namespace

ScreenActorTypeRenderables::ScreenActorTypeRenderables() {
    SetName(kName);
    preview.delegate_name = "Editor";
}

ScreenActorTypeRenderables::~ScreenActorTypeRenderables() { preview.Release(); }

bool ScreenActorTypeRenderables::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    Screens().SetCompVisible(GetComp("ActorTypeInfo"), false);
    actor_type = ActorType::GetActorTypeCount() > 0 ? ActorType::GetActorTypeAt(0) : nullptr;
    selector_navigation_off = true;
    preview.paused = true;
    return true;
}

void ScreenActorTypeRenderables::Refresh() {
    if (actor_type) actor_type->ComputeShadowBounds();
    preview.SetActorType(actor_type);
    UICompListbox* list = GetComp<UICompListbox>("Renderables");
    if (list) {
        const int selected = list->GetSelectedIndex();
        list->RemoveAllLines();
        if (actor_type) {
            for (const StageObjectRenderable* renderable : actor_type->renderables) {
                list->AddLine(nullptr, "%s", renderable ? renderable->name.c_str() : "");
            }
        }
        list->SetSelectedIndex(selected);
    }
    const char* id = SelectedId(list);
    const StageObjectRenderable* chosen = id && *id ? GetStageObjectRenderableRegistry().Get(id) : nullptr;
    if (chosen) {
        Screens().SetCompText(GetComp("HelpText"), "%s: %s", chosen->name.c_str(), chosen->GetDescription());
    } else {
        Screens().SetCompText(GetComp("HelpText"), "%s", kGeneralHelp);
    }
}

void ScreenActorTypeRenderables::OnDrawComp(UIComp* comp) {
    if (!Named(comp, "Preview") || !actor_type) return;
    const bool before = SwapSettingBoolean(SETTING_draw_stage_object_bounds, draw_bounds);
    preview.DrawToComp(comp, false, 0.0f);
    SwapSettingBoolean(SETTING_draw_stage_object_bounds, before);
}

void ScreenActorTypeRenderables::OnUpdate(float dt) {
    draw_bounds = Screens().GetCheckboxValue(GetComp("draw_bounds"), false);
    preview.Update(dt);
    SOActor* actor = preview.GetFocusActor();
    if (!actor || !actor_type) return;
    memcpy(actor->attributes.color, actor_type->attributes.color, sizeof actor->attributes.color);
    actor->model_renderable.SetColorForTaggedMaterials(TagRegistry::GetTagById("COLORABLE"), actor->attributes.color);
    actor->SetRendererDirty();
}

void ScreenActorTypeRenderables::OnEnter() {
    Refresh();
    preview.LoadStage(StagePreview::kActorTypeStage, actor_type, this);
}

void ScreenActorTypeRenderables::OnLeave() { preview.Release(); }

void ScreenActorTypeRenderables::OnBackAction() { Screens().PopScreen(this, true); }

void ScreenActorTypeRenderables::OnBecameTop() { preview.SetActorType(actor_type); }

void ScreenActorTypeRenderables::OnScreenPushedAbove(Screen* above) {
    if (above && Is(above->name.c_str(), "ColorPicker")) return;
    preview.Release();
}

bool ScreenActorTypeRenderables::OnEvent(const dr_event_t* event) {
    preview.HandleEvent(event);
    return true;
}

bool ScreenActorTypeRenderables::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.text;
    if (Is(name, "Back") || Is(name, "fader")) Screens().PopScreen(this, true);
    if (Is(name, "Renderables")) Refresh();
    if (Is(name, "AddRenderable")) {
        const StageObjectRenderableRegistry& registry = GetStageObjectRenderableRegistry();
        Array<String> names;
        for (int i = 0; i < registry.GetCount(); i++) {
            if (const StageObjectRenderable* renderable = registry.GetAt(i)) names.Add(renderable->name);
        }
        ScreenEditorValueSelector::Show("Add Renderable", this, "SelectedRenderable", names, "", false);
    }
    if (Is(name, "RemoveRenderable")) {
        UICompListbox* list = GetComp<UICompListbox>("Renderables");
        const char* id = SelectedId(list);
        if (actor_type && id && *id) {
            for (int i = 0; i < actor_type->renderables.Count(); i++) {
                const StageObjectRenderable* renderable = actor_type->renderables[i];
                if (renderable && Is(renderable->name.c_str(), id)) {
                    actor_type->renderables.RemoveAt(i);
                    break;
                }
            }
        }
        if (list) list->SetSelectedIndex(0);
        Refresh();
    }
    return true;
}

void ScreenActorTypeRenderables::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "SetActorType")) {
        actor_type = ActorType::LoadActorTypeOnce(value);
    } else if (Is(key, "SelectedRenderable")) {
        if (actor_type && value && *value) {
            StageObjectRenderable* renderable = GetStageObjectRenderableRegistry().Get(value);
            if (renderable && renderable->AppliesToType(SO_TYPE_ACTOR)) {
                actor_type->renderables.Add(renderable);
            } else {
                FrameworkServices::Instance().PrintWarning("Renderable '%s' is not compatible with actors!", value);
            }
        }
    } else {
        return;
    }
    Refresh();
}
