// The edit box component: its properties, typing through the character filter, the editing
// keys and clipboard, the suggestion list, number dragging, the caret scroll and drawing.
#include "framework/ui/ui_comp_editbox.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/nine_patch.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_screen_view.h"
#include "framework/ui/ui_set.h"

namespace {

const float kSuggestionInset = 0.01f;       // of the width, on each side
const float kSuggestionExtraRows = 0.25f;   // of a row, below the last suggestion

const int kKeyBackspace = 8, kKeyTab = 9, kKeyReturn = 13, kKeyShift = 16, kKeyCtrl = 17, kKeyEscape = 27;
const int kKeyEnd = 35, kKeyHome = 36, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
const int kKeyInsert = 45, kKeyDelete = 46;
const int kEventPointerMove = 2, kEventPointerDown = 6, kEventKeyDown = 8;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

bool EditMode() { return UIHost::Instance().edit_mode; }

void Call(const char* command, const char* parameter) {
    if (dr && dr->DR_Call) dr->DR_Call(command, parameter);
}

// The inverse transform's 2D part applied to a screen point.
void ToLocal(const UIComp* comp, float x, float y, float* lx, float* ly) {
    const float* m = comp->inverse_transform;
    *lx = m[0] * x + m[1] * y + m[3];
    *ly = m[4] * x + m[5] * y + m[7];
}

float TextWidth(dr_font_t* font, const char* format, int count, const char* text) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_GetTextWidth || !font) return 0.0f;
    return g->DR_Graphics_GetTextWidth(font, format, count, text);
}

void SetMarkupOff(bool off) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_SetTextMarkupDisabled) g->DR_Graphics_SetTextMarkupDisabled(off);
}

}  // namespace

UICompEditbox::UICompEditbox()
    : editbox_draw_mode(UI_EDITBOX_FIXED_SIZE),
      ninepatch_width(0),
      ninepatch_height(0),
      ninepatch_margin(0),
      accepts_numbers_only(false),
      accepts_everything(false),
      enable_adjusting_number_by_dragging(false),
      caps_only(false),
      font(nullptr),
      bm_panel(nullptr),
      bm_panel_over(nullptr),
      bm_cursor(nullptr),
      padding(0.0f),
      text_offset{0.0f, 0.0f},
      text_scale(1.0f),
      text_color{1.0f, 1.0f, 1.0f, 1.0f},
      max_chars(8),
      enable_autocompletion(false),
      preformatted_text(true),
      caret(0),
      scroll_offset(0.0f),
      blink_timer(0.0f),
      select_all(false),
      editing(false),
      skip_next_click(false),
      selector_enter_time(0),
      drag_step(1.0f),
      selected_suggestion(-1) {
    type = kType;
}

UICompEditbox::~UICompEditbox() = default;

void UICompEditbox::BuildProperties(UICompPropertyList* list) {
    typedef UICompPropertyRegistry R;
    typedef UICompEditbox E;
    const int32_t s = UIVALUE_SAVED;
    R::Append(list, "editbox.draw_mode",
              new UIValueEnumeration(UI_MEMBER(E, editbox_draw_mode), s, "FIXED_SIZE,NINEPATCH"));
    R::Append(list, "editbox.ninepatch_width", new UIValueInteger(UI_MEMBER(E, ninepatch_width), s));
    R::Append(list, "editbox.ninepatch_height", new UIValueInteger(UI_MEMBER(E, ninepatch_height), s));
    R::Append(list, "editbox.ninepatch_margin", new UIValueInteger(UI_MEMBER(E, ninepatch_margin), s));
    R::Append(list, "editbox.accepts_numbers_only", new UIValueBoolean(UI_MEMBER(E, accepts_numbers_only), s));
    R::Append(list, "editbox.accepts_everything", new UIValueBoolean(UI_MEMBER(E, accepts_everything), s));
    R::Append(list, "editbox.enable_adjusting_number_by_dragging",
              new UIValueBoolean(UI_MEMBER(E, enable_adjusting_number_by_dragging), s));
    R::Append(list, "editbox.caps_only", new UIValueBoolean(UI_MEMBER(E, caps_only), s));
    R::Append(list, "editbox.font", new UIValueFont(UI_MEMBER(E, font), s));
    R::Append(list, "editbox.bm_panel", new UIValueBitmap(UI_MEMBER(E, bm_panel), s));
    R::Append(list, "editbox.bm_panel_over", new UIValueBitmap(UI_MEMBER(E, bm_panel_over), s));
    R::Append(list, "editbox.bm_cursor", new UIValueBitmap(UI_MEMBER(E, bm_cursor), s));
    R::Append(list, "editbox.padding", new UIValueFloat(UI_MEMBER(E, padding), s));
    R::Append(list, "editbox.text_offset", new UIValueFloat2(UI_MEMBER(E, text_offset), s));
    R::Append(list, "editbox.text_scale", new UIValueFloat(UI_MEMBER(E, text_scale), s));
    R::Append(list, "editbox.text_color", new UIValueColor(UI_MEMBER(E, text_color), s));
    R::Append(list, "editbox.max_chars", new UIValueInteger(UI_MEMBER(E, max_chars), s));
    R::Append(list, "editbox.text", new UIValueString(UI_MEMBER(E, text), s | UIVALUE_DYNAMIC));
    R::Append(list, "editbox.enable_autocompletion", new UIValueBoolean(UI_MEMBER(E, enable_autocompletion), s));
    R::Append(list, "editbox.preformatted_text", new UIValueBoolean(UI_MEMBER(E, preformatted_text), s));
}

