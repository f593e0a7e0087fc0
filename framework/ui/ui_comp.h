// The base class of every UI component: identity and kind, the place in the component tree,
// placement with its cached transform, colour and visibility, interaction flags, sounds and
// the property operations through the per-kind property registry. Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

struct dr_bitmap_t;
struct dr_sound_t;
struct dr_event_t;
class Screen;
class ShaderEffect;
class DMNode;
class UIValue;
struct ScreenPointer;
struct UICompPropertyEntry;

// The component kinds; the UI-file names are the upper-case forms of the display names.
enum UICompType : int32_t {
    UICOMP_UNKNOWN = 0,
    UICOMP_ALIGNER = 1,
    UICOMP_BUTTON = 2,
    UICOMP_CHECKBOX = 3,
    UICOMP_EDITBOX = 4,
    UICOMP_EMITTER = 5,
    UICOMP_IMAGE = 6,
    UICOMP_LIGHT = 7,
    UICOMP_LISTBOX = 8,
    UICOMP_MARKER = 9,
    UICOMP_MODEL = 10,
    UICOMP_NINEPATCH = 11,
    UICOMP_PATH = 12,
    UICOMP_RECTANGLE = 13,
    UICOMP_SCRIPTABLE = 14,
    UICOMP_SLIDER = 15,
    UICOMP_TEXTBOX = 16,
    UICOMP_TOUCHFIELD = 17,
    UICOMP_WARPGRID = 18,
    UICOMP_DROPDOWNLIST = 19,
    UICOMP_SOUNDSOURCE = 20,
    UICOMP_SHADERFILTER = 21,
    UICOMP_CODEEDITOR = 22,
    UICOMP_TYPE_COUNT = 23
};

// "align" and text alignment bits.
enum : int32_t {
    UI_ALIGN_RIGHT = 1,
    UI_ALIGN_BOTTOM = 2,
    UI_ALIGN_VCENTER = 4,
    UI_ALIGN_HCENTER = 8
};

// "scale_type".
enum UIScaleType : int32_t {
    UI_SCALE_UNKNOWN = 0,
    UI_SCALE_ACTUAL_SIZE = 1,
    UI_SCALE_FIT_INSIDE_SCREEN = 2,
    UI_SCALE_FIT_TO_COVER_SCREEN = 3,
    UI_SCALE_FIT_TO_SCREEN_HEIGHT = 4,
    UI_SCALE_STRETCH_TO_COVER_SCREEN = 5,
    UI_SCALE_RELATIVE_TO_SCREEN_WIDTH = 6,
    UI_SCALE_RELATIVE_TO_SCREEN_HEIGHT = 7,
    UI_SCALE_RELATIVE_TO_SCREEN_SIZE = 8
};

// "cache_mode": when a component's resources are acquired and released.
enum UICacheMode : int32_t {
    UI_CACHE_PRELOAD = 0,
    UI_CACHE_LOAD_ON_ENTER_NEVER_RELEASE = 1,
    UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE = 2
};

// "draw_mode".
enum UIDrawMode : int32_t {
    UI_DRAW_NORMAL = 0,
    UI_DRAW_MIRRORED_VERTICAL = 1,
    UI_DRAW_MIRRORED_HORIZONTAL = 2
};

// "control_mask": which player may use a component.
enum UIControlMask : int32_t {
    UI_PLAYER_1 = 0,
    UI_PLAYER_2 = 1,
    UI_PLAYER_3 = 2,
    UI_PLAYER_4 = 3,
    UI_PLAYER_ANY = 4,
    UI_PLAYER_NONE = 5
};

// Control-interface kinds and groups ("visible_for_control_interface", requirements).
enum UIControlInterface : int32_t {
    UI_CONTROL_NULL = 0,
    UI_CONTROL_MOUSE = 1,
    UI_CONTROL_TOUCH = 2,
    UI_CONTROL_GAMEPAD = 3,
    UI_CONTROL_KEYBOARD = 4,
    UI_CONTROL_GROUP_POINTER_BASED = 5,
    UI_CONTROL_GROUP_SELECTOR_BASED = 6,
    UI_CONTROL_GROUP_MOUSE_KEYBOARD = 7,
    UI_CONTROL_GROUP_MOUSE_KEYBOARD_TOUCH = 8
};

