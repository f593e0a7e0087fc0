// The stage editor: the developer screen "StageEditor" on which the framework's current stage is
// edited in place. One instance lives for the whole run; other screens reach it by name and talk
// to it with screen messages. It owns the undo stack of whole-stage snapshots, the clipboard,
// the selection, the palettes' list and the camera controller.
//
// Modes (set by the message "EnterMode" before the push):
//   1 RESTART_STAGE: the stage is edited from its file or undo state; leaving tests it.
//   2 EDIT_CURRENT_STAGE: a paused game's stage is edited as it is; no undo steps, and undo,
//     redo, saving and loading are refused.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/stage_editor_ground_brush.h"
#include "framework/editor/stage_editor_inspector.h"
#include "framework/editor/stage_editor_selection.h"
#include "framework/editor/stage_editor_undo_stack.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorType;
class EditorPalette;
class KeyboardShortcuts;
class SOCamera;
class Stage;
class StageChunk;
class StageObject;
class UIComp;
class UICompListbox;
struct dr_bitmap_t;
struct dr_event_t;
struct dr_font_t;
struct KeyboardShortcut;

// The editor's drawing resources, loaded once by ScreenStageEditor::LoadDrawingResources: its
// two fonts and one icon per stage-object type id (null where a type has none).
struct StageEditorResources {
    dr_font_t* small_font = nullptr;   // "editor/ui/fonts/small.mft"
    dr_font_t* medium_font = nullptr;  // "editor/ui/fonts/medium.mft"
    dr_bitmap_t* type_icons[8] = {};
    bool loaded = false;
};
StageEditorResources& GetStageEditorResources();

// Copied stage objects; not shared with the system clipboard.
struct StageEditorClipboard {
    StageEditorClipboard() = default;
    ~StageEditorClipboard() { DR_ReleaseBuffer(data); }
    StageEditorClipboard(const StageEditorClipboard&) = delete;
    StageEditorClipboard& operator=(const StageEditorClipboard&) = delete;

    int32_t form = 1;             // 1 binary container form, 0 XML text form
    dr_buffer_t* data = nullptr;  // owned; null = nothing copied yet
    float centre_x = 0.0f, centre_y = 0.0f;
};

class ScreenStageEditor : public Screen {
public:
    enum Mode : uint32_t { kModeNone = 0, kModeRestartStage = 1, kModeEditCurrentStage = 2 };
    static constexpr const char* kName = "StageEditor";
    static constexpr const char* kPausedStageText = "This feature is disabled because you're editing a paused stage.";

    ScreenStageEditor();
    ~ScreenStageEditor() override;

    // The one editor of the program (null before it is made and after it is gone).
    static ScreenStageEditor* Get();