// ---- Text ----

void UICompEditbox::AssignText(const char* new_text) {
    if (!new_text || !new_text[0]) {
        text = String();
    } else {
        text = String(new_text);
    }
    if (caret > text.Length()) caret = text.Length();
    if (caret < 0) caret = 0;
}

void UICompEditbox::ClearText() {
    text = String();
    caret = 0;
}

void UICompEditbox::SetText(const char* format, ...) {
    if (!format || !format[0]) {
        ClearText();
        return;
    }
    va_list args;
    va_start(args, format);
    String formatted = UIFormatText(format, args);
    va_end(args);
    AssignText(formatted.text);
    OnTextChanged();
}

void UICompEditbox::OnTextChanged() {
    if (screen) GetUIScreenView().OnEditboxChanged(screen, this);
    if (!enable_autocompletion) return;
    suggestions.Clear();
    if (!text.IsEmpty()) {
        for (int i = 0; i < completion_list.Count(); i++) {
            const String& entry = completion_list[i];
            if (entry.text && strstr(entry.text, text.text)) suggestions.Add(entry);
        }
    }
    if (suggestions.Count() == 0) {
        selected_suggestion = -1;
    } else if (selected_suggestion == -1) {
        selected_suggestion = 0;
    } else if (selected_suggestion >= suggestions.Count()) {
        selected_suggestion = suggestions.Count() - 1;
    }
}

void UICompEditbox::ClearAutocompletion() {
    suggestions.Clear();
    completion_list.Clear();
    selected_suggestion = -1;
}

void UICompEditbox::SelectAll() {
    if (!text.IsEmpty()) select_all = true;
}

void UICompEditbox::CopyToClipboard() const { Call("Clipboard_SetText", text.c_str()); }

