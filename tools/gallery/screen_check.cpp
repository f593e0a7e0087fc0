// The screen check's rules: rectangles against the window, texts against their boxes, buttons
// against each other, and shown texts against raw ids and format codes.
#include "tools/gallery/screen_check.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/graphics/models/model.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_model.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_set.h"

namespace screen_check {

namespace {

// How far (pixels) a rectangle may pass an edge before a player would see it cut: anti-aliased
// borders and scale animations reach a little past the designed size.
const float kSlack = 2.0f;
// Below this share of its size a squeezed text no longer reads.
const float kLeastTextFit = 0.55f;
// The least height (pixels) of a line of body text a player reads on a window of at least
// 1280x720 either way up (a phone held upright is 720 wide). A smaller window allows
// proportionally less: its layouts are drawn smaller by the same share.
const float kLeastTextHeight = 14.0f;
const float kLeastTextWindowShort = 720.0f, kLeastTextWindowLong = 1280.0f;

std::string Describe(const Rect& r) {
    char text[96];
    snprintf(text, sizeof(text), "(%.0f,%.0f)-(%.0f,%.0f)", r.x0, r.y0, r.x1, r.y1);
    return text;
}

// Kinds that are drawn with a face a player sees; aligners, markers, lights, sounds and filters
// only place or affect others.
bool HasFace(int32_t kind) {
    switch (kind) {
        case UICOMP_BUTTON: case UICOMP_CHECKBOX: case UICOMP_EDITBOX: case UICOMP_IMAGE: case UICOMP_LISTBOX:
        case UICOMP_MODEL: case UICOMP_NINEPATCH: case UICOMP_RECTANGLE: case UICOMP_SLIDER: case UICOMP_TEXTBOX:
        case UICOMP_DROPDOWNLIST: case UICOMP_CODEEDITOR:
            return true;
        default:
            return false;
    }
}

// Backdrops made to cover the window (and cut by it on purpose).
bool CoversWindow(const UIComp* comp) {
    return comp->scale_type == UI_SCALE_FIT_TO_COVER_SCREEN || comp->scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN;
}

bool Overlap(const Rect& a, const Rect& b, float margin) {
    return a.x0 + margin < b.x1 && b.x0 + margin < a.x1 && a.y0 + margin < b.y1 && b.y0 + margin < a.y1;
}

bool Contains(const Rect& outer, const Rect& inner) {
    return inner.x0 >= outer.x0 - kSlack && inner.y0 >= outer.y0 - kSlack && inner.x1 <= outer.x1 + kSlack &&
           inner.y1 <= outer.y1 + kSlack;
}

// Panels a screen's controls stand on: frames and plates much larger than a control.
bool IsPanel(const UIComp* comp, const Rect& r) {
    if (comp->type != UICOMP_NINEPATCH && comp->type != UICOMP_RECTANGLE && comp->type != UICOMP_IMAGE) return false;
    return !CoversWindow(comp) && r.Width() >= 200.0f && r.Height() >= 150.0f;
}

// The part of a component's rectangle a clipping touch field it scrolls in shows; false when the
// field shows none of it.
bool ClipToField(const UIComp* comp, Rect* r) {
    const UIComp* field = comp->FindClippingTouchField();
    if (!field) return true;
    const UICompTouchField* touch_field = static_cast<const UICompTouchField*>(field);
    Rect shown;
    field->GetTopLeft(&shown.x0, &shown.y0);
    shown.x1 = shown.x0 + touch_field->visible_size[0] * field->final_scale;
    shown.y1 = shown.y0 + touch_field->visible_size[1] * field->final_scale;
    r->x0 = r->x0 > shown.x0 ? r->x0 : shown.x0;
    r->y0 = r->y0 > shown.y0 ? r->y0 : shown.y0;
    r->x1 = r->x1 < shown.x1 ? r->x1 : shown.x1;
    r->y1 = r->y1 < shown.y1 ? r->y1 : shown.y1;
    return r->x1 > r->x0 + kSlack && r->y1 > r->y0 + kSlack;
}

// The text a component shows, or null for kinds without one.
const char* ShownText(const UIComp* comp) {
    if (comp->type == UICOMP_TEXTBOX) return static_cast<const UICompTextbox*>(comp)->GetShownText();
    if (comp->type == UICOMP_BUTTON) return static_cast<const UICompButton*>(comp)->GetShownText();
    return nullptr;
}

// The nearest ancestor that frames its children as a box: a panel or a button (an image may carry
// a label beside it).
const UIComp* FramingAncestor(const UIComp* comp) {
    for (const UIComp* at = comp->parent; at; at = at->parent) {
        if (at->type == UICOMP_NINEPATCH || at->type == UICOMP_RECTANGLE || at->type == UICOMP_BUTTON) {
            return CoversWindow(at) ? nullptr : at;
        }
    }
    return nullptr;
}

// The height in pixels of a line of the textbox's text as it is drawn; 0 when it cannot be told.
float LineHeight(const UICompTextbox* box) {
    const dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !g->DR_Graphics_GetTextHeight || !g->DR_Graphics_SetTextTransform || !box->font) return 0.0f;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    return g->DR_Graphics_GetTextHeight(box->font, "%s", "Ag") * box->final_scale;
}

// The share of a button's text the button shows: below 1 its text is squeezed into it.
float ButtonTextFit(UICompButton* button) {
    if (!dr || !dr->graphics || !button->font || !button->GetShownText() || !button->GetShownText()[0]) return 1.0f;
    const float unsqueezed = button->BlendState(button->text_scale_idle, button->text_scale_over,
                                                button->text_scale_pressed, button->text_scale_disabled) *
                             button->dynamic_text_scale;
    return unsqueezed > 0.0f ? button->GetStateTextScale() / unsqueezed : 1.0f;
}

// Whether every seen component of the set lies on an opaque plate of the set's own (a corner
// panel over the stage): what is under the screen then shows nowhere behind its texts.
bool StandsOnItsOwnPlates(UISet* set) {
    std::vector<Rect> plates;
    std::vector<Rect> others;
    for (int i = 0; i < set->GetComponentCount(); i++) {
        const UIComp* comp = set->GetComponent(i);
        if (!IsSeen(comp)) continue;
        const Rect r = ScreenRect(comp);
        const bool plate = (comp->type == UICOMP_NINEPATCH || comp->type == UICOMP_RECTANGLE) && !CoversWindow(comp) &&
                           comp->GetFinalAlpha() * comp->color[3] >= 0.9f;
        (plate ? plates : others).push_back(r);
    }
    if (plates.empty()) return false;
    for (const Rect& r : others) {
        bool on_plate = false;
        for (const Rect& plate : plates) on_plate = on_plate || Contains(plate, r);
        if (!on_plate) return false;
    }
    return true;
}

}  // namespace

