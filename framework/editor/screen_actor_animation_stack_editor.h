// The developer screen "ActorAnimationStackEditor": the playing animation tracks of one live
// actor of the stage being edited, the time key of the selected track, another animation of the
// actor's type started on it and a playing track removed. Nothing here is saved; the stage stays
// shown behind and its camera moves with the editor camera control.
#pragma once

#include "framework/editor/editor_camera_controller.h"
#include "framework/screens/screen.h"

class SOActor;
struct ActorAnimationTrack;
class UICompEditbox;
struct dr_event_t;

// UI file "editor/ui/ActorAnimationStackEditor.xml": the list "Animations", the buttons
// "AddAnimation", "RemoveSelectedAnimation" and "Back", and the panel "AnimInfo" with
// "AS_animation", "title_time_key" and the slider "AS_time_key_slider".
class ScreenActorAnimationStackEditor : public Screen {
public:
    static constexpr const char* kName = "ActorAnimationStackEditor";

    ScreenActorAnimationStackEditor();
    ~ScreenActorAnimationStackEditor() override = default;

    bool OnLoad() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnBackAction() override;
    void OnEditboxKey(UICompEditbox* editbox, uint32_t character) override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;

    // The selected track, or null when the list's index is not one of a playing track.
    ActorAnimationTrack* SelectedTrack() const;
    void ApplyTimeKey();
    void RebuildList();
    void Refresh();

    SOActor* actor = nullptr;
    bool reapply_pending = false;
    // The editor camera control of the stage editor's screens; its target is reset on every enter.
    EditorCameraController camera_control;
};
