// The path editor screen: loading, the messages that hand it a path, set-up, the side panel in
// both directions, undo snapshots, the per-frame update, the camera recorded into nodes and
// moved to them, the result text and the drawing of the curve and its nodes.
#include "framework/editor/screen_stage_editor_edit_path.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/key_value_editor_rows.h"
#include "framework/editor/stage_editor_overlays.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kDegrees = 57.29577951308232f;
const char* const kSplineTypeNames[3] = {"UNIFORM", "CENTRIPETAL", "CHORDAL"};

ScreenManager& Screens() { return ScreenManager::Instance(); }
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

vec3_t Sub(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3_t Cross(const vec3_t& a, const vec3_t& b) {
    return vec3_t{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const vec3_t& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// Unchanged when zero.
vec3_t Normalise(const vec3_t& a) {
    const float length = Length(a);
    if (length == 0.0f) return a;
    return vec3_t{a.x / length, a.y / length, a.z / length};
}

float ClampFov(float radians) {
    const float low = 5.0f / kDegrees, high = 170.0f / kDegrees;
    return radians < low ? low : (radians > high ? high : radians);
}

// The rotation matrix with rows r0, r1, r2 as a quaternion (w, x, y, z) by the trace method.
void MatrixRowsToQuaternion(const vec3_t& r0, const vec3_t& r1, const vec3_t& r2, float* q) {
    const float m[3][3] = {{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}};
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace >= 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        q[0] = s * 0.5f;
        const float t = 0.5f / s;
        q[1] = (m[1][2] - m[2][1]) * t;
        q[2] = (m[2][0] - m[0][2]) * t;
        q[3] = (m[0][1] - m[1][0]) * t;
        return;
    }
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    const float t = 0.5f / s;
    q[1 + i] = s * 0.5f;
    q[0] = (m[j][k] - m[k][j]) * t;
    q[1 + j] = (m[i][j] + m[j][i]) * t;
    q[1 + k] = (m[i][k] + m[k][i]) * t;
}

bool IsBlank(const char* text) {
    for (const char* c = text; c && *c; c++) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
    }
    return true;
}

// The script's one-line summary for the "NodeScript" button: the function header dropped,
// newlines as spaces, long texts cut with a coloured ellipsis, leading blanks skipped.
String ScriptSummary(const char* script) {
    std::string text = script ? script : "";
    const std::string header = "function OnNode(so, nkvs)";
    for (size_t at = text.find(header); at != std::string::npos; at = text.find(header)) text.erase(at, header.size());
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    if (text.size() > 32) text = text.substr(0, 31) + "|11ff11|...";
    const size_t first = text.find_first_not_of(" \t\n\r");
    return String(first == std::string::npos ? "" : text.c_str() + first);
}

}  // namespace

ScreenStageEditorEditPath::ScreenStageEditorEditPath() { SetName(kName); }

ScreenStageEditorEditPath::~ScreenStageEditorEditPath() = default;

bool ScreenStageEditorEditPath::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    return_message_key = kDefaultReturnKey;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    return true;
}

// ---- Messages and set-up. ----

void ScreenStageEditorEditPath::ClearWorkingPath() {
    path.ClearNodes();
    hovered_node = selected_node = -1;
    whole_path_drag = false;
}

KeyValuePath* ScreenStageEditorEditPath::FindOwnerPath(const char* key) const {
    if (!owner || !key) return nullptr;
    KeyValue* value = owner->key_values.FindKeyValue(key);
    return value && value->GetType() == KEY_VALUE_TYPE_PATH ? static_cast<KeyValuePath*>(value) : nullptr;
}

void ScreenStageEditorEditPath::TakePath(KeyValuePath* value) {
    edited_path = value;
    if (!value) return;
    path.CopyFrom(value->path);
    SetupEditedPath();
}

void ScreenStageEditorEditPath::OnScreenPointer(const char* key, void* value) {
    if (Is(key, "Owner")) {
        owner = static_cast<StageObject*>(value);
    } else if (Is(key, "KeyValuePath")) {
        Screens().SetCompVisible(GetComp("OwnerPaths"), false);
        ClearWorkingPath();
        TakePath(static_cast<KeyValuePath*>(value));
    }
}