Rect ScreenRect(const UIComp* comp) {
    Rect r;
    comp->GetTopLeft(&r.x0, &r.y0);
    float w = 0.0f, h = 0.0f;
    comp->GetRotatedExtent(&w, &h);
    r.x1 = r.x0 + w;
    r.y1 = r.y0 + h;
    // A model is drawn around its origin at the centre of its layout square (a square of fixed
    // size in model units, far larger than most models): what is seen is its bounding sphere,
    // however it is turned, placed where the component's transform takes the sphere's centre.
    if (comp->type == UICOMP_MODEL) {
        const Model* model = static_cast<const UICompModel*>(comp)->model;
        if (model && model->sphere_radius > 0.0f) {
            const float* c = model->sphere_center;
            const float* t = comp->transform;
            const float p[3] = {c[0] + comp->width_before_scaling * 0.5f, c[1] + comp->height_before_scaling * 0.5f,
                                c[2]};
            const float cx = t[0] * p[0] + t[1] * p[1] + t[2] * p[2] + t[3];
            const float cy = t[4] * p[0] + t[5] * p[1] + t[6] * p[2] + t[7];
            const float reach = model->sphere_radius * sqrtf(t[0] * t[0] + t[4] * t[4] + t[8] * t[8]);
            r = {cx - reach, cy - reach, cx + reach, cy + reach};
        }
    }
    return r;
}

bool IsSeen(const UIComp* comp) {
    if (!comp || !HasFace(comp->type) || !comp->IsVisible()) return false;
    if (comp->GetFinalAlpha() <= 0.05f || comp->color[3] <= 0.05f) return false;
    if (comp->width <= 0.5f || comp->height <= 0.5f) return false;
    return comp->IsInsideClipArea();
}