bool UICompEditbox::PassesFilter(uint32_t c) const {
    if (accepts_everything) return true;
    if (accepts_numbers_only) return (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (c == '<' || c == '>' || c == '\\' || c == '|') return false;
    if (c >= '0' && c <= '9') return true;
    if (c >= 'A') return true;
    return strchr(" !',-./:;=?@_", (int)c) != nullptr && c != 0;
}

bool UICompEditbox::HasDrawableGlyph(uint32_t c) const {
    if (!font) return true;
    dr_graphics_api_t* g = Graphics();
    const dr_font_glyph_t* glyph = g && g->DR_Graphics_GetFontGlyph ? g->DR_Graphics_GetFontGlyph(font, c) : nullptr;
    if (!glyph) return false;
    return c == ' ' || glyph->bitmap.width >= 1;
}

void UICompEditbox::Paste() {
    const char* clip = dr && dr->DR_Call ? dr->DR_Call("Clipboard_GetText", nullptr) : nullptr;
    // The pasted text goes through the same changes and filter as typed characters, so a paste
    // cannot bring in what typing refuses (markup bars, control codes, letters in a number).
    String pasted;
    if (clip) {
        const size_t n = strlen(clip);
        char* kept = static_cast<char*>(malloc(n + 1));
        if (!kept) return;
        size_t k = 0;
        for (size_t i = 0; i < n; i++) {
            uint32_t c = (unsigned char)clip[i];
            if (caps_only && c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
            if (accepts_numbers_only && c == ',') c = '.';
            if (c < 10 || !PassesFilter(c) || !HasDrawableGlyph(c)) continue;
            kept[k++] = (char)c;
        }
        kept[k] = '\0';
        pasted = String(kept);
        free(kept);
    }
    String combined;
    int new_caret;
    if (select_all) {
        select_all = false;
        combined = pasted;
        new_caret = pasted.Length();
    } else {
        const int at = caret < 0 ? 0 : (caret > text.Length() ? text.Length() : caret);
        combined = text.Substring(0, at) + pasted + text.Substring(at, text.Length() - at);
        new_caret = at + pasted.Length();
    }
    if (max_chars >= 1 && combined.Length() > max_chars) combined = combined.Substring(0, max_chars);
    SetText("%s", combined.c_str());
    caret = new_caret > text.Length() ? text.Length() : new_caret;
}

// ---- Editing state ----

void UICompEditbox::EndEditing() {
    editing = false;
    suggestions.Clear();
    selected_suggestion = -1;
    select_all = false;
    caret = text.Length();
    UIHost::Instance().SetSelectorActive(true);
}

bool UICompEditbox::BlocksBackAction() const {
    if (!editing) return false;
    if (UIHost::Instance().selector_active) return true;
    return font && suggestions.Count() > 0;
}

void UICompEditbox::OnSelected(ScreenPointer* pointer) {
    (void)pointer;
    if (!EditMode()) editing = true;
}

void UICompEditbox::OnDeselected() {
    if (!EditMode()) EndEditing();
}

// ---- Size and copies ----

void UICompEditbox::SetSize(float new_width, float new_height) {
    if (editbox_draw_mode != UI_EDITBOX_NINEPATCH) return;
    if (new_width > 0.0f) ninepatch_width = UITruncateToInt(new_width);
    if (new_height > 0.0f) ninepatch_height = UITruncateToInt(new_height);
    UpdateLayout();
    MarkForRelayout();
}

UIComp* UICompEditbox::Clone(const char* new_name) {
    UICompEditbox* copy = new UICompEditbox;
    InitClone(copy, new_name);
    return copy;
}

bool UICompEditbox::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompEditbox* t = static_cast<const UICompEditbox*>(template_comp_in);
    bm_panel = t->bm_panel;
    bm_panel_over = t->bm_panel_over;
    bm_cursor = t->bm_cursor;
    padding = t->padding;
    font = t->font;
    max_chars = t->max_chars;
    const String kept = t->text;
    text = kept;
    caret = t->caret;
    scroll_offset = t->scroll_offset;
    text_offset[0] = t->text_offset[0];
    text_offset[1] = t->text_offset[1];
    caps_only = t->caps_only;
    text_scale = t->text_scale;
    memcpy(text_color, t->text_color, sizeof text_color);
    ninepatch_width = t->ninepatch_width;
    ninepatch_height = t->ninepatch_height;
    ninepatch_margin = t->ninepatch_margin;
    editbox_draw_mode = t->editbox_draw_mode;
    accepts_numbers_only = t->accepts_numbers_only;
    accepts_everything = t->accepts_everything;
    enable_adjusting_number_by_dragging = t->enable_adjusting_number_by_dragging;
    preformatted_text = t->preformatted_text;
    UpdateLayout();
    return true;
}

void UICompEditbox::UpdateLayout() {
    float w = 16.0f, h = 16.0f;
    if (editbox_draw_mode == UI_EDITBOX_NINEPATCH) {
        const int32_t least = 2 * ninepatch_margin;
        if (ninepatch_width < least) ninepatch_width = least;
        if (ninepatch_height < least) ninepatch_height = least;
        w = (float)ninepatch_width;
        h = (float)ninepatch_height;
    } else if (editbox_draw_mode == UI_EDITBOX_FIXED_SIZE && UIIsRealBitmap(bm_panel)) {
        w = (float)bm_panel->width;
        h = (float)bm_panel->height;
    }
    width_before_scaling = w;
    height_before_scaling = h;
    const float s = UpdateScale();
    width = w * s;
    height = h * s;
}

// ---- Resources ----

void UICompEditbox::ChangeResourceState(int32_t mode) {
    dr_bitmap_t** members[] = {&bm_panel, &bm_panel_over, &bm_cursor};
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

void UICompEditbox::Update(float dt) {
    blink_timer += dt;
    if (blink_timer > 1.0f) blink_timer -= 1.0f;
}

float UICompEditbox::ScrollToCaret(float caret_x, float full_width, float area_width) {
    float cx = caret_x + scroll_offset;
    if (cx < 0.0f || cx > area_width) {
        const float clamped = cx < 0.0f ? 0.0f : area_width;
        scroll_offset += clamped - cx;
        cx = clamped;
    } else if (scroll_offset < 0.0f && scroll_offset + full_width < area_width) {
        scroll_offset = area_width - full_width < 0.0f ? area_width - full_width : 0.0f;
        cx = area_width;
    }
    if (scroll_offset > 0.0f) scroll_offset = 0.0f;
    return cx;
}

float UICompEditbox::GetRowHeight() const { return font ? text_scale * (float)font->line_height : 0.0f; }

bool UICompEditbox::IsInSuggestionArea(float x, float y, float grow) const {
    if (!font || suggestions.Count() == 0) return false;
    float lx, ly;
    ToLocal(this, x, y, &lx, &ly);
    const float r = GetRowHeight();
    const float w = width_before_scaling, h = height_before_scaling;
    return lx >= kSuggestionInset * w - grow && lx <= (1.0f - kSuggestionInset) * w + grow && ly >= h - grow &&
           ly <= h + ((float)suggestions.Count() + kSuggestionExtraRows) * r + grow;
}

void UICompEditbox::DrawSuggestions(float a) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !font || suggestions.Count() == 0) return;
    const dr_color_t remembered = g->DR_Graphics_GetColor ? g->DR_Graphics_GetColor() : dr_color_t{1, 1, 1, 1};
    const float w = width_before_scaling, h = height_before_scaling, r = GetRowHeight();
    const float black = 0.0f, zero = 0.0f;
    g->DR_Graphics_SetColor(&black, &black, &black);
    float alpha_value = 0.75f * a;
    g->DR_Graphics_SetAlpha(&alpha_value);
    float x = kSuggestionInset * w, y = h * 0.5f, rw = (1.0f - 2.0f * kSuggestionInset) * w;
    float rh = h * 0.5f + ((float)suggestions.Count() + kSuggestionExtraRows) * r;
    g->DR_Graphics_DrawRect(&x, &y, &rw, &rh);
    const float cr = remembered.r * text_color[0], cg = remembered.g * text_color[1], cb = remembered.b * text_color[2];
    g->DR_Graphics_SetColor(&cr, &cg, &cb);
    if (selected_suggestion >= 0 && selected_suggestion < suggestions.Count()) {
        alpha_value = 0.2f * a;
        g->DR_Graphics_SetAlpha(&alpha_value);
        float sy = h + (float)selected_suggestion * r;
        g->DR_Graphics_DrawRect(&x, &sy, &rw, &r);
    }
    g->DR_Graphics_SetAlpha(&a);
    const int left = 0;
    g->DR_Graphics_SetTextAlign(&left);
    g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
    if (g->DR_Graphics_SetTextWrapWidth) g->DR_Graphics_SetTextWrapWidth(&zero);
    for (int i = 0; i < suggestions.Count(); i++) {
        const float tx = padding + text_offset[0], ty = h + (float)i * r;
        g->DR_Graphics_DrawText(font, &tx, &ty, "%s", suggestions[i].c_str());
    }
    g->DR_Graphics_SetColor(&remembered.r, &remembered.g, &remembered.b);
}