// "blend_mode" values 5 to 8 premultiply the drawing colour by the drawing alpha.
enum : int32_t {
    UI_BLEND_NULL = 0,
    UI_BLEND_NORMAL = 1,
    UI_BLEND_ADDITIVE = 2,
    UI_BLEND_REPLACE = 3,
    UI_BLEND_SUBTRACTIVE = 4,
    UI_BLEND_MULTIPLY = 5,
    UI_BLEND_MULTIPLY_2X = 6,
    UI_BLEND_MULTIPLY_ADD = 7,
    UI_BLEND_MIX_ADD = 8
};

// "pixel_filter".
enum : int32_t {
    UI_FILTER_NULL = 0,
    UI_FILTER_POINT = 1,
    UI_FILTER_LINEAR = 2,
    UI_FILTER_ANISOTROPIC = 3
};

// Resource-state modes of UIComp::ChangeResourceState.
enum : int32_t {
    UI_RESOURCES_ACQUIRE = 2,
    UI_RESOURCES_RELEASE = 3
};

// The drawing colour of a component with drawing alpha a: "color" red, green and blue,
// multiplied by a for the blend modes MULTIPLY to MIX_ADD.
bool UIBlendPremultipliesColor(int32_t blend_mode);

// Takes one reference on a component bitmap (mode 2 of a resource change): a bitmap holding
// more than 4 references only has its count raised, else it is loaded again by name with the
// screen manager's bitmap cache mode (the same entry comes back, its pixels reloaded when they
// were dropped). Null members and handles do nothing.
void UIAcquireComponentBitmap(dr_bitmap_t** member);

// Truncation towards zero; values outside the int32 range (and NaN, which gives 0) are held at
// the range's ends instead of giving an undefined conversion.
int32_t UITruncateToInt(float value);

// printf-style text of the components' text setters: into a 4096-byte buffer first, a longer
// result formatted again whole (out of memory keeps what fitted); a formatting error gives an
// empty text.
String UIFormatText(const char* format, va_list args);
// The text a component shows for its text: its translation when localize is set, else the
// text itself; null when the text is null.
String UIShownText(const String& text, bool localize);

// Whether the engine runs in developer mode.
bool UIDeveloperMode();

// While one lives on a thread, UIComp::WriteProperties there makes the text of a template's
// property once and reuses it: for the writing of a whole UI file, during which no template
// changes. A scope opened inside another one changes nothing.
class UITemplateTextScope {
public:
    UITemplateTextScope();
    ~UITemplateTextScope();
    UITemplateTextScope(const UITemplateTextScope&) = delete;
    UITemplateTextScope& operator=(const UITemplateTextScope&) = delete;

private:
    bool opened_;
};

class UIComp {
public:
    UIComp();
    virtual ~UIComp();
    UIComp(const UIComp&) = delete;
    UIComp& operator=(const UIComp&) = delete;

    // Display names ("Button", "NinePatch", ...); "Unknown" outside 0..22.
    static const char* GetTypeName(int32_t kind);
    // Case-insensitive against the upper-case names ALIGNER..CODEEDITOR; null, "UNKNOWN" and
    // unknown names give UICOMP_UNKNOWN.
    static UICompType ParseTypeName(const char* text);
    // A new component of the kind's class with its defaults (null for UNKNOWN and kinds outside
    // 1..22); no name, no template.
    static UIComp* CreateOfType(int32_t kind);

