// The list box component: its properties and lines, keyboard and pointer selection, the
// locked state, eased scrolling with spring-back, drag and flick scrolling, and drawing.
#include "framework/ui/ui_comp_listbox.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/nine_patch.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_screen_view.h"

namespace {

const int kKeyPageUp = 33, kKeyPageDown = 34, kKeyEnd = 35, kKeyHome = 36, kKeyLeft = 37, kKeyUp = 38;
const int kKeyRight = 39, kKeyDown = 40;
const int kKeyMouseLeft = 510;
const int kEventPointerMove = 2, kEventPointerUp = 5, kEventPointerDown = 6, kEventKeyDown = 8;
const float kDragThreshold = 3.0f;  // pixels of vertical travel before a drag starts

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

bool EditMode() { return UIHost::Instance().edit_mode; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One eased step of at most distance toward 0: ten times the distance per second, between 2
// and 80 lines per second.
float EaseStep(float dt, float distance) { return 10.0f * dt * Clamp(fabsf(distance), 0.2f, 8.0f); }

String FormatOrNull(const char* format, va_list args) {
    if (!format) return String();
    return UIFormatText(format, args);
}

}  // namespace

UICompListbox::UICompListbox()
    : font(nullptr),
      bm_frame(nullptr),
      bm_frame_locked(nullptr),
      bm_frame_top(nullptr),
      bm_selection(nullptr),
      content_width(0),
      content_height(0),
      ninepatch_margin(0),
      selected_line_index(0),
      text_color{1.0f, 1.0f, 1.0f, 1.0f},
      padding_left(20),
      padding_right(20),
      padding_top(20),
      padding_bottom(20),
      text_scale(1.0f),
      allow_toggling_lines(false),
      row_height(10),
      icon_column_width(0),
      scroll_position(0.0f),
      pending_scroll(0.0f),
      locked(false),
      dragging(false),
      press_point{0.0f, 0.0f},
      previous_point{0.0f, 0.0f},
      last_point{0.0f, 0.0f},
      last_drag_time(0) {
    type = kType;
    interactive = true;
}

UICompListbox::~UICompListbox() {
    for (int i = 0; i < lines.Count(); i++) delete lines[i];
}

void UICompListbox::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    typedef UICompListbox L;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "listbox.font", new UIValueFont(UI_MEMBER(L, font), s));
    R::Append(list, "listbox.bm_frame", new UIValueBitmap(UI_MEMBER(L, bm_frame), s));
    R::Append(list, "listbox.bm_frame_locked", new UIValueBitmap(UI_MEMBER(L, bm_frame_locked), s));
    R::Append(list, "listbox.bm_frame_top", new UIValueBitmap(UI_MEMBER(L, bm_frame_top), s));
    R::Append(list, "listbox.bm_selection", new UIValueBitmap(UI_MEMBER(L, bm_selection), s));
    R::Append(list, "listbox.content_width", new UIValueInteger(UI_MEMBER(L, content_width), s));
    R::Append(list, "listbox.content_height", new UIValueInteger(UI_MEMBER(L, content_height), s));
    R::Append(list, "listbox.ninepatch_margin", new UIValueInteger(UI_MEMBER(L, ninepatch_margin), s));
    R::Append(list, "listbox.selected_line_index", new UIValueInteger(UI_MEMBER(L, selected_line_index), s));
    R::Append(list, "listbox.text_color", new UIValueColor(UI_MEMBER(L, text_color), s));
    R::Append(list, "listbox.padding_left", new UIValueInteger(UI_MEMBER(L, padding_left), s));
    R::Append(list, "listbox.padding_right", new UIValueInteger(UI_MEMBER(L, padding_right), s));
    R::Append(list, "listbox.padding_top", new UIValueInteger(UI_MEMBER(L, padding_top), s));
    R::Append(list, "listbox.padding_bottom", new UIValueInteger(UI_MEMBER(L, padding_bottom), s));
    R::Append(list, "listbox.text_scale", new UIValueFloat(UI_MEMBER(L, text_scale), s));
    R::Append(list, "listbox.allow_toggling_lines", new UIValueBoolean(UI_MEMBER(L, allow_toggling_lines), s));
}

// ---- Lines ----