void ScreenStageEditorEditPath::OnScreenMessage(const char* key, const char* value) {
    ScreenManager& screens = Screens();
    if (Is(key, "ReturnMessageKey")) {
        return_message_key = value ? value : "";
    } else if (Is(key, "Message")) {
        screens.SetCompText(GetComp("Message"), "%s", value ? value : "");
    } else if (Is(key, "SetupFromOwnerKeyValues")) {
        if (!owner) return;
        UIComp* comp = GetComp("OwnerPaths");
        if (comp && comp->type == UICOMP_DROPDOWNLIST) {
            UICompDropDownList* list = static_cast<UICompDropDownList*>(comp);
            list->RemoveAllLines();
            int chosen = 0;
            for (int i = 0; i < owner->key_values.GetCount(); i++) {
                const KeyValue* kv = owner->key_values.GetKeyValueAt(i);
                if (!kv || kv->GetType() != KEY_VALUE_TYPE_PATH || !kv->GetName()) continue;
                if (Is(kv->GetName(), value)) chosen = list->GetLineCount();
                list->AddLine(kv->GetName(), kv->GetName());
            }
            list->SetSelectedIndex(chosen);
        }
        screens.SetCompVisible(comp, true);
        ClearWorkingPath();
        edited_path = nullptr;
        TakePath(FindOwnerPath(value));
    } else if (Is(key, "Value")) {
        path.FromString(value ? value : "");
    } else if (Is(key, "EditNodeScript")) {
        if (selected_node < 0 || selected_node >= path.nodes.Count()) return;
        KeyValueStore* store = path.nodes[selected_node].values;
        if (!store) return;
        store->SetKeyValueScript("script", value ? value : "");
        RefreshUI();
    }
}

void ScreenStageEditorEditPath::SetupEditedPath() {
    hovered_node = selected_node = -1;
    whole_path_drag = false;
    if (owner && path.relative_coordinates) path.Transform(owner->transform.world_matrix);
    undo_snapshots.clear();
    PushUndo();
    if (UIComp* comp = GetComp("SplineType"); comp && comp->type == UICOMP_DROPDOWNLIST) {
        UICompDropDownList* list = static_cast<UICompDropDownList*>(comp);
        list->RemoveAllLines();
        for (const char* name : kSplineTypeNames) list->AddLine(name, name);
        list->SetSelectedIndex(path.spline_type);
    }
    Screens().SetSliderValue(GetComp("TensionSlider"), path.tension);
    RefreshUI();
    preview.Reset();
    Rebuild();
}

// ---- The side panel. ----

bool ScreenStageEditorEditPath::IsChecked(const char* name, bool default_value) const {
    const UIComp* comp = GetComp(name);
    return comp ? Screens().GetCheckboxValue(comp, default_value) : default_value;
}

void ScreenStageEditorEditPath::ReadUI() {
    ScreenManager& screens = Screens();
    UIComp* tension = GetComp("Tension");
    UIComp* spline_type = GetComp("SplineType");
    if (!tension || !spline_type) return;
    if (spline_type->type == UICOMP_DROPDOWNLIST) {
        path.spline_type = static_cast<UICompDropDownList*>(spline_type)->GetSelectedIndex();
    }
    path.tension = static_cast<float>(atof(screens.GetCompText(tension, "").c_str()));
    path.looping = IsChecked("Looping", path.looping);
    path.relative_coordinates = IsChecked("RelativeCoordinates", path.relative_coordinates);
    const String speed = screens.GetCompText(GetComp("PlaybackSpeed"), "");
    path.playback_speed = speed.Length() == 0 ? 120.0f : static_cast<float>(atof(speed.c_str()));
    if (selected_node < 0 || selected_node >= path.nodes.Count()) return;
    KeyValueStore* store = path.nodes[selected_node].values;
    UIComp* aligner = GetComp("aligner_node_values");
    if (store && aligner) KeyValueEditorRows::FromEditorComponents(store, aligner, "Node_", 1);
}