    // ---- Screen operations (screen_stage_editor.cpp). ----
    bool OnLoad() override;
    void OnUnload() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnResolutionChanged(int width, int height) override;
    void OnBackAction() override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    void OnBecameTop() override;
    void OnScreenPushedAbove(Screen* above) override;
    bool OnClick(UIComp* comp) override;
    bool OnDoubleClick(UIComp* comp) override;
    bool OnLongPress(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;

    // ---- Undo and leaving (screen_stage_editor.cpp). ----
    // Records an undo step: nothing while a paused game is edited or the stage's game runs;
    // a push when editor_undo_enabled is on, and the camera stored in any case.
    void PushUndo();
    // Back to the editor's current undo state, refreshing the editor.
    void RestoreStageFromUndoStack();
    void Undo();
    void Redo();
    // Leaves the editor; in RESTART_STAGE mode the game starts on the last undo state.
    void ExitEditor();
    // Empties the selection and tells the inspector ("ShowInspectorForSelectedStageObject").
    void ClearSelection();
    // Points the inspector at no object and rebuilds it, then refreshes the panel.
    void ResetInspector();
    // The inspector shows the object (null: none).
    void InspectStageObject(StageObject* object);
    // Rebuilds the inspector's components for its object.
    void RebuildInspector();
    bool IsEditingPausedStage() const { return mode == kModeEditCurrentStage; }
    // The average bounding-box centre of the selected objects that still exist; (0, 0, 0) when
    // none does; 1000 units ahead of the stage camera with nothing selected.
    vec3_t GetSelectionCentre() const;
    void SetCameraTarget(const vec3_t& point);
    // The chunk data the current undo snapshot keeps for the chunk (owned copy), or null.
    dr_buffer_t* FindUndoChunk(int32_t chunk_index);
    EditorCameraController& GetCameraController() { return camera_controller; }
    StageEditorSelection& GetSelection() { return selection; }
    StageEditorUndoStack& GetUndoStack() { return undo_stack; }
    // (core)
    // The status line: "Stage #N", the quoted file path when there is one, the size, the
    // cursor, its cell (when over one), its chunk on a multichunk stage and the next PUIDs.
    static String BuildStatusLine(const Stage* stage, const vec3_t& cursor);
    // The stage camera's far distance in the editor: 1.1 x the deepest corner of the stage's
    // bounding box (never below 0) + 1500, at least 1060, clamped further on multichunk stages.
    static float ComputeFarDistance(const Stage* stage, const SOCamera* camera);
    // Empty, or only spaces, tabs, line feeds and carriage returns (such a script is not run).
    static bool IsBlankScript(const char* text);

    // ---- Shortcuts and commands (stage_editor_commands.cpp). ----
    // Appends the editor's 22 shortcuts to the program-wide table (every set-up appends them).
    static void RegisterShortcuts();
    // The key handling, the camera, the transform keys, the palettes, the painting tabs and the
    // pointer selection, in that order; true when consumed.
    bool HandleEvent(const dr_event_t* event);
    // A key press matching the first shortcut of that name.
    static bool IsShortcut(const dr_event_t* event, const char* name);
    // Such as CONTROL+SHIFT+Z.
    static String GetShortcutText(const KeyboardShortcut& shortcut);
    void ShowShortcutsHelp();
    void ReloadStage();
    void CopySelectionToClipboard();
    void PasteFromClipboard();
    void CloneSelection();
    static void CloneChildren(StageObject* object, StageObject* clone);
    void DeleteSelection();
    void SelectListedObjects();
    void SelectAllFiltered();
    void AdjustDecalSortLayer(int step);
    // The pointer is over the side panel, the tab strip or the validation panel.
    bool IsPointerOverEditorUI() const;
    // The window point is over one of those.
    bool IsPointOverEditorUI(float x, float y) const;
    const StageEditorClipboard& GetClipboard() const { return clipboard; }

    // ---- Side panel, tabs, lists (stage_editor_panel.cpp). ----
    void SelectTab(const char* tab);
    void SelectPalette(const char* palette);
    EditorPalette* GetActivePalette() const;
    void SyncPaletteFilter();
    void SetGroundTileBrushMode(const char* brush_mode);
    void UpdateSidePanel(float dt);
    void RefreshPanel();
    void UpdateInspectorFromSelection();
    // The inspector on the one selected object (none for zero or several), the count and list
    // of the selection refreshed, and the tab left as it is (a palette's or the object list's).
    void FollowSelectionInInspector();
    void RefreshSelectedObjectsList();
    void RefreshStageObjectList();
    void MarkSelectedInObjectList();
    void ShowObjectInObjectList(StageObject* object);
    void SelectSimilarFromObjectList();
    void SelectSimilar(StageObject* object);
    static bool ObjectMatchesListFilter(const StageObject* object, const char* filter);
    static void LoadDrawingResources();
    // The line text of an object in the object lists ("%u " PUID, kind label, name); false for
    // an object that gets no line (an actor without a type).
    static bool BuildObjectLineText(const StageObject* object, String* text);

    // ---- Clicks (stage_editor_clicks.cpp). ----
    // An undo step whatever editor_undo_enabled says: a push and the camera stored, unless the
    // stage's game has started.
    void PushUndoStep();
    // In the paused-stage mode shows the refusal popup with the title and returns true.
    bool RefuseOnPausedStage(const char* title);
    // Glides the stage camera to look at the object from above it (not to the stage camera).
    void FlyCameraToObject(StageObject* object);
    // The object becomes the selection alone and is shown in the inspector.
    void SelectOnly(StageObject* object);
    // The stage camera's position from the "StageCamera_position_" fields (a missing field keeps
    // the camera's coordinate).
    vec3_t ReadStageCameraPosition() const;
    // The address of the object in the stage file, with the stage path percent-encoded and the
    // position rounded to whole units; empty for a stage without a file path.
    static String BuildObjectURL(const char* program_id, const char* stage_path, const StageObject* object);
    // The ".jpg" rule of the camera preview: a path ending in ".png" or ".jpg" is kept, any other
    // gets ".jpg" appended.
    static String WithImageExtension(const char* path);
    // The float written between the first '_' of a name and the next one; 0 when that text is
    // longer than the limit.
    static float ReadNumberInName(const char* name, int limit);
    // "ToolRunScriptFileAgain": the stage again from the last level-generation script.
    void RunScriptFileAgain();
    // The rows tested before the inspector, and those after it; the first is true when the click
    // ends there.
    bool HandleClickBeforeInspector(UIComp* comp);
    void HandleClickAfterInspector(UIComp* comp);
    // An actor's attributes while the key-value editor edits them, and the actor.
    std::unique_ptr<KeyValueStore> actor_attributes_copy;
    StageObjectHandle actor_attributes_owner;

    // ---- Stage files and tools (stage_editor_files.cpp). ----
    // With SHIFT held the native dialog's stage is loaded and becomes the first undo state;
    // otherwise the file picker is asked, replying "FilePickerLoadStage".
    void LoadStageDialog();
    // Writes the stage under its file name (refused while a paused game is edited; without a
    // stage file of its own, such as a generated level's, SaveStageAs). "Saved stage" is
    // printed only when the file was written, else the popup "Not Saved" names it. A multichunk
    // stage's undo stack restarts on the saved stage.
    void SaveStage();
    // Asks for a name (the file chooser's save form under "res://stages/") and writes the
    // stage there once it is given (".xml" added unless it names ".xml" or ".stage"); a paused
    // game's stage and a stage without a stage file take that name.
    void SaveStageAs();
    // The undo stack starts again on the stage as it is now.
    void RestartUndoOnSavedStage();
    // The selected camera's view written as a picture to the chosen file (".jpg" added unless
    // it names ".png" or ".jpg").
    void SaveCameraPreview(const char* chosen);
    // Writes the selected roots and their saved children as a 5 x 5 prefab stage, the first
    // root in its middle, under the name the file chooser gives.
    void SaveSelectionAsPrefab();
    // The selection written as that prefab stage to the chosen file.
    void SaveSelectionAsPrefabTo(const char* chosen);
    // The first delegate's veto; a refusal shows "Not Saved" unless an editor popup is open.
    bool AskDelegateBeforeSave(const char* path);
    // SHIFT: the native dialog's script; CONTROL: the current script in the code editor;
    // otherwise the file picker, replying "FilePickerStageScript".
    void PickStageScript(const char* current_script_file);
    // The file picker, replying "FilePickerMusicTrack"; with SHIFT the native dialog's track,
    // without its extension, is set and started.
    void PickMusicTrack();
    // The hand-overs: the stage is kept on the undo stack and left empty (4 x 4) for the
    // borrowing screen, which is pushed; nothing while that screen does not exist.
    void OpenActorTypeEditor(ActorType* type);
    void OpenModelViewer();
    // Rebuild the stage from a pushed state with the actor types, or the models, read again.
    void ReloadAllActorTypes();
    void ReloadAllModels();
    // The physics materials, ground tile and decal types and the editor database read again;
    // every palette rebuilds its items, keeping its filter and selected item.
    void ReloadPalettes();
    void ClearAllGroundTiles();
    // The actor-type picker's callback (the actor is the object): the actor takes the picked
    // type unless it has it already; an actor gone meanwhile is left alone.
    static void SwitchActorType(const char* chosen_file, void* actor);
    // A path chosen in the native dialog as the editor keeps it: without a leading
    // "res://data/", and for music also without "res://data-src/".
    static String StripNativeDialogPrefix(const char* path, bool music);
    // The save target of a chosen name: ".xml" appended unless it holds ".xml" or ".stage".
    static String WithStageExtension(const char* path);
    // The actor type the actor type editor opens with once its confirmation comes back.
    ActorType* actor_type_for_editor = nullptr;

    // ---- Transform modes and placement (stage_editor_transform.cpp). ----
    // The transform keys G, S, R, D, M and X, Y, Z, and the mouse press ending a mode; true when
    // consumed. A mode ended by a click becomes an undo step when the button is released.
    bool HandleTransformKeys(const dr_event_t* event);
    // Starts the mode (0 ends it) on a copy of the selected objects' transforms; nothing is
    // started without a selection.
    void BeginTransform(int32_t transform_mode);
    // Every frame: rotate (2, 3, 4), scale (5) and height (6) from the saved transforms.
    void ApplyTransformMode(float dt);
    // Key M: every selected object onto the first thing under the pointer, an actor that is not
    // selected or else the terrain there.
    void MoveToPointer();
    // The pointer's point on the horizontal plane through the pivot's height.
    vec3_t PointerOnPivotPlane() const;
    // A press on a palette's item button creates its object and grabs it; a release re-homes the
    // placed objects of a multichunk stage into their chunks. True when consumed.
    bool HandlePalettePointer(const dr_event_t* event);
    // Every frame: a single selected decal dragged with the left button sticks to the actor
    // under the pointer (unless CONTROL is held or the setting is off; a carried decal always
    // follows).
    void StickDraggedDecal();
    // Set while one decal is being dragged and sticks.
    bool decal_sticking = false;
    // A palette tile clicked (pressed and let go on it): its new object follows the pointer
    // until the next click, which places it in the stage view or, on the panels, cancels it.
    // True when the release was taken as such a click.
    bool TakePaletteTileClick(const dr_event_t* event);
    bool palette_click_placing = false;

    // ---- Inspector (stage_editor_inspector_show.cpp, stage_editor_inspector_apply.cpp). ----
    // The stage-wide side panel fields: the stage camera's position and rotation (not while a
    // pointer presses a field), the ambient light and fog, the selected ground tile's effect.
    void ShowStageCameraFields();
    void ShowAmbientAndFog();
    void ShowGroundTileShaderEffect();
    // The stage camera fields read back (radians; a missing field keeps the camera's value).
    vec3_t ReadStageCameraAngles() const;
    // Writes the inspector's fields into the inspected object (kind first, then the common
    // fields), refreshes the panels and lets the active delegate validate the object.
    void ApplyInspectorEdits();
    // Draws the stage through the selected camera into "Camera_Preview".
    StagePreview camera_preview;

    // ---- Validator, focus requests, delegate tools (stage_editor_validator.cpp). ----
    // Every frame: "panel_validation" shown while there are issues, the current one's texts, and
    // its object selected once it exists.
    void UpdateValidatorPanel();
    // True for every component whose name begins with "Validator" (consumed even without issues).
    bool HandleValidatorClick(UIComp* comp);
    // Looks straight down from 1500 units above the current issue; its object is selected next.
    void ViewCurrentIssue();
    // The long press on "Validator_CloseIssue": no issues left, the first one current.
    void CloseAllValidationIssues();
    // Copies the request ("pos", "so_puid", "stage") into the editor; worked off once the
    // editor is shown.
    static void QueueFocusRequest(const KeyValueStore& request);
    // Once a request waits: the view goes to "pos" (looking down from 1500 above the origin
    // without one), its chunks are requested, and an "so_puid" becomes the selection alone,
    // shown on "Inspect". The request is then gone.
    void ProcessFocusRequest();
    // The delegate's tool buttons: "DelegateTool_" (category 0), "DelegateTest_" (2) and
    // "DelegateToolInspector_" (1), 0 to 9 each.
    void FillDelegateToolButtons();
    // Every stage object, or every one of the type id, becomes the selection in the stage's
    // order (the selection's filters are not asked; its own rules are).
    void SelectAllObjects();
    void SelectAllOfType(int32_t type);
    // A multichunk stage seen by the camera from more than this far off height 0.
    static constexpr float kFarChunkReleaseHeight = 8000.0f;
    static bool IsSeenFromFarAbove(const Stage* stage, const SOCamera* camera);
    // Releases the first loaded chunk without modified objects (one per frame); chunks with
    // unsaved object changes stay.
    void ReleaseOneUnmodifiedChunk();
    // The validator's place in the issue list (kept over visits) and whether the current
    // issue's object has been selected.
    int32_t validator_current_issue = 0;
    bool validator_object_shown = false;
    // The waiting focus request; empty when none waits.
    KeyValueStore focus_request;

    // ---- Ground tab (stage_editor_ground_tab.cpp). ----
    // Every event the dispatch did not consume while "Ground" is the tab; always consumed.
    bool HandleGroundTabInput(const dr_event_t* event);
    // The Paint or Fill preview under the pointer (the overlay pass, not over the panels).
    void DrawGroundTabPreview();
    EditorStageGroundTileBrush ground_tile_brush;

    // ---- Scripting tab (stage_editor_scripting_tab.cpp). ----
    // Every event the dispatch did not consume while "Scripting" is the tab; always consumed.
    bool HandleScriptingTabInput(const dr_event_t* event);
    // The selection protocol ("OnInitialize", "ApplyActionForStageObject(s)", "OnFinished") in a
    // VM the caller prepared.
    void RunScriptForSelectedObjects(struct SQVM* vm);
    // The selected brush's preview under the pointer (the overlay pass).
    void DrawScriptBrushPreview();
    // "ScriptBrush_radius" as a number: 10 when the field is empty or missing, 0 for other text.
    float ReadScriptBrushRadius() const;
    // The selected line of "ScriptBrushList" (-1 none), read from the list at every use.
    int32_t selected_script_brush_line = -1;

    // ---- Walls tab (stage_editor_walls_tab.cpp). ----
    // Every event the dispatch did not consume while "Walls" is the tab; always consumed.
    bool HandleWallsTabInput(const dr_event_t* event);
    // The selected wall item's three information fields.
    void RefreshWallTileInfo();
    // The walls preview under the pointer (the overlay pass, not over the panels).
    void DrawWallsPreview();
    // The tile size of the wall palette's selected tileset; 60 when none is selected or its
    // tileset is unknown.
    int32_t GetSelectedWallTileSize() const;

    // ---- Coloring tab (stage_editor_coloring_tab.cpp). ----
    // Every event the dispatch did not consume while "Coloring" is the tab; always consumed.
    bool HandleColoringTabInput(const dr_event_t* event);
    // The colouring preview under the pointer (the overlay pass, not over the panels).
    void DrawColoringPreview();

    // ---- Stage view overlays (stage_editor_overlays.cpp, stage_editor_ground_grid.cpp). ----
    // The overlay pass over the drawn stage, under the stage camera's transforms it pushes and
    // pops itself: object shapes, a prefab's pivot, the painting tab's preview or else the
    // selection, key-value handles and hover, the height mode's line, then the pivot line.
    void DrawStageOverlays();
    // Every object's editor shape through the first delegate, by type (only with the hud on).
    void DrawStageObjectShapes();
    // The object's PATH, POSITION and stage-object reference values as handles (null: nothing).
    void DrawKeyValueHandles(StageObject* object);
    // The stage's bounding box outlined on the screen.
    void DrawStageBounds();
    // The ground grid, the chunk frames and labels and the cursor circle, with the stage
    // camera's transforms pushed.
    void DrawGroundGridOverlay();
    void DrawChunkOverlay(StageChunk* chunk);

    // ---- State. ----
    // Palettes register here in the list's order (not owned); loops run over what is there.
    Array<EditorPalette*> palettes;
    String current_tab;
    String current_palette;
    uint32_t mode = kModeNone;
    int32_t enter_count = 0;
    bool side_panel_open = false;
    float side_panel_slide = 0.0f;
    String object_list_filter;
    String ground_tile_brush_mode;
    int32_t simulation_runs_left = 0;
    String last_script_file;
    String run_script_text = "function Run()\n{\n}";
    String selected_objects_script_text = "function ApplyActionForStageObject(so_handle)\n{\n}";
    float coloring_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float stress_test_timer = 2.0f;
    StageEditorInspector inspector;

private:
    void SetUpScreen();
    void EnterRestartStage(SOCamera* saved_camera);
    void DrawStatusLine();
    void DrawGameView();
    void RunScriptText(const char* vm_name, const char* text, bool for_selection);
    // Restore, undo and redo: the selection and inspector let go, the stack steps, the editor
    // camera follows the stage camera and the panel is refreshed around the stage's preparation.
    void RestoreThrough(void (StageEditorUndoStack::*step)(), bool refresh_after_prepare);

    StageEditorUndoStack undo_stack;
    StageEditorClipboard clipboard;
    StageEditorSelection selection;
    EditorCameraController camera_controller;
};

// The editor-wide state beside the editor: the snap-to-grid flag and the ground grid square size.
extern bool g_stage_editor_snap_to_grid;
extern int32_t g_stage_editor_grid_square_size;
