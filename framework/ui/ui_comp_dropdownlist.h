// The drop-down list component: a closed box showing one line that opens into a list below
// it, follows the pointer over its rows, takes navigation and type-ahead keys and cancels back
// to the shown line. Its lines come from code, scripts or the "drop_down_list.lines" text.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_bitmap_t;
struct dr_font_t;

class UICompDropDownList : public UIComp {
public:
    static const int32_t kType = UICOMP_DROPDOWNLIST;
    static constexpr const char* kClassName = "UICompDropDownList";

    struct Line {
        String id;                 // null when none
        String text;
        float fit_scale = 1.0f;    // the text scale at which the text fits the box
    };

    UICompDropDownList();
    ~UICompDropDownList() override;

    bool IsCapturingInput() const override { return open; }
    bool BlocksBackAction() const override { return open; }
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return false; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    void ResizeToDesignerPointer(float dt) override { (void)dt; }
    void Refresh() override;
    bool ContainsPoint(float x, float y) const override;
    bool ContainsPointWithRadius(float x, float y, float radius) const override;
    bool CopyValues(const UIComp* template_comp) override;
    void OnClick(void* release_sound_instance) override;
    bool OnDirectionalInput(ScreenPointer* pointer, int32_t key_code, float dt) override;
    bool OnHover(ScreenPointer* pointer, float x, float y) override;
    bool OnKeyDown(int32_t key_code) override;
    bool OnMouseWheel(float x, float y, int32_t delta) override;
    bool HandleEvent(const dr_event_t* event) override;
    void UpdateLayout() override;
    bool DrawsOnTop() const override { return open || open_amount > 0.0f; }

    // A null text adds nothing. The lines text gets the line in its written form.
    void AddLine(const char* line_id, const char* line_text);
    void RemoveAllLines();
    Line* GetLine(int index) const;
    int GetLineCount() const { return lines.Count(); }
    int GetSelectedIndex() const { return selected_line_index; }
    Line* GetSelectedLine() const;
    // Clamped into the lines; tells the screen when the selection changes.
    void SetSelectedIndex(int index);
    void SelectLineById(const char* line_id);
    // Reads the lines again from the lines text.
    void RebuildLinesFromText();
    Line* GetLineAtPoint(float x, float y);
    bool IsOpen() const { return open; }
    // The rows the open list may show: "max_list_height" held to the line count, without
    // writing the property (0 or less: all rows).
    float GetRowLimit() const;
    // The alpha of row i of the open list at open amount t with rows r shown.
    float GetRowAlpha(int row, float t, int rows) const;

    // The written form of one line: id, a comma and the text, with ',', ';' and '\' in either
    // part escaped by a backslash so that they survive the next read.
    static String WriteLine(const char* line_id, const char* line_text);

    static void BuildProperties(UICompPropertyList* list);

    dr_bitmap_t* bm_ninepatch;
    dr_bitmap_t* bm_arrow;
    dr_font_t* font;
    float text_color[4];
    float text_scale;
    int32_t ninepatch_margin;
    int32_t ninepatch_width;
    int32_t padding_left, padding_right, padding_top, padding_bottom;
    int32_t selected_line_index;
    float max_list_height;
    String lines_text;               // "drop_down_list.lines"

    Array<Line*> lines;
    bool open;
    float open_amount;               // 0..1, follows open
    int32_t shown_index;             // the line in the closed box; restored on cancel
    float list_scroll;               // first row shown
    float row_height;
    int32_t box_width, box_height;
    String type_ahead;
    uint32_t type_ahead_time;

private:
    String ShownLineText(const Line* line) const;
    // The shared end of a key or scroll step: target t clamped and scrolled into view.
    void ScrollToTarget(int target);
};
