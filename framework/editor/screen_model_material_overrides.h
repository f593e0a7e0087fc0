// The developer screen "ModelMaterialOverrides": per material of an actor type's model, a colour,
// a glow colour and a texture per slot overridden by key values, without touching the model. It
// edits either the type's custom key values or one stage actor's own key values through a
// working copy shown live in a preview stage, and merges the copy back when it is left.
#pragma once

#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorType;
class ModelSurfaceMaterial;
class SOActor;

// UI file "editor/ui/ModelMaterialOverrides.xml": the drop-down "Materials", the rectangles
// "MaterialColor" and "MaterialGlowColor", the buttons "KeyValueStore", "Reset", "Back" and
// "Texture_diffuse" ... "Texture_custom", the component "Preview" and the backdrop "fader".
class ScreenModelMaterialOverrides : public Screen {
public:
    static constexpr const char* kName = "ModelMaterialOverrides";
    // The six texture slot words in slot order (diffuse 1 ... custom 6).
    static const char* const kSlotNames[6];

    ScreenModelMaterialOverrides();
    ~ScreenModelMaterialOverrides() override;

    bool OnLoad() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnEditboxKey(UICompEditbox* editbox, uint32_t character) override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;

    // The override store emptied and filled again from the source store's override keys
    // ("mtl_", "color_material_" and "color_glow_material_" values, copied in order).
    void Gather();
    // The preview on the actor type with the overrides merged into its actor, paused.
    void ShowInPreview();
    // The material list, the swatches, the key-value summary and the texture rows.
    void Refresh();
    // The source of the overrides: the actor's key values, else the type's custom key values.
    KeyValueStore* GetSourceStore() const;
    // The selected material among the type model's materials; null when it is not one of them.
    ModelSurfaceMaterial* FindModelMaterial() const;

    ActorType* actor_type = nullptr;  // not owned
    SOActor* actor = nullptr;         // not owned; null while the type itself is edited
    String selected_material;
    StagePreview preview;
    KeyValueStore overrides;

private:
    void PickColor(const char* key_pattern, const float* default_color, const char* title, const char* reply_key);
    void WhitenEditboxes();
};
