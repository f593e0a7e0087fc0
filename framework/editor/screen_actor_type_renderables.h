// The developer screen "ActorTypeRenderables": the list of stage-object renderables (extra
// drawings such as a glow, a health bar or a text) that every actor of one type draws, with
// add and remove, a help text for the selected one and a paused preview of the type. Changes go
// into the type in memory; saving is the actor type editor's business.
#pragma once

#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorType;
struct dr_event_t;

// UI file "editor/ui/ActorTypeRenderables.xml": the list "Renderables", the buttons
// "AddRenderable", "RemoveRenderable" and "Back", the text "HelpText", "ActorTypeInfo", the check
// box "draw_bounds", the area "Preview" and the backdrop "fader".
class ScreenActorTypeRenderables : public Screen {
public:
    static constexpr const char* kName = "ActorTypeRenderables";
    static constexpr const char* kGeneralHelp =
        "Stage Object Renderables can draw additional stuff related to the actor.";

    ScreenActorTypeRenderables();
    ~ScreenActorTypeRenderables() override;

    bool OnLoad() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnBecameTop() override;
    // The preview stays under the colour picker and is dropped under any other screen.
    void OnScreenPushedAbove(Screen* above) override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    void Refresh();

    ActorType* actor_type = nullptr;  // not owned
    StagePreview preview;
    bool draw_bounds = false;
};
