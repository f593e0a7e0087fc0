// The stage editor's keyboard transform modes (grab, rotate, scale, height) on the selection,
// and the pointer press on a palette's item button that creates its object and grabs it.
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/puid_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

const int32_t kKeyShift = 16;
const int32_t kKeyControl = 17;
const int32_t kKeyEscape = 27;
const int32_t kKeySpace = 32;
const int32_t kKeyD = 'D', kKeyG = 'G', kKeyM = 'M', kKeyR = 'R', kKeyS = 'S', kKeyX = 'X', kKeyY = 'Y', kKeyZ = 'Z';

const int32_t kTransformNone = 0;
const int32_t kModeRotateX = 2, kModeRotateZ = 4;
const int32_t kModeScale = 5, kModeHeight = 6;
const int32_t kModeGrab = 7, kModeGrabX = 8;

const int16_t kRightButton = 511;
const int32_t kLeftButtonKey = 510;

const float kPi = 3.14159265358979f;
const float kUnitsPerRadian = 65536.0f / (2.0f * kPi);

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && (dr->DR_GetKeyStatei(key) & 1) != 0; }
bool IsLiving(const StageObject* object) { return object && object->serial != 0; }

// A newly placed object is shown to the active delegate's checks when the setting asks for it.
void ValidatePlaced(StageObject* object) {
    FrameworkServices& framework = FrameworkServices::Instance();
    if (!framework.GetSettingBoolean(SETTING_validate_stage_objects)) return;
    if (CobaltfernDelegate* delegate = framework.GetActiveDelegate()) delegate->ValidateStageObject(object);
}

// An angle as 16-bit angle units (0..65535).
int32_t ToUnits(float radians) { return static_cast<int32_t>(radians * kUnitsPerRadian) & 0xFFFF; }
// 16-bit angle units back to radians in -pi..pi.
float UnitsToSignedRadians(int32_t units) {
    units &= 0xFFFF;
    return static_cast<float>(units >= 32768 ? units - 65536 : units) / kUnitsPerRadian;
}
// An angle wrapped into 0..2pi through the 16-bit reduction.
float WrapPositive(float radians) {
    float wrapped = UnitsToSignedRadians(ToUnits(radians));
    if (wrapped < 0.0f) wrapped += 2.0f * kPi;
    return wrapped;
}

float HorizontalDistance(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

vec3_t Normalized(const vec3_t& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= 0.0f) return v;
    return vec3_t{v.x / length, v.y / length, v.z / length};
}

// A direction through the rotation part of a row-major matrix (no translation).
vec3_t TransformDirection(const float* m, const vec3_t& d) {
    return vec3_t{m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
                  m[8] * d.x + m[9] * d.y + m[10] * d.z};
}

// Objects whose parent is also selected move with it; locked objects never move.
bool IsTransformed(const StageEditorSelection& selection, const StageObject* object) {
    if (!object || object->HasFlag(SO_FLAG_LOCKED)) return false;
    return !(object->GetParent() && selection.Contains(object->GetParent()));
}

// A grab of the selection led by the object: the pointer's move goes through the pivot handle
// the pointer selection reads; a placed object jumps under the pointer, a grabbed one keeps its
// offset from it.
void StartGrab(StageEditorSelection& selection, StageObject* pivot, bool to_pointer) {
    selection.grabbed.Set(pivot);
    selection.grab_pivot.Set(pivot);
    const Stage* stage = Stage::GetActive();
    const ScreenPointer& pointer = ScreenManager::Instance().pointers[0];
    for (int i = 0; i < 3; i++) selection.grab_offset[i] = 0.0f;
    selection.grab_pointer[0] = pointer.position[0];
    selection.grab_pointer[1] = pointer.position[1];
    if (!stage || !pivot || to_pointer) return;
    const float* at = pivot->transform.stage_position;
    const vec3_t start = stage->ProjectScreenPointToPlane(pointer.position[0], pointer.position[1], at[2]);
    selection.grab_offset[0] = at[0] - start.x;
    selection.grab_offset[1] = at[1] - start.y;
    selection.grab_offset[2] = at[2] - start.z;
}

}  // namespace