int UICompListbox::AddLine(dr_bitmap_t* icon, const char* format, ...) {
    va_list args;
    va_start(args, format);
    String formatted = format ? UIFormatText(format, args) : String("");
    va_end(args);
    Line* line = new Line;
    line->id = formatted;
    line->text = formatted;
    line->icon = icon;
    if (lines.Capacity() < 32) lines.SetCapacity(32);
    lines.Add(line);
    if (icon && icon->height > 0) {
        const float s = Clamp((float)(row_height - 2) / (float)icon->height, 0.0f, 1.0f);
        const int32_t column = (int32_t)floorf(s * (float)icon->width + 2.0f);
        if (column > icon_column_width) icon_column_width = column;
    }
    return lines.Count() - 1;
}

int UICompListbox::AddEmptyLine() {
    if (lines.Capacity() < 32) lines.SetCapacity(32);
    lines.Add(new Line);
    return lines.Count() - 1;
}

void UICompListbox::RemoveAllLines() {
    for (int i = 0; i < lines.Count(); i++) delete lines[i];
    lines.Clear();
}

UICompListbox::Line* UICompListbox::GetLine(int index) const {
    return index >= 0 && index < lines.Count() ? lines[index] : nullptr;
}

UICompListbox::Line* UICompListbox::GetLineById(const char* line_id) const {
    if (!line_id) return nullptr;
    for (int i = 0; i < lines.Count(); i++)
        if (strcmp(lines[i]->id.c_str(), line_id) == 0) return lines[i];
    return nullptr;
}

int UICompListbox::SetLineId(int index, const char* line_id) {
    Line* line = GetLine(index);
    if (!line) return 0;
    line->id = String(line_id ? line_id : "");
    return 1;
}

int UICompListbox::SetLineText(int index, const char* format, ...) {
    Line* line = GetLine(index);
    if (!line) return 0;
    va_list args;
    va_start(args, format);
    line->text = FormatOrNull(format, args);
    va_end(args);
    return 1;
}

int UICompListbox::SetLineRightText(int index, const char* format, ...) {
    Line* line = GetLine(index);
    if (!line) return 0;
    va_list args;
    va_start(args, format);
    line->right_text = FormatOrNull(format, args);
    va_end(args);
    return 1;
}

void UICompListbox::ClearToggledLines() {
    for (int i = 0; i < lines.Count(); i++) lines[i]->toggled = false;
}

// ---- Selection and scrolling ----

UICompListbox::Line* UICompListbox::GetSelectedLine() const { return GetLine(selected_line_index); }

const char* UICompListbox::GetSelectedLineId() const {
    Line* line = GetSelectedLine();
    return line ? line->id.c_str() : nullptr;
}

void UICompListbox::SelectLineById(const char* line_id) {
    selected_line_index = -1;
    if (!line_id) return;
    for (int i = 0; i < lines.Count(); i++) {
        if (strcmp(lines[i]->id.c_str(), line_id) == 0) {
            selected_line_index = i;
            return;
        }
    }
}

void UICompListbox::MoveSelection(int delta) {
    int index = selected_line_index + delta;
    if (index > lines.Count()) index = lines.Count();
    if (index < 0) index = 0;
    selected_line_index = index;
}

int UICompListbox::GetVisibleRows() const {
    if (row_height <= 0) return 0;
    return (content_height - padding_top - padding_bottom) / row_height;
}

void UICompListbox::ScrollToLine(int line) {
    const int v = GetVisibleRows();
    int top = line - v / 2;
    const int most = lines.Count() - v > 0 ? lines.Count() - v : 0;
    if (top > most) top = most;
    if (top < 0) top = 0;
    scroll_position = (float)top;
}

void UICompListbox::SetFont(dr_font_t* new_font) {
    font = new_font;
    row_height = font ? font->line_height : 10;
    MarkForRelayout();
    MarkAncestorsForRelayout();
}

void UICompListbox::ClampTarget() {
    const float h = (float)row_height, n = (float)lines.Count();
    if (scroll_position + pending_scroll < -h) pending_scroll = -scroll_position;
    if (scroll_position + pending_scroll > n + h) pending_scroll = n - scroll_position;
}

// ---- Locking ----

void UICompListbox::Lock() { locked = true; }

void UICompListbox::Unlock() { locked = false; }

dr_bitmap_t* UICompListbox::GetShownFrame() const { return locked && bm_frame_locked ? bm_frame_locked : bm_frame; }

void UICompListbox::OnSelected(ScreenPointer* pointer) {
    (void)pointer;
    if (!locked && !EditMode()) Lock();
}

void UICompListbox::OnDeselected() {
    if (locked && !EditMode()) Unlock();
}

