// The stage editor screen itself: construction and set-up, entering and leaving in its modes,
// the per-frame update, the status line and the stage view's far distance, the screen messages,
// and the undo rules (push, restore, undo, redo, leaving to test the stage).
#include "framework/editor/screen_stage_editor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/editor/editor_actor_palette.h"
#include "framework/editor/editor_camera_palette.h"
#include "framework/editor/editor_coloring_palette.h"
#include "framework/editor/editor_decal_palette.h"
#include "framework/editor/editor_ground_tile_palette.h"
#include "framework/editor/editor_light_palette.h"
#include "framework/editor/editor_marker_palette.h"
#include "framework/editor/editor_particle_emitter_palette.h"
#include "framework/editor/editor_prefab_palette.h"
#include "framework/editor/editor_script_brush_palette.h"
#include "framework/editor/editor_sound_source_palette.h"
#include "framework/editor/editor_wall_tile_palette.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

ScreenStageEditor* g_editor = nullptr;

// The editor's own keys it tests while drawing and updating.
const int kKeyControl = 17;
const int kKeyAlt = 18;

// Far distance of the stage view: never nearer, and the limits on multichunk stages.
const float kFarMinimum = 1060.0f;
const float kFarMaximumMultichunk = 10000.0f;
const float kFarMaximumAllChunks = 100000.0f;
const float kNearDistance = 60.0f;

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }
CobaltfernDelegate* ActiveDelegate() { return Framework().GetActiveDelegate(); }
bool Setting(EngineSetting setting) { return Framework().GetSettingBoolean(setting); }

uint32_t NowMs() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

void DebugPrint(const char* format, int value) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, value);
}

bool Named(const UIComp* comp, const char* name) { return comp && strcmp(comp->name.c_str(), name) == 0; }
bool StartsWith(const char* text, const char* prefix) {
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && (dr->DR_GetKeyStatei(key) & 1) != 0; }

bool GameRunning(const Stage* stage) { return stage && stage->initialised && stage->game_started; }

SOCamera* StageCamera(Stage* stage) {
    if (!stage) return nullptr;
    return stage->active_camera ? stage->active_camera : stage->base_camera;
}

// The stage camera takes a kept copy's view; the position goes through the stage first so that
// its spatial entry follows.
void PutCamera(Stage* stage, const SOCamera* from) {
    SOCamera* camera = StageCamera(stage);
    if (!camera || !from) return;
    camera->SetRotation(from->GetPosition(), from->rotation);
    camera->CopyFrom(from);
}

// The component the keyboard types into (the first pointer's focus), or null.
UIComp* KeyboardFocus() { return Screens().pointers[0].focus; }
bool EditboxHasFocus() {
    const UIComp* focus = KeyboardFocus();
    return focus && focus->type == UICOMP_EDITBOX;
}

// The number after a name's prefix ("ObjectPalette_12" gives 12).
int NumberAfter(const char* name, size_t prefix_length) { return atoi(name + prefix_length); }

}  // namespace

// ---- Construction. ----

ScreenStageEditor::ScreenStageEditor() {
    SetName(kName);
    undo_stack.form = StageEditorUndoState::kFormBinary;
    // Chunk loads of the edited stage read the current snapshot's chunks from now on.
    undo_stack.ServeChunkLoading(true);
    camera_controller.TargetStageCamera();
    // ESCAPE is swallowed by the editor's key handling; it must not also leave the editor
    // through the back action (the other back sources still do).
    back_sources[2] = false;
    g_editor = this;
}

ScreenStageEditor::~ScreenStageEditor() {
    ground_tile_brush.DestroyVM();
    if (g_editor == this) g_editor = nullptr;
}

ScreenStageEditor* ScreenStageEditor::Get() { return g_editor; }

// ---- Screen operations. ----

bool ScreenStageEditor::OnLoad() {
    Framework().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    SetUpScreen();
    return true;
}

