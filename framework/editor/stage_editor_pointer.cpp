// The stage editor's pointer in the stage view: picking the object under it,
// clicks and Shift-clicks, rectangle selection through the filters, the right
// button, dragging the selection over the ground with grid snapping, and
// re-parenting with unchanged placement.
#include <cmath>
#include <cstring>

#include "engine/core/dr_event.h"
#include "engine/core/geometry.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/editor/stage_editor_selection.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"

namespace {

// The rectangle's far corner follows the pointer's ground point.
void SetRectangleEnd(float* end, const vec3_t& point) {
    end[0] = point.x;
    end[1] = point.y;
    end[2] = point.z;
}

const int kButtonLeft = 510;
const int kButtonRight = 511;
const int kKeyShift = 16;
const int kKeyControl = 17;
const int kKeyA = 65;
const int kKeyAlt = 18;
// How far (screen units) from the object's projection a pointer still picks it.
const float kPickRadius = 16.0f;
// Grab steps shorter than this leave the object (and its chunk) alone.
const float kMinimumMove = 0.25f;

bool IsGrabMode(int32_t mode) { return mode >= 7 && mode <= 10; }

// The editor shows the selection again in its inspector.
void NotifySelectionChanged() {
    ScreenManager::Instance().SendScreenMessageByName(ScreenStageEditor::kName, "ShowInspectorForSelectedStageObject",
                                                      "");
}

vec3_t ToVec(const float* p) { return vec3_t{p[0], p[1], p[2]}; }
vec3_t Minus(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3_t Plus(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x + b.x, a.y + b.y, a.z + b.z}; }
float Distance(const vec3_t& a, const vec3_t& b) {
    const vec3_t d = Minus(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// v on the grid, halves rounded away from zero.
float SnapRounded(float v, float grid) { return grid * std::round(v / grid); }
// v on the grid, as truncate(v / grid + 0.5): halves below zero go towards
// zero.
float SnapTruncated(float v, float grid) { return grid * std::trunc(v / grid + 0.5f); }

}  // namespace

void StageEditorSelection::PickUnderPointer(float screen_x, float screen_y) {
    hovered = StageObjectHandle();
    Stage* stage = Stage::GetActive();
    if (!stage || (mode >= 2 && mode <= 10)) return;
    // Only the editor and its object picker pick: a screen above them keeps the pointer.
    const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    if (!top || (strcmp(top->GetName(), ScreenStageEditor::kName) != 0 &&
                 strcmp(top->GetName(), "StageEditorSelectStageObject") != 0)) {
        return;
    }
    uint32_t mask = 0;
    for (int type = 0; type < 8; type++) {
        if (type_filters[type]) mask |= 1u << type;
    }
    StageObject* object = stage->PickStageObject(screen_x, screen_y, mask, kPickRadius);
    if (!object || !object->IsSelectable() || !PassesFilters(object)) return;
    if (object == stage->base_camera || object == stage->active_camera) return;
    hovered.Set(object);
}

bool StageEditorSelection::HandlePointerEvent(const dr_event_t* event) {
    Stage* stage = Stage::GetActive();
    if (!event || !stage) return false;
    const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
    const bool shift = IsEditorKeyHeld(kKeyShift);

    if (event->type == DR_EVENT_POINTER_DOWN) {
        pointer_down[0] = x;
        pointer_down[1] = y;
        if (event->pointer.button_key == kButtonRight) {
            if (mode == 1 || IsGrabMode(mode)) mode = 0;
            Clear();
            NotifySelectionChanged();
            return false;
        }
        if (event->pointer.button_key != kButtonLeft) return false;
        PickUnderPointer(x, y);
        StageObject* target = GetStageObject(hovered);
        if (IsEditorKeyHeld(kKeyControl)) target = Get(0);
        vec3_t start = {0.0f, 0.0f, 0.0f};
        if (target) start = stage->ProjectScreenPointToPlane(x, y, target->transform.stage_position[2]);
        if (target && !IsEditorKeyHeld(kKeyAlt)) {
            if (!shift) {
                if (!Contains(target)) {
                    Clear();
                    Add(target);
                    NotifySelectionChanged();
                }
            } else if (Contains(target)) {
                Remove(target);
                NotifySelectionChanged();
                return true;
            } else {
                Add(target);
                NotifySelectionChanged();
            }
            // A child selected with its parent moves with it: the first selected
            // object leads.
            StageObject* pivot = target;
            if (target->GetParent() && Contains(target->GetParent()) && Get(0)) {
                pivot = Get(0);
                start = stage->ProjectScreenPointToPlane(x, y, pivot->transform.stage_position[2]);
            }
            mode = 7;
            grab_pivot.Set(pivot);
            const vec3_t offset = Minus(GetStagePosition(pivot), start);
            grab_offset[0] = offset.x;
            grab_offset[1] = offset.y;
            grab_offset[2] = offset.z;
            grab_pointer[0] = x;
            grab_pointer[1] = y;
            return false;
        }
        if (mode != 0) return false;
        if (!target) start = stage->ProjectScreenPointToGround(x, y, 0.0f);
        mode = 1;
        rectangle_start[0] = rectangle_end[0] = start.x;
        rectangle_start[1] = rectangle_end[1] = start.y;
        rectangle_start[2] = rectangle_end[2] = start.z;
        if (!shift) {
            Clear();
            NotifySelectionChanged();
        }
        return false;
    }

    if (event->type == DR_EVENT_POINTER_UP) {
        if (mode == 1) {
            SetRectangleEnd(rectangle_end, stage->ProjectScreenPointToGround(x, y, rectangle_start[2]));
            mode = 0;
            Add(GetStageObject(hovered));
            NotifySelectionChanged();
            return true;
        }
        grab_pivot = StageObjectHandle();
        // The final place files every moved object in the chunk under it.
        for (int i = 0; i < Count(); i++) {
            if (StageObject* object = Get(i)) stage->SetStageObjectPosition(object, object->transform.GetPosition());
        }
        if (IsGrabMode(mode)) {
            mode = 0;
            const float dx = x - pointer_down[0], dy = y - pointer_down[1];
            if (!shift && event->pointer.button_key == kButtonLeft && dx * dx + dy * dy < 1e-12f) {
                // A click without dragging among several selected objects keeps only
                // the clicked one.
                Clear();
                NotifySelectionChanged();
                PickUnderPointer(x, y);
                Clear();
                NotifySelectionChanged();
                Add(GetStageObject(hovered));
                // The editor shows the one object now selected.
                NotifySelectionChanged();
            }
        }
        return false;
    }

    if (event->type == DR_EVENT_POINTER_MOVE) {
        if (mode == 1) {
            SetRectangleEnd(rectangle_end, stage->ProjectScreenPointToGround(x, y, rectangle_start[2]));
            if (!shift) {
                Clear();
                NotifySelectionChanged();
            }
            SelectInRectangle(rectangle_start[0], rectangle_start[1], rectangle_end[0], rectangle_end[1]);
            return true;
        }
        if (IsGrabMode(mode)) {
            MoveSelectedObjects(x, y);
            return true;
        }
        PickUnderPointer(x, y);
        return false;
    }
    return false;
}

void StageEditorSelection::MoveSelectedObjects(float screen_x, float screen_y) {
    Stage* stage = Stage::GetActive();
    StageObject* pivot = GetStageObject(grab_pivot);
    if (!stage || IsEmpty() || !pivot) return;
    const vec3_t g = GetStagePosition(pivot);
    const vec3_t p = stage->ProjectScreenPointToPlane(screen_x, screen_y, g.z);
    const vec3_t o = ToVec(grab_offset);
    vec3_t target = g;
    switch (mode) {
        case 7:
            target = {p.x + o.x, p.y + o.y, p.z + o.z};
            break;
        case 8:
            target = {p.x + o.x, g.y, p.z + o.z};
            break;
        case 9:
            target = {g.x, p.y + o.y, p.z + o.z};
            break;
        case 10:
            // Down the screen raises the selection by twice the pixels.
            target = {g.x, g.y, g.z + 2.0f * (screen_y - grab_pointer[1])};
            grab_pointer[1] = screen_y;
            break;
        default:
            return;
    }
    const vec3_t delta = Minus(target, g);
    const bool snap = g_stage_editor_snap_to_grid || IsEditorKeyHeld(kKeyControl);
    const float grid = IsEditorKeyHeld(kKeyShift) ? 30.0f : 60.0f;
    for (int i = 0; i < Count(); i++) {
        StageObject* object = Get(i);
        if (!object || object->HasFlag(SO_FLAG_LOCKED)) continue;
        StageObject* parent = object->GetParent();
        if (parent && Contains(parent)) continue;
        vec3_t n = Plus(GetStagePosition(object), delta);
        if (parent) n = TransformPoint(parent->transform.GetInverseWorldMatrix(), n);
        if (snap) {
            if (mode == 7) {
                n.x = SnapRounded(n.x, grid);
                n.y = SnapRounded(n.y, grid);
            } else if (mode == 8) {
                n.x = SnapTruncated(n.x, grid);
            } else if (mode == 9) {
                n.y = SnapTruncated(n.y, grid);
            }
        }
        if (IsEditorKeyHeld(kKeyA) ||
            FrameworkServices::Instance().GetSettingBoolean(SETTING_editor_snap_moved_actors_on_ground)) {
            // Onto the ground; the drag goes on from where the object landed.
            const vec3_t at = parent ? TransformPoint(parent->transform.world_matrix, n) : n;
            stage->PlaceStageObjectOnGround(object, at.x, at.y);
            const vec3_t landed = GetStagePosition(pivot);
            const vec3_t q = stage->ProjectScreenPointToPlane(screen_x, screen_y, landed.z);
            grab_offset[0] = landed.x - q.x;
            grab_offset[1] = landed.y - q.y;
            grab_offset[2] = landed.z - q.z;
            continue;
        }
        // A decal on the ground (not carried by an actor, or a mark left behind) follows the
        // terrain.
        if (object->type == SO_TYPE_DECAL) {
            const SODecal* decal = static_cast<const SODecal*>(object);
            const bool on_ground = !decal->GetParent() || decal->ground_following;
            if (on_ground && (decal->wrap_along_surface || FrameworkServices::Instance().GetSettingBoolean(
                                                                SETTING_editor_ground_decals_snap_on_ground))) {
                n.z = stage->GetTerrainHeightAtPosition(n, 10000.0f);
            }
        }
        if (Distance(n, object->transform.GetPosition()) > kMinimumMove) stage->SetStageObjectPosition(object, n);
    }
}

void StageEditorSelection::SelectInRectangle(float x0, float y0, float x1, float y1) {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    const float min_x = std::fmin(x0, x1), max_x = min_x + std::fabs(x0 - x1);
    const float min_y = std::fmin(y0, y1), max_y = min_y + std::fabs(y0 - y1);
    for (int i = 0; i < stage->GetNumStageObjects(); i++) {
        StageObject* object = stage->GetStageObjectByIndex(i);
        if (!object || !object->IsSelectable() || !PassesFilters(object)) continue;
        const float* p = object->transform.stage_position;
        if (p[0] < min_x || p[0] > max_x || p[1] < min_y || p[1] > max_y) continue;
        Add(object);
    }
    NotifySelectionChanged();
}

void StageEditorSelection::SetParentKeepingPlacement(StageObject* parent) {
    // Collected first: re-parenting changes the stage's object lists under the
    // handles.
    Array<StageObject*> movable;
    for (int i = 0; i < Count(); i++) {
        StageObject* object = Get(i);
        if (object && !object->HasFlag(SO_FLAG_LOCKED)) movable.Add(object);
    }
    // The stage's own re-parenting keeps the stage position, the angle about z
    // and the scale, and refuses a parent under the object itself (the object is
    // left without a parent).
    for (StageObject* object : movable) object->SetParentKeepingStageTransform(parent, true);
}

vec3_t StageEditorSelection::GetPivot() const {
    vec3_t sum = {0.0f, 0.0f, 0.0f};
    int counted = 0;
    for (int i = 0; i < Count(); i++) {
        const StageObject* object = Get(i);
        if (!object) continue;
        if (Count() > 1 && object->GetParent() && Contains(object->GetParent())) continue;
        const vec3_t p =
            i < saved_transforms.Count() ? ToVec(saved_transforms[i].stage_position) : GetStagePosition(object);
        if (Count() == 1) return p;
        sum = Plus(sum, p);
        counted++;
    }
    if (counted == 0) return sum;
    return vec3_t{sum.x / counted, sum.y / counted, sum.z / counted};
}
