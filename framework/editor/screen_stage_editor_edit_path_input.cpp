// The path editor's hit tests, node insertion, keys, pointer and component clicks.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/log.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor_edit_path.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const int kButtonLeft = 510;
const int kButtonRight = 511;
const int kKeyBackspace = 8;
const int kKeyEscape = 27;
const int kKeyDelete = 46;
const int kKeyR = 82;
const int kKeyW = 87;
const int kKeyZ = 90;
const float kDegrees = 57.29577951308232f;
// Pixels: a node within this of the pointer is under it; a segment within the other.
const float kNodePickRadius = 8.0f;
const float kSegmentPickRadius = 6.0f;

ScreenManager& Screens() { return ScreenManager::Instance(); }
bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Begins(const UIComp* comp, const char* prefix) {
    return comp && comp->name.text && strncmp(comp->name.text, prefix, strlen(prefix)) == 0;
}
float Distance2D(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }
vec3_t ToScreen(const vec3_t& p) {
    Stage* stage = Stage::GetActive();
    return stage ? stage->ProjectStagePointToScreen(p) : vec3_t{0.0f, 0.0f, 0.0f};
}
float ClampFov(float radians) {
    const float low = 5.0f / kDegrees, high = 170.0f / kDegrees;
    return radians < low ? low : (radians > high ? high : radians);
}
// Rounded to the nearest multiple of the grid, halves away from zero.
float Snap(float value, float grid) { return std::round(value / grid) * grid; }

}  // namespace

// ---- Hit tests and insertion. ----

int ScreenStageEditorEditPath::FindNodeAt(float px, float py) const {
    for (int i = 0; i < path.nodes.Count(); i++) {
        const PathNode& node = path.nodes[i];
        const vec3_t at = ToScreen(vec3_t{node.x, node.y, node.z});
        if (Distance2D(at.x, at.y, px, py) < kNodePickRadius) return i;
    }
    return -1;
}

bool ScreenStageEditorEditPath::IsPointNearSegment(float px, float py, int segment) const {
    if (segment < 0 || segment >= preview.GetSegmentCount()) return false;
    const vec3_t p0 = preview.EvaluateSegmentByIndex(segment, 0.0f);
    const vec3_t p1 = preview.EvaluateSegmentByIndex(segment, 1.0f);
    int n = static_cast<int>(
        std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y) + (p1.z - p0.z) * (p1.z - p0.z)) /
        30.0f);
    if (n > 20) n = 20;
    if (n <= 10) n = 10;
    for (int j = 0; j < n; j++) {
        const vec3_t a = ToScreen(preview.EvaluateSegmentByIndex(segment, static_cast<float>(j) / n));
        const vec3_t b = ToScreen(preview.EvaluateSegmentByIndex(segment, static_cast<float>(j + 1) / n));
        float distance;
        if ((b.x - a.x) * (px - b.x) + (b.y - a.y) * (py - b.y) > 0.0f) {
            distance = Distance2D(px, py, b.x, b.y);
        } else if ((a.x - b.x) * (px - a.x) + (a.y - b.y) * (py - a.y) > 0.0f) {
            distance = Distance2D(px, py, a.x, a.y);
        } else {
            const float length = Distance2D(a.x, a.y, b.x, b.y);
            distance = length > 0.0f ? std::fabs((b.x - a.x) * (a.y - py) - (a.x - px) * (b.y - a.y)) / length
                                     : Distance2D(px, py, a.x, a.y);
        }
        if (distance < kSegmentPickRadius) return true;
    }
    return false;
}

int ScreenStageEditorEditPath::GetHoveredSegment() const {
    if (hovered_node >= 0) return -1;
    const ScreenManager& screens = Screens();
    const float x = screens.pointers[0].position[0], y = screens.pointers[0].position[1];
    for (int i = 0; i < preview.GetSegmentCount(); i++) {
        if (IsPointNearSegment(x, y, i)) return i;
    }
    return -1;
}

