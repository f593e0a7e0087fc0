// The shader effects screen: the registry's effects listed with their priorities, the selected
// effect described every frame and the model viewer's material resolved under two switches.
#include "framework/editor/screen_shader_effects.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/renderer/shader.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_surface.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kTransitionSpeed = 4.0f;

ScreenManager& Screens() { return ScreenManager::Instance(); }
bool Named(const UIComp* comp, const char* name) { return comp && comp->name.text && strcmp(comp->name.text, name) == 0; }
const char* TrueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

namespace shader_effects_screen {

String DescribeEffect(const ShaderEffect* effect) {
    if (!effect) return String("");
    String text = String::Format("Specialized Type: '%d'\n", effect->kind);
    if (effect->shader) text = String::Format("%sShader: '%s'\n", text.c_str(), effect->shader->name);
    const ShaderEffectModelSurfaceMaterial* surface =
        effect->kind == SHADER_EFFECT_SURFACE_MATERIAL ? dynamic_cast<const ShaderEffectModelSurfaceMaterial*>(effect)
                                                       : nullptr;
    if (surface) {
        text = String::Format("%sSupports Lighting: '%s'\nSupports Shadows: '%s'\nSupports Skinning: '%s'\n", text.c_str(),
                              TrueFalse(surface->lit), TrueFalse(surface->shadowed), TrueFalse(surface->skinned));
    }
    return text;
}

String DescribeMaterial(const ModelSurfaceMaterial* material, const ShaderEffect* resolved) {
    return String::Format("Id: '%s'\nResolved shader: '%s'\n", material ? material->name.c_str() : "",
                          resolved ? resolved->name.c_str() : "null");
}

}  // namespace shader_effects_screen

ScreenShaderEffects::ScreenShaderEffects() { SetName(kName); }

bool ScreenShaderEffects::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenShaderEffects::RefreshShaderEffectList() {
    UICompListbox* list = GetComp<UICompListbox>("ShaderEffectList");
    if (!list) return;
    const char* selected_id = list->GetSelectedLineId();
    const String remembered(selected_id ? selected_id : "");
    const bool had_selection = selected_id != nullptr;
    list->RemoveAllLines();
    const Array<ShaderEffect*> effects = ShaderEffectRegistry::Instance().GetEffects();
    for (const ShaderEffect* effect : effects) {
        const int line = list->AddLine(nullptr, "%d: %s", effect->priority, effect->name.c_str());
        list->SetLineId(line, effect->name.c_str());
        list->SetLineRightText(line, "%d", effect->priority);
    }
    list->ClearSelection();
    if (had_selection) list->SelectLineById(remembered.c_str());
    if (list->GetLineCount() == 1) list->SetSelectedIndex(0);
    list->ScrollToLine(list->GetSelectedIndex());
    Screens().SetCompText(GetComp("NumberOfShaderEffects"), "%d shader effects", list->GetLineCount());
}

ShaderEffect* ScreenShaderEffects::ResolveMaterialEffect() const {
    if (!material) return nullptr;
    ScreenManager& screens = Screens();
    const bool skinned = screens.GetCheckboxValue(GetComp("Skinned"), false);
    const bool shadows = screens.GetCheckboxValue(GetComp("ShadowsEnabled"), false);
    return ShaderEffectRegistry::Instance().FindSurfaceMaterialEffect(material, skinned, shadows);
}

void ScreenShaderEffects::OnUpdate(float dt) {
    (void)dt;
    ScreenManager& screens = Screens();
    const UICompListbox* list = GetComp<UICompListbox>("ShaderEffectList");
    const ShaderEffect* described = nullptr;
    if (list && list->GetSelectedLine()) {
        const int index = list->GetSelectedIndex();
        const Array<ShaderEffect*> effects = ShaderEffectRegistry::Instance().GetEffects();
        if (index >= 0 && index < effects.Count()) described = effects[index];
    }
    screens.SetCompText(GetComp("ShaderEffectName"), "%s", described ? described->name.c_str() : "");
    screens.SetCompText(GetComp("ShaderEffectInfo"), "%s",
                        shader_effects_screen::DescribeEffect(described).c_str());
    UIComp* info = GetComp("MaterialInfo");
    screens.SetCompVisible(info, material != nullptr);
    if (material) {
        screens.SetCompText(info, "%s",
                            shader_effects_screen::DescribeMaterial(material, ResolveMaterialEffect()).c_str());
    }
}

void ScreenShaderEffects::OnEnter() {
    if (UICompListbox* list = GetComp<UICompListbox>("ShaderEffectList")) list->ScrollToLine(0);
    RefreshShaderEffectList();
}

void ScreenShaderEffects::OnLeave() {
    material = nullptr;
    model = nullptr;
}

void ScreenShaderEffects::OnDraw() {
    DrawComponents();
    if (!dr || !dr->graphics) return;
    const float one = 1.0f;
    dr->graphics->DR_Graphics_SetAlpha(&one);
    dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
    dr->graphics->DR_Graphics_SetBlend(1);
}

void ScreenShaderEffects::OnBackAction() { Screens().PopScreen(this); }

bool ScreenShaderEffects::OnClick(UIComp* comp) {
    if (Named(comp, "Back") || Named(comp, "fader")) {
        Screens().PopScreen(this);
        return true;
    }
    if (Named(comp, "ShowShaderEffect")) {
        UICompListbox* list = GetComp<UICompListbox>("ShaderEffectList");
        if (!list || !material) return true;
        const ShaderEffect* resolved = ResolveMaterialEffect();
        if (resolved) {
            list->SelectLineById(resolved->name.c_str());
            list->ScrollToLine(list->GetSelectedIndex());
        }
        return true;
    }
    return false;
}

bool ScreenShaderEffects::OnEvent(const dr_event_t* event) {
    if (event && event->type == DR_EVENT_KEY_DOWN) {
        UICompListbox* list = GetComp<UICompListbox>("ShaderEffectList");
        // A locked list pages by itself.
        if (list && !list->locked) list->OnKeyDown(event->key.key);
    }
    return true;
}

void ScreenShaderEffects::OnScreenPointer(const char* key, void* value) {
    if (key && strcmp(key, "model") == 0) model = static_cast<Model*>(value);
    if (key && strcmp(key, "material") == 0) material = static_cast<ModelSurfaceMaterial*>(value);
}
