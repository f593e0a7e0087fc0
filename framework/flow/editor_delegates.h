// The framework's own delegates, registered after the game's at start-up: "Editor", active
// while the content editors and the editor's stage previews run, and "PerformanceMeasurement",
// active while a performance test measures a stage.
#pragma once

#include "framework/services/cobaltfern_delegate.h"

class CobaltfernDelegateForEditor : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Editor"; }
    // Asks the particle-effect editor and the animation-event editor, when stacked, to draw
    // their markers inside the stage's drawing ("DrawMarkers").
    void DrawOverlay(Stage* stage, SOCamera* camera) override;
};

class CobaltfernDelegatePerformanceMeasurement : public CobaltfernDelegate {
public:
    const char* GetName() override { return "PerformanceMeasurement"; }
    // Drives the measured stage's camera.
    void OnStageScreenUpdated(Stage* stage, float dt) override;
    // Draws the remaining test time.
    void DrawAfterStage(Stage* stage) override;
};
