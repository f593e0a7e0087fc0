// The slider component: a horizontal or vertical value control and, linked to a scrolling view
// (list box, code editor, touch field), its scroll bar. Value changes by the user reach the
// screen as a click on the slider.
#include "framework/ui/ui_comp_slider.h"

#include <math.h>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/nine_patch.h"
#include "framework/ui/screen_pointer.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_shader_effects.h"
#include "framework/ui/ui_value.h"

namespace {

// How sliders measure and scroll linked list views by kind; registered with the component
// kinds.
UISliderViewLink g_view_links[UICOMP_TYPE_COUNT];

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

const UISliderViewLink* LinkOf(const UIComp* view) {
    if (!view || view->type <= 0 || view->type >= UICOMP_TYPE_COUNT) return nullptr;
    const UISliderViewLink* link = &g_view_links[view->type];
    return link->measure ? link : nullptr;
}

// The 2D part of a component's inverse transform, on its plane.
void ToLocal(const UIComp* comp, float x, float y, float* lx, float* ly) {
    const float* m = comp->inverse_transform;
    const float z = comp->transform[11];
    *lx = m[0] * x + m[1] * y + m[2] * z + m[3];
    *ly = m[4] * x + m[5] * y + m[6] * z + m[7];
}

bool HasSize(const dr_bitmap_t* bitmap) { return bitmap && bitmap->width > 0 && bitmap->height > 0; }

}  // namespace

void UICompSlider::SetViewLink(int32_t kind, const UISliderViewLink& link) {
    if (kind <= 0 || kind >= UICOMP_TYPE_COUNT || kind == UICOMP_TOUCHFIELD) return;
    g_view_links[kind] = link;
}

UICompSlider::UICompSlider() { type = kType; }

void UICompSlider::BuildProperties(UICompPropertyList* list) {
    using S = UICompSlider;
    using R = UICompPropertyRegistry;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "slider.draw_mode", new UIValueEnumeration(UI_MEMBER(S, draw_mode_slider), s, "FIXED_SIZE,NINEPATCH"));
    R::Append(list, "slider.marker_draw_mode",
              new UIValueEnumeration(UI_MEMBER(S, marker_draw_mode), s, "FIXED_SIZE,NINEPATCH"));
    R::Append(list, "slider.ninepatch_width", new UIValueInteger(UI_MEMBER(S, ninepatch_width), s));
    R::Append(list, "slider.ninepatch_height", new UIValueInteger(UI_MEMBER(S, ninepatch_height), s));
    R::Append(list, "slider.ninepatch_margin", new UIValueInteger(UI_MEMBER(S, ninepatch_margin), s));
    R::Append(list, "slider.min_value", new UIValueFloat(UI_MEMBER(S, min_value), s));
    R::Append(list, "slider.max_value", new UIValueFloat(UI_MEMBER(S, max_value), s));
    R::Append(list, "slider.value", new UIValueFloat(UI_MEMBER(S, value), s));
    R::Append(list, "slider.padding_start", new UIValueFloat(UI_MEMBER(S, padding_start), s));
    R::Append(list, "slider.padding_end", new UIValueFloat(UI_MEMBER(S, padding_end), s));
    R::Append(list, "slider.bm_panel", new UIValueBitmap(UI_MEMBER(S, bm_panel), s));
    R::Append(list, "slider.bm_panel_over", new UIValueBitmap(UI_MEMBER(S, bm_panel_over), s));
    R::Append(list, "slider.bm_full", new UIValueBitmap(UI_MEMBER(S, bm_full), s));
    R::Append(list, "slider.se_full", new UIValueShaderEffect(UI_MEMBER(S, se_full), s));
    R::Append(list, "slider.bm_marker", new UIValueBitmap(UI_MEMBER(S, bm_marker), s));
    R::Append(list, "slider.linked_view", new UIValueUIComponent(UI_MEMBER(S, linked_view), s));
    R::Append(list, "slider.hide_full_scrollbars", new UIValueBoolean(UI_MEMBER(S, hide_full_scrollbars), s));
}

UIComp* UICompSlider::Clone(const char* new_name) {
    UICompSlider* copy = new UICompSlider;
    InitClone(copy, new_name);
    return copy;
}

void UICompSlider::OnComponentRemoved(UIComp* removed) {
    if (removed && removed == linked_view) linked_view = nullptr;
}

