// The developer screen "StageEditorSelectStageObject" on which one stage object is picked, by a
// click on it in the stage or from a list, under the stage editor's selection filters. The
// choice goes back to the screen below as a screen message: the object's handle-table index in
// decimal under the return key, or "0" for no object.
//
// Callers send "ReturnMessageKey" (the result key) and "Message" (the text shown) and push the
// screen. The result is sent at most once per visit: by "SelectNone", a double click on a list
// line or a click on the hovered object; "Cancel" and the back action leave without a message.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/stage_editor_selection.h"
#include "framework/screens/screen.h"

class StageObject;
struct dr_event_t;

// UI file "editor/ui/StageEditorSelectStageObject.xml": the listbox "ObjectList" inside the
// container "ObjectListPanel", the rectangle "fader", the text "Message" and the buttons
// "Cancel", "SelectNone" and "ToggleList".
class ScreenStageEditorSelectStageObject : public Screen {
public:
    static constexpr const char* kName = "StageEditorSelectStageObject";
    static constexpr const char* kDefaultReturnKey = "SelectedStageObject";

    ScreenStageEditorSelectStageObject();
    ~ScreenStageEditorSelectStageObject() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // The components, then a square around the object of the list line under the pointer.
    void OnDraw() override;
    // The fader spans the screen, the camera moves, the editor's filters are copied and the
    // object under the pointer becomes the hovered one.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnDoubleClick(UIComp* comp) override;
    // The camera first; 'F' opens the filter screen; a left press over the stage chooses the
    // hovered object.
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    // The result message to the screen below the top: the chosen object's handle-table index,
    // "0" without one. Nothing more once sent in this visit, nor when no other screen is below.
    void SendResult();
    // "ObjectList" gets one line per object of the types 1..7 that passes the filters.
    void FillObjectList();
    // The object list line i carries, while it still exists; null otherwise.
    StageObject* GetLineObject(int line) const;
    // Pickable, its type on and through the include and exclude texts.
    bool PassesFilters(const StageObject* object) const;
    // The editor's include and exclude texts and type flags into this screen's filter record.
    void CopyEditorFilters();

    StageObjectHandle chosen;
    String return_message_key = kDefaultReturnKey;
    // This screen's copy of the editor's filters with its own hover and selection; its tool
    // mode stays 0.
    StageEditorSelection filters;
    EditorCameraController camera_controller;
    // The object of each "ObjectList" line, by line index.
    Array<StageObjectHandle> line_objects;
    bool result_sent = false;

private:
    void Leave();
    void Choose(StageObject* object);
};
