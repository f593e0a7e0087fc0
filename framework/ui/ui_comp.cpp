// The UI component base class: defaults, kind names, the component tree, re-layout marks,
// placement, transforms and hit tests, visibility and the per-frame animation step.
#include "framework/ui/ui_comp.h"

#include <ctype.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/core/geometry.h"
#include "engine/core/name_hash.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_shader_effects.h"
#include "framework/ui/ui_texts.h"

namespace {

struct KindName {
    const char* file_name;
    const char* display_name;
};

const KindName kKindNames[UICOMP_TYPE_COUNT] = {
    {"UNKNOWN", "Unknown"},         {"ALIGNER", "Aligner"},
    {"BUTTON", "Button"},           {"CHECKBOX", "Checkbox"},
    {"EDITBOX", "Editbox"},         {"EMITTER", "Emitter"},
    {"IMAGE", "Image"},             {"LIGHT", "Light"},
    {"LISTBOX", "Listbox"},         {"MARKER", "Marker"},
    {"MODEL", "Model"},             {"NINEPATCH", "NinePatch"},
    {"PATH", "Path"},               {"RECTANGLE", "Rectangle"},
    {"SCRIPTABLE", "Scriptable"},   {"SLIDER", "Slider"},
    {"TEXTBOX", "Textbox"},         {"TOUCHFIELD", "TouchField"},
    {"WARPGRID", "WarpGrid"},       {"DROPDOWNLIST", "DropDownList"},
    {"SOUNDSOURCE", "SoundSource"}, {"SHADERFILTER", "ShaderFilter"},
    {"CODEEDITOR", "CodeEditor"},
};

void SetIdentity(float* m) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void SetTranslation(float* m, float x, float y, float z) {
    SetIdentity(m);
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

// m = m x b
void MultiplyInto(float* m, const float* b) { MultiplyMatrices4x4(m, m, b); }

bool IsFinite(float value) { return value - value == 0.0f; }

bool AllFinite(const float* m) {
    bool finite = true;
    for (int i = 0; i < 16; i++) finite &= IsFinite(m[i]);
    return finite;
}

// T S Rx Ry Rz, the part shared by the local and the parent matrix. Returns whether the result
// is T S alone (no rotation) with finite entries, the form MultiplyByPlacement takes.
//
// For finite entries the products of T S skip the terms that are exact zeros: a sum that starts
// at +0 is never -0, so adding +0 or -0 to it leaves it as it is, and 1 x v is v. Each kept entry
// is formed as "0 + value", as the full product forms it, so the results are the same bits.
bool BuildPlacementMatrix(float* out, float tx, float ty, float tz, float s, float ax, float ay, float az) {
    const bool plain = IsFinite(tx) && IsFinite(ty) && IsFinite(tz) && IsFinite(s);
    if (plain) {
        const float zero = 0.0f;
        memset(out, 0, 16 * sizeof(float));
        out[0] = out[5] = out[10] = zero + s;
        out[3] = zero + tx;
        out[7] = zero + ty;
        out[11] = zero + tz;
        out[15] = 1.0f;
    } else {
        SetTranslation(out, tx, ty, tz);
        float m[16];
        SetIdentity(m);
        m[0] = m[5] = m[10] = s;
        MultiplyInto(out, m);
    }
    bool rotated = false;
    float m[16];
    if (ax != 0.0f) {
        const float c = cosf(ax), sn = sinf(ax);
        SetIdentity(m);
        m[5] = c, m[6] = sn, m[9] = -sn, m[10] = c;
        MultiplyInto(out, m);
        rotated = true;
    }
    if (ay != 0.0f) {
        const float c = cosf(ay), sn = sinf(ay);
        SetIdentity(m);
        m[0] = c, m[2] = -sn, m[8] = sn, m[10] = c;
        MultiplyInto(out, m);
        rotated = true;
    }
    if (az != 0.0f) {
        const float c = cosf(az), sn = sinf(az);
        SetIdentity(m);
        m[0] = c, m[1] = -sn, m[4] = sn, m[5] = c;
        MultiplyInto(out, m);
        rotated = true;
    }
    return plain && !rotated;
}

// out = p x out for a p that BuildPlacementMatrix made as T S alone (p[0] = p[5] = p[10] the
// scale, p[3], p[7], p[11] the translation, the other entries +0 and p[15] = 1). With finite
// entries in out the skipped terms are exact zeros, as above; otherwise the full product is
// taken.
void MultiplyByPlacement(const float* p, float* out) {
    if (!AllFinite(out)) {
        MultiplyMatrices4x4(out, p, out);
        return;
    }
    const float zero = 0.0f;
    float result[16];
    for (int i = 0; i < 3; i++) {
        const float scale = p[5 * i];
        const float translation = p[4 * i + 3];
        for (int j = 0; j < 4; j++) result[4 * i + j] = zero + scale * out[4 * i + j] + translation * out[12 + j];
    }
    for (int j = 0; j < 4; j++) result[12 + j] = zero + out[12 + j];
    memcpy(out, result, sizeof(result));
}

// Transforms point p (x, y, z, 1) by the row-major matrix m.
void TransformPoint(const float* m, const float* p, float* out) {
    for (int r = 0; r < 3; r++) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
}

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool Normalize3(float* v) {
    const float length = sqrtf(Dot3(v, v));
    if (!(length > 0.0f)) return false;
    v[0] /= length, v[1] /= length, v[2] /= length;
    return true;
}

}  // namespace

int32_t UITruncateToInt(float value) { return ClampToInt(static_cast<double>(value)); }

String UIShownText(const String& text, bool localize) {
    if (!text.text) return String();
    return localize ? UILocalize(text.text) : text;
}

String UIFormatText(const char* format, va_list args) {
    char buffer[4096];
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(buffer, sizeof buffer, format, args);
    String result;
    if (length >= 0 && length < (int)sizeof buffer) {
        result.Assign(buffer);
    } else if (length >= 0) {
        char* large = static_cast<char*>(malloc((size_t)length + 1));
        if (large) {
            vsnprintf(large, (size_t)length + 1, format, again);
            result.Assign(large);
            free(large);
        } else {
            result.Assign(buffer);
        }
    }
    va_end(again);
    return result;
}

bool UIDeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

bool UIBlendPremultipliesColor(int32_t blend_mode) {
    return blend_mode >= UI_BLEND_MULTIPLY && blend_mode <= UI_BLEND_MIX_ADD;
}

UIComp::UIComp()
    : type(UICOMP_UNKNOWN),
      loaded_from_file(false),
      random_value(static_cast<float>(rand()) / 2147483647.0f),
      set_index(-1),
      save_to_ui_xml(true),
      save_dynamic_content_to_ui_xml(true),
      features_available(true),
      screen(nullptr),
      template_comp(nullptr),
      name_hash(0),
      parent(nullptr),
      relayout(true),
      placement_cache{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
      own_scale(1.0f),
      transform{},
      inverse_transform{},
      inherit_scale(true),
      inherit_angle(true),
      interactive(true),
      shortcut_key(0),
      can_be_accessed_with_gamepads(true),
      visible_for_control_interface(UI_CONTROL_NULL),
      custom_draw(false),
      control_mask(UI_PLAYER_ANY),
      selection_frame_pass(1),
      selection_priority(10),
      cache_mode(UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE),
      draw_mode(UI_DRAW_NORMAL),
      shader_effect(nullptr),
      alpha(1.0f),
      width(16.0f),
      height(16.0f),
      width_before_scaling(0.0f),
      height_before_scaling(0.0f),
      align(0),
      scale(1.0f),
      scale_multiplier(1.0f),
      ui_scale_modifier(0.0f),
      angle_x(0.0f),
      angle_y(0.0f),
      angle_z(0.0f),
      angle_offset_x(0.0f),
      angle_offset_y(0.0f),
      angle_offset_z(0.0f),
      hover_value(0.0f),
      hover_speed(3.0f),
      press_value(0.0f),
      press_speed(9.0f),
      expanded_hit_area(0.0f),
      active(true),
      position_x(0.0f),
      position_y(0.0f),
      position_z(0.0f),
      position_offset_x(0.0f),
      position_offset_y(0.0f),
      position_offset_z(0.0f),
      color{1.0f, 1.0f, 1.0f, 1.0f},
      scale_type(UI_SCALE_RELATIVE_TO_SCREEN_SIZE),
      localize(true),
      blend_mode(UI_BLEND_NORMAL),
      pixel_filter(UI_FILTER_LINEAR),
      user_pointer(nullptr),
      user_value(0),
      snd_over(nullptr),
      snd_press(nullptr),
      snd_release(nullptr),
      bm_selector(nullptr),
      last_focus_time(-1000),
      highlight_slot(nullptr),
      scale_type_factor(1.0f),
      final_scale(1.0f),
      visible(true),
      visibility_animation_state(0),
      visibility_value(1.0f),
      visibility_animation_time_multiplier(3.0f),
      never_release_resources_held(false) {}

// The references the component's sounds hold (one each: set by name or copied) go with it.
UIComp::~UIComp() {
    dr_audio_api_t* audio = dr ? dr->audio : nullptr;
    if (!audio || !audio->DR_Audio_ReleaseSound) return;
    for (dr_sound_t* sound : {snd_over, snd_press, snd_release}) {
        if (sound) audio->DR_Audio_ReleaseSound(sound);
    }
}

// ---- Kind names ----

const char* UIComp::GetTypeName(int32_t kind) {
    if (kind < 0 || kind >= UICOMP_TYPE_COUNT) return kKindNames[0].display_name;
    return kKindNames[kind].display_name;
}

UICompType UIComp::ParseTypeName(const char* text) {
    if (!text) return UICOMP_UNKNOWN;
    // The first letters are compared before the whole names (the names are upper-case).
    const char first = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
    for (int32_t kind = 1; kind < UICOMP_TYPE_COUNT; kind++) {
        if (kKindNames[kind].file_name[0] != first) continue;
        if (strcasecmp(text, kKindNames[kind].file_name) == 0) return static_cast<UICompType>(kind);
    }
    return UICOMP_UNKNOWN;
}

// ---- Shader effect ----

void UIComp::BeginShaderEffect() {
    if (!shader_effect) return;
    // The effect's parameter is the screen manager's phase, a clock from 0 to 1 that wraps
    // every second.
    const float phase = UIHost::Instance().phase;
    UIShaderEffects& effects = GetUIShaderEffects();
    effects.SetDrawKeys(shader_effect, screen, phase, this);
    effects.Bind(shader_effect);
}

void UIComp::EndShaderEffect() {
    if (!shader_effect) return;
    if (dr && dr->graphics) dr->graphics->DR_Graphics_SetShader(nullptr);
}

bool UIComp::NeedsScreenTexture() const { return shader_effect && GetUIShaderEffects().SamplesBackground(shader_effect); }

// ---- Input acceptance ----

bool UIComp::AcceptsPlayer(int32_t player) const {
    const int32_t mask = control_mask;
    if (mask == player || mask == UI_PLAYER_NONE || player == UI_PLAYER_NONE) return mask == player;
    return mask == UI_PLAYER_ANY || player == UI_PLAYER_ANY;
}

bool UIComp::IsAccessibleWith(int32_t control_interface) const {
    if (control_interface == UI_CONTROL_MOUSE) return true;
    for (const UIComp* comp = this; comp; comp = comp->parent) {
        if (!comp->can_be_accessed_with_gamepads) return false;
    }
    return true;
}

bool UIComp::IsInteractive() const { return interactive && IsVisible() && IsActive(); }

bool UIComp::IsActive() const {
    if (!active || visibility_animation_state == 2) return false;
    return parent ? parent->IsActive() : true;
}

bool UIComp::IsVisible() const {
    if (!visible) return false;
    if (visibility_animation_state == 2 && visibility_value <= 0.0f) return false;
    if (!features_available) return false;
    return parent ? parent->IsVisible() : true;
}

// ---- Visibility ----

void UIComp::SetVisible(bool on) {
    if (on != visible) {
        relayout = true;
        MarkAncestorsForRelayout();
    }
    visible = on;
    visibility_animation_state = 0;
    visibility_value = on ? 1.0f : 0.0f;
}

void UIComp::SetVisibleWithAnimation(bool on) {
    visibility_animation_state = on ? 1 : 2;
    if (on != visible) {
        relayout = true;
        MarkAncestorsForRelayout();
    }
    // Showing counts as visible at once; hiding keeps "visible" until the value reaches 0.
    if (on) visible = true;
}

void UIComp::SetAlign(int32_t flags) {
    if (flags == align) return;
    align = flags;
    MarkForRelayout();
}

void UIComp::SetLocalize(bool on) {
    localize = on;
    UpdateText();
}

// ---- Marks ----

void UIComp::MarkForRelayout() {
    MarkAncestorsForRelayout();
    relayout = true;
    MarkDescendantsForRelayout();
}

void UIComp::MarkAncestorsForRelayout() {
    for (UIComp* comp = parent; comp; comp = comp->parent) comp->relayout = true;
}

void UIComp::MarkDescendantsForRelayout() {
    for (UIComp* child : children) {
        child->relayout = true;
        child->MarkDescendantsForRelayout();
    }
}

void UIComp::UpdateNameHash() { name_hash = static_cast<int32_t>(DRI_HashName(name.text)); }

// ---- Tree ----

void UIComp::SetParent(UIComp* new_parent) {
    if (parent) {
        parent->children.Remove(this);
        parent->UpdateLayout();
        parent->relayout = true;
    }
    parent = new_parent;
    if (!new_parent) return;
    Array<UIComp*>& siblings = new_parent->children;
    int insert_at = siblings.Count();
    for (int i = 0; i < siblings.Count(); i++) {
        UIComp* child = siblings[i];
        child->UpdateLayout();
        child->relayout = true;
        if (child->set_index > set_index) {
            insert_at = i;
            break;
        }
    }
    const int old_count = siblings.Count();
    siblings.Add(this);
    if (siblings.Count() == old_count + 1) {
        for (int i = old_count; i > insert_at; i--) siblings[i] = siblings[i - 1];
        siblings[insert_at] = this;
    }
    new_parent->UpdateLayout();
    new_parent->relayout = true;
}

UIComp* UIComp::FindDescendant(const char* wanted_name) const {
    if (!wanted_name) return nullptr;
    const int32_t hash = static_cast<int32_t>(DRI_HashName(wanted_name));
    for (UIComp* child : children) {
        if (child->name_hash == hash && strcmp(child->name.c_str(), wanted_name) == 0) return child;
        if (UIComp* found = child->FindDescendant(wanted_name)) return found;
    }
    return nullptr;
}

bool UIComp::IsAncestorOf(const UIComp* comp) const {
    if (!comp) return false;
    for (const UIComp* up = comp->parent; up; up = up->parent) {
        if (up == this) return true;
    }
    return false;
}

UIComp* UIComp::FindAncestorOfType(int32_t kind) const {
    for (UIComp* up = parent; up; up = up->parent) {
        if (up->type == kind) return up;
    }
    return nullptr;
}

UIComp* UIComp::FindClippingTouchField() const {
    for (UIComp* up = parent; up; up = up->parent) {
        if (up->type != UICOMP_TOUCHFIELD) continue;
        const UICompTouchField* field = dynamic_cast<const UICompTouchField*>(up);
        if (field && field->clip_children) return up;
    }
    return nullptr;
}

// ---- Placement and scale ----

bool UIComp::UpdatePlacement() {
    own_scale = scale_multiplier * (scale * GetUIScaleFactor());
    const float placement[7] = {position_x + position_offset_x, position_y + position_offset_y,
                                position_z + position_offset_z, angle_x + angle_offset_x,
                                angle_y + angle_offset_y,       angle_z + angle_offset_z,
                                own_scale};
    if (memcmp(placement, placement_cache, sizeof(placement)) != 0) {
        memcpy(placement_cache, placement, sizeof(placement));
        relayout = true;
        MarkDescendantsForRelayout();
    }
    return relayout;
}

float UIComp::GetUIScaleFactor() const {
    return 1.0f + ui_scale_modifier * UIHost::Instance().ui_scale_modifier;
}

float UIComp::GetInheritedScale() const {
    float result = own_scale;
    if (inherit_scale && parent) result *= parent->GetInheritedScale();
    return result;
}

float UIComp::GetInheritedAngle() const {
    float result = angle_z + angle_offset_z;
    if (inherit_angle && parent) result += parent->GetInheritedAngle();
    return result;
}

void UIComp::CoverVirtualScreen() {
    const UIHost& manager = UIHost::Instance();
    width = static_cast<float>(manager.virtual_width);
    height = static_cast<float>(manager.virtual_height);
    width_before_scaling = final_scale != 0.0f ? width / final_scale : 0.0f;
    height_before_scaling = final_scale != 0.0f ? height / final_scale : 0.0f;
}

namespace {

// The touch field a component is, or null (a plain component of the kind has no scroll).
const UICompTouchField* AsTouchField(const UIComp* comp) {
    if (!comp || comp->type != UICOMP_TOUCHFIELD) return nullptr;
    return dynamic_cast<const UICompTouchField*>(comp);
}

// Where a component's anchor stands from its root's anchor in design units (sizes before any
// scale-type factor): from its own and its ancestors' places and design sizes, as the placement
// draws it at a root factor of 1. Unlike the laid-out sizes, this does not depend on the factor
// any of them was last laid out at (before a resize, or before their root's factor moved).
void DesignAnchor(const UIComp* comp, float* x, float* y) {
    *x = 0.0f;
    *y = 0.0f;
    const UIComp* parent = comp->parent;
    if (!parent) return;
    float ox, oy;
    DesignAnchor(parent, &ox, &oy);
    const float scale = parent->GetInheritedScale();
    float dx = (comp->position_x + comp->position_offset_x) * parent->width_before_scaling * scale;
    float dy = (comp->position_y + comp->position_offset_y) * parent->height_before_scaling * scale;
    if (const UICompTouchField* field = AsTouchField(parent)) {
        dx -= field->axis[0].value * scale;
        dy -= field->axis[1].value * scale;
    }
    if (comp->inherit_angle) {
        const float a = parent->GetInheritedAngle();
        if (a != 0.0f) {
            const float c = cosf(a), s = sinf(a);
            const float rx = c * dx - s * dy, ry = s * dx + c * dy;
            dx = rx;
            dy = ry;
        }
    }
    *x = ox + dx;
    *y = oy + dy;
}

// The largest factor at which a root component still fits the window at its place, from its size
// and anchor as last laid out; a root without a size sets no bound.
float RootFitFactor(const UIComp* root, float screen_w, float screen_h, float bound) {
    const float w = root->width_before_scaling * root->own_scale, h = root->height_before_scaling * root->own_scale;
    if (!(w > 0.0f) || !(h > 0.0f)) return bound;
    // The share of the size left of and above the anchor, and where the anchor stands.
    const float before_x = (root->align & UI_ALIGN_RIGHT) ? 1.0f : (root->align & UI_ALIGN_HCENTER) ? 0.5f : 0.0f;
    const float before_y = (root->align & UI_ALIGN_BOTTOM) ? 1.0f : (root->align & UI_ALIGN_VCENTER) ? 0.5f : 0.0f;
    const float anchor_x = (root->position_x + root->position_offset_x) * screen_w;
    const float anchor_y = (root->position_y + root->position_offset_y) * screen_h;
    float factor = bound;
    if (before_x > 0.0f) factor = fminf(factor, anchor_x / (before_x * w));
    if (before_x < 1.0f) factor = fminf(factor, (screen_w - anchor_x) / ((1.0f - before_x) * w));
    if (before_y > 0.0f) factor = fminf(factor, anchor_y / (before_y * h));
    if (before_y < 1.0f) factor = fminf(factor, (screen_h - anchor_y) / ((1.0f - before_y) * h));
    return factor;
}

// The largest factor at which a drawn component still lies inside the window, growing with its
// root's factor about the root's anchor: its rectangle in design units from the root's anchor,
// so a layout left from another size or another factor measures as the one it will get.
float PlacedFitFactor(const UIComp* comp, float screen_w, float screen_h, float bound) {
    const UIComp* root = comp;
    while (root->parent) root = root->parent;
    const float scale = comp->GetInheritedScale();
    const float size[2] = {comp->width_before_scaling * scale, comp->height_before_scaling * scale};
    if (!(size[0] > 0.0f) || !(size[1] > 0.0f)) return bound;
    const float anchor[2] = {(root->position_x + root->position_offset_x) * screen_w,
                             (root->position_y + root->position_offset_y) * screen_h};
    float at[2];
    DesignAnchor(comp, &at[0], &at[1]);
    const float before[2] = {(comp->align & UI_ALIGN_RIGHT) ? 1.0f : (comp->align & UI_ALIGN_HCENTER) ? 0.5f : 0.0f,
                             (comp->align & UI_ALIGN_BOTTOM) ? 1.0f : (comp->align & UI_ALIGN_VCENTER) ? 0.5f : 0.0f};
    const float window[2] = {screen_w, screen_h};
    float factor = bound;
    for (int axis = 0; axis < 2; axis++) {
        const float low = at[axis] - before[axis] * size[axis], high = low + size[axis];
        if (low < 0.0f) factor = fminf(factor, anchor[axis] / -low);
        if (high > 0.0f) factor = fminf(factor, (window[axis] - anchor[axis]) / high);
    }
    return factor;
}

// The largest factor at which two root components apart at the ordinary factor stay apart (each
// grows about its anchor); two that overlap at the ordinary factor set no bound.
float ApartFactor(const UIComp* a, const UIComp* b, float ordinary, float screen_w, float screen_h, float bound) {
    const float sizes[2][2] = {{a->width_before_scaling * a->own_scale, a->height_before_scaling * a->own_scale},
                               {b->width_before_scaling * b->own_scale, b->height_before_scaling * b->own_scale}};
    const UIComp* comps[2] = {a, b};
    float anchor[2][2], before[2][2];
    for (int k = 0; k < 2; k++) {
        const UIComp* c = comps[k];
        anchor[k][0] = (c->position_x + c->position_offset_x) * screen_w;
        anchor[k][1] = (c->position_y + c->position_offset_y) * screen_h;
        before[k][0] = (c->align & UI_ALIGN_RIGHT) ? 1.0f : (c->align & UI_ALIGN_HCENTER) ? 0.5f : 0.0f;
        before[k][1] = (c->align & UI_ALIGN_BOTTOM) ? 1.0f : (c->align & UI_ALIGN_VCENTER) ? 0.5f : 0.0f;
    }
    float apart_until = 0.0f;
    for (int axis = 0; axis < 2; axis++) {
        for (int first = 0; first < 2; first++) {
            const int second = 1 - first;
            // The gap from the first's far edge to the second's near edge shrinks by "closing" a
            // unit of factor.
            const float distance = anchor[second][axis] - anchor[first][axis];
            const float closing =
                before[second][axis] * sizes[second][axis] + (1.0f - before[first][axis]) * sizes[first][axis];
            if (!(closing > 0.0f) || distance - ordinary * closing < 0.0f) continue;
            apart_until = fmaxf(apart_until, distance / closing);
        }
    }
    return apart_until > 0.0f ? fminf(bound, apart_until) : bound;
}

// The roots a grown layout keeps apart: buttons, and panels the layout hangs parts from (two
// groups of a layout side by side on a wide window, one above the other on one held upright).
bool IsKeptApart(const UIComp* root) { return root->type == UICOMP_BUTTON || root->children.Count() > 0; }

// The narrow-screen rule of RELATIVE_TO_SCREEN_SIZE. On a window narrower than it is tall a layout
// made for the landscape reference would be drawn at the width's share of it (0.56 on a 720x1280
// phone), its text too small to read. There a screen's layout grows with the window's smaller side
// against the reference's smaller side, as far as every shown root component of the layout still
// fits the window at its place, as does everything hung from it, and no two root buttons or
// panels apart before come to overlap, never below the ordinary factor. The roots of a layout
// share the factor, so frames, plates and the texts laid over them keep their proportions, and
// descendants of the same scale type take their root's.
float NarrowScreenFactor(const UIComp* comp, float ordinary, float screen_w, float screen_h, float reference_w,
                         float reference_h) {
    if (screen_w >= screen_h || reference_w <= 0.0f || reference_h <= 0.0f) return ordinary;
    const UIComp* root = comp;
    while (root->parent) root = root->parent;
    if (root != comp) {
        return root->scale_type == UI_SCALE_RELATIVE_TO_SCREEN_SIZE && root->scale_type_factor > ordinary
                   ? root->scale_type_factor
                   : ordinary;
    }
    const float target = fminf(screen_w, screen_h) / fminf(reference_w, reference_h);
    if (!(target > ordinary)) return ordinary;
    float factor = RootFitFactor(comp, screen_w, screen_h, target);
    const UISet* set = GetScreenUISet(comp->screen);
    for (int i = 0; set && i < set->GetComponentCount(); i++) {
        const UIComp* other = set->GetComponent(i);
        if (!other || other->scale_type != UI_SCALE_RELATIVE_TO_SCREEN_SIZE || !other->IsVisible()) continue;
        if (other->parent) {
            // A drawn descendant of a root the rule grows must fit too (a column of boxes hung
            // from an aligner reaches past its root's own size); one scrolling in a clipping
            // touch field shows only inside the field, which is held to the window itself.
            if (other->FindClippingTouchField()) continue;
            const UIComp* top = other->parent;
            while (top->parent) top = top->parent;
            if (top->scale_type == UI_SCALE_RELATIVE_TO_SCREEN_SIZE) {
                factor = PlacedFitFactor(other, screen_w, screen_h, factor);
            }
            continue;
        }
        factor = RootFitFactor(other, screen_w, screen_h, factor);
        if (!IsKeptApart(other)) continue;
        for (int j = i + 1; j < set->GetComponentCount(); j++) {
            const UIComp* second = set->GetComponent(j);
            if (!second || second->parent || !IsKeptApart(second) || !second->visible ||
                second->scale_type != UI_SCALE_RELATIVE_TO_SCREEN_SIZE) {
                continue;
            }
            factor = ApartFactor(other, second, ordinary, screen_w, screen_h, factor);
        }
    }
    factor = factor > ordinary ? factor : ordinary;
    // A root laid out before the factor moved (a text set since, a box made) takes it at its next
    // layout, so the layout's roots come to agree.
    for (int i = 0; set && i < set->GetComponentCount(); i++) {
        UIComp* other = set->GetComponent(i);
        if (other && other != comp && !other->parent && other->scale_type == UI_SCALE_RELATIVE_TO_SCREEN_SIZE &&
            fabsf(other->scale_type_factor - factor) > 1e-3f) {
            other->MarkForRelayout();
        }
    }
    return factor;
}

}  // namespace

float UIComp::UpdateScale() {
    own_scale = scale * scale_multiplier * GetUIScaleFactor();
    const UIHost& sm = UIHost::Instance();
    const float screen_w = static_cast<float>(sm.virtual_width);
    const float screen_h = static_cast<float>(sm.virtual_height);
    const float reference_w = static_cast<float>(sm.reference_width);
    const float reference_h = static_cast<float>(sm.reference_height);
    // A component without a size has no screen-fitting factor (it would be infinite).
    const bool sized = width > 0.0f && height > 0.0f;
    float factor = 1.0f;
    switch (scale_type) {
        case UI_SCALE_FIT_INSIDE_SCREEN:
            if (sized) factor = fminf(screen_w / width, screen_h / height);
            break;
        case UI_SCALE_FIT_TO_COVER_SCREEN:
            if (sized) factor = fmaxf(screen_w / width, screen_h / height);
            break;
        case UI_SCALE_FIT_TO_SCREEN_HEIGHT:
            if (sized) factor = screen_h / height;
            break;
        case UI_SCALE_RELATIVE_TO_SCREEN_WIDTH: factor = screen_w / reference_w; break;
        case UI_SCALE_RELATIVE_TO_SCREEN_HEIGHT: factor = screen_h / reference_h; break;
        case UI_SCALE_RELATIVE_TO_SCREEN_SIZE:
            factor = NarrowScreenFactor(this, fminf(screen_w / reference_w, screen_h / reference_h), screen_w, screen_h,
                                        reference_w, reference_h);
            // The descendants take their factor from their root: a root whose factor moved has
            // them laid out again, or they keep sizes of the old factor at places of the new.
            if (!parent && fabsf(factor - scale_type_factor) > 1e-3f) MarkDescendantsForRelayout();
            break;
        default: factor = 1.0f; break;  // UNKNOWN, ACTUAL_SIZE, STRETCH_TO_COVER_SCREEN
    }
    scale_type_factor = factor;
    final_scale = factor * GetInheritedScale();
    return final_scale;
}

void UIComp::ToParentFraction(float dx, float dy, float* fx, float* fy, float* parent_width,
                              float* parent_height) const {
    float pw, ph;
    if (parent) {
        pw = parent->width;
        ph = parent->height;
    } else {
        const UIHost& sm = UIHost::Instance();
        pw = static_cast<float>(sm.virtual_width);
        ph = static_cast<float>(sm.virtual_height);
    }
    if (fx) *fx = dx / pw;
    if (fy) *fy = dy / ph;
    if (parent_width) *parent_width = pw;
    if (parent_height) *parent_height = ph;
}

float UIComp::GetFinalAlpha(float* own_visibility) const {
    float result = 1.0f;
    for (const UIComp* comp = this; comp; comp = comp->parent) result *= comp->alpha * comp->visibility_value;
    if (own_visibility) *own_visibility = visibility_value;
    return result;
}

// ---- Transforms ----

namespace {

// The translation of a component's placement (T): position as fractions of the parent's
// unscaled size times its scale-type factor, or of the virtual screen at the root.
void PlacementTranslation(const UIComp* comp, float* tx, float* ty, float* tz) {
    const UIHost& sm = UIHost::Instance();
    const float px = comp->position_x + comp->position_offset_x;
    const float py = comp->position_y + comp->position_offset_y;
    const float pz = comp->position_z + comp->position_offset_z;
    if (comp->parent) {
        *tx = px * comp->parent->width_before_scaling * comp->parent->scale_type_factor;
        *ty = py * comp->parent->height_before_scaling * comp->parent->scale_type_factor;
        // A touch-field parent shows its content plane from its scroll values on.
        if (const UICompTouchField* field = AsTouchField(comp->parent)) {
            const float inherited = comp->GetInheritedScale();
            const float k = inherited != 0.0f ? comp->own_scale / inherited * field->final_scale : 0.0f;
            *tx -= k * field->axis[0].value;
            *ty -= k * field->axis[1].value;
        }
    } else {
        *tx = px * static_cast<float>(sm.virtual_width);
        *ty = py * static_cast<float>(sm.virtual_height);
    }
    *tz = pz * sm.minimum_dimension;
}

}  // namespace

void UIComp::CalculateLocalMatrix(float* out) const {
    float tx, ty, tz;
    PlacementTranslation(this, &tx, &ty, &tz);
    BuildPlacementMatrix(out, tx, ty, tz, own_scale * scale_type_factor, angle_x + angle_offset_x,
                         angle_y + angle_offset_y, angle_z + angle_offset_z);
    float ax = (align & UI_ALIGN_RIGHT) ? -1.0f : 0.0f;
    if (align & UI_ALIGN_HCENTER) ax -= 0.5f;
    float ay = (align & UI_ALIGN_BOTTOM) ? -1.0f : 0.0f;
    if (align & UI_ALIGN_VCENTER) ay -= 0.5f;
    if (ax != 0.0f || ay != 0.0f) {
        float a[16];
        SetTranslation(a, width_before_scaling * ax, height_before_scaling * ay, 0.0f);
        MultiplyInto(out, a);
    }
}

namespace {

// The parent matrix of comp into out; whether it is T S alone (see BuildPlacementMatrix).
bool ParentMatrix(const UIComp* comp, float* out) {
    float tx, ty, tz;
    PlacementTranslation(comp, &tx, &ty, &tz);
    return BuildPlacementMatrix(out, tx, ty, tz, comp->own_scale, comp->angle_x + comp->angle_offset_x,
                                comp->angle_y + comp->angle_offset_y, comp->angle_z + comp->angle_offset_z);
}

}  // namespace

void UIComp::CalculateParentMatrix(float* out) const { ParentMatrix(this, out); }

void UIComp::CalculateTransform(float* out) const {
    const UIHost& sm = UIHost::Instance();
    // Built from the local matrix outwards: each ancestor's parent matrix is put in front.
    CalculateLocalMatrix(out);
    float p[16];
    for (const UIComp* up = parent; up; up = up->parent) {
        if (ParentMatrix(up, p)) {
            MultiplyByPlacement(p, out);
        } else {
            MultiplyMatrices4x4(out, p, out);
        }
    }
    // The screen offset is a translation with scale 1.
    if (BuildPlacementMatrix(p, sm.offset_x, sm.offset_y, 0.3f * sm.minimum_dimension, 1.0f, 0.0f, 0.0f, 0.0f)) {
        MultiplyByPlacement(p, out);
    } else {
        SetTranslation(p, sm.offset_x, sm.offset_y, 0.3f * sm.minimum_dimension);
        MultiplyMatrices4x4(out, p, out);
    }
}

void UIComp::UpdateTransform() {
    CalculateTransform(transform);
    memcpy(inverse_transform, transform, sizeof(transform));
    InvertMatrix4(inverse_transform);
}

void UIComp::PushTransform() {
    if (!dr || !dr->graphics) return;
    const float zero = 0.0f;
    dr->graphics->DR_Graphics_SetDepthDefault(&zero);
    dr_matrix4_t m;
    memcpy(m.m, transform, sizeof(m.m));
    dr->graphics->DR_Graphics_PushWorldTransform(&m);
}

void UIComp::PopTransform() {
    if (!dr || !dr->graphics) return;
    dr->graphics->DR_Graphics_PopWorldTransform();
}

// ---- Screen position, depth and extent ----

void UIComp::GetScreenPosition(float* x, float* y) const {
    float sx, sy;
    if (parent) {
        float ox, oy;
        parent->GetScreenPosition(&ox, &oy);
        sx = ox + parent->width * (position_x + position_offset_x);
        sy = oy + parent->height * (position_y + position_offset_y);
        if (const UICompTouchField* field = AsTouchField(parent)) {
            sx -= field->axis[0].value * field->final_scale;
            sy -= field->axis[1].value * field->final_scale;
        }
        if (inherit_angle) {
            const float a = parent->GetInheritedAngle();
            if (a != 0.0f) {
                const float c = cosf(a), s = sinf(a);
                const float dx = sx - ox, dy = sy - oy;
                sx = ox + c * dx - s * dy;
                sy = oy + s * dx + c * dy;
            }
        }
    } else {
        const UIHost& sm = UIHost::Instance();
        sx = sm.offset_x + (position_x + position_offset_x) * static_cast<float>(sm.virtual_width);
        sy = sm.offset_y + (position_y + position_offset_y) * static_cast<float>(sm.virtual_height);
    }
    if (x) *x = sx;
    if (y) *y = sy;
}

float UIComp::GetScreenDepth() const {
    const float unit = UIHost::Instance().minimum_dimension;
    if (parent) return parent->GetScreenDepth() + unit * (position_z + position_offset_z);
    return unit * (position_z + 0.3f + position_offset_z);
}

void UIComp::GetTopLeft(float* x, float* y) const {
    float sx, sy;
    GetScreenPosition(&sx, &sy);
    if (align & UI_ALIGN_HCENTER) sx -= width * 0.5f;
    if (align & UI_ALIGN_RIGHT) sx -= width;
    if (align & UI_ALIGN_VCENTER) sy -= height * 0.5f;
    if (align & UI_ALIGN_BOTTOM) sy -= height;
    if (x) *x = sx;
    if (y) *y = sy;
}

void UIComp::GetCenter(float* x, float* y) const {
    const float a = GetInheritedAngle();
    float cx, cy;
    if (fabsf(a) < 1e-6f) {
        GetTopLeft(&cx, &cy);
        cx += width * 0.5f;
        cy += height * 0.5f;
    } else {
        float px, py;
        GetScreenPosition(&px, &py);
        const float c = cosf(a), s = sinf(a);
        const float w = width, h = height;
        cx = px + (w * c - h * s) * 0.5f;
        cy = py + (w * s + h * c) * 0.5f;
        if (align & UI_ALIGN_HCENTER) cx -= w * c * 0.5f, cy -= w * s * 0.5f;
        if (align & UI_ALIGN_RIGHT) cx -= w * c, cy -= w * s;
        if (align & UI_ALIGN_VCENTER) cx -= -h * s * 0.5f, cy -= h * c * 0.5f;
        if (align & UI_ALIGN_BOTTOM) cx -= -h * s, cy -= h * c;
    }
    if (x) *x = cx;
    if (y) *y = cy;
}

void UIComp::GetRotatedExtent(float* extent_width, float* extent_height) const {
    const float a = GetInheritedAngle();
    const float c = fabsf(cosf(a)), s = fabsf(sinf(a));
    if (extent_width) *extent_width = width * c + height * s;
    if (extent_height) *extent_height = width * s + height * c;
}

// ---- Hit tests ----

bool UIComp::ContainsPoint(float x, float y) const {
    const UIHost& sm = UIHost::Instance();
    float world[4];
    sm.UnprojectToUI(x, y, world);
    const float* eye = sm.ui_eye;
    float direction[3] = {world[0] - eye[0], world[1] - eye[1], world[2] - eye[2]};
    if (!Normalize3(direction)) return false;
    // The component's plane: through the transform's translation, normal along its z axis.
    const float origin[3] = {transform[3], transform[7], transform[11]};
    float normal[3] = {transform[2], transform[6], transform[10]};
    if (!Normalize3(normal)) return false;
    const float facing = Dot3(normal, direction);
    if (!(facing > 1e-6f)) return false;
    const float to_plane[3] = {origin[0] - eye[0], origin[1] - eye[1], origin[2] - eye[2]};
    const float t = Dot3(normal, to_plane) / facing;
    if (!(t >= 0.0f)) return false;
    const float hit[3] = {eye[0] + t * direction[0], eye[1] + t * direction[1], eye[2] + t * direction[2]};
    float local[3];
    TransformPoint(inverse_transform, hit, local);
    return local[0] >= 0.0f && local[0] <= width_before_scaling && local[1] >= 0.0f &&
           local[1] <= height_before_scaling;
}

bool UIComp::ContainsPointWithRadius(float x, float y, float radius) const {
    const float r = final_scale * radius;
    const float offsets[9][2] = {{r, r},  {0, r},  {-r, r},  {r, 0},  {0, 0},
                                 {-r, 0}, {r, -r}, {0, -r}, {-r, -r}};
    for (const auto& offset : offsets) {
        if (ContainsPoint(x + offset[0], y + offset[1])) return true;
    }
    return false;
}

bool UIComp::IsInsideClipArea() const {
    UIComp* field = FindClippingTouchField();
    if (!field || custom_draw) return true;
    // The centre of the unscaled rectangle taken through the transform.
    const float local_center[3] = {width_before_scaling * 0.5f, height_before_scaling * 0.5f, 0.0f};
    float center[3];
    TransformPoint(transform, local_center, center);
    const float r = fmaxf(width, height) * 0.7072f;
    float left, top;
    field->GetTopLeft(&left, &top);
    const UICompTouchField* touch_field = static_cast<const UICompTouchField*>(field);
    const float right = left + touch_field->visible_size[0] * field->final_scale;
    const float bottom = top + touch_field->visible_size[1] * field->final_scale;
    return center[0] + r >= left && center[0] - r <= right && center[1] + r >= top && center[1] - r <= bottom;
}

// ---- Per-frame animation ----

void UICompStepAnimation(UIComp* comp, float dt, bool hovered, bool pressed) {
    if (!comp) return;
    if (!comp->IsVisible() && comp->visibility_animation_state != 1) {
        comp->hover_value = 0.0f;
        comp->press_value = 0.0f;
        return;
    }
    if (comp->IsInteractive() && hovered) {
        comp->hover_value += comp->hover_speed * dt;
        comp->press_value += (pressed ? 1.0f : -1.0f) * comp->press_speed * dt;
    } else {
        comp->hover_value -= comp->hover_speed * dt;
        comp->press_value -= comp->press_speed * dt;
    }
    comp->hover_value = fminf(fmaxf(comp->hover_value, 0.0f), 1.0f);
    comp->press_value = fminf(fmaxf(comp->press_value, 0.0f), 1.0f);

    switch (comp->visibility_animation_state) {
        case 1:
            comp->visibility_value += comp->visibility_animation_time_multiplier * dt;
            if (comp->visibility_value >= 1.0f) comp->SetVisible(true);
            break;
        case 2:
            comp->visibility_value -= comp->visibility_animation_time_multiplier * dt;
            if (comp->visibility_value <= 0.0f) comp->SetVisible(false);
            break;
        default: comp->visibility_value = comp->visible ? 1.0f : 0.0f; break;
    }
    comp->Update(dt);
}
