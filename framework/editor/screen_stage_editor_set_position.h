// The developer screen "StageEditorSetPosition" on which a stage point, or a transform (a point
// and a rotation about z), is chosen for another screen: typed into fields or clicked on the
// ground of the stage view, which the editor's camera controls move while the screen is open.
// The result goes back to the screen below as a screen message under the reply key.
//
// Callers send "Mode" ("SetPosition" or "SetTransform"), "ReturnMessageKey", "Message" and
// "Value" (parsed by the mode, so "Mode" comes first), for transforms the pointer
// "StageObjectRelativeTo", then push the screen. It answers once on "Select", "SelectNone" or
// Enter; "Cancel" and the back action leave without an answer. The state outlives a visit: only
// the mode goes back to "SetPosition" on leaving.
#pragma once

#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/stage_editor_selection.h"
#include "framework/screens/screen.h"

class StageObject;
struct dr_event_t;

// UI file "editor/ui/StageEditorSetPosition.xml": the editboxes "Position_x", "Position_y",
// "Position_z" and "Angle_z", the checkboxes "RelativeCoordinates" and "UseGroundZ", the text
// "Message" and the buttons "Select", "SelectNone" and "Cancel".
class ScreenStageEditorSetPosition : public Screen {
public:
    static constexpr const char* kName = "StageEditorSetPosition";
    static constexpr const char* kDefaultReturnKey = "SelectedStageObject";
    static constexpr const char* kModePosition = "SetPosition";
    static constexpr const char* kModeTransform = "SetTransform";

    ScreenStageEditorSetPosition();
    ~ScreenStageEditorSetPosition() override = default;

    // Outside the development environment the screen is disabled and loads nothing; otherwise
    // the state starts over and the UI loads.
    bool OnLoad() override;
    // The camera controller takes the stage camera; a relative transform is shown in stage
    // coordinates.
    void OnEnter() override;
    void OnUpdate(float dt) override;
    // The components, then the pulsing square at the position with its coordinates and, for a
    // transform, a red line along its x axis.
    void OnDraw() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    bool OnClick(UIComp* comp) override;
    // The camera first; a left press off the components puts the position on the ground under
    // the pointer; Enter answers (reading the fields first).
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;

    // Parses a "Value" text by the current mode, then shows the fields.
    void ParseValue(const char* value);
    // The fields into the position and angle; the transform rebuilt from them.
    void ReadFields();
    void ShowFields();
    // The transform of the position and the angle about z.
    void RebuildTransform();
    // The answer by mode to the screen below, then the screen pops itself.
    void Reply();
    // "x,y,z" to whole units.
    String FormatPosition() const;
    // The 16 elements each followed by a comma, then "1" or "0" for the relative flag; in the
    // relative-to object's space when that is set and the flag is on.
    String FormatTransform();
    // The side of the square drawn at the position for a cycle phase 0 .. 1: 5 to 13 units.
    static float PulseSide(float phase);

    String mode = kModePosition;
    String return_message_key = kDefaultReturnKey;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float angle = 0.0f;  // about z, radians
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool relative = false;
    StageObjectHandle relative_to;
    // Every type on, no texts: refreshed each frame (it only picks below the editor's screens).
    StageEditorSelection hover;
    EditorCameraController camera_controller;

private:
    void Leave();
};