void ScreenStageEditor::SetUpScreen() {
    // Every set-up appends the shortcuts again; nothing looks for earlier records.
    RegisterShortcuts();
    LoadUI("editor/ui");
    SetGroundTileBrushMode("Paint");
    if (UIComp* brush_z = GetComp("Tileset_brush_z")) Screens().SetCompText(brush_z, "%d", 0);
    LoadDrawingResources();
    // The palette list in its order.
    palettes.Clear();
    palettes.Add(MakeStageEditorActorPalette(this));
    for (EditorPalette* palette :
         {MakeStageEditorLightPalette(this), MakeStageEditorSoundSourcePalette(this), MakeStageEditorMarkerPalette(this),
          MakeStageEditorGroundTilePalette(this), MakeStageEditorDecalPalette(this),
          MakeStageEditorParticleEmitterPalette(this), MakeStageEditorWallTilePalette(this),
          MakeStageEditorColoringPalette(this), MakeStageEditorScriptBrushPalette(this),
          MakeStageEditorCameraPalette(this), MakeStageEditorPrefabPalette(this)}) {
        if (palette) palettes.Add(palette);
    }
    side_panel_open = false;
    side_panel_slide = 0.0f;
    UpdateSidePanel(10.0f);  // settles the panel in its closed place
    SelectTab("Exit");
    SelectPalette("ActorPalette");
    mode = kModeNone;
    simulation_runs_left = 0;
    validator_current_issue = 0;
}

void ScreenStageEditor::OnUnload() {
    for (EditorPalette* palette : palettes) palette->OnEditorUnload();
    ground_tile_brush.DestroyVM();
}

void ScreenStageEditor::OnDraw() {
    DrawComponents();
    if (dr && dr->graphics) {
        draw_values::TextTransform(1.0f, 1.0f, 0.0f);
        draw_values::TextAlign(0);
        draw_values::Alpha(1.0f);
        draw_values::Color(1.0f, 1.0f, 1.0f);
        dr->graphics->DR_Graphics_SetBlend(1);
    }
    Screens().ResetLineWidth();
    if (Setting(SETTING_draw_editor_hud)) DrawStatusLine();
}

String ScreenStageEditor::BuildStatusLine(const Stage* stage, const vec3_t& cursor) {
    if (!stage) return String();
    String text = String::Format("Stage #%d", stage->stage_number);
    if (!stage->filename.IsEmpty()) text.AppendFormat(" '%s'", stage->filename.c_str());
    text.AppendFormat("  Size %dx%d", stage->width, stage->height);
    text.AppendFormat("  Cursor (%.0f,%.0f,%.0f)", cursor.x, cursor.y, cursor.z);
    if (stage->IsPositionInsideStage(cursor.x, cursor.y)) {
        if (const StageCell* cell = stage->GetCellAtPosition(cursor.x, cursor.y)) {
            text.AppendFormat("  Cell (%d,%d)", cell->x, cell->y);
        }
        // The chunk under the cursor (its cells are there only while it is loaded).
        if (stage->IsMultichunk()) {
            const int32_t index = stage->GetChunkIndexAtPosition(cursor.x, cursor.y);
            if (const StageChunk* chunk = stage->GetChunk(index)) {
                text.AppendFormat("  Chunk #%d (%d,%d)", index, chunk->grid_x, chunk->grid_y);
            }
        }
    }
    text.AppendFormat("  Next P-PUID %d", static_cast<int>(stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT)));
    text.AppendFormat("  Next T-PUID %d", static_cast<int>(stage->puid_manager.GetNextPUID(PUID_RANGE_TEMPORARY)));
    return text;
}

void ScreenStageEditor::DrawStatusLine() {
    Stage* stage = Stage::GetActive();
    if (!stage || !stage->initialised || !dr || !dr->graphics) return;
    ScreenManager& screens = Screens();
    const ScreenPointer& pointer = screens.pointers[0];
    const vec3_t cursor = stage->ProjectScreenPointToGround(pointer.position[0], pointer.position[1], 0.0f);
    if (KeyHeld(kKeyControl) && selection.IsEmpty()) stage->editor_cursor = cursor;
    dr_font_t* font = GetStageEditorResources().small_font;
    if (!font) font = screens.small_font;
    if (!font || !dr->graphics->DR_Graphics_DrawText) return;
    const String text = BuildStatusLine(stage, cursor);
    const float scale = screens.ui_scale * 0.65f;
    draw_values::Alpha(transition_phase * 0.85f);
    draw_values::TextAlign(2);  // bottom
    draw_values::TextTransform(scale, scale, 0.0f);
    const float x = 4.0f, y = static_cast<float>(screens.virtual_height) - 4.0f;
    dr->graphics->DR_Graphics_DrawText(font, &x, &y, "%s", text.c_str());
    draw_values::TextTransform(1.0f, 1.0f, 0.0f);
    draw_values::TextAlign(0);
    draw_values::Alpha(1.0f);
}