int ScreenStageEditorEditPath::InsertNode(float x, float y, float z) {
    const vec3_t at = ToScreen(vec3_t{x, y, z});
    int segment = -1;
    for (int i = 0; i < preview.GetSegmentCount() && segment < 0; i++) {
        if (IsPointNearSegment(at.x, at.y, i)) segment = i;
    }
    PathNode node;
    node.x = x;
    node.y = y;
    node.z = z;
    int index = path.nodes.Count();
    if (segment >= 0 && !IsCameraPath()) index = segment + 1;
    path.nodes.Add(node);
    for (int i = path.nodes.Count() - 1; i > index; i--) path.nodes[i] = path.nodes[i - 1];
    path.nodes[index] = node;
    hovered_node = selected_node = index;
    return index;
}

void ScreenStageEditorEditPath::RemoveNode(int index) {
    if (index < 0 || index >= path.nodes.Count()) return;
    path.nodes[index].DeleteValues();
    path.nodes.RemoveAt(index);
    if (selected_node >= index) selected_node--;
    hovered_node = -1;
    Rebuild();
}

void ScreenStageEditorEditPath::AddCameraNode(bool warn) {
    SOCamera* camera = GetEditorStageCamera();
    if (!camera) return;
    const vec3_t at = camera->GetPosition();
    const int index = InsertNode(at.x, at.y, at.z);
    RecordCameraToNode(index, IsChecked("RecordFOVNearFarZ", false));
    PushUndo();
    if (warn) FrameworkServices::Instance().PrintWarning("Added node (%.0f, %.0f, %.0f)", at.x, at.y, at.z);
}

bool ScreenStageEditorEditPath::IsPointerInPanel() const {
    const UIComp* panel = GetComp("panel");
    const ScreenManager& screens = Screens();
    return panel && panel->IsVisible() &&
           panel->ContainsPoint(screens.pointers[0].position[0], screens.pointers[0].position[1]);
}

void ScreenStageEditorEditPath::DragNodeToPointer(int index, bool snap) {
    Stage* stage = Stage::GetActive();
    if (!stage || index < 0 || index >= path.nodes.Count()) return;
    const ScreenManager& screens = Screens();
    PathNode& node = path.nodes[index];
    vec3_t at =
        stage->ProjectScreenPointToPlane(screens.pointers[0].position[0], screens.pointers[0].position[1], node.z);
    if (snap) {
        const float grid = IsEditorKeyHeld(EDITOR_KEY_SHIFT) ? 30.0f : 60.0f;
        at.x = Snap(at.x, grid);
        at.y = Snap(at.y, grid);
    }
    node.x = at.x;
    node.y = at.y;
    if (IsChecked("UseGroundZPosition", true)) node.z = stage->GetGroundZAtPosition(at, 0.0f);
}

// ---- Input. ----

bool ScreenStageEditorEditPath::HandleKeyDown(int key, bool* consumed) {
    ScreenManager& screens = Screens();
    SOCamera* camera = GetEditorStageCamera();
    const bool flying = fly_camera.active;
    const UIComp* focus = screens.pointers[0].focus;
    const bool typing = focus && focus->type == UICOMP_EDITBOX;
    *consumed = true;
    if (key == kKeyEscape && flying) {
        fly_camera.active = false;
        camera_controller.dragging = false;
        camera_controller.orbiting = false;
        camera_controller.TargetStageCamera();
    } else if (key == EDITOR_KEY_SPACE && flying) {
        AddCameraNode(true);
    } else if (key == EDITOR_KEY_PAGE_UP || key == EDITOR_KEY_PAGE_DOWN) {
        if (camera) {
            camera->fov = ClampFov(camera->fov + (key == EDITOR_KEY_PAGE_UP ? -1.0f : 1.0f) / kDegrees);
            camera->UpdateProjection(0.0f);
        }
        RefreshUI();
    } else if (key == kKeyW && !flying) {
        fly_camera.Enter();
    } else {
        *consumed = false;
        if (key == kKeyZ && IsEditorKeyHeld(EDITOR_KEY_CONTROL)) {
            if (IsEditorKeyHeld(EDITOR_KEY_SHIFT)) {
                ScreenEditorPopup::Show("Note", "Redo not implemented", nullptr, nullptr, nullptr, nullptr, nullptr);
            } else {
                Undo();
            }
        } else if (key == kKeyBackspace && !typing) {
            if (path.nodes.Count() > 0) {
                path.nodes[path.nodes.Count() - 1].DeleteValues();
                path.nodes.RemoveAt(path.nodes.Count() - 1);
            }
            hovered_node = -1;
            Rebuild();
            PushUndo();
        } else if (key == kKeyDelete && !typing && hovered_node >= 0 && hovered_node < path.nodes.Count()) {
            RemoveNode(hovered_node);
            PushUndo();
        }
    }
    return *consumed;
}