void UICompListbox::OnClick(void* release_sound_instance) {
    (void)release_sound_instance;
    UIHost& manager = UIHost::Instance();
    if (manager.edit_mode) return;
    if (locked) {
        Unlock();
    } else if (!manager.active_interface[UI_CONTROL_GROUP_POINTER_BASED]) {
        // A mouse or touch click never locks: only gamepads and keys keep the directions here.
        Lock();
    }
}

bool UICompListbox::ContainsPoint(float x, float y) const {
    if (locked && !EditMode()) return true;
    return UIComp::ContainsPoint(x, y);
}

bool UICompListbox::ContainsPointWithRadius(float x, float y, float radius) const {
    if (locked) return true;
    return UIComp::ContainsPointWithRadius(x, y, radius);
}

// ---- Size, copies and resources ----

void UICompListbox::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f) content_width = UITruncateToInt(new_width);
    if (new_height > 0.0f) content_height = UITruncateToInt(new_height);
    UpdateLayout();
    MarkForRelayout();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
}

UIComp* UICompListbox::Clone(const char* new_name) {
    UICompListbox* copy = new UICompListbox;
    InitClone(copy, new_name);
    return copy;
}

bool UICompListbox::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompListbox* t = static_cast<const UICompListbox*>(template_comp_in);
    bm_frame = t->bm_frame;
    bm_frame_locked = t->bm_frame_locked;
    bm_frame_top = t->bm_frame_top;
    bm_selection = t->bm_selection;
    memcpy(text_color, t->text_color, sizeof text_color);
    font = t->font;
    padding_left = t->padding_left;
    padding_right = t->padding_right;
    padding_top = t->padding_top;
    padding_bottom = t->padding_bottom;
    ninepatch_margin = t->ninepatch_margin;
    row_height = t->row_height;
    content_width = t->content_width;
    content_height = t->content_height;
    UpdateLayout();
    return true;
}

void UICompListbox::UpdateLayout() {
    row_height = font ? font->line_height : 10;
    if (bm_frame && ninepatch_margin < 1) {
        if (content_width == 0) content_width = bm_frame->width;
        if (content_height == 0) content_height = bm_frame->height;
    } else {
        if (content_width == 0) content_width = 200;
        if (content_height == 0) content_height = 400;
    }
    const float w = content_width != 0 ? (float)content_width : 16.0f;
    const float h = content_height != 0 ? (float)content_height : 16.0f;
    width_before_scaling = w;
    height_before_scaling = h;
    const float s = UpdateScale();
    width = w * s;
    height = h * s;
}

void UICompListbox::ChangeResourceState(int32_t mode) {
    dr_bitmap_t** members[] = {&bm_frame, &bm_frame_locked, &bm_selection, &bm_frame_top};
    if (mode == UI_RESOURCES_RELEASE) {
        dr_graphics_api_t* g = Graphics();
        if (!g) return;
        for (dr_bitmap_t** member : members)
            if (*member) g->DR_Graphics_ReleaseBitmap(*member);
        return;
    }
    if (mode != UI_RESOURCES_ACQUIRE) return;
    for (dr_bitmap_t** member : members) UIAcquireComponentBitmap(member);
    UpdateLayout();
}

// ---- Keys and pointer ----

bool UICompListbox::OnKeyDown(int32_t key) {
    if (key < kKeyPageUp || key > kKeyDown || key == kKeyLeft || key == kKeyRight) return false;
    const int old = selected_line_index, n = lines.Count(), v = GetVisibleRows();
    int index = old;
    switch (key) {
        case kKeyPageUp: index = old - v / 2; break;
        case kKeyPageDown: index = old + v / 2; break;
        case kKeyEnd: index = n - 1; break;
        case kKeyHome: index = 0; break;
        case kKeyUp: index = old - 1; break;
        case kKeyDown: index = old + 1; break;
        default: break;
    }
    if (n >= 1) index = index < 0 ? 0 : (index > n - 1 ? n - 1 : index);
    selected_line_index = index;
    if (screen) GetUIScreenView().OnListboxSelectionChanged(screen, this, old);
    const float s = (float)selected_line_index, p = scroll_position;
    if (p > s) pending_scroll += s - p;
    if (s >= p + (float)v - 1.0f) pending_scroll += s - (p + (float)v - 2.0f);
    ClampTarget();
    return true;
}

bool UICompListbox::OnDirectionalInput(ScreenPointer* pointer, int32_t key_code, float dt) {
    (void)pointer, (void)dt;
    return locked ? OnKeyDown(key_code) : false;
}

bool UICompListbox::OnMouseWheel(float x, float y, int32_t delta) {
    (void)x, (void)y;
    pending_scroll -= (float)delta / 120.0f;
    return true;
}