void UICompEditbox::DrawPanel(float a) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    auto draw = [&](dr_bitmap_t* bitmap) {
        if (!UIIsRealBitmap(bitmap)) return;
        if (editbox_draw_mode == UI_EDITBOX_NINEPATCH) {
            DrawNinePatchBitmap(bitmap, 0.0f, 0.0f, (float)ninepatch_width, (float)ninepatch_height, ninepatch_margin,
                                ninepatch_margin, ninepatch_margin, ninepatch_margin);
            return;
        }
        float x = (float)(bitmap->width / 2) + ((bitmap->width & 1) ? 0.5f : 0.0f);
        float y = (float)(bitmap->height / 2) + ((bitmap->height & 1) ? 0.5f : 0.0f);
        const float angle = 0.0f, one = 1.0f;
        g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &one);
    };
    draw(bm_panel);
    if (hover_value > 0.0f && bm_panel_over) {
        const float over = hover_value * a;
        g->DR_Graphics_SetAlpha(&over);
        draw(bm_panel_over);
        g->DR_Graphics_SetAlpha(&a);
    }
}

void UICompEditbox::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const float a = color[3] * GetFinalAlpha();
    if (a <= 0.0f) return;
    BeginShaderEffect();
    float rgb[3] = {color[0], color[1], color[2]};
    if (UIBlendPremultipliesColor(blend_mode))
        for (float& c : rgb) c *= a;
    g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    g->DR_Graphics_SetAlpha(&a);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    DrawSuggestions(a);
    if (text.IsEmpty()) select_all = false;
    DrawPanel(a);
    const float zero = 0.0f, one = 1.0f;
    const float ax = padding + text_offset[0], ay = height_before_scaling * 0.5f + text_offset[1];
    const float area = width_before_scaling - 2.0f * padding > 0.0f ? width_before_scaling - 2.0f * padding : 0.0f;
    float cx = 0.0f;
    if (font) {
        if (preformatted_text) SetMarkupOff(true);
        const float tr = rgb[0] * text_color[0], tg = rgb[1] * text_color[1], tb = rgb[2] * text_color[2];
        g->DR_Graphics_SetColor(&tr, &tg, &tb);
        g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
        if (caret >= 1) cx = TextWidth(font, "%.*s", caret, text.c_str());
        if (!text.IsEmpty()) {
            const float full = TextWidth(font, "%.*s", text.Length(), text.c_str());
            cx = ScrollToCaret(cx, full, area);
            float x, y;
            GetTopLeft(&x, &y);
            const float f = final_scale;
            if (g->DR_Graphics_PushScissorRectangle)
                g->DR_Graphics_PushScissorRectangle(UITruncateToInt(x + f * ax), UITruncateToInt(y + f * text_offset[1]),
                                                    UITruncateToInt(width - 2.0f * f * padding), UITruncateToInt(height));
            const float text_height = text_scale * (float)font->line_height;
            if (select_all) {
                const float sel = 0.4f * a;
                g->DR_Graphics_SetAlpha(&sel);
                float rx = ax + scroll_offset - 1.0f, ry = ay - text_height * 0.5f, rw = full + 1.0f;
                g->DR_Graphics_DrawRect(&rx, &ry, &rw, &text_height);
                g->DR_Graphics_SetAlpha(&a);
            }
            const int left = 0;
            g->DR_Graphics_SetTextAlign(&left);
            if (g->DR_Graphics_SetTextWrapWidth) g->DR_Graphics_SetTextWrapWidth(&zero);
            const float tx = ax + scroll_offset, ty = ay - text_scale * 0.5f * (float)font->size;
            g->DR_Graphics_DrawText(font, &tx, &ty, "%s", text.c_str());
            if (g->DR_Graphics_PopScissorRectangle) g->DR_Graphics_PopScissorRectangle();
        }
        g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    }
    if (editing && !select_all && blink_timer < 0.6f && UIIsRealBitmap(bm_cursor)) {
        const float x = ax + cx, angle = 0.0f;
        g->DR_Graphics_DrawBitmapRS(bm_cursor, &x, &ay, &angle, &one);
    }
    g->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    SetMarkupOff(false);
    EndShaderEffect();
}