void UICompSlider::SetSize(float new_width, float new_height) {
    if (draw_mode_slider != DRAW_NINEPATCH) return;
    if (new_width > 0.0f) ninepatch_width = UITruncateToInt(new_width);
    if (new_height > 0.0f) ninepatch_height = UITruncateToInt(new_height);
    UpdateLayout();
    MarkForRelayout();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
}

void UICompSlider::ChangeResourceState(int32_t mode) {
    dr_bitmap_t** members[] = {&bm_panel, &bm_panel_over, &bm_full, &bm_marker};
    if (mode == UI_RESOURCES_RELEASE) {
        if (!dr || !dr->graphics) return;
        for (dr_bitmap_t** member : members)
            if (*member) dr->graphics->DR_Graphics_ReleaseBitmap(*member);
        return;
    }
    if (mode != UI_RESOURCES_ACQUIRE) return;
    for (dr_bitmap_t** member : members) UIAcquireComponentBitmap(member);
    UpdateLayout();
}

bool UICompSlider::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompSlider* source = dynamic_cast<const UICompSlider*>(template_comp_in);
    if (source) {
        bm_panel = source->bm_panel;
        bm_panel_over = source->bm_panel_over;
        bm_full = source->bm_full;
        bm_marker = source->bm_marker;
        padding_start = source->padding_start;
        padding_end = source->padding_end;
        draw_mode_slider = source->draw_mode_slider;
        marker_draw_mode = source->marker_draw_mode;
        ninepatch_margin = source->ninepatch_margin;
        ninepatch_width = source->ninepatch_width;
        ninepatch_height = source->ninepatch_height;
        hide_full_scrollbars = source->hide_full_scrollbars;
    }
    UpdateLayout();
    return true;
}

void UICompSlider::UpdateLayout() {
    float w = 16.0f, h = 16.0f;
    if (draw_mode_slider == DRAW_NINEPATCH) {
        if (ninepatch_width < 2 * ninepatch_margin) ninepatch_width = 2 * ninepatch_margin;
        if (ninepatch_height < 2 * ninepatch_margin) ninepatch_height = 2 * ninepatch_margin;
        w = ninepatch_width >= 1 ? fmaxf(static_cast<float>(ninepatch_width), 4.0f) : 16.0f;
        h = ninepatch_height >= 1 ? fmaxf(static_cast<float>(ninepatch_height), 4.0f) : 16.0f;
    } else if (draw_mode_slider == DRAW_FIXED_SIZE) {
        const dr_bitmap_t* first = bm_panel ? bm_panel : (bm_panel_over ? bm_panel_over : bm_full);
        if (first) {
            w = static_cast<float>(first->width);
            h = static_cast<float>(first->height);
        }
    }
    if (bm_marker && marker_draw_mode == DRAW_FIXED_SIZE) {
        if (UITruncateToInt(w) < bm_marker->width) w = static_cast<float>(bm_marker->width);
        if (UITruncateToInt(h) < bm_marker->height) h = static_cast<float>(bm_marker->height);
    }
    width_before_scaling = w;
    height_before_scaling = h;
    UpdateScale();
    width = w * final_scale;
    height = h * final_scale;
}

// ---- Value and marker ----

float UICompSlider::Share() const { return (value - min_value) / (max_value - min_value); }

void UICompSlider::StoreShare(float share) {
    const float v = Clamp(min_value + share * (max_value - min_value), min_value, max_value);
    if (!isnan(v)) value = v;
}

void UICompSlider::SetValue(float new_value) {
    if (!isfinite(new_value)) new_value = 0.0f;
    value = Clamp(new_value, min_value, max_value);
}

