// The drop-down list component: its properties, the lines and their written text, opening and
// closing, pointer hover over the open rows, navigation and type-ahead keys, the fit of each
// line's text to the box and the animated drawing.
#include "framework/ui/ui_comp_dropdownlist.h"

#include <cmath>
#include <cstring>

#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/nine_patch.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_screen_view.h"
#include "framework/ui/ui_texts.h"

namespace {

const int kKeyEscape = 27, kKeyPageUp = 33, kKeyPageDown = 34, kKeyEnd = 35, kKeyHome = 36;
const int kKeyUp = 38, kKeyDown = 40;
const int kFirstTypeAheadKey = 48, kLastTypeAheadKey = 90;
const int kEventKeyDown = 8;
const uint32_t kTypeAheadPause = 501;   // milliseconds after which typing starts a new search
const int kMaxToken = 511, kMaxPart = 1022;
const float kOpenSpeed = 5.0f;          // open amount per second
const float kPi = 3.14159265358979f;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

bool EditMode() { return UIHost::Instance().edit_mode; }

bool IsCancelKey(int key) { return key == kKeyEscape || key == 827 || key == 891 || key == 955 || key == 1019; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

void AppendEscaped(String* out, const char* part) {
    if (!part) return;
    for (const char* c = part; *c; c++) {
        if (*c == ',' || *c == ';' || *c == '\\') out->AppendFormat("\\%c", *c);
        else out->AppendFormat("%c", *c);
    }
}

// The position of the first unescaped separator in text[from, end), or end.
int FindUnescaped(const char* text, int from, int end, char separator) {
    for (int i = from; i < end; i++) {
        if (text[i] == '\\' && i + 1 < end) {
            i++;
            continue;
        }
        if (text[i] == separator) return i;
    }
    return end;
}

// text[from, end) with "\," "\;" and "\\" turned back into the character; a backslash before
// anything else stays.
String Unescape(const char* text, int from, int end) {
    String out("");
    for (int i = from; i < end; i++) {
        char c = text[i];
        if (c == '\\' && i + 1 < end && (text[i + 1] == ',' || text[i + 1] == ';' || text[i + 1] == '\\')) c = text[++i];
        out.AppendFormat("%c", c);
    }
    return out;
}

}  // namespace

UICompDropDownList::UICompDropDownList()
    : bm_ninepatch(nullptr),
      bm_arrow(nullptr),
      font(nullptr),
      text_color{1.0f, 1.0f, 1.0f, 1.0f},
      text_scale(1.0f),
      ninepatch_margin(0),
      ninepatch_width(300),
      padding_left(16),
      padding_right(16),
      padding_top(4),
      padding_bottom(4),
      selected_line_index(0),
      max_list_height(-1.0f),
      open(false),
      open_amount(0.0f),
      shown_index(0),
      list_scroll(0.0f),
      row_height(30.0f),
      box_width(200),
      box_height(400),
      type_ahead_time(0) {
    type = kType;
    interactive = true;
}

UICompDropDownList::~UICompDropDownList() { RemoveAllLines(); }

void UICompDropDownList::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    typedef UICompDropDownList D;
    const int32_t s = UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH;
    R::Append(list, "drop_down_list.bm_ninepatch", new UIValueBitmap(UI_MEMBER(D, bm_ninepatch), s));
    R::Append(list, "drop_down_list.bm_arrow", new UIValueBitmap(UI_MEMBER(D, bm_arrow), s));
    R::Append(list, "drop_down_list.font", new UIValueFont(UI_MEMBER(D, font), s));
    R::Append(list, "drop_down_list.text_color", new UIValueColor(UI_MEMBER(D, text_color), UIVALUE_SAVED));
    R::Append(list, "drop_down_list.text_scale", new UIValueFloat(UI_MEMBER(D, text_scale), s));
    R::Append(list, "drop_down_list.ninepatch_margin", new UIValueInteger(UI_MEMBER(D, ninepatch_margin), s));
    R::Append(list, "drop_down_list.ninepatch_width", new UIValueInteger(UI_MEMBER(D, ninepatch_width), s));
    R::Append(list, "drop_down_list.padding_left", new UIValueInteger(UI_MEMBER(D, padding_left), s));
    R::Append(list, "drop_down_list.padding_right", new UIValueInteger(UI_MEMBER(D, padding_right), s));
    R::Append(list, "drop_down_list.padding_top", new UIValueInteger(UI_MEMBER(D, padding_top), s));
    R::Append(list, "drop_down_list.padding_bottom", new UIValueInteger(UI_MEMBER(D, padding_bottom), s));
    R::Append(list, "drop_down_list.selected_line_index",
              new UIValueInteger(UI_MEMBER(D, selected_line_index), UIVALUE_READ_ONLY));
    R::Append(list, "drop_down_list.max_list_height", new UIValueFloat(UI_MEMBER(D, max_list_height), s));
    R::Append(list, "drop_down_list.lines",
              new UIValueString(UI_MEMBER(D, lines_text), s | UIVALUE_TEXT | UIVALUE_DYNAMIC));
}