    // ---- Virtual operations, in the order of the class's table. ----
    virtual void BeginShaderEffect();
    virtual void EndShaderEffect();
    virtual void SetPropertyValueFromString(const char* property_name, const char* text);
    virtual String GetPropertyValueAsString(const char* property_name);
    virtual bool IsDrawnWithTransform() const { return true; }
    virtual void OnComponentRemoved(UIComp* removed) { (void)removed; }
    virtual bool IsCapturingInput() const { return false; }
    virtual bool BlocksBackAction() const { return false; }
    virtual const char* GetCursorName() const { return "FINGER_POINT"; }
    virtual UIComp* Clone(const char* new_name);
    virtual bool AcceptsPlayer(int32_t player) const;
    virtual bool IsAccessibleWith(int32_t control_interface) const;
    virtual bool CanResizeWidth() const { return false; }
    virtual bool CanResizeHeight() const { return false; }
    virtual void SetSize(float new_width, float new_height) { (void)new_width, (void)new_height; }
    virtual void Update(float dt) { (void)dt; }
    virtual void Draw() {}
    virtual void OnRefreshed() {}
    virtual void ChangeResourceState(int32_t mode) { (void)mode; }
    virtual void OnSelected(ScreenPointer* pointer) { (void)pointer; }
    virtual void OnDeselected() {}
    virtual void ResizeToDesignerPointer(float dt) { (void)dt; }
    virtual bool HandleDesignerEvent(const dr_event_t* event) { (void)event; return false; }
    virtual void WriteProperties(String* buffer);
    virtual void Refresh();
    virtual void ReadProperties(const DMNode* node);
    virtual void GetScreenPosition(float* x, float* y) const;
    virtual float GetScreenDepth() const;
    virtual void GetTopLeft(float* x, float* y) const;
    virtual void GetCenter(float* x, float* y) const;
    virtual void GetRotatedExtent(float* extent_width, float* extent_height) const;
    virtual bool ContainsPoint(float x, float y) const;
    virtual bool ContainsPointWithRadius(float x, float y, float radius) const;
    virtual bool IsInteractive() const;
    virtual bool IsActive() const;
    virtual bool IsVisible() const;
    virtual bool IsInsideClipArea() const;
    virtual bool CopyValues(const UIComp* template_comp);
    virtual void OnPressed() {}
    // A sound instance is the audio channel id of the sound just started, carried in the
    // pointer (SoundChannelOf gives it back); null when no sound plays.
    virtual void OnClick(void* release_sound_instance) { (void)release_sound_instance; }
    virtual void OnDoubleClick(void* sound_instance) { (void)sound_instance; }
    static uint64_t SoundChannelOf(void* sound_instance) {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(sound_instance));
    }
    virtual bool OnLongPress() { return false; }
    virtual void OnPointerDown(ScreenPointer* pointer) { (void)pointer; }
    virtual void OnPointerUp(ScreenPointer* pointer) { (void)pointer; }
    // Key codes 37 left, 38 up, 39 right, 40 down.
    virtual bool OnDirectionalInput(ScreenPointer* pointer, int32_t key_code, float dt) {
        (void)pointer, (void)key_code, (void)dt;
        return false;
    }
    virtual bool OnDrag(ScreenPointer* pointer, float x, float y) { (void)pointer, (void)x, (void)y; return false; }
    virtual bool OnHover(ScreenPointer* pointer, float x, float y) { (void)pointer, (void)x, (void)y; return false; }
    virtual bool OnCharacter(uint32_t character) { (void)character; return false; }
    virtual bool OnKeyDown(int32_t key_code) { (void)key_code; return false; }
    // 120 per wheel notch.
    virtual bool OnMouseWheel(float x, float y, int32_t delta) { (void)x, (void)y, (void)delta; return false; }
    virtual bool HandleEvent(const dr_event_t* event) { (void)event; return false; }
    virtual void OnScreenEnter(Screen* entered) { (void)entered; }
    virtual void OnScreenLeave(Screen* left) { (void)left; }
    virtual void PrepareDraw() {}
    virtual void OnSelectorEnter(ScreenPointer* pointer) { (void)pointer; }
    virtual void UpdateLayout() {}
    virtual void PrepareTextRendering() {}
    virtual float UpdateScale();
    virtual void UpdateText() {}
    virtual bool NeedsScreenTexture() const;
    virtual bool HasFilterOutput() const { return false; }
    virtual bool DrawsOnTop() const { return false; }
    // Releases a bitmap taken for the component, when its UI set has its resources loaded
    // and its requirements are met.
    virtual void ReleaseBitmap(dr_bitmap_t* bitmap);
    // How every bitmap property is set: acquires and releases by "cache_mode".
    virtual void SetBitmap(dr_bitmap_t** member, const char* bitmap_name);

    // ---- Non-virtual operations. ----
    void SetVisible(bool on);
    void SetVisibleWithAnimation(bool on);
    void SetParent(UIComp* new_parent);
    void SetAlign(int32_t flags);
    void MarkForRelayout();
    void MarkAncestorsForRelayout();
    void MarkDescendantsForRelayout();
    void UpdateNameHash();
    // True (and caches the placement, marking the component and its descendants) when the
    // effective position, angle or own scale changed; returns the re-layout mark.
    bool UpdatePlacement();
    // Local matrix T S Rx Ry Rz A; the parent matrix of a component acting as an ancestor
    // leaves out the scale-type factor and the alignment offset.
    void CalculateLocalMatrix(float* out) const;
    void CalculateParentMatrix(float* out) const;
    void CalculateTransform(float* out) const;
    void UpdateTransform();
    void PushTransform();
    void PopTransform();
    // The product of "alpha" x visibility value over the component and its ancestors; the
    // component's own visibility value in *own_visibility when given.
    float GetFinalAlpha(float* own_visibility = nullptr) const;
    float GetInheritedScale() const;
    float GetInheritedAngle() const;
    float GetUIScaleFactor() const;
    void ToParentFraction(float dx, float dy, float* fx, float* fy, float* parent_width = nullptr,
                          float* parent_height = nullptr) const;
    UIComp* FindDescendant(const char* wanted_name) const;
    bool IsAncestorOf(const UIComp* comp) const;
    UIComp* FindAncestorOfType(int32_t kind) const;
    // Nearest TOUCHFIELD ancestor with clipping on, or null.
    UIComp* FindClippingTouchField() const;
    void SetLocalize(bool on);
    // Finds the template by exact name in the template set and copies it, releasing and
    // re-acquiring resources around the copy when the UI set has them loaded.
    void ApplyTemplate(const char* template_name);
    // The property list of the component's kind; null for UNKNOWN.
    const Array<UICompPropertyEntry>* GetPropertyTable() const;
    void ReportProblem(const char* message) const;
    // In developer mode outside the designer's edit mode, a text set by code on a localizable
    // component that was designed in a UI file is reported ("Setting dynamic text ...").
    void ReportDynamicText(const char* new_text) const;
    // The shared part of every Clone: gives clone the new name and its hash and this kind,
    // copies this component's values into it (clone's own CopyValues), takes this template and
    // attaches it to this parent. Kinds call it on a new object of their class.
    void InitClone(UIComp* clone, const char* new_name) const;
    // The last step of a STRETCH_TO_COVER_SCREEN layout: "width" and "height" become the
    // virtual screen's size and the sizes before scaling that size over the final scale (0 at
    // a final scale of 0 instead of an infinite size).
    void CoverVirtualScreen();
    // The UI set's resources-loaded flag of the owning screen; false without one.
    bool IsResourcesLoaded() const;

    // ---- Fields, in declaration order. ----
    int32_t type;                         // "type"
    bool loaded_from_file;
    float random_value;                   // 0..1, drawn once
    int32_t set_index;
    bool save_to_ui_xml;
    bool save_dynamic_content_to_ui_xml;
    String required_features;
    String required_control_interfaces;
    bool features_available;
    Screen* screen;
    UIComp* template_comp;                // "inherit"
    String name;
    int32_t name_hash;
    UIComp* parent;
    bool relayout;
    float placement_cache[7];             // position x, y, z, angle x, y, z, own scale
    float own_scale;
    float transform[16];                  // component space to screen space, row-major
    float inverse_transform[16];
    Array<UIComp*> children;              // sorted by set index
    bool inherit_scale;
    bool inherit_angle;
    bool interactive;
    int32_t shortcut_key;
    bool can_be_accessed_with_gamepads;
    int32_t visible_for_control_interface;
    bool custom_draw;
    int32_t control_mask;
    int32_t selection_frame_pass;
    int32_t selection_priority;
    int32_t cache_mode;
    int32_t draw_mode;
    ShaderEffect* shader_effect;
    float alpha;
    float width, height;
    float width_before_scaling, height_before_scaling;
    String tooltip_text;
    int32_t align;
    float scale, scale_multiplier;
    float ui_scale_modifier;
    float angle_x, angle_y, angle_z;
    float angle_offset_x, angle_offset_y, angle_offset_z;
    float hover_value;
    float hover_speed;
    float press_value;
    float press_speed;
    float expanded_hit_area;
    bool active;
    float position_x, position_y, position_z;
    float position_offset_x, position_offset_y, position_offset_z;
    float color[4];                       // r, g, b, a
    int32_t scale_type;
    bool localize;
    int32_t blend_mode;
    int32_t pixel_filter;
    String user_string;
    void* user_pointer;
    int32_t user_value;
    String on_click_script_call;
    dr_sound_t* snd_over;
    dr_sound_t* snd_press;
    dr_sound_t* snd_release;
    dr_bitmap_t* bm_selector;
    int32_t last_focus_time;
    ScreenPointer* highlight_slot;
    float scale_type_factor;
    float final_scale;
    bool visible;
    int32_t visibility_animation_state;   // 0 none, 1 showing, 2 hiding
    float visibility_value;
    float visibility_animation_time_multiplier;
    // A LOAD_ON_ENTER_NEVER_RELEASE component's resources were acquired by its UI set once;
    // later enters take no further references.
    bool never_release_resources_held;
};

// Steps a component's hover, press and visibility animation for one frame, then its Update;
// hovered tells whether an active pointer slot hovers it and pressed whether a pointer that
// pressed it is on it (within radius 16). The screen manager calls this for each component
// of an updated screen.
void UICompStepAnimation(UIComp* comp, float dt, bool hovered, bool pressed);
