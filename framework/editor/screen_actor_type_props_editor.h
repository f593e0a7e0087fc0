// The developer screen "ActorTypePropsEditor": the props of one actor type (other actor types
// carried on its bones) listed, added, duplicated, removed and placed, with a running preview
// of the actor carrying them. Changes go into the type in memory; saving is the actor type
// editor's business.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/editor/editor_written_texts.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorType;
class ActorTypeProp;
class Model;
struct dr_event_t;

// Whether the props of type, followed through their actor types, reach target (type itself
// counts). A type carrying a type that carries it would spawn props without end.
bool ActorTypePropsReach(const ActorType* type, const ActorType* target);
// The first free id of a duplicate of a prop named base: base followed by 2, 3, ... 99; base
// followed by 99 when every one is taken.
String MakeDuplicatePropId(const Array<ActorTypeProp*>& props, const char* base);
// The bone names of the model's skeleton in skeleton order; empty without model or skeleton.
Array<String> GetModelBoneIds(const Model* model);

// UI file "editor/ui/ActorTypePropsEditor.xml": the list "Props", the container "panel_prop"
// with the edit boxes "Prop_id", "Prop_mount_scale", "Prop_mount_offset_x/y/z",
// "Prop_mount_rotation_angles_x/y/z", the check box "Prop_enabled" and the buttons
// "SetSelectedPropMountBoneId", "SetSelectedPropActorType", "SetSelectedPropHandleBoneId",
// "SetSelectedPropModel" and "ResetTransform"; the buttons "AddProp", "DuplicateProp",
// "RemoveSelectedProp" and "Back", the area "Preview" and the backdrop "fader".
class ScreenActorTypePropsEditor : public Screen {
public:
    static constexpr const char* kName = "ActorTypePropsEditor";
    static constexpr const char* kSelfPropWarning =
        "Can't add the actor type self as prop. Would result in infinite loop.";

    ScreenActorTypePropsEditor();
    ~ScreenActorTypePropsEditor() override;

    bool OnLoad() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    void RefreshUI();
    // The panel's fields into the selected prop; nothing without a selection.
    void ApplyUI();
    void AddProp();
    void DuplicateProp();
    void RemoveSelectedProp();
    static void RebuildMountTransform(ActorTypeProp* prop);
    // The selected prop, or null when "Props" has no line or its index is outside the list.
    ActorTypeProp* GetSelectedProp() const;

    ActorType* actor_type = nullptr;  // not owned
    StagePreview preview;

private:
    void FillPropsList();
    void SelectLast();
    // A numeric field written by the screen; read back only when its text was changed since,
    // so that showing a value never rounds it.
    void WriteField(const char* name, float value);
    bool ReadField(const char* name, float* value) const;

    mutable EditorWrittenTexts written_;
};
