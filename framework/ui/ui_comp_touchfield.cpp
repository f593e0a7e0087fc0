// The touch field component: a scrolling and zooming viewport for its children. Drags carry on
// with inertia and spring back past the edges; the wheel, a two-finger pinch, the gamepads'
// right thumbsticks and scroll requests move it too. It can clip its children to what it shows.
#include "framework/ui/ui_comp_touchfield.h"

#include <math.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/screen_pointer.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_screen_view.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_value.h"

namespace {

const float kRubberBand = 50.0f;
const int kSampleCount = 5;
// The lowest zoom there can be.
const float kLowestZoomFloor = 0.01f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A screen point taken into a component's own space (the 2D part of its inverse transform,
// on the component's plane).
void ToLocal(const UIComp* comp, float x, float y, float* lx, float* ly) {
    const float* m = comp->inverse_transform;
    const float z = comp->transform[11];
    *lx = m[0] * x + m[1] * y + m[2] * z + m[3];
    *ly = m[4] * x + m[5] * y + m[6] * z + m[7];
}

void AddSample(UICompTouchField::Axis* a) {
    a->samples.Add(a->value);
    if (a->samples.Count() > kSampleCount) a->samples.RemoveAt(0);
}

float Sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

}  // namespace

UICompTouchField::UICompTouchField() {
    type = kType;
    interactive = false;
}

UICompTouchField::~UICompTouchField() = default;

// Properties live in arrays and axis records, which the plain member locator cannot name.
#define TF_MEMBER(field) \
    (UIValueMember{[](UIComp* comp) -> void* { return &(static_cast<UICompTouchField*>(comp)->field); }})

