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

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/stage_editor_selection.h"
#include "framework/editor/stage_editor_undo_stack.h"
#include "framework/screens/screen.h"

class EditorPalette;
class KeyboardShortcuts;
class SOCamera;
class Stage;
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

// The object the inspector shows (none = no object) and the screen owning its components.
struct StageEditorInspector {
    StageObjectHandle object;
    Screen* screen = nullptr;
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
    void SetLaunchParameters(const KeyValueStore& parameters);
    // Works off the pending "pos" and "so_puid" launch values, then clears them.
    void ApplyLaunchParameters();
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
    // The ground tile brush's script file and its script VM (null when none).
    String ground_tile_brush_script;
    struct SQVM* ground_tile_brush_vm = nullptr;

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
    float ground_tile_brush_height = 0.0f;
    int32_t simulation_runs_left = 0;
    String last_script_file;
    String run_script_text = "function Run()\n{\n}";
    String selected_objects_script_text = "function ApplyActionForStageObject(so_handle)\n{\n}";
    float coloring_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float stress_test_timer = 2.0f;
    int32_t validator_issue = 0;
    StageEditorInspector inspector;
    KeyValueStore launch_parameters;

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
