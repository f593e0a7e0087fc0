// The screen "Stage": where the main stage runs on screen. Its update, drawing and input go to
// the "Stage" game implementation and to the active delegate.
#pragma once

#include "framework/screens/screen.h"

class Stage;

// The stage screen's behaviour, shared by the screens that show the main stage.
class ScreenStageTemplate : public Screen {
public:
    ScreenStageTemplate() = default;

    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnAfterReloadUI() override;
    void OnScreenPushedAbove(Screen* above) override;
    void OnCompFocused(ScreenPointer* pointer, UIComp* comp) override;
    // A hovered or clicked component marks the running performance measurement compromised.
    void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    float stress_test_countdown = 0.0f;  // the editor enter/leave stress test
};

// The registered screen "Stage" (one static instance).
class ScreenStage : public ScreenStageTemplate {
public:
    ScreenStage();

    // Both tell the stage-screen hook of the loaded UI (the reload before the delegate's
    // RefreshUI).
    bool OnLoad() override;
    void OnAfterReloadUI() override;
};

// Told with the screen each time the "Stage" screen's UI has been loaded or reloaded; the game
// sets it. Null: nobody is told.
using StageScreenHook = void (*)(Screen* screen);
void SetStageScreenHook(StageScreenHook hook);

ScreenStage* GetScreenStage();