float ScreenStageEditor::ComputeFarDistance(const Stage* stage, const SOCamera* camera) {
    if (!stage || !camera) return kFarMinimum;
    float plane[4];
    camera->GetViewPlane(plane);
    const float* box = stage->world_bounds;  // min x y z, max x y z
    float deepest = 0.0f;
    for (int corner = 0; corner < 8; corner++) {
        const float x = box[(corner & 1) ? 3 : 0], y = box[(corner & 2) ? 4 : 1], z = box[(corner & 4) ? 5 : 2];
        const float depth = plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
        if (depth > deepest) deepest = depth;
    }
    float far_distance = deepest * 1.1f + 1500.0f;
    if (far_distance < kFarMinimum) far_distance = kFarMinimum;
    if (stage->IsMultichunk()) {
        const bool all_chunks = Framework().GetSettingBoolean(SETTING_render_all_stage_chunks);
        if (all_chunks) far_distance += 1000.0f;
        const float maximum = all_chunks ? kFarMaximumAllChunks : kFarMaximumMultichunk;
        if (far_distance < kFarMinimum) far_distance = kFarMinimum;
        if (far_distance > maximum) far_distance = maximum;
    }
    return far_distance;
}

void ScreenStageEditor::DrawGameView() {
    Stage* stage = Stage::GetActive();
    SOCamera* camera = StageCamera(stage);
    if (!stage || !camera) return;
    bool decals_dirty = Is(current_tab.c_str(), "Decals");
    if (!decals_dirty && selection.mode != 0) {
        for (int i = 0; i < selection.Count(); i++) {
            const StageObject* object = selection.Get(i);
            if (object && object->IsType(SO_TYPE_DECAL)) decals_dirty = true;
        }
    }
    if (decals_dirty) stage->decal_sweep_pending = true;
    const float far_distance = ComputeFarDistance(stage, camera);
    camera->PushTransforms();
    DrawGroundGridOverlay();
    camera->PopTransforms();
    DrawStageOverlays();
    if (!Screens().IsNamedScreenInStack("StageEditorEditPath")) {
        float width = 0.0f, height = 0.0f;
        ScreenManager::GetWindowSize(&width, &height);
        const float aspect = height > 0.0f ? width / height : camera->aspect;
        camera->SetPerspective(kNearDistance, far_distance, camera->fov, aspect);
    }
}

void ScreenStageEditor::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    const char* name = comp->name.c_str();
    if (Is(name, "Game")) {
        DrawGameView();
        return;
    }
    if (StartsWith(name, "ObjectPalette_")) {
        for (EditorPalette* palette : palettes) {
            if (Is(palette->GetName(), current_palette.c_str())) {
                palette->DrawItemButton(comp, NumberAfter(name, 14));
                break;
            }
        }
        return;
    }
    if (Is(name, "Camera_Preview")) {
        if (!Is(current_tab.c_str(), "Inspect")) return;
        StageObject* first = selection.Get(0);
        if (!first || !first->IsType(SO_TYPE_CAMERA)) return;
        SOCamera* camera = static_cast<SOCamera*>(first);
        const vec3_t eye = camera->GetPosition();
        const vec3_t f = camera->GetForwardAxis();
        camera->LookAt(eye, vec3_t{eye.x + f.x * 10.0f, eye.y + f.y * 10.0f, eye.z + f.z * 10.0f},
                       camera->GetUpAxis());
        camera_preview.DrawStageCameraToComp(comp, camera);
        return;
    }
    for (EditorPalette* palette : palettes) {
        const char* palette_name = palette->GetName();
        if (!palette_name || !*palette_name) continue;
        const size_t length = strlen(palette_name);
        if (strncmp(name, palette_name, length) == 0 && name[length] == '_') {
            palette->DrawItemButton(comp, NumberAfter(name, length + 1));
            return;
        }
    }
}