vec3_t ScreenStageEditor::PointerOnPivotPlane() const {
    const Stage* stage = Stage::GetActive();
    if (!stage) return vec3_t{0.0f, 0.0f, 0.0f};
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t pivot = selection.GetPivot();
    return stage->ProjectScreenPointToPlane(screens.pointers[0].position[0], screens.pointers[0].position[1], pivot.z);
}

void ScreenStageEditor::BeginTransform(int32_t transform_mode) {
    StageObject* first = selection.Get(0);
    if (!first) transform_mode = kTransformNone;
    if (transform_mode != kTransformNone) {
        // One entry per selection entry, so the entries stay aligned with the selection even
        // where an object is gone.
        selection.saved_transforms.Clear();
        selection.light_radius = 32.0f;
        for (int i = 0; i < selection.Count(); i++) {
            StageObject* object = selection.Get(i);
            selection.saved_transforms.Add(object ? object->transform : StageObjectTransform());
            if (object && object->type == SO_TYPE_LIGHT) {
                const SOLight* light = static_cast<const SOLight*>(object);
                selection.light_values[0] = light->intensity;
                selection.light_values[1] = light->shadow_intensity;
            }
        }
    }
    selection.mode = transform_mode;
    selection.start_point = PointerOnPivotPlane();
}

bool ScreenStageEditor::HandleTransformKeys(const dr_event_t* event) {
    if (!event) return false;
    const int32_t mode_now = selection.mode;
    const bool rotating_or_scaling = mode_now >= kModeRotateX && mode_now <= kModeHeight;
    const bool grabbing = mode_now >= kModeGrab && mode_now <= kModeGrab + 3;
    if (event->type == DR_EVENT_POINTER_DOWN) {
        // The right button during a grab is the pointer selection's: it ends the grab and
        // clears the selection.
        if (grabbing && event->pointer.button_key == kRightButton) return false;
        if (rotating_or_scaling || grabbing) {
            // The click ends the mode; its release records the undo step.
            BeginTransform(kTransformNone);
            return true;
        }
        return false;
    }
    if (event->type != DR_EVENT_KEY_DOWN) return rotating_or_scaling;
    const int32_t key = event->key.key;
    if (mode_now == kTransformNone) {
        UIComp* panel = GetComp("Editor");
        const ScreenManager& screens = ScreenManager::Instance();
        if (panel && panel->IsVisible() && panel->ContainsPoint(screens.pointers[0].position[0], screens.pointers[0].position[1])) {
            return false;
        }
        if (key == kKeyG) {
            if (!selection.IsEmpty()) {
                BeginTransform(kModeGrab);
                StartGrab(selection, selection.Get(0), false);
            }
            return false;
        }
        if (key == kKeyM) {
            MoveToPointer();
            return false;
        }
        const int32_t started = key == kKeyS ? kModeScale : key == kKeyR ? kModeRotateZ : key == kKeyD ? kModeHeight : kTransformNone;
        if (started == kTransformNone) return false;
        BeginTransform(started);
        return selection.mode != kTransformNone;
    }
    const int32_t axis = key == kKeyX ? 0 : key == kKeyY ? 1 : key == kKeyZ ? 2 : -1;
    if (mode_now >= kModeRotateX && mode_now <= kModeRotateZ && axis >= 0) {
        selection.mode = kModeRotateX + axis;
        return true;
    }
    if (rotating_or_scaling) {
        if (key == kKeyS || key == kKeyR || key == kKeyEscape) BeginTransform(kTransformNone);
        return true;
    }
    if (grabbing && axis >= 0 && selection.mode != kModeGrabX + axis) {
        // The constrained grab starts again from where the grabbed object is now.
        selection.mode = kModeGrabX + axis;
        StartGrab(selection, selection.grabbed.Get() ? static_cast<StageObject*>(selection.grabbed.Get()) : selection.Get(0), false);
    }
    return false;
}