// ---- Lines ----

String UICompDropDownList::WriteLine(const char* line_id, const char* line_text) {
    String out("");
    AppendEscaped(&out, line_id);
    out.AppendFormat(",");
    AppendEscaped(&out, line_text);
    return out;
}

void UICompDropDownList::AddLine(const char* line_id, const char* line_text) {
    if (!line_text) return;
    // The lookup counts the text as used; the translation itself is taken at layout and draw.
    if (localize) (void)UILocalize(line_text);
    Line* line = new Line;
    if (line_id) line->id = String(line_id);
    line->text = String(line_text);
    line->fit_scale = 1.0f;
    if (lines.Capacity() < 32) lines.SetCapacity(32);
    lines.Add(line);
    const String written = WriteLine(line_id, line_text);
    if (lines_text.IsEmpty()) {
        lines_text = written;
    } else {
        lines_text.AppendFormat(";%s", written.c_str());
    }
}

void UICompDropDownList::RemoveAllLines() {
    for (int i = 0; i < lines.Count(); i++) delete lines[i];
    lines.Clear();
    list_scroll = 0.0f;
    lines_text = String();
}

UICompDropDownList::Line* UICompDropDownList::GetLine(int index) const {
    return index >= 0 && index < lines.Count() ? lines[index] : nullptr;
}

UICompDropDownList::Line* UICompDropDownList::GetSelectedLine() const { return GetLine(selected_line_index); }

void UICompDropDownList::SetSelectedIndex(int index) {
    const int n = lines.Count();
    if (n == 0) return;
    if (index < 0) index = 0;
    if (index > n - 1) index = n - 1;
    if (index == selected_line_index) return;
    const int previous = selected_line_index;
    selected_line_index = index;
    if (screen) GetUIScreenView().OnDropDownSelectionChanged(screen, this, previous);
    if (!open) shown_index = selected_line_index;
}

void UICompDropDownList::SelectLineById(const char* line_id) {
    int index = -1;
    for (int i = 0; line_id && i < lines.Count(); i++) {
        if (lines[i]->id.text && strcmp(lines[i]->id.text, line_id) == 0) {
            index = i;
            break;
        }
    }
    SetSelectedIndex(index);
}

void UICompDropDownList::RebuildLinesFromText() {
    const String copy = lines_text;
    RemoveAllLines();
    const char* text = copy.c_str();
    const int length = copy.Length();
    int start = 0;
    while (start < length) {
        const int end = FindUnescaped(text, start, length, ';');
        const int token_length = end - start;
        if (token_length == 0 || token_length > kMaxToken) break;
        const int comma = FindUnescaped(text, start, end, ',');
        String line_id;
        if (comma > start && comma - start <= kMaxPart) line_id = Unescape(text, start, comma);
        if (comma < end) {
            const int text_end = FindUnescaped(text, comma + 1, end, ',');
            if (text_end - (comma + 1) <= kMaxPart) {
                const String line_text = Unescape(text, comma + 1, text_end);
                AddLine(line_id.IsEmpty() ? nullptr : line_id.c_str(), line_text.c_str());
            }
        }
        start = end + 1;
    }
}

void UICompDropDownList::Refresh() {
    RebuildLinesFromText();
    UIComp::Refresh();
}

String UICompDropDownList::ShownLineText(const Line* line) const {
    if (!line || !line->text.text) return String();
    if (!localize) return line->text;
    return UIShownText(line->text, true);
}