void ScreenStageEditorEditPath::RefreshUI() {
    ScreenManager& screens = Screens();
    const int count = path.nodes.Count();
    if (UIComp* comp = GetComp("NodesList"); comp && comp->type == UICOMP_LISTBOX) {
        UICompListbox* list = static_cast<UICompListbox*>(comp);
        list->RemoveAllLines();
        for (int i = 0; i < count; i++) {
            const PathNode& node = path.nodes[i];
            list->AddLine(nullptr, "#%d: (%.0f, %.0f, %.0f)", i, node.x, node.y, node.z);
        }
        list->SetSelectedIndex(selected_node);
    }
    screens.SetCompText(GetComp("Tension"), "%g", path.tension);
    if (UIComp* box = GetComp("Looping")) screens.SetCheckboxValue(box, path.looping);
    if (UIComp* box = GetComp("RelativeCoordinates")) screens.SetCheckboxValue(box, path.relative_coordinates);
    screens.SetCompText(GetComp("PlaybackSpeed"), "%g", path.playback_speed);
    if (SOCamera* camera = GetEditorStageCamera()) {
        screens.SetCompText(GetComp("CameraFOV"), "%d", static_cast<int>(camera->fov * kDegrees));
        screens.SetCompText(GetComp("CameraNearZ"), "%d", static_cast<int>(camera->near_z));
        screens.SetCompText(GetComp("CameraFarZ"), "%d", static_cast<int>(camera->far_z));
    }

    String summary;
    if (selected_node >= 0 && selected_node < count && path.nodes[selected_node].values) {
        if (const KeyValueScript* script = path.nodes[selected_node].values->FindKeyValueScript("script")) {
            summary = ScriptSummary(script->text.c_str());
        }
    }
    if (summary.Length() == 0) {
        screens.SetCompText(GetComp("NodeScript"), "%s", "Edit Node Script...");
    } else {
        screens.SetCompText(GetComp("NodeScript"), "Script: %s", summary.c_str());
    }

    if (selected_node < 0 || selected_node >= count) selected_node = 0;
    screens.SetCompVisible(GetComp("NodeProperties"), count > 0);
    if (count == 0) return;
    PathNode& node = path.nodes[selected_node];
    screens.SetCompText(GetComp("Node_title"), "%d/%d", selected_node + 1, count);
    screens.SetCompText(GetComp("Node_pos_x"), "%g", node.x);
    screens.SetCompText(GetComp("Node_pos_y"), "%g", node.y);
    screens.SetCompText(GetComp("Node_pos_z"), "%g", node.z);
    if (UIComp* box = GetComp("Node_BOOLEAN.ease_in")) screens.SetCheckboxValue(box, false);
    if (UIComp* box = GetComp("Node_BOOLEAN.ease_out")) screens.SetCheckboxValue(box, false);
    screens.SetCompText(GetComp("Node_FLOAT.pause_in_seconds"), "%s", "0");
    if (node.values) {
        if (UIComp* aligner = GetComp("aligner_node_values")) {
            KeyValueEditorRows::ToEditorComponents(node.values, aligner, "Node_");
        }
        RemoveDefaultNodeValues(node.values);
        screens.SetCompText(GetComp("NodeKeyValues"), "Key values (%s)", node.values->GetSummaryText(20).c_str());
    } else {
        screens.SetCompText(GetComp("NodeKeyValues"), "%s", "Key values...");
    }
}

void ScreenStageEditorEditPath::RemoveDefaultNodeValues(KeyValueStore* store) {
    if (!store) return;
    for (const char* key : {"ease_in", "ease_out"}) {
        const KeyValue* value = store->FindKeyValue(key);
        if (!value) continue;
        const bool on = value->GetType() == KEY_VALUE_TYPE_BOOLEAN && static_cast<const KeyValueBoolean*>(value)->value;
        if (!on) store->RemoveKeyValue(key);
    }
    if (store->FindKeyValue("pause_in_seconds") && store->GetKeyValueFloat("pause_in_seconds", 0.0f) < 0.000001f) {
        store->RemoveKeyValue("pause_in_seconds");
    }
    if (const KeyValue* script = store->FindKeyValue("script")) {
        if (IsBlank(script->ToString().c_str())) store->RemoveKeyValue("script");
    }
}