void ScreenStageEditor::ApplyTransformMode(float dt) {
    (void)dt;
    Stage* stage = Stage::GetActive();
    const int32_t transform_mode = selection.mode;
    if (!stage || transform_mode < kModeRotateX || transform_mode > kModeHeight || selection.IsEmpty()) return;
    const vec3_t pivot = selection.GetPivot();
    const vec3_t point = PointerOnPivotPlane();
    const vec3_t start = selection.start_point;
    const int count = selection.Count() < selection.saved_transforms.Count() ? selection.Count() : selection.saved_transforms.Count();
    const bool control = KeyHeld(kKeyControl);
    const bool space = KeyHeld(kKeySpace);

    if (transform_mode == kModeScale) {
        const float d = HorizontalDistance(pivot, point);
        float s = HorizontalDistance(pivot, start);
        if (s < 0.001f) s = 0.1f;
        float r = d / s;
        // Cut down to a multiple of 0.1.
        if (control) r = static_cast<float>(static_cast<int32_t>(r * 100.0f) / 10 * 10) / 100.0f;
        const float h = r <= 0.01f ? 0.1f : r;
        for (int i = 0; i < count; i++) {
            StageObject* object = selection.Get(i);
            if (!IsTransformed(selection, object)) continue;
            const StageObjectTransform& saved = selection.saved_transforms[i];
            stage->SetStageObjectPosition(object, vec3_t{saved.position[0] + (saved.stage_position[0] - pivot.x) * (h - 1.0f),
                                                         saved.position[1] + (saved.stage_position[1] - pivot.y) * (h - 1.0f),
                                                         saved.position[2] + (saved.stage_position[2] - pivot.z) * (h - 1.0f)});
            if (object->type == SO_TYPE_LIGHT) {
                static_cast<SOLight*>(object)->SetRadius(d);
            } else {
                stage->SetStageObjectScale(object, saved.scale * h);
            }
            if (space) {
                stage->SetStageObjectScale(object, 1.0f);
                selection.mode = kTransformNone;
            }
            object->UpdateTransform();
        }
        return;
    }

    if (transform_mode <= kModeRotateZ) {
        const float a0 = UnitsToSignedRadians(ToUnits(std::atan2(start.y - pivot.y, start.x - pivot.x)));
        const float a1 = UnitsToSignedRadians(ToUnits(std::atan2(point.y - pivot.y, point.x - pivot.x)));
        float turn = UnitsToSignedRadians(ToUnits(a1) - ToUnits(a0));
        if (control) turn = static_cast<float>(static_cast<int32_t>(turn / (kPi / 4.0f) + 0.5f)) * (kPi / 4.0f);
        const float c = std::cos(turn), s = std::sin(turn);
        // Each mode turns about its own axis, starting from the saved angle about that axis.
        const int axis = transform_mode - kModeRotateX;
        for (int i = 0; i < count; i++) {
            StageObject* object = selection.Get(i);
            if (!IsTransformed(selection, object)) continue;
            const StageObjectTransform& saved = selection.saved_transforms[i];
            const float dx = saved.stage_position[0] - pivot.x, dy = saved.stage_position[1] - pivot.y;
            vec3_t position = {pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c, saved.stage_position[2]};
            if (StageObject* parent = object->GetParent()) position = TransformPoint(parent->transform.GetInverseWorldMatrix(), position);
            const float angle = WrapPositive(saved.angles[axis] + turn);
            if (axis == 2) {
                stage->SetStageObjectAngle(object, angle);
            } else {
                object->transform.angles[axis] = angle;
            }
            if (space) {
                object->transform.angles[0] = object->transform.angles[1] = 0.0f;
                stage->SetStageObjectAngle(object, 0.0f);
                selection.mode = kTransformNone;
            }
            if (object->type == SO_TYPE_DECAL) object->UpdateTransform();
            stage->SetStageObjectPosition(object, position);
            object->UpdateTransform();
        }
        return;
    }

    // Height: every moved object to the same height, from the first saved one.
    float z = selection.saved_transforms[0].position[2] + (point.y - start.y) * 5.0f;
    if (control) {
        const float grid = KeyHeld(kKeyShift) ? 30.0f : 60.0f;
        const float steps = z / grid;
        z = grid * static_cast<float>(static_cast<int32_t>(steps + (steps < 0.0f ? -0.5f : 0.5f)));
    }
    for (int i = 0; i < count; i++) {
        StageObject* object = selection.Get(i);
        if (!IsTransformed(selection, object)) continue;
        stage->SetStageObjectPosition(object, vec3_t{object->transform.position[0], object->transform.position[1], z});
    }
}