bool UICompListbox::OnDrag(ScreenPointer* pointer, float x, float y) {
    (void)x;
    if (!pointer || !pointer->button_down || dragging || !font || lines.Count() == 0) return true;
    const float p = scroll_position, h = (float)row_height;
    int first = (int)p;
    if (first < 0) first = 0;
    int end = first + GetVisibleRows() + 1;
    if (end > lines.Count()) end = lines.Count();
    float left, top;
    GetTopLeft(&left, &top);
    if (final_scale == 0.0f) return true;
    const float local_y = (y - top) / final_scale;
    for (int i = first; i < end; i++) {
        const float row_top = (float)padding_top - (p - (float)first) * h + (float)(i - first) * h;
        if (local_y >= row_top && local_y < row_top + h) {
            const int previous = selected_line_index;
            selected_line_index = i;
            if (screen) GetUIScreenView().OnListboxSelectionChanged(screen, this, previous);
            break;
        }
    }
    return true;
}

bool UICompListbox::HandleEvent(const dr_event_t* event) {
    if (!event) return false;
    UIHost& manager = UIHost::Instance();
    if (event->type == kEventKeyDown && locked) {
        const int32_t key = event->key.key;
        if (manager.IsBackKeyForComponent(this, key)) {
            if (!manager.edit_mode) Unlock();
            return true;
        }
        if (key == kKeyPageUp || key == kKeyPageDown || key == kKeyEnd || key == kKeyHome) return OnKeyDown(key);
    }
    if (!manager.IsCompPressedByPointer(this)) {
        dragging = false;
        return false;
    }
    const float x = (float)event->pointer.x, y = (float)event->pointer.y;
    if (event->type == kEventPointerDown) {
        press_point[0] = previous_point[0] = last_point[0] = x;
        press_point[1] = previous_point[1] = last_point[1] = y;
        last_drag_time = Now();
        dragging = false;
    } else if (event->type == kEventPointerMove && dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyMouseLeft)) {
        if (!dragging && fabsf(y - press_point[1]) > kDragThreshold) {
            dragging = true;
            press_point[0] = previous_point[0] = last_point[0] = x;
            press_point[1] = previous_point[1] = last_point[1] = y;
        }
        if (dragging) {
            previous_point[0] = last_point[0];
            previous_point[1] = last_point[1];
            last_point[0] = x;
            last_point[1] = y;
            last_drag_time = Now();
            if (row_height > 0 && final_scale != 0.0f)
                pending_scroll -= (y - previous_point[1]) / (float)row_height / final_scale;
        }
    } else if (event->type == kEventPointerUp && dragging) {
        last_point[0] = x;
        last_point[1] = y;
        dragging = false;
        // A quick flick carries on past the release.
        pending_scroll *= 4.0f;
    }
    return false;
}

// ---- Update ----

void UICompListbox::Update(float dt) {
    ClampTarget();
    if (pending_scroll != 0.0f) {
        const float step = EaseStep(dt, pending_scroll);
        if (step < fabsf(pending_scroll)) {
            const float signed_step = pending_scroll > 0.0f ? step : -step;
            scroll_position += signed_step;
            pending_scroll -= signed_step;
        } else {
            scroll_position += pending_scroll;
            pending_scroll = 0.0f;
        }
    }
    if (dragging) return;
    if (scroll_position < 0.0f) scroll_position += EaseStep(dt, scroll_position);
    const float n = (float)lines.Count(), v = (float)GetVisibleRows();
    const float most = n - v > 0.0f ? n - v : 0.0f;
    if (scroll_position > most) scroll_position -= EaseStep(dt, scroll_position - most);
}

// ---- Drawing ----

void UICompListbox::DrawFrameShape(dr_bitmap_t* bitmap, float offset_x, float offset_y) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !bitmap) return;
    BeginShaderEffect();
    if (ninepatch_margin >= 1) {
        DrawNinePatchBitmap(bitmap, offset_x, offset_y, (float)content_width, (float)content_height, ninepatch_margin,
                            ninepatch_margin, ninepatch_margin, ninepatch_margin);
    } else {
        g->DR_Graphics_DrawBitmap(bitmap, &offset_x, &offset_y);
    }
    EndShaderEffect();
}