// ---- Typing and keys ----

bool UICompEditbox::OnCharacter(uint32_t character) {
    if (!editing) return false;
    blink_timer = 0.0f;
    uint32_t c = character;
    if (caps_only && c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    if (accepts_numbers_only && c == ',') c = '.';
    if (text.Length() >= max_chars || !font || c < 10) return false;
    if (c > 255 || !HasDrawableGlyph(c) || !PassesFilter(c)) return false;
    const char typed[2] = {(char)c, '\0'};
    if (select_all) {
        select_all = false;
        text = String(typed);
        caret = 0;
    } else {
        const int at = caret < 0 ? 0 : (caret > text.Length() ? text.Length() : caret);
        text = text.Substring(0, at) + typed + text.Substring(at, text.Length() - at);
        caret = at;
    }
    caret++;
    OnTextChanged();
    return true;
}

bool UICompEditbox::OnKeyDown(int32_t key) {
    if (!editing) return false;
    blink_timer = 0.0f;
    const bool shift = KeyHeld(kKeyShift), ctrl = KeyHeld(kKeyCtrl);
    if (key == kKeyInsert && ctrl) CopyToClipboard();
    if (key == kKeyInsert && shift) Paste();
    if (key == kKeyDelete && shift) {
        CopyToClipboard();
        ClearText();
    }
    if (key == 'C' && ctrl) CopyToClipboard();
    if (key == 'V' && ctrl) Paste();
    if (key == 'X' && ctrl) {
        CopyToClipboard();
        ClearText();
    }
    const int length = text.Length();
    switch (key) {
        case kKeyBackspace:
        case kKeyDelete:
            if (select_all) {
                select_all = false;
                text = String();
                caret = 0;
                OnTextChanged();
            } else if (key == kKeyBackspace) {
                if (caret >= 1 && caret <= length) {
                    text = text.Substring(0, caret - 1) + text.Substring(caret, length - caret);
                    caret--;
                    OnTextChanged();
                }
            } else if (!shift && caret >= 0 && caret < length) {
                text = text.Substring(0, caret) + text.Substring(caret + 1, length - caret - 1);
                OnTextChanged();
            }
            break;
        case kKeyEscape:
            if (!EditMode()) EndEditing();
            break;
        case kKeyEnd:
        case kKeyHome:
        case kKeyLeft:
        case kKeyRight:
            if (!select_all && shift) {
                SelectAll();
            } else if (select_all) {
                select_all = false;
                caret = (key == kKeyEnd || key == kKeyRight) ? length : 0;
            } else {
                if (key == kKeyEnd) caret = length;
                if (key == kKeyHome) caret = 0;
                if (key == kKeyLeft && caret > 0) caret--;
                if (key == kKeyRight && caret < length) caret++;
            }
            break;
        case kKeyUp:
            if (selected_suggestion > 0) selected_suggestion--;
            break;
        case kKeyDown:
            if (selected_suggestion + 1 < suggestions.Count()) selected_suggestion++;
            break;
        default: break;
    }
    return true;
}

bool UICompEditbox::OnDirectionalInput(ScreenPointer* pointer, int32_t key_code, float dt) {
    (void)pointer, (void)key_code, (void)dt;
    return editing;
}

// ---- Pointer ----

void UICompEditbox::OnClick(void* release_sound_instance) {
    (void)release_sound_instance;
    UIHost& manager = UIHost::Instance();
    if (manager.edit_mode) return;
    if (skip_next_click) {
        skip_next_click = false;
        return;
    }
    const ScreenPointer& pointer = manager.pointers[manager.current_click_slot >= 0 &&
                                                            manager.current_click_slot < UIHost::kPointerCount
                                                        ? manager.current_click_slot
                                                        : 0];
    if (suggestions.Count() > 0) {
        if (IsInSuggestionArea(pointer.position[0], pointer.position[1], 0.0f) && selected_suggestion >= 0 &&
            selected_suggestion < suggestions.Count()) {
            const String chosen = suggestions[selected_suggestion];
            SetText("%s", chosen.c_str());
            caret = text.Length();
        }
        suggestions.Clear();
        selected_suggestion = -1;
    }
    if (editing) return;
    if (manager.active_interface[UI_CONTROL_GROUP_POINTER_BASED]) manager.SetSelectorActive(false);
    blink_timer = 0.0f;
    editing = true;
    SelectAll();
}

void UICompEditbox::OnDoubleClick(void* sound_instance) {
    (void)sound_instance;
    blink_timer = 0.0f;
    if (select_all) {
        select_all = false;
    } else {
        SelectAll();
    }
}

void UICompEditbox::OnSelectorEnter(ScreenPointer* pointer) {
    selector_enter_time = Now();
    if (pointer == &UIHost::Instance().pointers[0]) OnClick(nullptr);
}

void UICompEditbox::OnPressed() {
    blink_timer = 0.0f;
    if (Now() - selector_enter_time > 499 && select_all) select_all = false;
}

bool UICompEditbox::OnDrag(ScreenPointer* pointer, float x, float y) {
    (void)y;
    if (!pointer || !pointer->button_down) return true;
    blink_timer = 0.0f;
    caret = 0;
    if (text.IsEmpty()) return true;
    float left, top;
    GetTopLeft(&left, &top);
    const float f = final_scale;
    const float v = left + f * (padding + text_offset[0]);
    if (x <= v) return true;
    if (x >= v + width - 2.0f * f * padding) {
        caret = text.Length();
        return true;
    }
    dr_graphics_api_t* g = Graphics();
    if (preformatted_text) SetMarkupOff(true);
    const float zero = 0.0f, one = 1.0f;
    if (g && g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
    caret = text.Length();
    for (int i = 0; i < text.Length(); i++) {
        const float start = scroll_offset + (i > 0 ? TextWidth(font, "%.*s", i, text.c_str()) : 0.0f);
        if (start < 0.0f) continue;
        const float half = 0.5f * TextWidth(font, "%.*s", 1, text.c_str() + i);
        if (v + f * (start + half) > x) {
            caret = i;
            break;
        }
    }
    if (g && g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    if (preformatted_text) SetMarkupOff(false);
    return true;
}

bool UICompEditbox::OnHover(ScreenPointer* pointer, float x, float y) {
    (void)pointer;
    if (IsInSuggestionArea(x, y, 0.0f)) {
        float lx, ly;
        ToLocal(this, x, y, &lx, &ly);
        const float r = GetRowHeight();
        const int row = r > 0.0f ? (int)floorf((ly - height_before_scaling) / r) : -1;
        selected_suggestion = row >= 0 && row < suggestions.Count() ? row : -1;
    }
    return true;
}

bool UICompEditbox::ContainsPoint(float x, float y) const {
    if (UIComp::ContainsPoint(x, y)) return true;
    return !EditMode() && IsInSuggestionArea(x, y, 0.0f);
}

bool UICompEditbox::ContainsPointWithRadius(float x, float y, float radius) const {
    if (UIComp::ContainsPointWithRadius(x, y, radius)) return true;
    return IsInSuggestionArea(x, y, radius * final_scale);
}

// ---- Engine events ----

bool UICompEditbox::HandleEvent(const dr_event_t* event) {
    if (!event) return false;
    UIHost& manager = UIHost::Instance();
    if (event->type == kEventPointerMove && enable_adjusting_number_by_dragging && manager.IsCompPressedByPointer(this)) {
        select_all = false;
        double value = text.IsEmpty() ? 0.0 : atof(text.c_str());
        value += (double)(event->pointer.x - event->pointer.previous_x) * drag_step +
                 (double)(event->pointer.y - event->pointer.previous_y) * 0.1 * drag_step;
        value = std::trunc(value * 100.0) / 100.0;
        SetText("%g", value);
        manager.ClickComp(this, GetScreenUISet(screen));
        return true;
    }
    if (event->type == kEventPointerDown) {
        if (enable_adjusting_number_by_dragging && manager.IsCompPressedByPointer(this)) {
            const double value = text.IsEmpty() ? 0.0 : atof(text.c_str());
            const double step = fabs(value * 0.01);
            drag_step = (float)(step < 0.01 ? 0.01 : step);
        }
        UIComp* focus = manager.pointers[0].focus;
        if (editing && focus && focus != this && !manager.edit_mode) EndEditing();
        return false;
    }
    if (event->type != kEventKeyDown || !editing) return false;
    const int32_t key = event->key.key;
    UIComp* focus = manager.pointers[0].focus;
    if (key == kKeyTab && focus && focus != this) {
        if (!manager.edit_mode) EndEditing();
        return false;
    }
    if (manager.IsBackKeyForComponent(this, key)) {
        if (!manager.edit_mode) EndEditing();
        return true;
    }
    if (key == kKeyReturn) {
        if (selected_suggestion >= 0 && selected_suggestion < suggestions.Count()) {
            const String chosen = suggestions[selected_suggestion];
            SetText("%s", chosen.c_str());
            caret = text.Length();
            suggestions.Clear();
            selected_suggestion = -1;
            return false;
        }
        Screen* top = manager.GetScreenFromTop(0);
        if (top) manager.ClickCompFromPointer(this, GetScreenUISet(top), &manager.pointers[0]);
        Call("EndKeyboardInput", "");
        Call("IPHONE_EndKeyboardInput", "");
        skip_next_click = manager.active_interface[UI_CONTROL_GROUP_SELECTOR_BASED];
        if (enable_autocompletion && !manager.edit_mode) EndEditing();
        return false;
    }
    return false;
}