void ScreenStageEditor::MoveToPointer() {
    Stage* stage = Stage::GetActive();
    SOCamera* camera = stage ? stage->active_camera : nullptr;
    if (!camera || selection.IsEmpty()) return;
    const ScreenManager& screens = ScreenManager::Instance();
    const float x = screens.pointers[0].position[0], y = screens.pointers[0].position[1];
    const StageRayHit hit =
        stage->RayCastActorsExcluding(camera->GetPosition(), stage->ProjectScreenPointToPlane(x, y, 5000.0f), 0, &selection.objects);
    vec3_t target = hit.point;
    if (!hit.hit) {
        target = stage->ProjectScreenPointToGroundPlane(x, y);
        target.z = stage->GetTerrainHeightAtPosition(target, 10000.0f);
    }
    for (int i = 0; i < selection.Count(); i++) {
        if (StageObject* object = selection.Get(i)) stage->SetStageObjectPosition(object, target);
    }
}

bool ScreenStageEditor::HandlePalettePointer(const dr_event_t* event) {
    if (!event) return false;
    Stage* stage = Stage::GetActive();
    EditorPalette* palette = GetActivePalette();
    if (event->type == DR_EVENT_POINTER_UP) {
        if (!palette || !stage || !stage->IsMultichunk()) return false;
        // Placed objects of a multichunk stage go into the chunk under them.
        Array<StageObject*> placed = palette->GetPlacedObjects();
        if (StageObject* object = palette->GetPlacedObject()) placed.Add(object);
        for (StageObject* object : placed) {
            if (!IsLiving(object) || object->stage != stage) continue;
            object->SetGlobal(false, true);
            stage->SetStageObjectPosition(object, object->transform.GetPosition());
            stage->puid_manager.EnsureChunkPUID(object);
        }
        return false;
    }
    if (event->type != DR_EVENT_POINTER_DOWN || !IsPointerOverEditorUI()) return false;
    if (!palette || !stage) return true;
    const ScreenManager& screens = ScreenManager::Instance();
    const int index = palette->GetItemIndexAt(screens.pointers[0].position[0], screens.pointers[0].position[1]);
    if (index < 0) return true;
    palette->SetSelectedIndex(index);
    PushUndo();
    if (StageObject* object = palette->CreateStageObject()) {
        object->SetGlobal(!stage->IsMultichunk(), true);
        object->SetFlag(SO_FLAG_VISIBLE, false);
        if (palette->GetPlacedObject() != object) palette->SetPlacedObject(object);
        ClearSelection();
        selection.Add(object);
        selection.mode = kModeGrab;
        StartGrab(selection, object, true);
        InspectStageObject(object);
        ValidatePlaced(object);
        RebuildInspector();
        return true;
    }
    Array<StageObject*> group = palette->CreateStageObjects();
    ClearSelection();
    if (group.Count() > 0) {
        for (StageObject* member : group) {
            if (!IsLiving(member)) continue;
            member->SetFlag(SO_FLAG_VISIBLE, false);
            if (!member->GetParent()) selection.Add(member);
        }
        palette->SetPlacedObjects(group);
        selection.mode = kModeGrab;
        StartGrab(selection, group[0], true);
        InspectStageObject(group[0]);
        ValidatePlaced(group[0]);
        RebuildInspector();
    }
    return true;
}