void ScreenStageEditor::OnUpdate(float dt) {
    ScreenManager& screens = Screens();
    Stage* stage = Stage::GetActive();
    // 1. Seam: the automatic player lives with the debug tools, above this layer; switching it
    // off while the editor runs is wired there.
    // 2.
    UpdateValidatorPanel();
    // 3.
    if (!leaving && transition_phase >= 1.0f &&
        Framework().settings.GetKeyValueBoolean("stress_test_editor_enter_leave", false)) {
        stress_test_timer -= dt;
        if (stress_test_timer < 0.0f) {
            ExitEditor();
            stress_test_timer = 10.0f;
        }
    }
    // 4.
    if ((!leaving && transition_phase >= 1.0f) || (leaving && transition_phase <= 0.0f)) ProcessFocusRequest();
    // 5.
    if (UIComp* save_as = GetComp("SaveAs")) screens.SetCompEnabled(save_as, !(stage && stage->IsMultichunk()));
    // 6.
    ShowStageCameraFields();
    UpdateSidePanel(dt);
    // 7.
    if (screens.GetScreenFromTop(0) != this) return;
    SOCamera* camera = StageCamera(stage);
    if (mode == kModeRestartStage && stage && camera) SetCameraViewFromStageObject(stage, camera, 100.0f, 150.0f);
    // Seam: the pointer tool updates here.
    StickDraggedDecal();
    camera_controller.Update(!EditboxHasFocus(), dt);
    if (IsSeenFromFarAbove(stage, camera)) ReleaseOneUnmodifiedChunk();
    // Seam: the selection's move and transform update here.
    ApplyTransformMode(dt);
    if (Named(KeyboardFocus(), "ObjectPaletteFilter")) SyncPaletteFilter();
    if (EditorPalette* palette = GetActivePalette()) palette->Update(dt);
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnEditorUpdate(stage, dt);
    if (Is(current_tab.c_str(), "ObjectList") || Is(current_tab.c_str(), "Inspect")) {
        const String filter = screens.GetCompText(GetComp("ObjectListFilter"), "");
        if (filter.Length() != object_list_filter.Length() || !Is(filter.c_str(), object_list_filter.c_str()) ||
            (!filter.IsEmpty() && object_list_filter.IsEmpty())) {
            object_list_filter = filter;
            RefreshStageObjectList();
        }
    } else if (Is(current_tab.c_str(), "Ground")) {
        if (KeyHeld(kKeyAlt)) screens.SetCursorName("FINGER_POINT");
    } else if (Is(current_tab.c_str(), "Coloring")) {
        if (UIComp* rectangle = GetComp("ColoringRectangle")) {
            for (int i = 0; i < 4; i++) rectangle->color[i] = coloring_color[i];
        }
    }
    if (!leaving && simulation_runs_left > 0 && stage) {
        simulation_runs_left--;
        SOCamera saved;
        if (camera) saved.CopyCompleteFrom(camera);
        stage->Load(last_script_file.c_str());
        RefreshPanel();
        if (camera) PutCamera(stage, &saved);
    }
}

void ScreenStageEditor::OnEnter() {
    // 1.
    stress_test_timer = 1.0f + 2.0f * static_cast<float>(rand() / 2147483647.0);
    // 2. Models released while the editor is in use stay loaded.
    ModelManager::SetFreeAtZero(false);
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    // 3.
    SOCamera saved_camera;
    if (SOCamera* camera = StageCamera(stage)) saved_camera.CopyCompleteFrom(camera);
    // 4.
    if (!stage->initialised) stage->Initialize(16, 16, false, 2);
    // 5.
    stage->stage_editor_open = true;
    if (mode == kModeRestartStage) stage->started_from_editor = true;
    // 6.
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnEditorPlayModeChanged(mode == kModeRestartStage);
    // 7.
    simulation_runs_left = 0;
    const uint32_t start = NowMs();
    // 8.
    for (EditorPalette* palette : palettes) {
        palette->SetFilter(nullptr, 0);
        palette->BuildFilterSuggestions();
    }
    // 9.
    SelectPalette(current_palette.c_str());
    ground_tile_brush.Reset();
    selection.Reset();
    // 10.
    DebugPrint("Initializing editor palettes took %d msecs", static_cast<int>(NowMs() - start));
    // 11.
    if (mode == kModeRestartStage) EnterRestartStage(&saved_camera);
    // 12.
    camera_controller.dragging = false;
    camera_controller.orbiting = false;
    stage = Stage::GetActive();
    if (stage && !stage->IsMultichunk()) {
        if (StageChunk* first = stage->GetChunk(0)) first->ClearDirty(CHUNK_DIRTY_OBJECTS);
        undo_stack.MarkSaved();
    }
    camera_controller.TargetStageCamera();
    // 13.
    ShowAmbientAndFog();
    // 14.
    if (stage && stage->initialised) {
        ClearSelection();
        ResetInspector();
    }
    // 15.
    RefreshPanel();
    SyncPaletteFilter();
    // 16.
    if (enter_count == 0) {
        ground_tile_brush.height = 0.0f;
        if (UIComp* brush_z = GetComp("GroundTileBrush_z")) Screens().SetCompText(brush_z, "%.0f", 0.0);
    }
    // 17.
    FillDelegateToolButtons();
    enter_count++;
}

