// The developer screen "StageEditorMap": the whole stage as a map over the stage editor (the
// stage's map image, its chunks' map images, the markers, the chunk grid by load state and the
// area the stage camera sees). A click or a drag on the map moves the stage camera there, the
// wheel changes the height jumps place it at and 'G' asks for coordinates to jump to.
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class Stage;
class UIComp;
struct dr_bitmap_t;
struct dr_event_t;

// A stage point read from a "Jump to coordinate" answer: "x,y", "x y" or "x;y" (the first of
// ',', ' ' and ';' the text holds is the separator). The part after the separator ends at the
// next one; an empty part reads 0; without a separator y stays the current one; a part longer
// than 63 characters leaves its coordinate as it was. False for an empty or missing answer.
bool ParseMapJumpText(const char* text, float* x, float* y);

// UI file "editor/ui/StageEditorMap.xml": the marker "Map" (custom drawn; this screen sizes it)
// and the buttons "Close" and "SelectCreatorScript".
class ScreenStageEditorMap : public Screen {
public:
    static constexpr const char* kName = "StageEditorMap";
    // The least height above the ground jumps place the camera at.
    static constexpr float kMinimumCameraHeight = 1400.0f;

    ScreenStageEditorMap();
    ~ScreenStageEditorMap() override;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    // The camera height from the stage camera; the stage's map image requested when its file exists.
    void OnEnter() override;
    // The map image released.
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;

    // The map's size by the stage's aspect: 0.85 of the reference width across a wide stage,
    // 0.85 of the reference height down any other (reference units).
    static void GetMapSize(const Stage* stage, float* width, float* height);
    // A screen point as a stage point through the "Map" component; false without the component
    // or a stage.
    bool ScreenToStage(float screen_x, float screen_y, float* stage_x, float* stage_y) const;
    // The stage camera to (x, y) at the camera height over the terrain (never below the ground
    // level 0), looking down; the stage editor's camera travels from there.
    void JumpTo(float x, float y);
    // 'G': the coordinates asked for, offering the camera's, then a jump there.
    void AskForJump();

    float camera_height = kMinimumCameraHeight;
    dr_bitmap_t* map_image = nullptr;

private:
    void DrawMap(UIComp* map);
    void DrawPointerReadout();
    void Leave();
};