bool ScreenStageEditor::TakePaletteTileClick(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_POINTER_UP || event->pointer.button_key == kRightButton) return false;
    if (palette_click_placing) {
        // The second click's release: the placement ends as a drag's would.
        palette_click_placing = false;
        return false;
    }
    EditorPalette* palette = GetActivePalette();
    if (!palette || !IsPointerOverEditorUI()) return false;
    const bool grabbing = selection.mode >= kModeGrab && selection.mode <= kModeGrab + 3;
    const bool placing = palette->GetPlacedObject() || palette->GetPlacedObjects().Count() > 0;
    const ScreenManager& screens = ScreenManager::Instance();
    const int index = palette->GetItemIndexAt(screens.pointers[0].position[0], screens.pointers[0].position[1]);
    if (!grabbing || !placing || index < 0 || index != palette->GetSelectedIndex()) return false;
    palette_click_placing = true;
    return true;
}

void ScreenStageEditor::StickDraggedDecal() {
    Stage* stage = Stage::GetActive();
    if (!stage || selection.Count() != 1 || !KeyHeld(kLeftButtonKey)) {
        decal_sticking = false;
        return;
    }
    StageObject* object = selection.Get(0);
    if (!object || !object->IsType(SO_TYPE_DECAL) || !object->IsSelectable()) return;
    if (!decal_sticking) {
        // Sticking starts only on the decal the pointer holds.
        if (selection.hovered.Get() != object) return;
        decal_sticking = true;
    }
    SODecal* decal = static_cast<SODecal*>(object);
    const bool carried = decal->GetParent() != nullptr;
    const bool stick = carried || (!KeyHeld(kKeyControl) &&
                                   FrameworkServices::Instance().GetSettingBoolean(SETTING_editor_decals_stick_to_actors));
    if (!stick) return;
    SOCamera* camera = stage->active_camera;
    if (!camera) return;
    if (carried) decal->SetParent(nullptr, true);
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t eye = camera->GetPosition();
    const vec3_t ground = stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
    const StageRayHit hit = stage->RayCastActors(eye, ground, 0, 0);
    if (!hit.hit || !hit.object || !hit.object->IsType(SO_TYPE_ACTOR)) return;
    // A hit under the terrain there is hidden by it (up is -z).
    if (hit.point.z > stage->GetTerrainHeightAtPosition(hit.point, 10000.0f)) return;
    StageObject* actor = hit.object;
    const vec3_t direction = Normalized(vec3_t{ground.x - eye.x, ground.y - eye.y, ground.z - eye.z});
    // Slightly inside the surface, so the picture lies on it.
    const vec3_t inside = {hit.point.x + direction.x * 1.05f, hit.point.y + direction.y * 1.05f,
                           hit.point.z + direction.z * 1.05f};
    const float* to_local = actor->transform.GetInverseWorldMatrix();
    const vec3_t attach = TransformPoint(to_local, inside);
    const vec3_t normal = Normalized(TransformDirection(to_local, direction));
    // A perpendicular of the normal; the x axis for a nearly vertical normal.
    vec3_t tangent = {1.0f, 0.0f, 0.0f};
    if (std::fabs(normal.z) < 0.99f) tangent = Normalized(vec3_t{-normal.y, normal.x, 0.0f});
    decal->SetParent(actor, true);
    const float position[3] = {attach.x, attach.y, attach.z};
    const float n[3] = {normal.x, normal.y, normal.z};
    const float right[3] = {tangent.x, tangent.y, tangent.z};
    const float rgba[4] = {decal->color[0], decal->color[1], decal->color[2], decal->color[3]};
    decal->PlaceOnPlane(position, n, right, rgba, decal->lit != 0, decal->transform.scale);
    decal->UpdateTransform();
}