void ScreenStageEditor::EnterRestartStage(SOCamera* saved_camera) {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    const uint32_t start = NowMs();
    // A held state is restored; with none held (or the stack emptied since) the stage comes
    // from its file, and that is the first state.
    if (stage->editor_state_held && undo_stack.GetCount() > 0) {
        RestoreStageFromUndoStack();
        PutCamera(stage, saved_camera);
    } else {
        if (!stage->filename.IsEmpty()) {
            const String path = stage->filename;
            stage->Load(path.c_str());
        }
        stage->stage_editor_open = true;
        stage->started_from_editor = true;
        stage->editor_state_held = true;
        PutCamera(stage, saved_camera);
        PushUndo();
    }
    AudioManager::Get().StopMusic(2.5f);
    DebugPrint("Loading stage took %d msecs", static_cast<int>(NowMs() - start));
}

void ScreenStageEditor::OnLeave() {
    if (Stage* stage = Stage::GetActive()) stage->stage_editor_open = false;
    for (EditorPalette* palette : palettes) palette->OnEditorLeave();
}

void ScreenStageEditor::OnResolutionChanged(int width, int height) {
    (void)width, (void)height;
    OnUpdate(0.0f);
}

void ScreenStageEditor::OnBackAction() { ExitEditor(); }

void ScreenStageEditor::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!comp || comp->type != UICOMP_EDITBOX) return;
    OnClick(comp);
    // Then the inspector writes its fields into the inspected object once more.
    ApplyInspectorEdits();
}

void ScreenStageEditor::OnBecameTop() {
    if (Stage* stage = Stage::GetActive()) {
        stage->ProcessDeleteQueue();
        stage->ApplyEnvironmentKeyValues();
    }
    RefreshPanel();
    RebuildInspector();
    ShowAmbientAndFog();
    for (EditorPalette* palette : palettes) palette->OnEditorResumed();
}

void ScreenStageEditor::OnScreenPushedAbove(Screen* above) { (void)above; }

bool ScreenStageEditor::OnDoubleClick(UIComp* comp) {
    if (EditorPalette* palette = GetActivePalette()) palette->OnDoubleClick(comp);
    return false;
}

bool ScreenStageEditor::OnLongPress(UIComp* comp) {
    if (EditorPalette* palette = GetActivePalette()) palette->OnLongPress(comp);
    if (Named(comp, "Validator_CloseIssue")) {
        CloseAllValidationIssues();
    } else if (Named(comp, "StageObjectsList")) {
        SelectSimilarFromObjectList();
    }
    return true;
}

bool ScreenStageEditor::OnEvent(const dr_event_t* event) {
    if (Screens().edit_mode) return false;
    return HandleEvent(event);
}

bool ScreenStageEditor::IsBlankScript(const char* text) {
    if (!text) return true;
    for (const char* c = text; *c; c++) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
    }
    return true;
}

void ScreenStageEditor::RunScriptText(const char* vm_name, const char* text, bool for_selection) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM(vm_name);
    if (!vm) return;
    // A script error is reported by the scripting layer; the editor stays as it is.
    if (for_selection) {
        scripts.ExecString(vm, text);
        RunScriptForSelectedObjects(vm);
    } else if (scripts.ExecString(vm, text)) {
        if (scripts.HasFunction(vm, "Run")) {
            const SQInteger top = scripts.BeginCall(vm, "Run");
            scripts.CallFunction(vm, 0);
            sq_settop(vm, top);
        }
    }
    scripts.DestroyVM(vm);
}