UICompDropDownList::Line* UICompDropDownList::GetLineAtPoint(float x, float y) {
    const float* m = inverse_transform;
    const float lx = m[0] * x + m[1] * y + m[3];
    float ly = m[4] * x + m[5] * y + m[7];
    const float h = row_height;
    if (list_scroll > 0.0f) ly += list_scroll * h;
    if (lx < 0.0f || lx > floorf(width_before_scaling - (float)padding_left - (float)padding_right)) return nullptr;
    if (h <= 0.0f) return nullptr;
    const int row = (int)floorf((ly - h - 2.0f * (float)padding_top) / h);
    if (row < 0) return nullptr;
    const float limit = GetRowLimit();
    if (limit > 0.0f && (float)row > list_scroll + limit - 1.0f) return nullptr;
    return GetLine(row);
}

float UICompDropDownList::GetRowLimit() const {
    // A local copy: the saved property keeps what the UI file says whatever the line count.
    float limit = max_list_height;
    if (limit > (float)lines.Count()) limit = (float)lines.Count();
    return limit;
}

// ---- Open and close ----

void UICompDropDownList::OnClick(void* release_sound_instance) {
    (void)release_sound_instance;
    if (selected_line_index < 0 || selected_line_index >= lines.Count()) {
        selected_line_index = shown_index;
    } else {
        shown_index = selected_line_index;
    }
    if (!EditMode()) open = !open;
}

bool UICompDropDownList::ContainsPoint(float x, float y) const {
    if (open && !EditMode()) return true;
    return UIComp::ContainsPoint(x, y);
}

bool UICompDropDownList::ContainsPointWithRadius(float x, float y, float radius) const {
    if (open) return true;
    return UIComp::ContainsPointWithRadius(x, y, radius);
}

bool UICompDropDownList::OnHover(ScreenPointer* pointer, float x, float y) {
    (void)pointer;
    if (!open || !UIHost::Instance().active_interface[UI_CONTROL_GROUP_POINTER_BASED]) return false;
    Line* line = GetLineAtPoint(x, y);
    if (!line) {
        selected_line_index = -1;
        return true;
    }
    for (int i = 0; i < lines.Count(); i++) {
        if (lines[i] == line) {
            SetSelectedIndex(i);
            break;
        }
    }
    return true;
}

// ---- Keys and wheel ----

void UICompDropDownList::ScrollToTarget(int t) {
    const float m = GetRowLimit();
    if (max_list_height <= 0.0f) return;
    const float n = (float)lines.Count();
    if (m / 2.0f >= (float)t) {
        list_scroll = 0.0f;
    } else if ((float)t >= n - m / 2.0f) {
        list_scroll = n - m;
    } else {
        list_scroll = (float)t - roundf(m / 2.0f);
    }
    list_scroll = Clamp(list_scroll, 0.0f, n - m > 0.0f ? n - m : 0.0f);
}

bool UICompDropDownList::OnKeyDown(int32_t key) {
    if (!open) return false;
    const int s = selected_line_index, n = lines.Count();
    int target = s;
    if (IsCancelKey(key)) {
        target = shown_index;
        if (!EditMode()) open = false;
    } else if (key == kKeyPageUp) {
        target = s - 4;
    } else if (key == kKeyPageDown) {
        target = s + 4;
    } else if (key == kKeyEnd) {
        target = n - 1;
    } else if (key == kKeyHome) {
        target = 0;
    } else if (key == kKeyUp) {
        target = s - 1;
    } else if (key == kKeyDown) {
        target = s + 1;
    } else if (key >= kFirstTypeAheadKey && key <= kLastTypeAheadKey) {
        const uint32_t now = Now();
        if (now - type_ahead_time >= kTypeAheadPause) type_ahead = String();
        type_ahead.AppendFormat("%s", GetKeyNameByCode(key));
        type_ahead_time = now;
        int found = -1;
        for (int k = 0; k < n && found < 0; k++) {
            const int i = (s >= 1 && s < n) ? (s + k) % n : k;
            const String shown = ShownLineText(lines[i]);
            const char* a = shown.c_str();
            const char* b = type_ahead.c_str();
            bool match = true;
            for (; *b; a++, b++) {
                const char c = (*a >= 'a' && *a <= 'z') ? (char)(*a - 'a' + 'A') : *a;
                if (!*a || c != *b) {
                    match = false;
                    break;
                }
            }
            if (match) found = i;
        }
        if (found >= 0) {
            target = found;
            UIHost& manager = UIHost::Instance();
            manager.SetHoverCompForAllPointers(this);
            manager.SetActiveControlInterface(UI_CONTROL_KEYBOARD);
        }
    } else {
        return false;
    }
    if (n == 0) target = -1;
    else target = target < 0 ? 0 : (target > n - 1 ? n - 1 : target);
    ScrollToTarget(target);
    if (n > 0 && target != s) {
        selected_line_index = target;
        if (screen) GetUIScreenView().OnDropDownSelectionChanged(screen, this, s);
        if (!open) shown_index = selected_line_index;
    }
    return true;
}