void ScreenStageEditorEditPath::Rebuild() {
    ReadUI();
    preview.SetFromPathNodes(path);
    RefreshUI();
}

// ---- Undo. ----

void ScreenStageEditorEditPath::PushUndo() {
    dr_buffer_t* buffer = DR_CreateBuffer(256);
    if (!buffer) return;
    path.WriteBinary(buffer);
    std::vector<uint8_t> bytes(buffer->data, buffer->data + buffer->length);
    DR_ReleaseBuffer(buffer);
    if (!undo_snapshots.empty() && undo_snapshots.back() == bytes) return;
    undo_snapshots.push_back(std::move(bytes));
}

void ScreenStageEditorEditPath::Undo() {
    if (undo_snapshots.empty()) return;
    if (undo_snapshots.size() > 1) undo_snapshots.pop_back();
    const std::vector<uint8_t>& bytes = undo_snapshots.back();
    dr_buffer_t* buffer = DR_CreateBuffer(static_cast<int32_t>(bytes.size()) + 1);
    if (!buffer) return;
    memcpy(buffer->data, bytes.data(), bytes.size());
    buffer->length = static_cast<int32_t>(bytes.size());
    buffer->read_position = 0;
    path.ClearNodes();
    path.ReadBinary(buffer);
    DR_ReleaseBuffer(buffer);
    RefreshUI();
    ReadUI();
    preview.SetFromPathNodes(path);
    RefreshUI();
}

// ---- Life cycle. ----

void ScreenStageEditorEditPath::OnEnter() {
    if (UIComp* box = GetComp("PlaybackCameraPath")) Screens().SetCheckboxValue(box, false);
    if (store_rotations) ConvertLookAtNodes();
    camera_controller.TargetStageCamera();
}

void ScreenStageEditorEditPath::OnLeave() {
    owner = nullptr;
    edited_path = nullptr;
    ClearWorkingPath();
    undo_snapshots.clear();
    preview.Reset();
    Screens().SetCompVisible(GetComp("OwnerPaths"), false);
}

void ScreenStageEditorEditPath::OnBackAction() {
    if (fly_camera.active || !not_flying) return;
    ReturnResult();
    Screens().PopScreen(this);
}

void ScreenStageEditorEditPath::OnBecameTop() {
    RefreshUI();
    PushUndo();
}

void ScreenStageEditorEditPath::OnUpdate(float dt) {
    ScreenManager& screens = Screens();
    const bool camera_path = IsCameraPath();
    const bool empty = path.nodes.Count() == 0;
    screens.SetCompVisible(GetComp("PanelCameraTools"), camera_path || empty);
    screens.SetCompVisible(GetComp("PanelPathTools"), empty || !camera_path);
    if (screens.GetScreenFromTop(0) != this) return;
    SOCamera* camera = GetEditorStageCamera();
    if (!camera || !camera->animation.running) camera_controller.Update(true, dt);
    fly_camera.Update(true, dt);
    const bool flying = fly_camera.active;
    screens.FadeCompVisible(GetComp("FreeFlyText"), flying);
    UIComp* panel = GetComp("panel");
    screens.FadeCompVisible(panel, !flying);
    if (camera && IsChecked("PlaybackCameraPath", false) && std::isfinite(camera->animation.position)) {
        screens.SetSliderValue(GetComp("CameraPathAnimationKey"), static_cast<float>(camera->animation.position));
    }
    if (panel) {
        panel->alpha = transition_phase;
        panel->position_offset_x = (std::sin(-1.5707964f * transition_phase) + 1.0f) * 0.2f;
    }
    not_flying = !fly_camera.active;
}

// ---- Camera paths. ----