void ScreenStageEditor::OnScreenMessage(const char* key, const char* value) {
    Stage* stage = Stage::GetActive();
    if (Is(key, "StageChunkLoaded") || Is(key, "StageChunkUnloaded")) {
        if (Is(current_tab.c_str(), "ObjectList")) {
            RefreshStageObjectList();
        } else if (Is(current_tab.c_str(), "Inspect")) {
            RefreshPanel();
        }
        return;
    }
    if (EditorPalette* palette = GetActivePalette()) {
        if (palette->HandleScreenMessage(key, value)) return;
    }
    // The inspector's pickers reply here, before the editor looks at the key; an applied reply
    // is an undo step, so that one undo returns to the state before the picker.
    if (inspector.HandleMessage(key, value)) {
        PushUndo();
        return;
    }
    if (!key) return;
    const char* text = value ? value : "";
    if (Is(key, "OpenActorTypeEditor")) {
        if (Is(text, "Continue")) OpenActorTypeEditor(actor_type_for_editor);
    } else if (Is(key, "ExitEditor")) {
        ExitEditor();
    } else if (Is(key, "RefreshColoringTab")) {
        // The coloring palette's selected colour becomes the coloring colour.
        EditorColoringPalette* coloring = FindPalette<EditorColoringPalette>(palettes, "ColoringPalette");
        if (EditorColoringPalette::Entry* entry = coloring ? coloring->GetSelectedEntry() : nullptr) {
            for (int i = 0; i < 4; i++) coloring_color[i] = entry->item.color[i];
        }
    } else if (Is(key, "EditedActorAttributes")) {
        if (actor_attributes_copy) {
            StageObject* owner = GetStageObject(actor_attributes_owner);
            if (owner && owner->IsType(SO_TYPE_ACTOR)) {
                static_cast<SOActor*>(owner)->attributes.FromKeyValueStore(actor_attributes_copy.get());
            }
            actor_attributes_copy.reset();
            actor_attributes_owner.Set(nullptr);
        }
    } else if (Is(key, "FilePickerLoadStage")) {
        if (stage && stage->initialised) {
            ClearSelection();
            ResetInspector();
        }
        // Another stage: the old one's states go, and the loaded stage is the first state, so
        // that the first edit after the load can be undone.
        undo_stack.Clear();
        if (stage) {
            stage->Load(text);
            PushUndo();
            RefreshPanel();
            camera_controller.ResetView();
            if (SOCamera* camera = StageCamera(stage)) stage->SetStageObjectPosition(camera, camera_controller.target);
        }
    } else if (Is(key, "RefreshCamera")) {
        if (SOCamera* camera = StageCamera(stage)) stage->SetStageObjectPosition(camera, camera_controller.target);
    } else if (Is(key, "ShowInspectorForSelectedStageObject")) {
        InspectStageObject(selection.Count() == 1 ? selection.Get(0) : nullptr);
    } else if (Is(key, "FilePickerStageScript")) {
        if (stage) stage->SetStageScript(text);
    } else if (Is(key, "ClearUndoStack")) {
        undo_stack.Clear();
    } else if (Is(key, "FilePickerMusicTrack")) {
        PushUndo();
        if (stage) {
            stage->music_track = text;
            dr_sound_t* track = dr && dr->audio && dr->audio->DR_Audio_GetSound ? dr->audio->DR_Audio_GetSound(text)
                                                                                 : nullptr;
            AudioManager::Get().ChangeMusic(track, 0.0f, 1.0f);
        }
    } else if (Is(key, "FilePickerBrushScript")) {
        ground_tile_brush.LoadScript(text);
    } else if (Is(key, "FilePickerRunScript")) {
        last_script_file = text;
        if (stage) stage->Load(text);
    } else if (Is(key, "FilePickerRunScriptForSelectedObjects")) {
        SquirrelManager& scripts = SquirrelManager::Instance();
        if (HSQUIRRELVM vm = scripts.CreateVM("RunScriptSOS")) {
            scripts.ExecFile(vm, text);
            RunScriptForSelectedObjects(vm);
            scripts.DestroyVM(vm);
        }
    } else if (Is(key, "PushUndo")) {
        // Other screens that change the stage ask for this step whatever editor_undo_enabled says.
        if (!GameRunning(stage)) {
            undo_stack.Push();
            if (stage) stage->editor_state_held = true;
        }
    } else if (Is(key, "PopUndo")) {
        Undo();
    } else if (Is(key, "CenterStage")) {
        camera_controller.ResetView();
    } else if (Is(key, "ReadStageCamera")) {
        if (SOCamera* camera = StageCamera(stage)) camera_controller.target = camera->GetPosition();
    } else if (Is(key, "SelectStageObjectParent")) {
        // The index is a slot of the stage's handle table; outside it the objects lose their parent.
        StageObject* parent = nullptr;
        const int index = atoi(text);
        if (stage) {
            stage->LockObjects();
            if (index > 0 && index < stage->handle_table.Count()) parent = stage->handle_table[index];
            stage->UnlockObjects();
        }
        PushUndo();
        for (int i = 0; i < selection.Count(); i++) {
            StageObject* object = selection.Get(i);
            if (object && !object->HasFlag(SO_FLAG_LOCKED)) object->SetParentKeepingStageTransform(parent, true);
        }
    } else if (Is(key, "SetStageFromTopUndoState")) {
        undo_stack.restore_camera = true;
        RestoreStageFromUndoStack();
        undo_stack.restore_camera = false;
    } else if (Is(key, "EnterMode")) {
        if (Is(text, "RESTART_STAGE")) {
            mode = kModeRestartStage;
        } else if (Is(text, "EDIT_CURRENT_STAGE")) {
            mode = kModeEditCurrentStage;
        } else {
            if (dr && dr->DR_Popup) dr->DR_Popup(1, "Unknown enter mode '%s'", text);
            mode = kModeNone;
        }
        if (stage) stage->editor_state_held = true;
    } else if (Is(key, "ToolRunScriptString")) {
        run_script_text = text;
        if (!IsBlankScript(text)) RunScriptText("Run", text, false);
    } else if (Is(key, "RunScriptStringForSelectedObjects")) {
        selected_objects_script_text = text;
        if (!IsBlankScript(text)) RunScriptText("RunScriptSOS", text, true);
    } else {
        return;
    }
    RefreshPanel();
}