bool UICompDropDownList::OnDirectionalInput(ScreenPointer* pointer, int32_t key_code, float dt) {
    (void)pointer, (void)dt;
    return open ? OnKeyDown(key_code) : false;
}

bool UICompDropDownList::OnMouseWheel(float x, float y, int32_t delta) {
    (void)x, (void)y;
    if (max_list_height <= 0.0f) return false;
    const float m = GetRowLimit(), n = (float)lines.Count();
    if (delta > 0) list_scroll -= 1.0f;
    if (delta < 0) list_scroll += 1.0f;
    list_scroll = Clamp(list_scroll, 0.0f, n - m > 0.0f ? n - m : 0.0f);
    return true;
}

bool UICompDropDownList::HandleEvent(const dr_event_t* event) {
    if (!event || event->type != kEventKeyDown) return false;
    const int32_t key = event->key.key;
    if (UIHost::Instance().IsBackKeyForComponent(this, key) ||
        (key >= kFirstTypeAheadKey && key <= kLastTypeAheadKey)) {
        OnKeyDown(key);
        return true;
    }
    return false;
}

// ---- Size, copies, layout and resources ----

void UICompDropDownList::SetSize(float new_width, float new_height) {
    (void)new_height;
    if (new_width > 0.0f) ninepatch_width = UITruncateToInt(new_width);
    UpdateLayout();
    MarkForRelayout();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
}

UIComp* UICompDropDownList::Clone(const char* new_name) {
    UICompDropDownList* copy = new UICompDropDownList;
    InitClone(copy, new_name);
    return copy;
}

bool UICompDropDownList::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompDropDownList* t = static_cast<const UICompDropDownList*>(template_comp_in);
    bm_ninepatch = t->bm_ninepatch;
    bm_arrow = t->bm_arrow;
    memcpy(text_color, t->text_color, sizeof text_color);
    font = t->font;
    padding_left = t->padding_left;
    padding_right = t->padding_right;
    padding_top = t->padding_top;
    padding_bottom = t->padding_bottom;
    row_height = t->row_height;
    box_width = t->box_width;
    box_height = t->box_height;
    ninepatch_margin = t->ninepatch_margin;
    ninepatch_width = t->ninepatch_width;
    UpdateLayout();
    return true;
}

void UICompDropDownList::UpdateLayout() {
    row_height = font ? (float)font->line_height : 30.0f;
    if (bm_ninepatch && bm_ninepatch->width >= 1) {
        box_width = ninepatch_width;
        box_height = (int32_t)floorf(row_height + (float)padding_top + (float)padding_bottom);
    }
    dr_graphics_api_t* g = Graphics();
    if (g && font && g->DR_Graphics_GetTextWidth && g->DR_Graphics_SetTextTransform) {
        const float zero = 0.0f, one = 1.0f;
        g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
        if (g->DR_Graphics_SetTextWrapWidth) g->DR_Graphics_SetTextWrapWidth(&zero);
        float available = (float)(box_width - padding_left - padding_right);
        if (bm_arrow) available -= (float)bm_arrow->width + 2.0f;
        for (int i = 0; i < lines.Count(); i++) {
            const String shown = ShownLineText(lines[i]);
            if (shown.IsEmpty()) {
                lines[i]->fit_scale = text_scale;
                continue;
            }
            const float measured = g->DR_Graphics_GetTextWidth(font, "%s", shown.c_str());
            float fit = 1.0f;
            if (measured > 0.0f && available / measured < 1.0f) fit = available > 0.0f ? available / measured : 0.0f;
            lines[i]->fit_scale = text_scale * fit;
        }
        g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    }
    const float w = box_width != 0 ? (float)box_width : 16.0f;
    const float h = box_height != 0 ? (float)box_height : 16.0f;
    width_before_scaling = w;
    height_before_scaling = h;
    const float s = UpdateScale();
    width = w * s;
    height = h * s;
}