bool ScreenStageEditorEditPath::IsOwnerCamera() const { return owner && owner->IsType(SO_TYPE_CAMERA); }

bool ScreenStageEditorEditPath::IsCameraPath() const {
    if (IsOwnerCamera()) return true;
    for (const PathNode& node : path.nodes) {
        if (node.values && node.values->FindKeyValueQuaternion("rotation")) return true;
    }
    return false;
}

void ScreenStageEditorEditPath::RecordCameraToNode(int index, bool record_lens) {
    SOCamera* camera = GetEditorStageCamera();
    if (!camera || index < 0 || index >= path.nodes.Count()) return;
    PathNode& node = path.nodes[index];
    if (!node.values) node.values = new KeyValueStore();
    const vec3_t at = camera->GetPosition();
    node.x = at.x;
    node.y = at.y;
    node.z = at.z;
    if (store_rotations) {
        node.values->SetKeyValueQuaternion("rotation", camera->rotation[0], camera->rotation[1], camera->rotation[2],
                                           camera->rotation[3]);
    } else {
        const vec3_t view = camera->GetForwardAxis();
        const vec3_t up = camera->GetUpAxis();
        node.values->SetKeyValuePosition("look_at", at.x + view.x * 360.0f, at.y + view.y * 360.0f,
                                         at.z + view.z * 360.0f);
        node.values->SetKeyValueFloat3("up", up.x, up.y, up.z);
    }
    if (record_lens) {
        node.values->SetKeyValueFloat("fov", camera->fov * kDegrees);
        node.values->SetKeyValueFloat("near_z", camera->near_z);
        node.values->SetKeyValueFloat("far_z", camera->far_z);
    }
    Rebuild();
}

void ScreenStageEditorEditPath::MoveCameraToNode(int index) {
    SOCamera* camera = GetEditorStageCamera();
    if (!camera || index < 0 || index >= path.nodes.Count()) return;
    const PathNode& node = path.nodes[index];
    const KeyValueStore* store = node.values;
    if (!store) return;
    const KeyValueQuaternion* rotation = store->FindKeyValueQuaternion("rotation");
    if (!rotation && !store->FindKeyValue("look_at")) return;
    camera->fov = ClampFov(store->GetKeyValueFloat("fov", camera->fov * kDegrees) / kDegrees);
    camera->near_z = std::fmax(store->GetKeyValueFloat("near_z", camera->near_z), 0.1f);
    float far_z = store->GetKeyValueFloat("far_z", camera->far_z);
    camera->far_z = far_z < 1.0f ? 1.0f : std::fmin(far_z, 1000000.0f);
    camera->UpdateProjection(0.0f);
    const vec3_t at = {node.x, node.y, node.z};
    if (rotation) {
        const float q[4] = {rotation->w, rotation->x, rotation->y, rotation->z};
        camera->SetRotation(at, q);
    } else {
        const vec3_t fallback = {100.0f, 100.0f, 100.0f};
        camera->LookAt(at, store->GetKeyValuePosition("look_at", fallback), store->GetKeyValueFloat3("up", fallback));
    }
    camera_controller.target = at;
}

void ScreenStageEditorEditPath::ConvertLookAtNodes() {
    for (PathNode& node : path.nodes) {
        KeyValueStore* store = node.values;
        if (!store || store->FindKeyValueQuaternion("rotation")) continue;
        const KeyValuePosition* look_at = store->FindKeyValuePosition("look_at");
        if (!look_at) continue;
        const vec3_t f = Normalise(Sub(vec3_t{look_at->x, look_at->y, look_at->z}, vec3_t{node.x, node.y, node.z}));
        vec3_t u = Normalise(store->GetKeyValueFloat3("up", vec3_t{0.0f, 0.0f, -1.0f}));
        if (Length(Sub(u, f)) < 0.0001f) {
            u.y -= 0.5f;
            u = Normalise(u);
        }
        const vec3_t x = Normalise(Cross(f, u));
        float q[4];
        MatrixRowsToQuaternion(x, Cross(f, x), f, q);
        store->SetKeyValueQuaternion("rotation", q[0], q[1], q[2], q[3]);
        store->RemoveKeyValue("look_at");
        store->RemoveKeyValue("up");
    }
}

