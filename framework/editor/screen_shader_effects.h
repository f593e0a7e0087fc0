// The developer screen "ShaderEffects": a read-only list of every registered shader effect with
// its priority, a description of the selected one, and for a model material handed over by the
// model viewer the effect the registry resolves for it under the "Skinned" and
// "ShadowsEnabled" switches. It draws no background, so the viewer's model stays visible.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class Model;
class ModelSurfaceMaterial;
class ShaderEffect;
struct dr_event_t;

namespace shader_effects_screen {

// "Specialized Type: '%d'\n", the shader line when it has a shader and, for a surface-material
// effect, its three support lines.
String DescribeEffect(const ShaderEffect* effect);
// "Id: '%s'\nResolved shader: '%s'\n" with "null" for no effect.
String DescribeMaterial(const ModelSurfaceMaterial* material, const ShaderEffect* resolved);

}  // namespace shader_effects_screen

// UI file "editor/ui/ShaderEffects.xml": the listbox "ShaderEffectList", the texts
// "NumberOfShaderEffects", "ShaderEffectName", "ShaderEffectInfo" and "MaterialInfo", the
// checkboxes "Skinned" and "ShadowsEnabled" and the buttons "ShowShaderEffect", "Back" and
// "fader".
class ScreenShaderEffects : public Screen {
public:
    static constexpr const char* kName = "ShaderEffects";

    ScreenShaderEffects();
    ~ScreenShaderEffects() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    // "model" and "material": the model viewer's model and selected material (not owned).
    void OnScreenPointer(const char* key, void* value) override;

    void RefreshShaderEffectList();
    // The effect the registry resolves for the material with the two switches; null without one.
    ShaderEffect* ResolveMaterialEffect() const;

    ModelSurfaceMaterial* material = nullptr;
    Model* model = nullptr;
};
