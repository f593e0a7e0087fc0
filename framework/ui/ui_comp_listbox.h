// The list box component: a framed, scrolling list of text lines with icons and right-aligned
// texts, selected by pointer, keys or gamepad, scrolled with easing, drags, flicks and the
// wheel, and locked for gamepads and keys so that it keeps the directional input.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_bitmap_t;
struct dr_font_t;

class UICompListbox : public UIComp {
public:
    static const int32_t kType = UICOMP_LISTBOX;
    static constexpr const char* kClassName = "UICompListbox";

    struct Line {
        String id;
        dr_bitmap_t* icon = nullptr;     // not owned
        String text;                     // display text; null when none
        String right_text;               // null when none
        void* user_pointer = nullptr;    // the owning screen's
        bool toggled = false;
    };

    UICompListbox();
    ~UICompListbox() override;

    bool IsCapturingInput() const override { return locked; }
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return true; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    void OnSelected(ScreenPointer* pointer) override;
    void OnDeselected() override;
    bool ContainsPoint(float x, float y) const override;
    bool ContainsPointWithRadius(float x, float y, float radius) const override;
    bool CopyValues(const UIComp* template_comp) override;
    void OnClick(void* release_sound_instance) override;
    bool OnDirectionalInput(ScreenPointer* pointer, int32_t key_code, float dt) override;
    bool OnDrag(ScreenPointer* pointer, float x, float y) override;
    bool OnKeyDown(int32_t key_code) override;
    bool OnMouseWheel(float x, float y, int32_t delta) override;
    bool HandleEvent(const dr_event_t* event) override;
    void UpdateLayout() override;

    // ---- Lines. ----
    // printf-style; id and display text are the formatted text; returns the new index.
    int AddLine(dr_bitmap_t* icon, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int AddEmptyLine();
    void RemoveAllLines();
    Line* GetLine(int index) const;
    Line* GetLineById(const char* line_id) const;
    int GetLineCount() const { return lines.Count(); }
    int SetLineId(int index, const char* line_id);
    int SetLineText(int index, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int SetLineRightText(int index, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void ClearToggledLines();

    // ---- Selection and scrolling; none of these tells the screen. ----
    int GetSelectedIndex() const { return selected_line_index; }
    Line* GetSelectedLine() const;
    const char* GetSelectedLineId() const;
    void SetSelectedIndex(const int& index) { selected_line_index = index; }
    void ClearSelection() { selected_line_index = -1; }
    void SelectLineById(const char* line_id);
    void MoveSelection(int delta);
    void ScrollToLine(int line);
    void SetFont(dr_font_t* new_font);
    // The given bitmap in the list box's shape: a nine-patch of the content size with the
    // margin when that is 1 or more, else plainly at (0, 0); offset moves it.
    void DrawFrameShape(dr_bitmap_t* bitmap, float offset_x = 0.0f, float offset_y = 0.0f);
    // Rows that fit between the paddings.
    int GetVisibleRows() const;
    // Holds the scroll target inside one row height (counted in lines) past either end.
    void ClampTarget();
    // While locked the locked frame (when set) is drawn in place of the frame; the frame
    // property itself keeps its bitmap, so saving and resource changes see the same frames.
    void Lock();
    void Unlock();
    dr_bitmap_t* GetShownFrame() const;

    static void BuildProperties(UICompPropertyList* list);

    dr_font_t* font;
    dr_bitmap_t* bm_frame;
    dr_bitmap_t* bm_frame_locked;
    dr_bitmap_t* bm_frame_top;
    dr_bitmap_t* bm_selection;
    int32_t content_width;
    int32_t content_height;
    int32_t ninepatch_margin;
    int32_t selected_line_index;
    float text_color[4];
    int32_t padding_left, padding_right, padding_top, padding_bottom;
    float text_scale;
    bool allow_toggling_lines;

    Array<Line*> lines;
    int32_t row_height;
    int32_t icon_column_width;
    float scroll_position;            // in lines
    float pending_scroll;             // in lines still to apply
    bool locked;
    bool dragging;
    float press_point[2];
    float previous_point[2];
    float last_point[2];
    uint32_t last_drag_time;
};