std::string RawTextReason(const char* text) {
    if (!text || !text[0]) return std::string();
    if (strstr(text, "%%")) return "a format code '%%' left over";
    for (const char* at = strchr(text, '%'); at; at = strchr(at + 1, '%')) {
        const char next = at[1];
        if (next == 's' || next == 'd' || next == 'i' || next == 'f' || next == 'u' || next == '.') {
            return std::string("a format code '%") + next + "' left over";
        }
    }
    // An upper-case identifier with an underscore (or the empty-value word) is a string id that
    // found no text.
    const size_t length = strlen(text);
    bool identifier = length >= 3;
    bool underscore = false;
    for (size_t i = 0; i < length && identifier; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '_') underscore = true;
        identifier = isupper(c) || isdigit(c) || c == '_';
    }
    if (identifier && (underscore || strcmp(text, "NONE") == 0)) return "a raw string id";
    // A string id inside a longer text ("A sword. DAMAGE_TYPE_SLASHING 10 damage."): a word of
    // upper-case letters and digits joined by underscores.
    for (size_t i = 0; i < length; i++) {
        if (i > 0 && (isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_')) continue;
        size_t end = i;
        bool joined = false;
        while (end < length && (isupper(static_cast<unsigned char>(text[end])) || isdigit(static_cast<unsigned char>(text[end])) ||
                                text[end] == '_')) {
            joined = joined || (text[end] == '_' && end > i && end + 1 < length && isupper(static_cast<unsigned char>(text[end + 1])));
            end++;
        }
        const bool word_ends = end == length || !isalnum(static_cast<unsigned char>(text[end]));
        if (joined && word_ends && end - i >= 6 && isupper(static_cast<unsigned char>(text[i]))) {
            return "a raw string id '" + std::string(text + i, end - i) + "' in it";
        }
        if (end > i) i = end;
    }
    // An id shown with spaces for its underscores: three or more upper-case words and nothing else.
    int words = 0;
    bool shouting = length >= 8;
    for (size_t i = 0; i < length && shouting; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shouting = isupper(c) || c == ' ';
        if (isupper(c) && (i == 0 || text[i - 1] == ' ')) words++;
    }
    if (shouting && words >= 3) return "a raw string id";
    return std::string();
}

float LeastTextHeight(float width, float height) {
    const float shorter = width < height ? width : height, longer = width < height ? height : width;
    const float share = fminf(1.0f, fminf(shorter / kLeastTextWindowShort, longer / kLeastTextWindowLong));
    return kLeastTextHeight * share;
}

std::vector<Problem> CheckScreen(Screen* screen, float width, float height, bool over_others) {
    std::vector<Problem> problems;
    if (!screen || !screen->ui_set) return problems;
    const Rect window = {0.0f, 0.0f, width, height};
    std::vector<UIComp*> buttons;
    UISet* set = screen->ui_set;
    for (int i = 0; i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        if (!IsSeen(comp)) continue;
        Rect r = ScreenRect(comp);
        if (!ClipToField(comp, &r)) continue;
        const std::string name = comp->name.c_str() ? comp->name.c_str() : "";
        if (!CoversWindow(comp) && (r.x0 < window.x0 - kSlack || r.y0 < window.y0 - kSlack ||
                                    r.x1 > window.x1 + kSlack || r.y1 > window.y1 + kSlack)) {
            problems.push_back({name, "outside", Describe(r) + " past the window " + Describe(window)});
        }
        const char* text = ShownText(comp);
        const std::string raw = RawTextReason(text);
        if (!raw.empty()) problems.push_back({name, "raw-text", std::string("'") + text + "': " + raw});
        if (!comp->tooltip_text.IsEmpty()) {
            const std::string tip = RawTextReason(UIShownText(comp->tooltip_text, true).c_str());
            if (!tip.empty()) problems.push_back({name, "raw-text", std::string("tooltip '") + comp->tooltip_text.c_str() + "': " + tip});
        }
        // Text drawn at the window's scale must read; a tool panel's text drawn at its pixel size
        // (ACTUAL_SIZE) is as its maker set it.
        if (comp->type == UICOMP_TEXTBOX && text && text[0] && comp->scale_type != UI_SCALE_ACTUAL_SIZE) {
            const float least = LeastTextHeight(width, height);
            const float line = LineHeight(static_cast<const UICompTextbox*>(comp));
            if (line > 0.0f && line < least) {
                char detail[96];
                snprintf(detail, sizeof(detail), "' drawn %.1f px high, below %.1f px", line, least);
                problems.push_back({name, "text-small", std::string("'") + text + detail});
            }
        }
        if (comp->type == UICOMP_TEXTBOX && text && text[0]) {
            if (const UIComp* box = FramingAncestor(comp)) {
                if (IsSeen(box)) {
                    const Rect b = ScreenRect(box);
                    // A label wholly beside its box (a key's picture next to its row) is not cut.
                    if (Overlap(r, b, 0.0f) && !Contains(b, r)) {
                        problems.push_back({name, "text-cut", Describe(r) + " runs out of '" + box->name.c_str() +
                                                                  "' " + Describe(b)});
                    }
                }
            }
        }
        if (comp->type == UICOMP_BUTTON) {
            UICompButton* button = static_cast<UICompButton*>(comp);
            const float fit = ButtonTextFit(button);
            if (fit < kLeastTextFit) {
                char detail[64];
                snprintf(detail, sizeof(detail), "' squeezed to %.0f%%", fit * 100.0f);
                problems.push_back({name, "text-cut", std::string("'") + (button->GetShownText() ? button->GetShownText() : "") + detail});
            }
            if (comp->interactive) buttons.push_back(comp);
        }
    }
    // A control that stands half on a panel and half off it sticks out of its panel.
    std::vector<std::pair<UIComp*, Rect>> panels, controls;
    bool backed = screen->opaque;
    for (int i = 0; i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        if (!IsSeen(comp)) continue;
        Rect r = ScreenRect(comp);
        if (!ClipToField(comp, &r)) continue;
        if (IsPanel(comp, r)) panels.push_back({comp, r});
        if (comp->type == UICOMP_CHECKBOX || comp->type == UICOMP_SLIDER || comp->type == UICOMP_TEXTBOX ||
            comp->type == UICOMP_DROPDOWNLIST || comp->type == UICOMP_LISTBOX) {
            controls.push_back({comp, r});
        }
        // A dim or a backdrop over the whole window: what is under the screen does not show through.
        if (r.x0 <= window.x0 + kSlack && r.y0 <= window.y0 + kSlack && r.x1 >= window.x1 - kSlack &&
            r.y1 >= window.y1 - kSlack && comp->GetFinalAlpha() * comp->color[3] >= 0.5f) {
            backed = true;
        }
    }
    for (const auto& control : controls) {
        for (const auto& panel : panels) {
            if (panel.first == control.first || control.first->IsAncestorOf(panel.first)) continue;
            if (Overlap(control.second, panel.second, 1.0f) && !Contains(panel.second, control.second) &&
                !Contains(control.second, panel.second)) {
                problems.push_back({control.first->name.c_str(), "sticks-out",
                                    Describe(control.second) + " half off '" + panel.first->name.c_str() + "' " +
                                        Describe(panel.second)});
                break;
            }
        }
    }
    if (over_others && !backed) backed = StandsOnItsOwnPlates(set);
    if (over_others && !backed) problems.push_back({"", "no-backing", "nothing dims or covers the screens under it"});
    for (size_t a = 0; a < buttons.size(); a++) {
        for (size_t b = a + 1; b < buttons.size(); b++) {
            if (buttons[a]->IsAncestorOf(buttons[b]) || buttons[b]->IsAncestorOf(buttons[a])) continue;
            Rect ra = ScreenRect(buttons[a]), rb = ScreenRect(buttons[b]);
            if (!ClipToField(buttons[a], &ra) || !ClipToField(buttons[b], &rb)) continue;
            // A button under the others (a dim that closes the screen, a panel) is their backing.
            if (Contains(ra, rb) || Contains(rb, ra)) continue;
            if (Overlap(ra, rb, 4.0f)) {
                problems.push_back({buttons[a]->name.c_str(), "overlap",
                                    Describe(ra) + " over '" + buttons[b]->name.c_str() + "' " + Describe(rb)});
            }
        }
    }
    return problems;
}

std::vector<Problem> CheckTouchControls(const std::vector<Screen*>& shown, float width, float height) {
    std::vector<Problem> problems;
    if (VirtualControls::GetControlCount() == 0) VirtualControls::LoadFile();
    // The largest the options let a player make them.
    const float kept_factor = VirtualControls::GetScaleableFactor();
    VirtualControls::SetScaleableFactor(VirtualControls::ComputeScaleableFactor(width, height, 1.0f));
    std::vector<std::pair<std::string, Rect>> hud;
    for (Screen* screen : shown) {
        if (!screen || !screen->ui_set) continue;
        for (int i = 0; i < screen->ui_set->GetComponentCount(); i++) {
            const UIComp* comp = screen->ui_set->GetComponent(i);
            // The areas the game draws into itself (the players' hearts, the minimap) are HUD too.
            const bool drawn_area = comp && comp->type == UICOMP_MARKER && comp->custom_draw && comp->IsVisible() &&
                                    comp->GetFinalAlpha() > 0.05f && comp->width > 0.5f && comp->height > 0.5f;
            if ((!IsSeen(comp) && !drawn_area) || CoversWindow(comp)) continue;
            Rect r = ScreenRect(comp);
            if (!ClipToField(comp, &r)) continue;
            // A plate as large as a quarter of the window is a backdrop, not a HUD part.
            if (r.Width() * r.Height() > 0.25f * width * height) continue;
            hud.push_back({std::string(screen->GetName()) + "/" + (comp->name.c_str() ? comp->name.c_str() : ""), r});
        }
    }
    const Rect window = {0.0f, 0.0f, width, height};
    std::vector<std::pair<std::string, Rect>> faces;
    for (int i = 0; i < VirtualControls::GetControlCount(); i++) {
        VirtualControl* control = VirtualControls::GetControl(i);
        if (!control || !control->enabled || !control->visible) continue;
        VirtualControl::UpdateLayout(control);
        float cx = 0.0f, cy = 0.0f;
        control->GetCentre(&cx, &cy);
        // The face a player sees: a circle's inner disc (the reach for a finger around it may
        // pass the edge), a rectangle's picture.
        float half_width = control->draw_scale * control->inner_radius, half_height = half_width;
        if (control->kind == VirtualControl::RECTANGLE) {
            half_width = control->draw_scale * control->half_width;
            half_height = control->draw_scale * control->half_height;
        }
        const Rect r = {cx - half_width, cy - half_height, cx + half_width, cy + half_height};
        const std::string name = control->name.c_str() ? control->name.c_str() : "";
        if (!Contains(window, r)) {
            problems.push_back({name, "touch-outside", Describe(r) + " past the window " + Describe(window)});
        }
        for (const auto& part : hud) {
            if (Overlap(r, part.second, 4.0f)) {
                problems.push_back({name, "touch-over-hud", Describe(r) + " over '" + part.first + "' " + Describe(part.second)});
            }
        }
        for (const auto& other : faces) {
            if (Overlap(r, other.second, 4.0f)) {
                problems.push_back({name, "touch-overlap", Describe(r) + " over '" + other.first + "' " + Describe(other.second)});
            }
        }
        faces.push_back({name, r});
    }
    VirtualControls::SetScaleableFactor(kept_factor);
    for (int i = 0; i < VirtualControls::GetControlCount(); i++) VirtualControl::UpdateLayout(VirtualControls::GetControl(i));
    return problems;
}

std::vector<std::string> LocalizedTexts(Screen* screen) {
    std::vector<std::string> texts;
    if (!screen || !screen->ui_set) return texts;
    for (int i = 0; i < screen->ui_set->GetComponentCount(); i++) {
        const UIComp* comp = screen->ui_set->GetComponent(i);
        if (!IsSeen(comp) || !comp->localize) continue;
        const String* source = nullptr;
        if (comp->type == UICOMP_TEXTBOX) {
            const UICompTextbox* box = static_cast<const UICompTextbox*>(comp);
            if (!box->text_is_mapped) source = &box->text;
        } else if (comp->type == UICOMP_BUTTON) {
            source = &static_cast<const UICompButton*>(comp)->text;
        }
        if (source && source->c_str() && IsWorthLocalizing(source->c_str())) texts.push_back(source->c_str());
    }
    return texts;
}

}  // namespace screen_check