bool ScreenStageEditorEditPath::HandlePointerDown(const dr_event_t* event) {
    ScreenManager& screens = Screens();
    if (IsPointerInPanel()) return true;
    const int button = event->pointer.button_key;
    if (fly_camera.active) {
        if (button == kButtonLeft) AddCameraNode(false);
        return true;
    }
    if (button == kButtonRight && hovered_node >= 0) {
        EditNodeKeyValues(hovered_node);
        PushUndo();
        return true;
    }
    if (button != kButtonLeft) return true;
    const UIComp* over = screens.GetFirstPointerComp();
    if ((over && over->type != UICOMP_UNKNOWN) || IsCameraPath() || IsOwnerCamera()) return true;
    Stage* stage = Stage::GetActive();
    if (!stage) return true;
    const float x = screens.pointers[0].position[0], y = screens.pointers[0].position[1];
    const bool ground_z = IsChecked("UseGroundZPosition", true);
    const int under = FindNodeAt(x, y);
    if (under >= 0) {
        hovered_node = selected_node = under;
        DragNodeToPointer(under, false);
        Rebuild();
        RefreshUI();
        return true;
    }
    hovered_node = selected_node = -1;
    const vec3_t g = stage->ProjectScreenPointToGround(x, y, 0.0f);
    // A first node without the ground height stays on the ground plane z = 0.
    float z = path.nodes.Count() > 0 ? path.nodes[path.nodes.Count() - 1].z : 0.0f;
    if (ground_z) z = stage->GetGroundZAtPosition(g, 0.0f);
    InsertNode(g.x, g.y, z);
    Rebuild();
    RefreshUI();
    return true;
}

bool ScreenStageEditorEditPath::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    ScreenManager& screens = Screens();
    const bool in_panel = IsPointerInPanel();
    if (!fly_camera.active && !in_panel && camera_controller.HandleEvent(event, false)) return true;
    if (!DRI_LogState.console_open && fly_camera.active) {
        if (event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyR) fly_camera.roll = 0.0f;
        if (event->type == DR_EVENT_MOUSE_WHEEL) {
            fly_camera.roll +=
                (IsEditorKeyHeld(EDITOR_KEY_SHIFT) ? 0.1f : 0.025f) * event->pointer.wheel_delta / 120.0f;
        }
    }
    if (event->type == DR_EVENT_KEY_DOWN) {
        bool consumed = false;
        HandleKeyDown(event->key.key, &consumed);
        if (consumed) return true;
    }
    const float x = screens.pointers[0].position[0], y = screens.pointers[0].position[1];
    if (IsEditorKeyHeld(EDITOR_KEY_CONTROL) && event->type == DR_EVENT_POINTER_DOWN &&
        event->pointer.button_key == kButtonLeft && !in_panel) {
        if (Stage* stage = Stage::GetActive()) {
            const vec3_t g = stage->ProjectScreenPointToGround(x, y, 0.0f);
            whole_path_drag = true;
            last_drag_point[0] = g.x;
            last_drag_point[1] = g.y;
            return true;
        }
    }
    if (whole_path_drag && event->type == DR_EVENT_POINTER_MOVE) {
        if (Stage* stage = Stage::GetActive()) {
            const vec3_t g = stage->ProjectScreenPointToGround(x, y, 0.0f);
            for (PathNode& node : path.nodes) {
                node.x += g.x - last_drag_point[0];
                node.y += g.y - last_drag_point[1];
            }
            last_drag_point[0] = g.x;
            last_drag_point[1] = g.y;
            Rebuild();
        }
    }
    if (event->type == DR_EVENT_POINTER_UP) whole_path_drag = false;

    if (event->type == DR_EVENT_POINTER_MOVE) {
        if (hovered_node >= 0 && hovered_node < path.nodes.Count() && screens.pointers[0].button_down) {
            DragNodeToPointer(hovered_node, IsEditorKeyHeld(EDITOR_KEY_CONTROL));
            Rebuild();
            return true;
        }
        if (!in_panel) hovered_node = FindNodeAt(x, y);
        return true;
    }
    if (event->type == DR_EVENT_POINTER_UP) {
        hovered_node = -1;
        PushUndo();
        return true;
    }
    if (event->type == DR_EVENT_POINTER_DOWN) return HandlePointerDown(event);
    return false;
}

