// The developer screen "Editors": the entrance to the program's tools. It opens the stage editor
// on a new or a chosen stage, the actor-type, particle effect and model editors, the engine
// settings and the mods screen, opens the mods folder with the system, loads and re-saves a
// chosen stage in one step (shown while Shift is held) and shows up to ten tools of the game's
// delegate.
#pragma once

#include "framework/screens/screen.h"

class UIComp;

// UI file "editor/ui/Editors.xml": the buttons "StageEditor", "OpenStageInStageEditor",
// "OpenAndSaveStage", "ActorTypeEditor", "ParticleEffectEditor", "ModelViewer", "EngineSettings",
// "Mods", "OpenMyDocuments", "Back" and "DelegateTool_0" to "DelegateTool_9".
class ScreenEditors : public Screen {
public:
    static constexpr const char* kName = "Editors";
    static constexpr const char* kToolPrefix = "DelegateTool_";
    static constexpr int kToolCategory = 4;
    static constexpr int kKeyShift = 16;
    static constexpr const char* kStageFolder = "stages";
    static constexpr const char* kStageWildcard = "*.xml;*.stage;*.nut";

    ScreenEditors();
    ~ScreenEditors() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // "OpenAndSaveStage" is shown only while Shift is held.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // The file picker's answers "OpenStage" and "OpenAndSaveStage" (value: the stage path).
    void OnScreenMessage(const char* key, const char* value) override;
};