void UICompDropDownList::ChangeResourceState(int32_t mode) {
    dr_bitmap_t** members[] = {&bm_ninepatch, &bm_arrow};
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

// ---- Update and drawing ----

void UICompDropDownList::Update(float dt) {
    open_amount += (open ? kOpenSpeed : -kOpenSpeed) * dt;
    open_amount = Clamp(open_amount, 0.0f, 1.0f);
}

float UICompDropDownList::GetRowAlpha(int row, float t, int rows) const {
    return Clamp(t * (float)(rows + 1) - ((float)row - list_scroll) - 1.0f, 0.0f, 1.0f);
}

void UICompDropDownList::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const float a = color[3] * GetFinalAlpha();
    if (a <= 0.0f) return;
    dr_color_t base{color[0], color[1], color[2], color[3] * a};
    if (UIBlendPremultipliesColor(blend_mode)) base = dr_color_t{color[0] * a, color[1] * a, color[2] * a, color[3]};
    g->DR_Graphics_SetColorWithAlpha(&base);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    if (!bm_ninepatch || !font) return;
    BeginShaderEffect();
    const float t = open_amount, h = row_height, zero = 0.0f, one = 1.0f;
    const int n = lines.Count();
    const int vcenter = UI_ALIGN_VCENTER;
    if (t > 0.0f) {
        const float m = max_list_height;
        const int rows = (m > 0.0f && m < (float)n) ? (int)floorf(m) : n;
        float alpha_value = t * a;
        g->DR_Graphics_SetAlpha(&alpha_value);
        DrawNinePatchBitmap(bm_ninepatch, 0.0f, h + (float)padding_top, width_before_scaling,
                            Clamp(1.2f * t, 0.0f, 1.0f) * (h * (float)rows + (float)(padding_top + padding_bottom)),
                            ninepatch_margin, ninepatch_margin, ninepatch_margin, ninepatch_margin);
        g->DR_Graphics_SetTextAlign(&vcenter);
        g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
        g->DR_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
        for (int i = (int)floorf(list_scroll); (float)i < list_scroll + (float)rows && i < n; i++) {
            if (i < 0) continue;
            const float ra = GetRowAlpha(i, t, rows);
            if (ra <= 0.0f) continue;
            float y = h * (float)(i + 1) + 2.0f * (float)padding_top - list_scroll * h;
            float row_alpha = ra;
            g->DR_Graphics_SetAlpha(&row_alpha);
            if (i == selected_line_index) {
                const float highlight = 0.2f * ra;
                g->DR_Graphics_SetAlpha(&highlight);
                float x = (float)(padding_left - padding_left / 2);
                float w = width_before_scaling - (float)((padding_left + padding_right) / 2);
                g->DR_Graphics_DrawRect(&x, &y, &w, &h);
                g->DR_Graphics_SetAlpha(&row_alpha);
            }
            const float fit = lines[i]->fit_scale;
            g->DR_Graphics_SetTextTransform(&fit, &fit, &zero);
            const String shown = ShownLineText(lines[i]);
            const float tx = (float)padding_left, ty = y + h * 0.5f;
            if (!shown.IsEmpty()) g->DR_Graphics_DrawText(font, &tx, &ty, "%s", shown.c_str());
        }
    }
    g->DR_Graphics_SetColorWithAlpha(&base);
    g->DR_Graphics_SetAlpha(&a);
    DrawNinePatchBitmap(bm_ninepatch, 0.0f, 0.0f, width_before_scaling, height_before_scaling, ninepatch_margin,
                        ninepatch_margin, ninepatch_margin, ninepatch_margin);
    g->DR_Graphics_SetTextAlign(&vcenter);
    g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
    g->DR_Graphics_SetColor(&text_color[0], &text_color[1], &text_color[2]);
    if (const Line* line = GetLine(shown_index)) {
        g->DR_Graphics_SetTextTransform(&line->fit_scale, &line->fit_scale, &zero);
        const String shown = ShownLineText(line);
        const float tx = (float)padding_left, ty = (float)padding_top + h * 0.5f;
        if (!shown.IsEmpty()) g->DR_Graphics_DrawText(font, &tx, &ty, "%s", shown.c_str());
    }
    if (bm_arrow) {
        const float x = width_before_scaling - (float)ninepatch_margin - (float)(bm_arrow->width / 2) - 2.0f;
        const float y = (float)padding_top + h * 0.5f;
        const float angle = -kPi * t * t * (3.0f - 2.0f * t);
        g->DR_Graphics_DrawBitmapRS(bm_arrow, &x, &y, &angle, &one);
    }
    EndShaderEffect();
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
}