void ScreenStageEditor::OnScreenPointer(const char* key, void* value) {
    if (!key) return;
    if (Is(key, "SelectStageObject")) {
        StageObject* object = static_cast<StageObject*>(value);
        ClearSelection();
        if (object) selection.Add(object);
        inspector.object.Set(object);
        inspector.screen = this;
        if (object && Setting(SETTING_validate_stage_objects)) {
            if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->ValidateStageObject(object);
        }
        RebuildInspector();
        RefreshSelectedObjectsList();
    } else if (Is(key, "WillDeleteStageObject")) {
        StageObject* object = static_cast<StageObject*>(value);
        const dr_stage_object_t* inspected = inspector.object.Get();
        const bool was_inspected = inspected && inspected == object;
        if (!inspected || was_inspected) {
            inspector.object.Set(nullptr);
            RebuildInspector();
        }
        if (object && selection.Contains(object)) {
            selection.Remove(object);
            RefreshPanel();
        } else if (was_inspected) {
            RefreshPanel();
        }
    }
}

// ---- Undo and leaving. ----

void ScreenStageEditor::PushUndo() {
    if (IsEditingPausedStage()) return;
    if (GameRunning(Stage::GetActive())) return;
    if (Setting(SETTING_editor_undo_enabled)) undo_stack.Push();
    undo_stack.StoreCamera();
}

void ScreenStageEditor::RestoreStageFromUndoStack() {
    RestoreThrough(&StageEditorUndoStack::SetStageFromTopState, false);
}

void ScreenStageEditor::Undo() {
    // A change that no action recorded yet becomes its own step first, so that the undo
    // takes back exactly the last change (an unchanged stage adds nothing).
    PushUndo();
    RestoreThrough(&StageEditorUndoStack::Pop, false);
}

void ScreenStageEditor::Redo() { RestoreThrough(&StageEditorUndoStack::Redo, true); }

