// The developer screen "StageEditorFog": the active stage's fog edited with a live preview (on
// or off, the colour by four sliders or a typed code, the distance range). "Cancel" puts the fog
// back as it was on entry, "OK" keeps it; leaving asks the stage editor for an undo step. The
// stage camera can be moved meanwhile.
#pragma once

#include "engine/core/string.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/screens/screen.h"
#include "framework/stage/stage.h"

struct dr_event_t;

// The fog record as this screen starts it: off, white, 100 to 5000.
StageFog DefaultEditorFog();
// The colour as hexadecimal digits RRGGBBAA of each component x 255 (truncated); six digits
// RRGGBB when alpha is 1.
String FormatFogColourHex(const float* colour);
// A typed colour (any '#' left out): with a ',' decimal r,g,b,a (a missing part 1), else hex
// RRGGBB or RRGGBBAA. False (colour unchanged) for a text of five characters or fewer.
bool ParseFogColourText(const char* text, float* colour);

// UI file "editor/ui/StageEditorFog.xml": the checkbox "Fog_is_enabled", the 0..1 sliders
// "Fog_color_r", "Fog_color_g", "Fog_color_b", "Fog_color_a", the edit boxes "Fog_range_start",
// "Fog_range_end" and "HexCode", the swatch "PreviewColor", the container "panel" and the
// buttons "OK" and "Cancel".
class ScreenStageEditorFog : public Screen {
public:
    static constexpr const char* kName = "StageEditorFog";

    ScreenStageEditorFog();
    ~ScreenStageEditorFog() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // Once the transition has finished: the components applied to the stage's fog.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    // "PanelOffset" "x,y": the panel's position offset.
    void OnScreenMessage(const char* key, const char* value) override;

    // The components show the fog (the hex box only while no pointer presses it).
    void SetComponentsFromFog(const StageFog& from);
    // The fog the components give (range 100 and 5000 for empty boxes).
    StageFog GetFogFromComponents() const;

    EditorCameraController camera_controller;
    Stage* stage = nullptr;  // not owned
    StageFog fog_at_enter = DefaultEditorFog();

private:
    void WriteHexCode(const StageFog& from);
    void Leave();
};