// ---- Clicks. ----

void ScreenStageEditorEditPath::ClickCameraLens(const char* name, UIComp* comp) {
    SOCamera* camera = GetEditorStageCamera();
    if (!camera) return;
    const String text = Screens().GetCompText(comp, "");
    const bool empty = text.Length() == 0;
    const int n = atoi(text.c_str());
    if (strcmp(name, "CameraFOV") == 0) {
        camera->fov = ClampFov(static_cast<float>(empty ? 60 : n) / kDegrees);
    } else if (strcmp(name, "CameraNearZ") == 0) {
        const float value = static_cast<float>(empty ? 10 : n);
        float near_z = value < 1.0f ? 1.0f : std::fmin(value, camera->far_z);
        camera->near_z = std::fmax(near_z, 0.1f);
    } else {
        const float value = static_cast<float>(empty ? 10000 : n);
        float far_z = std::fmax(value, camera->near_z + 10.0f);
        camera->far_z = far_z < 1.0f ? 1.0f : std::fmin(far_z, 1000000.0f);
    }
    camera->UpdateProjection(0.0f);
}

bool ScreenStageEditorEditPath::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    ScreenManager& screens = Screens();
    const int count = path.nodes.Count();
    const bool valid = selected_node >= 0 && selected_node < count;
    const char* name = comp->name.text;
    SOCamera* camera = GetEditorStageCamera();
    bool undo = false;

    if (Named(comp, "Cancel")) {
        ReadUI();
        screens.PopScreen(this);
    } else if (Named(comp, "OwnerPaths")) {
        if (!edited_path || !owner) return true;
        ReadUI();
        const UICompDropDownList* list =
            comp->type == UICOMP_DROPDOWNLIST ? static_cast<const UICompDropDownList*>(comp) : nullptr;
        const UICompDropDownList::Line* line = list ? list->GetSelectedLine() : nullptr;
        KeyValuePath* chosen = line ? FindOwnerPath(line->id.c_str()) : nullptr;
        if (chosen != edited_path) {
            const String text = GetPathText();
            edited_path->FromString(text.c_str());
            path.ClearNodes();
            edited_path = chosen;
            if (chosen) {
                path.CopyFrom(chosen->path);
                SetupEditedPath();
            }
        }
    } else if (Named(comp, "Select")) {
        ReturnResult();
        screens.PopScreen(this);
    } else if (Named(comp, "Node_pos_x") || Named(comp, "Node_pos_y") || Named(comp, "Node_pos_z")) {
        ReadUI();
        if (valid) {
            const float value = static_cast<float>(atof(screens.GetCompText(comp, "").c_str()));
            PathNode& node = path.nodes[selected_node];
            (name[9] == 'x' ? node.x : (name[9] == 'y' ? node.y : node.z)) = value;
        }
        ReadUI();
        preview.SetFromPathNodes(path);
        RefreshUI();
        PushUndo();
        ReadUI();
        RefreshUI();
    } else if (Begins(comp, "Node_")) {
        ReadUI();
        RefreshUI();
    } else if (Named(comp, "NodeNext") || Named(comp, "NodePrev")) {
        ReadUI();
        if (count > 0) {
            selected_node = Named(comp, "NodeNext") ? (selected_node + 1) % count : (count + selected_node - 1) % count;
            MoveCameraToNode(selected_node);
            RefreshUI();
        }
    } else if (Named(comp, "NodeDuplicate")) {
        ReadUI();
        if (valid) {
            // Through the text form: whole-number coordinates and a copy of the store.
            const String text = path.nodes[selected_node].ToString();
            PathNode copy;
            copy.FromString(text.c_str());
            path.nodes.Add(copy);
            for (int i = path.nodes.Count() - 1; i > selected_node; i--) path.nodes[i] = path.nodes[i - 1];
            path.nodes[selected_node] = copy;
            Rebuild();
            selected_node++;
            MoveCameraToNode(selected_node);
            RefreshUI();
        }
    } else if (Begins(comp, "NodeMove")) {
        ReadUI();
        if (count > 0) {
            const int target = Named(comp, "NodeMoveForward") ? selected_node + 1 : selected_node - 1;
            if (valid && target >= 0 && target < count) {
                const PathNode swap = path.nodes[target];
                path.nodes[target] = path.nodes[selected_node];
                path.nodes[selected_node] = swap;
                selected_node = target;
            }
            RefreshUI();
            Rebuild();
        }
    } else if (Named(comp, "NodeDelete")) {
        ReadUI();
        if (valid) RemoveNode(selected_node);
        undo = true;
    } else if (Named(comp, "SplineType") || Named(comp, "Looping") || Named(comp, "RelativeCoordinates")) {
        Rebuild();
        undo = true;
    } else if (Named(comp, "NodeScript")) {
        ReadUI();
        PushUndo();
        if (valid) {
            PathNode& node = path.nodes[selected_node];
            if (!node.values) node.values = new KeyValueStore();
            KeyValueScript* script = node.values->FindKeyValueScript("script");
            if (!script) script = node.values->SetKeyValueScript("script", kDefaultNodeScript);
            const String title = String::Format("Key Value '%s' Script", "script");
            ScreenCodeEditor::Show(title.c_str(), script ? script->text.c_str() : kDefaultNodeScript, this,
                                   "EditNodeScript", true);
        }
    } else if (Named(comp, "AddNodeFromCamera")) {
        ReadUI();
        if (camera) {
            const vec3_t at = camera->GetPosition();
            RecordCameraToNode(InsertNode(at.x, at.y, at.z), IsChecked("RecordFOVNearFarZ", false));
        }
        undo = true;
    } else if (Named(comp, "RecordCameraToNode")) {
        ReadUI();
        if (valid) RecordCameraToNode(selected_node, IsChecked("RecordFOVNearFarZ", false));
        undo = true;
    } else if (Named(comp, "NodeCameraToNode")) {
        ReadUI();
        if (valid) MoveCameraToNode(selected_node);
    } else if (Named(comp, "NodeKeyValues")) {
        ReadUI();
        EditNodeKeyValues(selected_node);
        undo = true;
    } else if (Named(comp, "PlaybackCameraPath")) {
        if (screens.GetCheckboxValue(comp, false)) {
            StartPreviewAnimation(0.0f);
        } else if (camera) {
            camera->animation.Stop();
            camera_controller.TargetStageCamera();
        }
    } else if (Named(comp, "CameraPathAnimationKey")) {
        if (camera) {
            StartPreviewAnimation(screens.GetSliderValue(comp));
            camera->Update(0.0f);
            camera->StopAnimations();
            camera_controller.TargetStageCamera();
        }
    } else if (Named(comp, "PlaybackSpeed")) {
        ReadUI();
        PushUndo();
        Rebuild();
        undo = true;
    } else if (Named(comp, "NodesList")) {
        ReadUI();
        if (count > 0 && comp->type == UICOMP_LISTBOX) {
            UICompListbox* list = static_cast<UICompListbox*>(comp);
            if (list->GetSelectedIndex() < 0 || list->GetSelectedIndex() >= count) list->SetSelectedIndex(0);
            selected_node = list->GetSelectedIndex() % count;
            MoveCameraToNode(selected_node);
            RefreshUI();
        }
    } else if (Named(comp, "CameraFOV") || Named(comp, "CameraNearZ") || Named(comp, "CameraFarZ")) {
        ClickCameraLens(name, comp);
    } else if (Named(comp, "EnterFreeFlyMode")) {
        if (!fly_camera.active) fly_camera.Enter();
    } else if (Named(comp, "TensionSlider")) {
        float tension = screens.GetSliderValue(comp);
        tension = tension < 0.0f ? 0.0f : (tension > 1.0f ? 1.0f : tension);
        screens.SetCompText(GetComp("Tension"), "%.2g", tension);
        ReadUI();
        preview.SetFromPathNodes(path);
        RefreshUI();
        undo = true;
    } else if (Named(comp, "Tension")) {
        const float value = static_cast<float>(atof(screens.GetCompText(comp, "").c_str()));
        if (value < 0.0f || value > 1.0f) screens.SetCompText(comp, "%g", value < 0.0f ? 0.0 : 1.0);
        Rebuild();
        screens.SetSliderValue(GetComp("TensionSlider"), path.tension);
    } else {
        return false;
    }
    if (undo) PushUndo();
    return true;
}
