// The developer screen "StageEditorEditPath" on which one PATH key value is edited: a move
// route or a camera path shown as a curve in the stage. Nodes are added, inserted into
// segments, dragged (CONTROL snaps to the grid), reordered, duplicated and deleted; node values,
// spline settings and the stage camera's lens are edited in the side panel; the camera is
// recorded into nodes, moved to them, played along the path and flown freely. Every change can
// be undone back to the path as it was opened. Accepting writes the path back as text (in the
// owner's space for relative paths) and sends the text to the screen below.
//
// Callers send "Owner" (pointer message), then "KeyValuePath" (pointer message) or
// "SetupFromOwnerKeyValues" (a key name), optionally "ReturnMessageKey" and "Message", and push
// the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/path_data.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/editor_fly_camera.h"
#include "framework/screens/screen.h"
#include "framework/stage/spline_path.h"

class KeyValuePath;
class KeyValueStore;
class StageObject;
struct dr_event_t;

// UI file "editor/ui/StageEditorEditPath.xml"; the screen only relies on component names (see
// the click handling) and skips missing components.
class ScreenStageEditorEditPath : public Screen {
public:
    static constexpr const char* kName = "StageEditorEditPath";
    static constexpr const char* kDefaultReturnKey = "EditPath";
    static constexpr const char* kDefaultNodeScript = "function OnNode(so, nkvs)\n{\n}\n";
    // Result texts this long or longer get a console warning (and are used all the same).
    static const int kLongPathText = 2304;

    ScreenStageEditorEditPath();
    ~ScreenStageEditorEditPath() override;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // The path, when the component "Path" is drawn.
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    // Drops the owner, the edited path, the working path and the snapshots; writes nothing.
    void OnLeave() override;
    // Returns the result and leaves, except while flying (and until the update after it).
    void OnBackAction() override;
    // Also called right after the push: the panel refreshed and a snapshot pushed.
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;

    // ---- Operations. ----
    // After the edited path's nodes were copied in: hover and selection cleared, relative nodes
    // moved into stage space, the first snapshot stored, the panel filled and the preview built.
    void SetupEditedPath();
    // The side panel into the working path (only with "Tension" and "SplineType" present).
    void ReadUI();
    // The working path and the stage camera's lens into the side panel.
    void RefreshUI();
    // ReadUI, the preview rebuilt from the working path, RefreshUI.
    void Rebuild();
    // The working path's binary form appended, unless equal to the newest snapshot.
    void PushUndo();
    // The newest snapshot dropped (never the first) and the working path read from the newest
    // remaining one.
    void Undo();
    // A node at (x, y, z): into the first preview segment near its screen point (move routes
    // only), else at the end; it becomes hovered and selected. The new node's index.
    int InsertNode(float x, float y, float z);
    // Whether a screen point lies within 6 pixels of the preview segment's screen curve.
    bool IsPointNearSegment(float px, float py, int segment) const;
    // The first node within 8 pixels of the screen point, -1 for none.
    int FindNodeAt(float px, float py) const;
    // The first preview segment near the pointer while no node is hovered, -1 for none.
    int GetHoveredSegment() const;
    // The node takes the stage camera's position and orientation (and lens, with record_lens).
    void RecordCameraToNode(int node, bool record_lens);
    // The stage camera goes to a node that carries "rotation" or "look_at".
    void MoveCameraToNode(int node);
    void EditNodeKeyValues(int node);
    // Nodes with a "look_at" and no "rotation" get the rotation it describes instead.
    void ConvertLookAtNodes();
    // The text form, in the owner's space for a relative path.
    String GetPathText();
    void ReturnResult();
    // Removes the node values that hold their defaults (easing off, no pause, an empty script).
    static void RemoveDefaultNodeValues(KeyValueStore* store);
    // A node has a QUATERNION "rotation", or the owner is a camera.
    bool IsCameraPath() const;
    bool IsOwnerCamera() const;
    // The node at index removed with its store; the selection follows; hovered cleared; rebuilt.
    void RemoveNode(int index);

    // ---- State. ----
    std::vector<std::vector<uint8_t>> undo_snapshots;  // binary forms, oldest first
    KeyValuePath* edited_path = nullptr;               // not owned
    PathData path;                                     // working copy, in stage coordinates
    String return_message_key = kDefaultReturnKey;
    EditorCameraController camera_controller;
    EditorFlyCamera fly_camera;
    StageObject* owner = nullptr;  // not owned
    bool not_flying = true;
    int hovered_node = -1;
    int selected_node = -1;
    bool whole_path_drag = false;
    float last_drag_point[2] = {0.0f, 0.0f};
    // Recording a camera stores a "rotation" (else "look_at" and "up"); also turns on the
    // conversion of look-at nodes on entry.
    bool store_rotations = true;
    SplinePath preview;

private:
    void ClearWorkingPath();
    // The edited path's nodes copied in and set up (nothing for null).
    void TakePath(KeyValuePath* value);
    KeyValuePath* FindOwnerPath(const char* key) const;
    bool IsPointerInPanel() const;
    bool IsChecked(const char* name, bool default_value) const;
    // The camera animation of the stage camera started on a copy of the working path at key.
    void StartPreviewAnimation(float key);
    // Where the pointer lies on the plane at the node's height, snapped with CONTROL.
    void DragNodeToPointer(int node, bool snap);
    void AddCameraNode(bool warn);
    bool HandleKeyDown(int key, bool* consumed);
    bool HandlePointerDown(const dr_event_t* event);
    void ClickCameraLens(const char* name, UIComp* comp);
    void DrawPath();
};