void ScreenStageEditor::RestoreThrough(void (StageEditorUndoStack::*step)(), bool refresh_after_prepare) {
    if (IsEditingPausedStage()) return;
    Stage* stage = Stage::GetActive();
    // The selection and the inspector let go of the objects the restore replaces; the
    // selection is taken up again by the objects' persistent ids where they still exist.
    std::vector<uint32_t> selected;
    for (int i = 0; i < selection.Count(); i++) {
        if (const StageObject* object = selection.Get(i)) {
            if (object->puid != 0) selected.push_back(object->puid);
        }
    }
    if (stage && stage->initialised) {
        ClearSelection();
        inspector.object.Set(nullptr);
        inspector.screen = this;
        RebuildInspector();
        RefreshPanel();
    }
    (undo_stack.*step)();
    camera_controller.TargetStageCamera();
    RefreshPanel();
    if (stage) stage->PrepareParticleEmitters();
    if (stage && !selected.empty()) {
        for (uint32_t puid : selected) {
            StageObject* object = stage->GetStageObjectByPUID(puid);
            if (object && !selection.Contains(object)) selection.Add(object);
        }
        if (!selection.IsEmpty()) {
            RefreshStageObjectList();
            UpdateInspectorFromSelection();
        }
    }
    if (refresh_after_prepare) RefreshPanel();
}

void ScreenStageEditor::ExitEditor() {
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnEditorClosing(mode == kModeRestartStage);
    Stage* stage = Stage::GetActive();
    if (mode == kModeRestartStage && stage) {
        // The game is tested on the editor's last state, whatever editor_undo_enabled says.
        if (!GameRunning(stage)) {
            undo_stack.Push();
            undo_stack.StoreCamera();
            stage->editor_state_held = true;
        }
        if (stage->initialised) {
            ClearSelection();
            inspector.object.Set(nullptr);
            inspector.screen = this;
            RebuildInspector();
            RefreshPanel();
        }
        // Without a state to rebuild from (a refused push on an empty stack) the stage is
        // kept as it is rather than freed for nothing.
        if (undo_stack.GetCount() > 0) {
            stage->Free();
            stage->stage_editor_open = false;
            RestoreStageFromUndoStack();
        } else {
            stage->stage_editor_open = false;
        }
        if (stage->initialised && !stage->game_started) stage->StartGame();
        stage->started_from_editor = true;
    }
    mode = kModeNone;
    Screens().PopScreen(this);
}

void ScreenStageEditor::ClearSelection() {
    selection.Clear();
    if (!disabled) Screens().SendScreenMessage(this, "ShowInspectorForSelectedStageObject", nullptr);
}

void ScreenStageEditor::ResetInspector() {
    inspector.object.Set(nullptr);
    inspector.screen = this;
    RebuildInspector();
    RefreshPanel();
}

vec3_t ScreenStageEditor::GetSelectionCentre() const {
    Stage* stage = Stage::GetActive();
    if (selection.IsEmpty()) {
        const SOCamera* camera = StageCamera(stage);
        if (!camera) return vec3_t{0.0f, 0.0f, 0.0f};
        const vec3_t eye = camera->GetPosition();
        const vec3_t f = camera->GetForwardAxis();
        return vec3_t{eye.x + f.x * 1000.0f, eye.y + f.y * 1000.0f, eye.z + f.z * 1000.0f};
    }
    vec3_t sum = {0.0f, 0.0f, 0.0f};
    int count = 0;
    for (int i = 0; i < selection.Count(); i++) {
        const StageObject* object = selection.Get(i);
        if (!object) continue;
        sum.x += (object->bounds[4] + object->bounds[7]) * 0.5f;
        sum.y += (object->bounds[5] + object->bounds[8]) * 0.5f;
        sum.z += (object->bounds[6] + object->bounds[9]) * 0.5f;
        count++;
    }
    if (count == 0) return vec3_t{0.0f, 0.0f, 0.0f};
    return vec3_t{sum.x / count, sum.y / count, sum.z / count};
}

void ScreenStageEditor::SetCameraTarget(const vec3_t& point) {
    TurnEditorCameraStraightDown(StageCamera(Stage::GetActive()));
    camera_controller.target = point;
}

dr_buffer_t* ScreenStageEditor::FindUndoChunk(int32_t chunk_index) {
    if (undo_stack.GetCount() == 0) return nullptr;
    return undo_stack.GetChunkSnapshot(chunk_index);
}
