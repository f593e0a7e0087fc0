// The edit box component: a one-line text field with a panel, a blinking caret, whole-text
// selection, clipboard keys, a character filter, a length limit, completion suggestions and
// numbers changed by dragging the pointer.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_bitmap_t;
struct dr_font_t;

// "editbox.draw_mode".
enum UIEditboxDrawMode : int32_t {
    UI_EDITBOX_FIXED_SIZE = 0,
    UI_EDITBOX_NINEPATCH = 1
};

class UICompEditbox : public UIComp {
public:
    static const int32_t kType = UICOMP_EDITBOX;
    static constexpr const char* kClassName = "UICompEditbox";

    UICompEditbox();
    ~UICompEditbox() override;

    bool IsCapturingInput() const override { return editing; }
    bool BlocksBackAction() const override;
    const char* GetCursorName() const override { return "IBEAM"; }
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return editbox_draw_mode == UI_EDITBOX_NINEPATCH; }
    bool CanResizeHeight() const override { return editbox_draw_mode == UI_EDITBOX_NINEPATCH; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    void OnSelected(ScreenPointer* pointer) override;
    void OnDeselected() override;
    bool ContainsPoint(float x, float y) const override;
    bool ContainsPointWithRadius(float x, float y, float radius) const override;
    bool CopyValues(const UIComp* template_comp) override;
    void OnPressed() override;
    void OnClick(void* release_sound_instance) override;
    void OnDoubleClick(void* sound_instance) override;
    bool OnDirectionalInput(ScreenPointer* pointer, int32_t key_code, float dt) override;
    bool OnDrag(ScreenPointer* pointer, float x, float y) override;
    bool OnHover(ScreenPointer* pointer, float x, float y) override;
    bool OnCharacter(uint32_t character) override;
    bool OnKeyDown(int32_t key_code) override;
    bool HandleEvent(const dr_event_t* event) override;
    void OnSelectorEnter(ScreenPointer* pointer) override;
    void UpdateLayout() override;
    bool DrawsOnTop() const override { return font && suggestions.Count() > 0; }

    // printf-style; a null or empty format empties the text without telling anyone. Otherwise
    // the caret is held inside the new text and the text-changed step runs.
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Tells the screen and rebuilds the suggestions.
    void OnTextChanged();
    void ClearAutocompletion();
    void SelectAll();
    // Inserts the clipboard text at the caret (or replaces a selected text), filtered like
    // typed characters and cut to "editbox.max_chars".
    void Paste();
    void DrawPanel(float alpha_value);
    void DrawSuggestions(float alpha_value);
    // Whether a typed character passes the kind filter ("accepts_everything", numbers only or
    // the safe set), after the caps and comma changes.
    bool PassesFilter(uint32_t character) const;
    // Whether the font has a glyph for the character that draws (any width for a space);
    // true without a font, whose edit box takes no typing at all.
    bool HasDrawableGlyph(uint32_t character) const;
    // The end-of-editing step.
    void EndEditing();
    // Whether a screen point (window pixels) lies in the suggestion area, grown by grow units.
    bool IsInSuggestionArea(float x, float y, float grow) const;
    float GetRowHeight() const;
    // Moves the scroll offset so that the caret (caret_x from the text start) stays inside an
    // area of area_width, and a scrolled text whose end came inside scrolls back; the caret's
    // place in the area is returned.
    float ScrollToCaret(float caret_x, float full_width, float area_width);

    static void BuildProperties(UICompPropertyList* list);

    int32_t editbox_draw_mode;        // "editbox.draw_mode"
    int32_t ninepatch_width;
    int32_t ninepatch_height;
    int32_t ninepatch_margin;
    bool accepts_numbers_only;
    bool accepts_everything;
    bool enable_adjusting_number_by_dragging;
    bool caps_only;
    dr_font_t* font;
    dr_bitmap_t* bm_panel;
    dr_bitmap_t* bm_panel_over;
    dr_bitmap_t* bm_cursor;
    float padding;
    float text_offset[2];
    float text_scale;
    float text_color[4];
    int32_t max_chars;
    String text;                      // "editbox.text"
    bool enable_autocompletion;
    bool preformatted_text;

    int32_t caret;                    // characters
    float scroll_offset;              // never above 0
    float blink_timer;                // 0..1
    bool select_all;
    bool editing;
    bool skip_next_click;
    uint32_t selector_enter_time;     // DR_GetTime milliseconds
    float drag_step;
    Array<String> completion_list;    // filled by screens
    Array<String> suggestions;        // matching entries, in list order
    int32_t selected_suggestion;      // -1 none

private:
    void CopyToClipboard() const;
    // Replaces the text without the text-changed step.
    void AssignText(const char* new_text);
    // Empties the text and puts the caret at 0, telling no one.
    void ClearText();
};