float UICompSlider::GetMarkerFraction() const {
    if (!linked_view) return 0.25f;
    float visible, total;
    if (linked_view->type == UICOMP_TOUCHFIELD) {
        const UICompTouchField* field = dynamic_cast<const UICompTouchField*>(linked_view);
        if (!field) return 0.25f;
        const int i = IsHorizontal() ? 0 : 1;
        visible = field->visible_size[i];
        total = field->content_size[i];
    } else {
        const UISliderViewLink* link = LinkOf(linked_view);
        float first;
        if (!link || !link->measure(linked_view, IsHorizontal(), &visible, &total, &first)) return 0.25f;
    }
    if (total == 0.0f) return 1.0f;
    const float f = visible / total;
    if (!(f >= 0.0f)) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

void UICompSlider::GetMarkerPosition(float* x, float* y) const {
    const float t = Share();
    const bool horizontal = IsHorizontal();
    float along = 0.0f, across = 0.0f;
    if (marker_draw_mode == DRAW_FIXED_SIZE) {
        const float length = horizontal ? width_before_scaling : height_before_scaling;
        along = padding_start + t * (length - padding_start - padding_end);
        across = (horizontal ? height_before_scaling : width_before_scaling) * 0.5f;
    } else if (marker_draw_mode == DRAW_NINEPATCH) {
        const float l = static_cast<float>(horizontal ? ninepatch_width : ninepatch_height) - padding_start - padding_end;
        const float f = GetMarkerFraction();
        along = padding_start + l * f * 0.5f + t * (l - l * f);
        across = (horizontal ? height_before_scaling : width_before_scaling) * 0.5f;
    } else {
        if (x) *x = 0.0f;
        if (y) *y = 0.0f;
        return;
    }
    if (x) *x = horizontal ? along : across;
    if (y) *y = horizontal ? across : along;
}

void UICompSlider::MarkerBox(float* box_width, float* box_height) const {
    *box_width = *box_height = 0.0f;
    if (marker_draw_mode == DRAW_NINEPATCH) {
        const float f = GetMarkerFraction();
        if (IsHorizontal()) {
            *box_width = f * (static_cast<float>(ninepatch_width) - padding_start - padding_end);
            *box_height = static_cast<float>(ninepatch_height);
        } else {
            *box_width = static_cast<float>(ninepatch_width);
            *box_height = f * (static_cast<float>(ninepatch_height) - padding_start - padding_end);
        }
    } else if (marker_draw_mode == DRAW_FIXED_SIZE && bm_marker) {
        *box_width = static_cast<float>(bm_marker->width);
        *box_height = static_cast<float>(bm_marker->height);
    }
}

// ---- Linked views ----

bool UICompSlider::FollowLinkedView(float* share) const {
    if (linked_view->type == UICOMP_TOUCHFIELD) {
        const UICompTouchField* field = dynamic_cast<const UICompTouchField*>(linked_view);
        if (!field) return false;
        const bool tall = height_before_scaling > width_before_scaling;
        const bool wide = width_before_scaling > height_before_scaling;
        int i;
        if (tall && field->axis[1].enabled) {
            i = 1;
        } else if (wide && field->axis[0].enabled) {
            i = 0;
        } else {
            return false;
        }
        float s = field->axis[i].value / (field->content_size[i] - field->visible_size[i]);
        if (!isfinite(s)) s = 0.0f;
        *share = Clamp(s, 0.0f, 1.0f);
        return true;
    }
    const UISliderViewLink* link = LinkOf(linked_view);
    float visible, total, first;
    if (!link || !link->measure(linked_view, IsHorizontal(), &visible, &total, &first)) return false;
    if (!(visible < total)) {
        *share = 0.0f;
        return true;
    }
    float s = first / (total - visible);
    if (!isfinite(s)) s = 0.0f;
    *share = Clamp(s, 0.0f, 1.0f);
    return true;
}

void UICompSlider::ScrollLinkedView(float share) {
    if (!linked_view) return;
    if (linked_view->type == UICOMP_TOUCHFIELD) {
        UICompTouchField* field = dynamic_cast<UICompTouchField*>(linked_view);
        if (!field) return;
        const bool tall = height_before_scaling > width_before_scaling;
        const bool wide = width_before_scaling > height_before_scaling;
        int i;
        if (tall && field->axis[1].enabled) {
            i = 1;
        } else if (wide && field->axis[0].enabled) {
            i = 0;
        } else {
            return;
        }
        const float range = field->content_size[i] - field->visible_size[i];
        const float v = Clamp(share * range, 0.0f, range);
        if (isfinite(v)) field->axis[i].value = field->axis[i].target = v;
        UICompTouchField::Axis& other = field->axis[1 - i];
        if (isfinite(other.value)) other.value = other.target = 0.0f;
        field->finger_down[0] = field->finger_down[1] = false;
        return;
    }
    const UISliderViewLink* link = LinkOf(linked_view);
    float visible, total, first;
    if (!link || !link->scroll || !link->measure(linked_view, IsHorizontal(), &visible, &total, &first)) return;
    if (linked_view->type == UICOMP_CODEEDITOR) {
        link->scroll(linked_view, IsHorizontal(), truncf(share * (total - visible + 1.0f)));
    } else {
        link->scroll(linked_view, IsHorizontal(), share * (total - visible));
    }
}

// ---- Per-frame update ----

void UICompSlider::Update(float) {
    if (min_value >= max_value) {
        min_value = 0.0f;
        max_value = 1.0f;
    }
    if (linked_view) {
        if (hide_full_scrollbars) alpha = GetMarkerFraction() < 0.999f ? 1.0f : 0.001f;
        float s;
        if (FollowLinkedView(&s)) StoreShare(s);
    }
    if (UIHost::Instance().IsCompPressedByPointer(this)) {
        UIComp* up = FindAncestorOfType(UICOMP_TOUCHFIELD);
        if (UICompTouchField* field = dynamic_cast<UICompTouchField*>(up)) field->EndDrag();
    }
}

// ---- Input ----

void UICompSlider::ReportChange(ScreenPointer* pointer) {
    UIHost::Instance().ClickCompFromPointer(this, GetScreenUISet(screen), pointer);
}

void UICompSlider::OnPointerDown(ScreenPointer* pointer) {
    held = false;
    if (!pointer) return;
    float px, py;
    ToLocal(this, pointer->position[0], pointer->position[1], &px, &py);
    float bw, bh;
    MarkerBox(&bw, &bh);
    const bool has_box = marker_draw_mode == DRAW_NINEPATCH || (marker_draw_mode == DRAW_FIXED_SIZE && bm_marker);
    if (!has_box) return;
    float mx, my;
    GetMarkerPosition(&mx, &my);
    held = fabsf(px - mx) <= bw * 0.5f && fabsf(py - my) <= bh * 0.5f;
    if (held || !bm_panel) return;
    // A press on the track beside the marker moves the marker (and the value) there; the marker
    // is then held, so the same press drags it on.
    const bool horizontal = IsHorizontal();
    const float length = horizontal ? width_before_scaling : height_before_scaling;
    const float track = length - padding_start - padding_end;
    if (!(track > 0.0f)) return;
    const float before = value;
    StoreShare(((horizontal ? px : py) - padding_start) / track);
    if (value != before) ReportChange(pointer);
    ScrollLinkedView(Share());
    held = true;
}

void UICompSlider::OnPointerUp(ScreenPointer*) { held = false; }

bool UICompSlider::OnDrag(ScreenPointer* pointer, float x, float y) {
    if (!pointer) return false;
    if (!pointer->button_down) return true;
    if (!bm_panel) return false;
    const bool horizontal = IsHorizontal();
    const float length = horizontal ? width_before_scaling : height_before_scaling;
    const float track = length - padding_start - padding_end;
    float px, py;
    ToLocal(this, x, y, &px, &py);
    const float t = Share();
    float s;
    if (held) {
        float ox, oy;
        ToLocal(this, pointer->press_position[0], pointer->press_position[1], &ox, &oy);
        float d = ((horizontal ? px - ox : py - oy)) / track;
        s = t + d;
        if (marker_draw_mode == DRAW_NINEPATCH) {
            const float f = GetMarkerFraction();
            if (f < 0.999999f) {
                s = t + d / (1.0f - f);
            } else {
                s = t;
            }
        }
        pointer->press_position[0] = x;
        pointer->press_position[1] = y;
    } else {
        s = ((horizontal ? px : py) - padding_start) / track;
    }
    const float before = value;
    StoreShare(s);
    if (value != before) ReportChange(pointer);
    ScrollLinkedView(Share());
    return true;
}

bool UICompSlider::OnDirectionalInput(ScreenPointer* pointer, int32_t key_code, float) {
    if (!bm_panel) return false;
    float step;
    if (IsHorizontal()) {
        if (key_code == 37) {
            step = -0.05f;
        } else if (key_code == 39) {
            step = 0.05f;
        } else {
            return false;
        }
    } else {
        if (key_code == 38) {
            step = 0.05f;
        } else if (key_code == 40) {
            step = -0.05f;
        } else {
            return false;
        }
    }
    const float before = value;
    StoreShare(Clamp(Share() + step, 0.0f, 1.0f));
    if (value != before) ReportChange(pointer);
    return true;
}

// ---- Drawing ----

void UICompSlider::DrawFullBar(float draw_alpha) {
    (void)draw_alpha;
    if (!bm_panel || !HasSize(bm_full)) return;
    dr_graphics_api_t* g = dr->graphics;
    if (se_full) {
        UIShaderEffects& effects = GetUIShaderEffects();
        effects.SetDrawKeys(se_full, screen, value, nullptr);
        effects.Bind(se_full);
    }
    if (draw_mode_slider == DRAW_FIXED_SIZE) {
        const float bw = static_cast<float>(bm_full->width), bh = static_cast<float>(bm_full->height);
        const float x = width_before_scaling * 0.5f - bw * 0.5f;
        const float y = height_before_scaling * 0.5f - bh * 0.5f;
        const float t = Share();
        const float zero = 0.0f;
        if (bm_panel->width > bm_panel->height) {
            const float x1 = padding_start + (bw - padding_start - padding_end) * t;
            g->DR_Graphics_DrawSubBitmap(bm_full, &x, &y, &zero, &zero, &x1, &bh);
        } else {
            const float l = padding_start + (bh - padding_start - padding_end) * t;
            const float yl = y + l;
            g->DR_Graphics_DrawSubBitmap(bm_full, &x, &yl, &zero, &l, &bw, &bh);
        }
    }
    if (se_full) g->DR_Graphics_SetShader(nullptr);
}

void UICompSlider::Draw() {
    float draw_alpha = color[3] * GetFinalAlpha();
    if (draw_alpha <= 0.0f || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    float red = color[0], green = color[1], blue = color[2];
    if (UIBlendPremultipliesColor(blend_mode)) {
        red *= draw_alpha;
        green *= draw_alpha;
        blue *= draw_alpha;
    }
    g->DR_Graphics_SetColor(&red, &green, &blue);
    g->DR_Graphics_SetAlpha(&draw_alpha);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    BeginShaderEffect();
    const float w = width_before_scaling, h = height_before_scaling;
    const float hover = hover_value;
    if (draw_mode_slider == DRAW_FIXED_SIZE) {
        dr_bitmap_t* layers[2] = {bm_panel, bm_panel_over};
        for (int i = 0; i < 2; i++) {
            dr_bitmap_t* b = layers[i];
            if (!b || b->width < 1) continue;
            if (i == 1) {
                if (!(hover > 0.0f)) break;
                const float over_alpha = hover * draw_alpha;
                g->DR_Graphics_SetAlpha(&over_alpha);
            }
            const float x = w * 0.5f - static_cast<float>(b->width / 2);
            const float y = h * 0.5f - static_cast<float>(b->height / 2);
            g->DR_Graphics_DrawBitmap(b, &x, &y);
        }
    } else if (draw_mode_slider == DRAW_NINEPATCH) {
        const float nw = static_cast<float>(ninepatch_width), nh = static_cast<float>(ninepatch_height);
        const float x = (w - nw) * 0.5f, y = (h - nh) * 0.5f;
        const int m = ninepatch_margin;
        DrawNinePatchBitmap(bm_panel, x, y, nw, nh, m, m, m, m);
        if (hover > 0.0f) {
            const float over_alpha = hover * draw_alpha;
            g->DR_Graphics_SetAlpha(&over_alpha);
            DrawNinePatchBitmap(bm_panel_over, x, y, nw, nh, m, m, m, m);
        }
    }
    EndShaderEffect();
    g->DR_Graphics_SetAlpha(&draw_alpha);
    DrawFullBar(draw_alpha);
    if (bm_marker) {
        float mx, my;
        GetMarkerPosition(&mx, &my);
        if (marker_draw_mode == DRAW_NINEPATCH) {
            float bw, bh;
            MarkerBox(&bw, &bh);
            const int m = ninepatch_margin;
            DrawNinePatchBitmap(bm_marker, mx - bw * 0.5f, my - bh * 0.5f, bw, bh, m, m, m, m);
        } else if (marker_draw_mode == DRAW_FIXED_SIZE) {
            const float angle = 0.0f, one = 1.0f;
            g->DR_Graphics_DrawBitmapRS(bm_marker, &mx, &my, &angle, &one);
        }
    }
}
