// The developer overlay "StageEditorResizeStage" over the stage editor: grows, shrinks or shifts
// a single-chunk stage one side at a time by one cell (five with SHIFT held), shows the size
// and lets the camera move meanwhile. The camera stays where it was across every resize. A
// visit is one undo step: the editor records the stage on entering and again on leaving.
#pragma once

#include "framework/editor/editor_camera_controller.h"
#include "framework/screens/screen.h"

struct dr_event_t;

// UI file "editor/ui/StageEditorResizeStage.xml": the text "StageSize", the buttons "Back",
// "Left-", "Left+", "Right-", "Right+", "Top-", "Top+", "Bottom-", "Bottom+" and shift buttons
// whose names begin with "Move" and name their direction ("Left", "Right", "Up", "Down").
class ScreenStageEditorResizeStage : public Screen {
public:
    static constexpr const char* kName = "StageEditorResizeStage";
    // Cells per click, and with SHIFT held.
    static constexpr int kStep = 1;
    static constexpr int kShiftStep = 5;

    ScreenStageEditorResizeStage();
    ~ScreenStageEditorResizeStage() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // The camera moves; "StageSize" shows the stage's width x height in cells.
    void OnUpdate(float dt) override;
    // The editor records the stage as it is; the camera target is where the camera is.
    void OnEnter() override;
    // The editor records the stage as the visit left it.
    void OnLeave() override;
    void OnBackAction() override;
    // The resize and shift buttons, and "Back"; every click counts as handled.
    bool OnClick(UIComp* comp) override;
    // Only the camera takes input.
    bool OnEvent(const dr_event_t* event) override;

    // Resizes the active stage by the button's name with the step, then puts the (rebuilt)
    // stage's camera back at the controller's target.
    void ApplyButton(const char* name, int step);

    EditorCameraController camera_controller;
};