void ScreenStageEditorEditPath::EditNodeKeyValues(int index) {
    if (index < 0 || index >= path.nodes.Count()) return;
    PathNode& node = path.nodes[index];
    if (!node.values) node.values = new KeyValueStore();
    const String title = String::Format("Node #%d key values.", index);
    Screen* editor =
        editor_entry_points::OpenKeyValueStoreEditor(node.values, title.c_str(), nullptr, true, true);
    if (editor) Screens().SendScreenMessage(editor, "Usage", IsCameraPath() ? "CAMERA_PATH" : "MOVE_ROUTE");
}

void ScreenStageEditorEditPath::StartPreviewAnimation(float key) {
    SOCamera* camera = GetEditorStageCamera();
    if (!camera) return;
    KeyValuePath wrapper("wrapper", &path);
    camera->animation.Start(&wrapper, nullptr);
    camera->animation.running = true;
    camera->animation.SetPosition(key);
}

// ---- The result. ----

String ScreenStageEditorEditPath::GetPathText() {
    const bool relative = owner && path.relative_coordinates;
    if (relative) path.Transform(owner->transform.GetInverseWorldMatrix());
    String text = path.ToString();
    if (relative) path.Transform(owner->transform.world_matrix);
    if (text.Length() >= kLongPathText) {
        FrameworkServices::Instance().PrintWarning("Path string value is longer than optimal (length %d).",
                                                   text.Length());
    }
    return text;
}

void ScreenStageEditorEditPath::ReturnResult() {
    const String text = GetPathText();
    ScreenManager& screens = Screens();
    Screen* below = screens.GetScreenFromTop(1);
    if (below && below != this) screens.SendScreenMessage(below, return_message_key.c_str(), text.c_str());
    if (edited_path) edited_path->FromString(text.c_str());
}

// ---- Drawing. ----

void ScreenStageEditorEditPath::OnDrawComp(UIComp* comp) {
    if (comp && comp->name.text && strcmp(comp->name.text, "Path") == 0) DrawPath();
}