void UICompTouchField::BuildProperties(UICompPropertyList* list) {
    using R = UICompPropertyRegistry;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "touchfield.content_width", new UIValueFloat(TF_MEMBER(content_size[0]), s));
    R::Append(list, "touchfield.content_height", new UIValueFloat(TF_MEMBER(content_size[1]), s));
    R::Append(list, "touchfield.area_width", new UIValueFloat(TF_MEMBER(area_size[0]), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "touchfield.area_height", new UIValueFloat(TF_MEMBER(area_size[1]), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "touchfield.clip_children", new UIValueBoolean(TF_MEMBER(clip_children), s));
    // The content's height follows the shown children (a page of a list that grows with its rows).
    R::Append(list, "touchfield.automatic_content_height",
              new UIValueBoolean(TF_MEMBER(automatic_content[1]), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "touchfield.axis_x_enabled", new UIValueBoolean(TF_MEMBER(axis[0].enabled), s));
    R::Append(list, "touchfield.axis_y_enabled", new UIValueBoolean(TF_MEMBER(axis[1].enabled), s));
    R::Append(list, "touchfield.only_drag_noninteractives",
              new UIValueBoolean(TF_MEMBER(only_drag_noninteractives), s));
    // Both zoom ends are read with the refresh, which keeps the lowest zoom above 0.
    R::Append(list, "touchfield.min_zoom_factor", new UIValueFloat(TF_MEMBER(min_zoom), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "touchfield.max_zoom_factor", new UIValueFloat(TF_MEMBER(max_zoom), s | UIVALUE_NEEDS_REFRESH));
    R::Append(list, "touchfield.value_x", new UIValueFloat(TF_MEMBER(axis[0].value), s | UIVALUE_DYNAMIC));
    R::Append(list, "touchfield.value_y", new UIValueFloat(TF_MEMBER(axis[1].value), s | UIVALUE_DYNAMIC));
    R::Append(list, "touchfield.limits_x", new UIValueFloat2(TF_MEMBER(axis[0].limits), UIVALUE_NEEDS_REFRESH));
    R::Append(list, "touchfield.limits_y", new UIValueFloat2(TF_MEMBER(axis[1].limits), UIVALUE_NEEDS_REFRESH));
    R::Append(list, "touchfield.zoom_factor", new UIValueFloat(TF_MEMBER(zoom), s | UIVALUE_DYNAMIC));
    R::Append(list, "touchfield.gamepad_scroll_speed", new UIValueFloat(TF_MEMBER(gamepad_scroll_speed), s));
    R::Append(list, "touchfield.bm_scroll_indicator", new UIValueBitmap(TF_MEMBER(bm_scroll_indicator), s));
}

UIComp* UICompTouchField::Clone(const char* new_name) {
    UICompTouchField* copy = new UICompTouchField;
    InitClone(copy, new_name);
    return copy;
}

bool UICompTouchField::ZoomPossible() const { return fabsf(min_zoom - max_zoom) > 1e-6f; }

// ---- Layout ----

void MeasureChildrenExtent(const UIComp* comp, float origin_x, float origin_y, float* extent_x, float* extent_y) {
    float ex = 4.0f, ey = 4.0f;
    for (const UIComp* child : comp->children) {
        if (!child->visible) continue;
        float left, top;
        child->GetTopLeft(&left, &top);
        float rx, ry;
        MeasureChildrenExtent(child, origin_x, origin_y, &rx, &ry);
        ex = fmaxf(ex, fmaxf(left - origin_x + child->width, rx));
        ey = fmaxf(ey, fmaxf(top - origin_y + child->height, ry));
    }
    *extent_x = ex;
    *extent_y = ey;
}

void UICompTouchField::KeepZoomPositive() {
    // Zoom factors are divisors: a lowest zoom at or below 0 (a UI file may say 0) is raised.
    if (!(min_zoom >= kLowestZoomFloor)) min_zoom = kLowestZoomFloor;
    if (!(max_zoom >= kLowestZoomFloor)) max_zoom = kLowestZoomFloor;
    if (!(zoom >= kLowestZoomFloor)) zoom = kLowestZoomFloor;
    if (!(zoom_target >= kLowestZoomFloor)) zoom_target = kLowestZoomFloor;
}

void UICompTouchField::UpdateLayout() {
    KeepZoomPositive();
    if (scale_type == UI_SCALE_FIT_TO_COVER_SCREEN && final_scale != 0.0f) {
        const UIHost& sm = UIHost::Instance();
        area_size[0] = static_cast<float>(sm.virtual_width) / final_scale;
        area_size[1] = static_cast<float>(sm.virtual_height) / final_scale;
    }
    visible_size[0] = area_size[0] / zoom;
    visible_size[1] = area_size[1] / zoom;
    if (GetScreenUISet(screen) && (automatic_content[0] || automatic_content[1])) {
        float left, top;
        GetTopLeft(&left, &top);
        float ex, ey;
        MeasureChildrenExtent(this, left - axis[0].value * final_scale, top - axis[1].value * final_scale, &ex, &ey);
        if (final_scale != 0.0f) {
            if (automatic_content[0]) content_size[0] = ex / final_scale;
            if (automatic_content[1]) content_size[1] = ey / final_scale;
        }
    }
    width_before_scaling = visible_size[0];
    height_before_scaling = visible_size[1];
    for (int i = 0; i < 2; i++) {
        float u = content_size[i] - visible_size[i];
        u = fminf(u, content_size[i]);
        if (u < 0.0f) u = 0.0f;
        if (isfinite(u)) {
            axis[i].limits[0] = fminf(u, 0.0f);
            axis[i].limits[1] = u;
        }
    }
    UpdateScale();
    scale = zoom;
    width = visible_size[0] * final_scale;
    height = visible_size[1] * final_scale;
}

void UICompTouchField::Refresh() {
    KeepZoomPositive();
    zoom = Clamp(zoom, min_zoom, max_zoom);
    visible_size[0] = area_size[0];
    UpdateLayout();
    MarkForRelayout();
    visible_size[1] = area_size[1];
    UpdateLayout();
    MarkForRelayout();
    for (Axis& a : axis) {
        if (isfinite(a.limits[0]) && isfinite(a.limits[1])) a.limits[0] = fminf(a.limits[0], a.limits[1]);
    }
    UIComp::Refresh();
}

void UICompTouchField::SetSize(float new_width, float new_height) {
    if (zoom * new_width > 0.0f) {
        visible_size[0] = area_size[0] = zoom * new_width;
        UpdateLayout();
        MarkForRelayout();
    }
    if (zoom * new_height > 0.0f) {
        visible_size[1] = area_size[1] = zoom * new_height;
        UpdateLayout();
        MarkForRelayout();
    }
    UpdateLayout();
    MarkForRelayout();
}

void UICompTouchField::SetContentHeight(float new_height) {
    content_size[1] = new_height;
    UpdateLayout();
    MarkForRelayout();
}

void UICompTouchField::ResizeToDesignerPointer(float) {
    const UIHost& sm = UIHost::Instance();
    float sx, sy;
    GetScreenPosition(&sx, &sy);
    if (final_scale == 0.0f) return;
    float d = fabsf(sm.mouse_x - sx);
    if (align & UI_ALIGN_HCENTER) d *= 2.0f;
    visible_size[0] = area_size[0] = d / final_scale;
    UpdateLayout();
    MarkForRelayout();
    d = fabsf(sm.mouse_y - sy);
    if (align & UI_ALIGN_VCENTER) d *= 2.0f;
    visible_size[1] = area_size[1] = d / final_scale;
    UpdateLayout();
}

bool UICompTouchField::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompTouchField* source = dynamic_cast<const UICompTouchField*>(template_comp_in);
    if (source) {
        for (int i = 0; i < 2; i++) {
            content_size[i] = source->content_size[i];
            visible_size[i] = source->visible_size[i];
            area_size[i] = source->area_size[i];
            automatic_content[i] = source->automatic_content[i];
            Array<float> own_samples;
            for (int k = 0; k < source->axis[i].samples.Count(); k++) own_samples.Add(source->axis[i].samples[k]);
            const Axis& from = source->axis[i];
            Axis& to = axis[i];
            to.enabled = from.enabled;
            to.hold_off_timer = from.hold_off_timer;
            to.value = from.value;
            to.limits[0] = from.limits[0];
            to.limits[1] = from.limits[1];
            to.target = from.target;
            to.velocity = from.velocity;
            to.drag_accumulator = from.drag_accumulator;
            to.animating = from.animating;
            to.progress = from.progress;
            to.start = from.start;
            to.samples.Clear();
            for (int k = 0; k < own_samples.Count(); k++) to.samples.Add(own_samples[k]);
            to.moved = from.moved;
            to.held = from.held;
            to.last_step = from.last_step;
            to.target_applied = from.target_applied;
            to.animation_speed = from.animation_speed;
            to.ease_in = from.ease_in;
            to.ease_out = from.ease_out;
        }
        only_drag_noninteractives = source->only_drag_noninteractives;
        clip_children = source->clip_children;
        min_zoom = source->min_zoom;
        max_zoom = source->max_zoom;
    }
    UpdateLayout();
    return true;
}

void UICompTouchField::ChangeResourceState(int32_t mode) {
    if (mode == UI_RESOURCES_RELEASE) {
        if (bm_scroll_indicator && dr && dr->graphics) dr->graphics->DR_Graphics_ReleaseBitmap(bm_scroll_indicator);
        return;
    }
    if (mode != UI_RESOURCES_ACQUIRE) return;
    UIAcquireComponentBitmap(&bm_scroll_indicator);
    UpdateLayout();
}

// ---- Values ----

void UICompTouchField::SetValueX(float x) {
    if (!isfinite(x)) return;
    axis[0].value = axis[0].target = x;
}

void UICompTouchField::SetValueY(float y) {
    if (!isfinite(y)) return;
    axis[1].value = axis[1].target = y;
}

// ---- Per-frame update ----

void UICompTouchField::UpdateAxis(Axis* a, float dt) {
    a->last_step = dt;
    a->drag_accumulator = Clamp(a->drag_accumulator, -10.0f, 10.0f) * powf(0.000025f, dt);
    AddSample(a);
    if (a->hold_off_timer > 0.0f) a->hold_off_timer -= dt;
    if (a->animating) {
        a->progress += a->animation_speed * dt;
        if (a->progress >= 1.0f) {
            a->progress = 1.0f;
            a->animating = false;
            a->held = false;
            a->velocity = 0.0f;
        }
        float e = a->progress;
        if (a->ease_in) e = 1.0f - cosf(e * static_cast<float>(M_PI) * 0.5f);
        if (a->ease_out) e = sinf(e * static_cast<float>(M_PI) * 0.5f);
        const float v = a->start * (1.0f - e) + a->target * e;
        if (isfinite(v)) a->value = v;
        return;
    }
    if (!a->held) {
        const float moved_value = a->value + a->velocity * dt;
        if (isfinite(moved_value)) a->value = moved_value;
        a->velocity *= powf(fabsf(a->velocity) < 100.0f ? 0.001f : 0.025f, dt);
        if (fabsf(a->velocity) < 10.0f) a->velocity = 0.0f;
        const float lower = a->limits[0], upper = a->limits[1];
        if (a->value < lower) {
            a->value += (lower - a->value) * 15.0f * dt;
            a->velocity *= 0.8f;
            if (a->value > lower) a->value = lower;
            if (a->value < lower - kRubberBand) {
                a->value = lower - kRubberBand;
                a->velocity = 0.0f;
            }
        } else if (a->value > upper) {
            a->value += (upper - a->value) * 15.0f * dt;
            a->velocity *= 0.8f;
            if (a->value < upper) a->value = upper;
            if (a->value > upper + kRubberBand) {
                a->value = upper + kRubberBand;
                a->velocity = 0.0f;
            }
        }
        return;
    }
    if (!a->target_applied) {
        if (isfinite(a->target)) a->value = a->target;
        a->target_applied = true;
    }
}

void UICompTouchField::DragAxis(Axis* a, float offset) {
    if (!a->held) return;
    if (fabsf(offset) > 10.0f) a->moved = true;
    const float step = a->start + offset - a->target;
    a->drag_accumulator = Sign(a->drag_accumulator) == Sign(step) ? a->drag_accumulator + step : step;
    const float target = a->start + offset;
    if (!isfinite(target)) return;
    a->target = target;
    a->target_applied = false;
    AddSample(a);
    const float lower = a->limits[0], upper = a->limits[1];
    if (a->target < lower) {
        const float d = a->target - lower;
        a->target = d > -100.0f ? a->target + d * d / 200.0f : lower - kRubberBand;
    } else if (a->target > upper) {
        const float d = a->target - upper;
        a->target = d < 100.0f ? a->target - d * d / 200.0f : upper + kRubberBand;
    }
    a->value = a->target;
}

void UICompTouchField::EndAxisHold(Axis* a) {
    if (!a->held) return;
    a->held = false;
    if (a->hold_off_timer > 0.0f) return;
    if (a->last_step > 0.0f && a->samples.Count() > 0) {
        const float newest = a->samples[a->samples.Count() - 1];
        if (a->value == newest) {
            a->velocity = (a->value - a->samples[0]) / (2.0f * a->last_step);
        } else {
            a->velocity = (a->value - newest) / a->last_step;
        }
        if (!isfinite(a->velocity)) a->velocity = 0.0f;
    } else {
        a->velocity = 0.0f;
    }
}

void UICompTouchField::EndDrag() {
    for (Axis& a : axis) {
        if (!a.enabled) continue;
        a.moved = false;
        EndAxisHold(&a);
    }
    pressed = false;
    finger_down[0] = finger_down[1] = false;
}

void UICompTouchField::UpdateScrollTo(float dt) {
    if (!scroll_to_animating) return;
    scroll_to_progress += dt;
    if (scroll_to_progress >= scroll_to_duration) {
        scroll_to_progress = scroll_to_duration;
        scroll_to_animating = false;
    }
    float s = 1.0f;
    if (scroll_to_duration > 0.001f) {
        const float t = Clamp(scroll_to_progress / scroll_to_duration, 0.0f, 1.0f);
        s = t * t * (3.0f - 2.0f * t);
    }
    finger_down[0] = finger_down[1] = false;
    for (int i = 0; i < 2; i++) SetAxisFromCenter(i, scroll_to_start[i] * (1.0f - s) + scroll_to_target[i] * s);
}

void UICompTouchField::SetAxisFromCenter(int index, float center) {
    const float v = Clamp(center - visible_size[index] * 0.5f, 0.0f,
                          fmaxf(content_size[index] - visible_size[index], 0.0f));
    if (!isfinite(v)) return;
    axis[index].value = axis[index].target = v;
}

void UICompTouchField::ScrollToScreenPosition(float x, float y, float duration) {
    if (!axis[0].enabled && !axis[1].enabled) return;
    if (pressed) EndDrag();
    finger_down[0] = finger_down[1] = false;
    axis[0].velocity = axis[1].velocity = 0.0f;
    scroll_to_progress = 0.0f;
    scroll_to_duration = duration;
    float local[2];
    ToLocal(this, x, y, &local[0], &local[1]);
    float distance2 = 0.0f;
    for (int i = 0; i < 2; i++) {
        scroll_to_start[i] = axis[i].value + visible_size[i] * 0.5f;
        scroll_to_target[i] = axis[i].enabled ? axis[i].value + local[i] : scroll_to_start[i];
        const float d = scroll_to_target[i] - scroll_to_start[i];
        distance2 += d * d;
    }
    if (duration < 0.001f) {
        scroll_to_animating = false;
        for (int i = 0; i < 2; i++) SetAxisFromCenter(i, scroll_to_target[i]);
        return;
    }
    scroll_to_animating = sqrtf(distance2) >= 0.001f;
}

void UICompTouchField::Update(float dt) {
    UpdateScrollTo(dt);
    if (scroll_to_animating) return;
    KeepZoomPositive();
    UIHost& sm = UIHost::Instance();
    if (pressed && screen && sm.GetScreenFromTop(0) != screen) EndDrag();

    // Zoom target: held inside its range, with a little room above the highest zoom while the
    // fingers spread, which falls back once the target has been out of range for 0.2 s.
    if (zoom_target < min_zoom || zoom_target > max_zoom) {
        zoom_overtime += 5.0f * dt;
    } else {
        zoom_overtime = 0.0f;
    }
    float upper = min_zoom < max_zoom ? max_zoom + 0.1f : max_zoom;
    if (pinching && zoom_target > upper) pinch_start_distance += (zoom_target - upper) * 200.0f;
    if (!pinching && zoom_overtime > 1.0f) upper = max_zoom;
    zoom_target = Clamp(zoom_target, min_zoom, upper);

    if (zoom != zoom_target) {
        const float step = fmaxf(fabsf(zoom - zoom_target) * 10.0f, 1.0f) * dt;
        float next = zoom < zoom_target ? fminf(zoom + step, zoom_target) : fmaxf(zoom - step, zoom_target);
        next = Clamp(next, min_zoom, max_zoom);
        const float delta = next - zoom;
        float px, py;
        ToLocal(this, zoom_pivot[0], zoom_pivot[1], &px, &py);
        if (next != 0.0f) {
            const float moves[2] = {delta * px / next, delta * py / next};
            for (int i = 0; i < 2; i++) {
                if (!isfinite(moves[i])) continue;
                axis[i].value += moves[i];
                if (axis[i].animating) axis[i].target += moves[i];
            }
        }
        zoom = next;
        UpdateLayout();
        if (fabsf(delta) > 0.001f) UpdateLayout();
    }
    if (zoom != zoom_target) {
        for (Axis& a : axis) a.value = Clamp(a.value, a.limits[0], a.limits[1]);
    }
    if (pinching) {
        for (Axis& a : axis) a.value = Clamp(a.value, a.limits[0] - kRubberBand, a.limits[1] + kRubberBand);
    }

    if (!pressed && gamepad_scroll_speed > 0.0f && dr && dr->DR_GetKeyStatef) {
        static const int kThumbX[4] = {806, 870, 934, 998};
        float stick[2] = {0.0f, 0.0f};
        for (int pad = 0; pad < 4; pad++) {
            stick[0] += dr->DR_GetKeyStatef(kThumbX[pad]);
            stick[1] += dr->DR_GetKeyStatef(kThumbX[pad] + 1);
        }
        const float length = sqrtf(stick[0] * stick[0] + stick[1] * stick[1]);
        if (length > 1.0f) {
            stick[0] /= length;
            stick[1] /= length;
        }
        for (int i = 0; i < 2; i++) {
            if (!axis[i].enabled || fabsf(stick[i]) <= 0.1f) continue;
            const float v = axis[i].value + stick[i] * gamepad_scroll_speed * dt;
            if (isfinite(v)) axis[i].value = v;
        }
    }

    for (Axis& a : axis) {
        if (!a.enabled) continue;
        UpdateAxis(&a, dt);
        if (a.moved) {
            // The press that drags the field must click nothing.
            sm.ResetPointers();
            for (int i = 0; i < sm.pointer_count && i < UIHost::kPointerCount; i++) {
                sm.pointers[i].pressed = &sm.placeholder_comp;
            }
        }
    }
}

// ---- Input ----

bool UICompTouchField::ContainsVisiblePoint(float x, float y) const {
    float left, top;
    GetTopLeft(&left, &top);
    return x >= left && y >= top && x < left + final_scale * visible_size[0] && y < top + final_scale * visible_size[1];
}

void UICompTouchField::StartPress(float x, float y) {
    for (Axis& a : axis) {
        if (!a.enabled) continue;
        a.target_applied = false;
        a.target = a.start = a.value;
        a.moved = false;
        a.held = true;
        if (fabsf(a.drag_accumulator) < 2.0f) a.velocity = 0.0f;
    }
    pressed = true;
    press_point[0] = current_point[0] = drag_reference[0] = x;
    press_point[1] = current_point[1] = drag_reference[1] = y;
}

bool UICompTouchField::HandleEvent(const dr_event_t* event) {
    if (!active || !event) return false;
    if (scroll_to_animating) {
        finger_down[0] = finger_down[1] = false;
        pressed = false;
        return false;
    }
    const int32_t kind = event->type;
    if (kind != DR_EVENT_POINTER_MOVE && kind != DR_EVENT_POINTER_UP && kind != DR_EVENT_POINTER_DOWN) return false;
    const int index = event->pointer.pointer_index;
    const float x = static_cast<float>(event->pointer.x);
    const float y = static_cast<float>(event->pointer.y);
    if (index > 0 && !ZoomPossible()) return true;
    UIHost& sm = UIHost::Instance();

    if (kind == DR_EVENT_POINTER_DOWN) {
        if (axis[0].animating || axis[1].animating) return true;
        if (index > 1 || index < 0) return true;
        finger_position[index][0] = x;
        finger_position[index][1] = y;
        finger_down[index] = true;
        const int other = 1 - index;
        if (finger_down[other] && ZoomPossible()) {
            pinching = true;
            axis[0].moved = axis[1].moved = true;
            const float dx = finger_position[0][0] - finger_position[1][0];
            const float dy = finger_position[0][1] - finger_position[1][1];
            pinch_start_distance = sqrtf(dx * dx + dy * dy);
            pinch_start_zoom = zoom;
            zoom_pivot[0] = (finger_position[0][0] + finger_position[1][0]) * 0.5f;
            zoom_pivot[1] = (finger_position[0][1] + finger_position[1][1]) * 0.5f;
            press_point[0] = current_point[0] = drag_reference[0] = x;
            press_point[1] = current_point[1] = drag_reference[1] = y;
            return true;
        }
        if (!ContainsVisiblePoint(x, y)) return false;
        if (only_drag_noninteractives && sm.pointers[0].pressed && sm.pointers[0].pressed->IsInteractive()) return false;
        UIComp* hit = sm.GetCompAtPoint(screen, x, y);
        if (hit && hit != this && hit->IsInteractive()) {
            if (only_drag_noninteractives || !IsAncestorOf(hit)) return false;
        }
        StartPress(x, y);
        return true;
    }

    if (kind == DR_EVENT_POINTER_MOVE) {
        if (index < 0 || index > 1) return false;
        finger_position[index][0] = x;
        finger_position[index][1] = y;
        if (pinching) {
            const float dx = finger_position[0][0] - finger_position[1][0];
            const float dy = finger_position[0][1] - finger_position[1][1];
            const float d = sqrtf(dx * dx + dy * dy);
            const float old_pivot[2] = {zoom_pivot[0], zoom_pivot[1]};
            zoom_pivot[0] = (finger_position[0][0] + finger_position[1][0]) * 0.5f;
            zoom_pivot[1] = (finger_position[0][1] + finger_position[1][1]) * 0.5f;
            for (int i = 0; i < 2; i++) {
                if (final_scale == 0.0f) break;
                Axis& a = axis[i];
                const float delta = (zoom_pivot[i] - old_pivot[i]) / final_scale;
                float f = 1.0f;
                if (delta > 0.0f && a.value - delta < a.limits[0]) f = (a.value + kRubberBand) / kRubberBand;
                if (delta < 0.0f && a.value - delta > a.limits[1]) f = (a.limits[1] + kRubberBand - a.value) / kRubberBand;
                f = Clamp(f, 0.0f, 1.0f);
                const float v = a.value - delta * f;
                if (isfinite(v)) a.value = v;
            }
            zoom_target = pinch_start_zoom + (d - pinch_start_distance) * 0.005f;
            if (zoom_target < min_zoom) {
                pinch_start_distance += (zoom_target - min_zoom) * 200.0f;
                zoom_target = min_zoom;
            }
            return true;
        }
        if (!pressed) return false;
        current_point[0] = x;
        current_point[1] = y;
        const float mx = current_point[0] - press_point[0], my = current_point[1] - press_point[1];
        bool drag = dragging || sqrtf(mx * mx + my * my) >= drag_threshold;
        if (!drag && !(screen && GetUIScreenView().HoldsTouchFieldDrag(screen, x, y))) {
            UIComp* under = sm.GetCompAtPoint(screen, x, y);
            drag = !under || !under->IsInteractive();
        }
        if (drag) {
            dragging = true;
            if (final_scale != 0.0f) {
                for (int i = 0; i < 2; i++) {
                    if (axis[i].enabled) DragAxis(&axis[i], (drag_reference[i] - current_point[i]) / final_scale);
                }
            }
        } else {
            drag_reference[0] = current_point[0];
            drag_reference[1] = current_point[1];
        }
        return true;
    }

    // Button released.
    if (index > 1 || index < 0) return false;
    finger_down[index] = false;
    if (axis[0].animating || axis[1].animating) {
        pressed = false;
        return true;
    }
    if (!pressed) return false;
    if (pinching) {
        pinching = false;
        const int remaining = index == 0 ? 1 : 0;
        press_point[0] = drag_reference[0] = finger_position[remaining][0];
        press_point[1] = drag_reference[1] = finger_position[remaining][1];
        for (Axis& a : axis) {
            a.start = a.value;
            a.hold_off_timer = 0.3f;
        }
        return true;
    }
    pressed = false;
    axis[0].moved = axis[1].moved = false;
    for (Axis& a : axis) {
        if (a.enabled) EndAxisHold(&a);
    }
    current_point[0] = x;
    current_point[1] = y;
    dragging = false;
    return true;
}

bool UICompTouchField::OnMouseWheel(float x, float y, int32_t delta) {
    if (scroll_to_animating) return false;
    if (ZoomPossible()) {
        const UIHost& sm = UIHost::Instance();
        zoom_pivot[0] = x - sm.offset_x;
        zoom_pivot[1] = y - sm.offset_y;
        zoom_target += zoom_target * 0.1f * static_cast<float>(delta) / 120.0f;
        return true;
    }
    ScrollYBy(-static_cast<float>(delta) / 120.0f * 100.0f);
    return true;
}

void UICompTouchField::ScrollYBy(float amount) {
    Axis& a = axis[1];
    if (pressed || !a.enabled || scroll_to_animating) return;
    const float t = a.target + amount;
    if (!isfinite(t)) return;
    a.start = a.value;
    a.target = Clamp(t, a.limits[0], a.limits[1]);
    a.ease_in = false;
    a.ease_out = true;
    a.animation_speed = 4.0f;
    a.progress = 0.0f;
    a.animating = true;
}

void UICompTouchField::OnScreenEnter(Screen*) { EndDrag(); }

void UICompTouchField::OnScreenLeave(Screen*) { EndDrag(); }

// ---- Drawing ----

void UICompTouchField::PushClipRectangles() const {
    if (!dr || !dr->graphics) return;
    for (const UIComp* c = this; c; c = c->parent) {
        if (c != this) {
            const UICompTouchField* field = dynamic_cast<const UICompTouchField*>(c);
            if (!field || !field->clip_children) continue;
        }
        const UICompTouchField* field = static_cast<const UICompTouchField*>(c);
        float left, top;
        field->GetTopLeft(&left, &top);
        dr->graphics->DR_Graphics_PushScissorRectangle(UITruncateToInt(left), UITruncateToInt(top),
                                                       UITruncateToInt(field->visible_size[0] * field->final_scale),
                                                       UITruncateToInt(field->visible_size[1] * field->final_scale));
    }
}

void UICompTouchField::PopClipRectangles() const {
    if (!dr || !dr->graphics) return;
    for (const UIComp* c = this; c; c = c->parent) {
        if (c != this) {
            const UICompTouchField* field = dynamic_cast<const UICompTouchField*>(c);
            if (!field || !field->clip_children) continue;
        }
        dr->graphics->DR_Graphics_PopScissorRectangle();
    }
}

void UICompTouchField::Draw() {
    if (!dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    const UIHost& sm = UIHost::Instance();
    const float vw = visible_size[0], vh = visible_size[1];
    if (bm_scroll_indicator) {
        const float a = GetFinalAlpha();
        const float one = 1.0f;
        g->DR_Graphics_SetColor(&one, &one, &one);
        g->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
        g->DR_Graphics_SetFilterMode(pixel_filter);
        const float two_pi = 2.0f * static_cast<float>(M_PI);
        const float t = static_cast<float>(sm.ui_time % 1000);
        const float t2 = static_cast<float>(sm.ui_time % 2000);
        const float w = 5.0f * sinf(two_pi * t / 1000.0f);
        const float s = 1.0f + 0.01f * cosf(two_pi * t2 / 2000.0f + 2.0f);
        const float h = static_cast<float>(bm_scroll_indicator->height / 2);
        const float pi = static_cast<float>(M_PI);
        const struct {
            float hidden, x, y, angle;
        } sides[4] = {
            {axis[1].value, vw * 0.5f, h + w, 0.0f},
            {content_size[1] - (axis[1].value + vh), vw * 0.5f, vh - h - w, pi},
            {content_size[0] - (axis[0].value + vw), vw - h - w, vh * 0.5f, pi * 0.5f},
            {axis[0].value, h + w, vh * 0.5f, -pi * 0.5f},
        };
        for (const auto& side : sides) {
            if (!(side.hidden > 1.0f)) continue;
            const float side_alpha = a * Clamp((side.hidden - 1.0f) / 20.0f, 0.0f, 1.0f);
            g->DR_Graphics_SetAlpha(&side_alpha);
            g->DR_Graphics_DrawBitmapRS(bm_scroll_indicator, &side.x, &side.y, &side.angle, &s);
        }
    }
    if (UIDeveloperMode() && sm.edit_mode && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(16)) {
        float overlay_alpha = 0.4f * GetFinalAlpha() * color[3];
        g->DR_Graphics_SetAlpha(&overlay_alpha);
        g->DR_Graphics_SetBlend(blend_mode);
        g->DR_Graphics_SetFilterMode(pixel_filter);
        const float zero = 0.0f, one = 1.0f;
        g->DR_Graphics_SetColor(&zero, &zero, &zero);
        g->DR_Graphics_DrawRect(&zero, &zero, &vw, &vh);
        g->DR_Graphics_SetColor(&one, &one, &one);
        overlay_alpha = 0.4f;
        g->DR_Graphics_SetAlpha(&overlay_alpha);
        const float cx = -axis[0].value, cy = -axis[1].value;
        g->DR_Graphics_DrawRect(&cx, &cy, &content_size[0], &content_size[1]);
        if (pressed) g->DR_Graphics_DrawLine(&press_point[0], &press_point[1], &current_point[0], &current_point[1]);
        g->DR_Graphics_SetColor(&one, &zero, &zero);
        const float ex = press_point[0] + 2.0f * axis[0].drag_accumulator;
        const float ey = press_point[1] + 2.0f * axis[1].drag_accumulator;
        g->DR_Graphics_DrawLine(&press_point[0], &press_point[1], &ex, &ey);
        g->DR_Graphics_SetColor(&one, &one, &one);
        float left, top;
        GetTopLeft(&left, &top);
        if (dr_font_t* font = g->DR_Graphics_GetFont("core/console.mft")) {
            g->DR_Graphics_DrawText(font, &left, &top, "vel %.2f zoom %.3f", axis[1].velocity, zoom);
        }
    }
}