void UICompListbox::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const float a = color[3] * GetFinalAlpha();
    if (a <= 0.0f) return;
    float rgb[3] = {color[0], color[1], color[2]};
    if (UIBlendPremultipliesColor(blend_mode))
        for (float& c : rgb) c *= a;
    g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    g->DR_Graphics_SetAlpha(&a);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    const float zero = 0.0f, one = 1.0f;
    BeginShaderEffect();
    if (dr_bitmap_t* frame = GetShownFrame()) {
        if (ninepatch_margin >= 1) {
            DrawNinePatchBitmap(frame, 0.0f, 0.0f, (float)content_width, (float)content_height, ninepatch_margin,
                                ninepatch_margin, ninepatch_margin, ninepatch_margin);
        } else {
            g->DR_Graphics_DrawBitmap(frame, &zero, &zero);
        }
    }
    if (font && lines.Count() > 0) {
        float left, top;
        GetTopLeft(&left, &top);
        // Sizes from a UI file can lie beyond any int: held at its ends before the conversion.
        const int cx = UITruncateToInt(floorf(left)), cy = UITruncateToInt(floorf(top + final_scale * (float)padding_top));
        const int cw = UITruncateToInt(floorf(width));
        const int ch = UITruncateToInt(floorf(height - final_scale * ((float)padding_top + (float)padding_bottom)));
        if ((int64_t)cx + cw >= 1 && (int64_t)cy + ch >= 1) {
            if (g->DR_Graphics_PushScissorRectangle) g->DR_Graphics_PushScissorRectangle(cx, cy, cw, ch);
            const int align_left = 0, align_right = UI_ALIGN_RIGHT;
            g->DR_Graphics_SetTextAlign(&align_left);
            g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
            g->DR_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
            const float h = (float)row_height;
            int i = (int)scroll_position;
            float y0 = (float)padding_top - (scroll_position - (float)i) * h;
            const float x0 = (float)padding_left;
            const float bottom = height_before_scaling - (float)padding_bottom;
            auto highlight = [&](float strength) {
                g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
                if (bm_selection && bm_selection->width >= 1) {
                    const float alpha_value = a * strength;
                    g->DR_Graphics_SetAlpha(&alpha_value);
                    const float bx = (float)(bm_selection->width / 2);
                    const float by = floorf(y0 + (float)(row_height / 2) - (float)(bm_selection->height / 2)) +
                                     (float)(bm_selection->height / 2);
                    g->DR_Graphics_DrawBitmapRS(bm_selection, &bx, &by, &zero, &one);
                } else {
                    const float alpha_value = a * strength * 0.5f;
                    g->DR_Graphics_SetAlpha(&alpha_value);
                    const float rx = (float)(ninepatch_margin / 2), rw = (float)(content_width - ninepatch_margin);
                    g->DR_Graphics_DrawRect(&rx, &y0, &rw, &h);
                }
                g->DR_Graphics_SetAlpha(&a);
                g->DR_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
            };
            for (; i < lines.Count() && y0 < bottom; i++, y0 += h) {
                if (i < 0) continue;
                const Line* line = lines[i];
                if (line->toggled) highlight(0.5f);
                if (i == selected_line_index) highlight(1.0f);
                const float ty = y0 + (0.5f - 0.5f * text_scale) * h;
                float tx = x0;
                if (line->icon && line->icon->height > 0) {
                    const float s = Clamp((h - 2.0f) / (float)line->icon->height, 0.0f, 1.0f);
                    g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
                    const float ix = x0 + (float)(icon_column_width / 2);
                    const float iy = y0 + s * (float)(line->icon->height / 2);
                    g->DR_Graphics_DrawBitmapRS(line->icon, &ix, &iy, &zero, &s);
                    g->DR_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
                    tx = x0 + (float)icon_column_width + 2.0f;
                }
                if (line->text.text) g->DR_Graphics_DrawText(font, &tx, &ty, "%s", line->text.text);
                if (line->right_text.text) {
                    g->DR_Graphics_SetTextAlign(&align_right);
                    const float rx = width_before_scaling - (float)padding_right;
                    g->DR_Graphics_DrawText(font, &rx, &ty, "%s", line->right_text.text);
                    g->DR_Graphics_SetTextAlign(&align_left);
                }
            }
            if (g->DR_Graphics_PopScissorRectangle) g->DR_Graphics_PopScissorRectangle();
        }
    }
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    EndShaderEffect();
    if (bm_frame_top) {
        if (ninepatch_margin != 0) {
            DrawNinePatchBitmap(bm_frame_top, 0.0f, 0.0f, (float)content_width, (float)content_height,
                                ninepatch_margin, ninepatch_margin, ninepatch_margin, ninepatch_margin);
        } else {
            g->DR_Graphics_DrawBitmap(bm_frame_top, &zero, &zero);
        }
    }
}