void ScreenStageEditorEditPath::DrawPath() {
    dr_graphics_api_t* g = Graphics();
    SOCamera* camera = GetEditorStageCamera();
    if (!g || !camera) return;
    ScreenManager& screens = Screens();
    auto reset = [g]() {
        const float one = 1.0f, zero = 0.0f;
        int align = 0;
        if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&one, &one, &zero);
        if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
        SetOverlayColour(1.0f, 1.0f, 1.0f, 1.0f);
        if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(1);
    };
    auto depth = [g](float z) {
        if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&z);
    };
    auto square = [g](float x, float y, float size) {
        const float x0 = x - size * 0.5f, y0 = y - size * 0.5f;
        if (g->DR_Graphics_DrawRect) g->DR_Graphics_DrawRect(&x0, &y0, &size, &size);
    };
    reset();
    camera->PushTransforms();

    const float phase = transition_phase;
    const float a = static_cast<float>(static_cast<int>(phase * 255.0f)) / 255.0f;
    const int hovered_segment = GetHoveredSegment();
    for (int i = 0; i < preview.GetSegmentCount(); i++) {
        const vec3_t p0 = preview.EvaluateSegmentByIndex(i, 0.0f), p1 = preview.EvaluateSegmentByIndex(i, 1.0f);
        int n = static_cast<int>(Length(Sub(p1, p0)) / 30.0f);
        if (n > 20) n = 20;
        if (n <= 10) n = 10;
        const uint32_t colour =
            i == hovered_segment ? PackOverlayColour(0.2f, 0.8f, 1.0f, a) : PackOverlayColour(1.0f, 1.0f, 1.0f, a);
        for (int j = 0; j < n; j++) {
            DrawOverlayLine3D(preview.EvaluateSegmentByIndex(i, static_cast<float>(j) / n),
                              preview.EvaluateSegmentByIndex(i, static_cast<float>(j + 1) / n), colour);
        }
    }
    for (const PathNode& node : path.nodes) {
        const vec3_t at = {node.x, node.y, node.z};
        depth(node.z);
        square(node.x, node.y, 3.0f);
        for (int k = 0; node.values && k < node.values->GetCount(); k++) {
            const KeyValue* value = node.values->GetKeyValueAt(k);
            if (!value) continue;
            if (value->GetType() == KEY_VALUE_TYPE_POSITION) {
                const KeyValuePosition* p = static_cast<const KeyValuePosition*>(value);
                DrawOverlayLine3D(at, vec3_t{p->x, p->y, p->z}, PackOverlayColour(0.0f, 1.0f, 1.0f, 127.0f / 255.0f));
            } else if (value->GetType() == KEY_VALUE_TYPE_FLOAT3) {
                const KeyValueFloat3* v = static_cast<const KeyValueFloat3*>(value);
                const vec3_t to = {node.x + v->x * 60.0f, node.y + v->y * 60.0f, node.z + v->z * 60.0f};
                DrawOverlayLine3D(at, to, PackOverlayColour(0.0f, 1.0f, 0.0f, 127.0f / 255.0f));
            }
        }
    }
    dr_font_t* font = screens.small_font;
    for (int i = 0; i < path.nodes.Count(); i++) {
        const PathNode& node = path.nodes[i];
        const int values = node.values ? node.values->GetCount() : 0;
        const float size = values > 0 ? 10.0f : 6.0f;
        depth(node.z);
        if (i == selected_node) {
            SetOverlayColour(1.0f, 0.8f, 0.2f, phase);
            const float outer = size + 4.0f, h = outer * 0.5f;
            const float x0 = node.x - h, y0 = node.y - h, x1 = node.x + h, y1 = node.y + h;
            if (g->DR_Graphics_DrawLine) {
                g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y0);
                g->DR_Graphics_DrawLine(&x1, &y0, &x1, &y1);
                g->DR_Graphics_DrawLine(&x1, &y1, &x0, &y1);
                g->DR_Graphics_DrawLine(&x0, &y1, &x0, &y0);
            }
        }
        if (i == hovered_node) {
            SetOverlayColour(1.0f, 0.8f, 0.2f, phase);
        } else {
            SetOverlayColour(0.8f, 0.8f, 0.8f, phase);
        }
        square(node.x, node.y, size);
        int align = 12;
        if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
        const float text_y = node.y + 20.0f;
        if (g->DR_Graphics_DrawText) {
            if (values > 0) {
                g->DR_Graphics_DrawText(font, &node.x, &text_y, "%d.\n(%d values)", i, values);
            } else {
                g->DR_Graphics_DrawText(font, &node.x, &text_y, "%d.", i);
            }
        }
    }
    if (owner) {
        reset();
        const float* m = owner->transform.world_matrix;
        depth(m[11]);
        square(m[3], m[7], 6.0f);
    }
    camera->PopTransforms();
    screens.ResetLineWidth();
    reset();
    if (fly_camera.active) {
        const UIComp* panel = GetComp("panel");
        const float panel_alpha = panel ? panel->GetFinalAlpha() : 0.0f;
        SetOverlayColour(1.0f, 1.0f, 1.0f, (1.0f - panel_alpha) * 0.2f);
        float left = 0.0f, top = 0.0f, w = 0.0f, h = 0.0f;
        ScreenManager::GetWindowSize(&w, &h);
        if (g->DR_Graphics_DrawLine) {
            for (int k = 1; k <= 2; k++) {
                const float x = left + static_cast<float>(static_cast<int>(w * k / 3.0f));
                const float y = top + static_cast<float>(static_cast<int>(h * k / 3.0f));
                const float bottom = top + h, right = left + w;
                g->DR_Graphics_DrawLine(&x, &top, &x, &bottom);
                g->DR_Graphics_DrawLine(&left, &y, &right, &y);
            }
        }
        reset();
    }
}
