// The code editor component: a multi-line editor for script and XML text with caret, selection,
// clipboard, auto-indent, word moves, undo and redo, drawn with line numbers, syntax colouring,
// a blinking caret and error markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/string.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_font_t;

// "codeeditor.syntax".
enum UICodeEditorSyntax : int32_t { UI_CODE_SYNTAX_NONE = 0, UI_CODE_SYNTAX_SQUIRREL = 1, UI_CODE_SYNTAX_XML = 2 };

struct UICompCodeEditorLine {
    std::string text;           // no line feed; tabs are stored as four spaces
    std::string display;        // the text with colour markup
    int selection_start = -1;   // -1: nothing of the line selected
    int selection_end = 0;      // exclusive
    bool continuation = false;  // a word-wrap piece continued by the next line
};

struct UICompCodeEditorUndoRecord {
    std::string text;
    int caret_line = 0, caret_column = 0;
    int first_line = 0, first_column = 0;
};

struct UICompCodeEditorMarker {
    std::string message;
    int line = 0;
    int column = -1;  // -1: the whole line
};

class UICompCodeEditor : public UIComp {
public:
    static const int32_t kType = UICOMP_CODEEDITOR;
    static constexpr const char* kClassName = "UICompCodeEditor";
    static constexpr const char* kFontName = "editor/ui/fonts/monospace.mft";
    static constexpr int kMaxUndo = 101;

    UICompCodeEditor();

    bool IsDrawnWithTransform() const override { return true; }
    const char* GetCursorName() const override { return "IBEAM"; }
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return true; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override { (void)dt; }
    void Draw() override;
    bool CopyValues(const UIComp* template_comp) override;
    bool HandleEvent(const dr_event_t* event) override;
    void UpdateLayout() override;

    // ---- Text ----
    void SetText(const char* text);
    // Lines joined with "\n"; trim drops trailing blanks, convert turns each complete group of
    // four leading spaces into a tab.
    String GetText(bool convert_leading_spaces, bool trim_trailing_blanks) const;
    // The text as typed: word-wrap pieces joined without a line feed.
    std::string GetRawText() const;
    std::string GetSelectedText() const;
    void SetSyntax(int32_t new_syntax);
    // Inserts a line (tabs become four spaces, word wrap breaks it) and gives its index.
    int InsertLine(const char* text, int index);
    int GetLineCount() const { return static_cast<int>(lines.size()); }
    const UICompCodeEditorLine& GetLine(int index) const { return lines[static_cast<size_t>(index)]; }

    // ---- Caret, selection, search ----
    void SetCaret(int line, int column);
    void SetSelection(int from_line, int from_column, int to_line, int to_column);
    void ClearSelections();
    bool HasSelection() const;
    bool Find(int from_line, int from_column, const char* text, int* found_line, int* found_column) const;
    std::string GetWordAtCaret() const;
    void ReplaceWordAtCaret(const char* text);
    void MoveCaretByWord(int direction);
    void SelectWordAtCaret();
    void DeleteSelection();
    void Paste(const char* text);
    void IndentSelection(bool outdent);

    // ---- Markers and undo ----
    void ClearMarkers() { markers.clear(); }
    void AddMarker(const char* message, int line, int column);
    void PushUndo();
    void ResetUndo();
    void Undo();
    void Redo();

    // ---- Colouring ----
    void ColourLine(UICompCodeEditorLine* line) const;
    void ColourAllLines();
    // Both work on a display text.
    static void HighlightWord(std::string* display, const char* word, const char* colour);
    static void HighlightSpan(std::string* display, const char* opening, const char* closing, const char* colour);

    // Screen point to (line, column); the caret when the point is outside.
    void PositionAtPoint(float x, float y, int* line, int* column) const;
    // Whether a pointer slot of the screen manager has the editor as its focus.
    bool HasPointerFocus() const;

    // Derived figures: visible lines, visible columns, wrap width, maximum first visible line.
    int VisibleLines() const;
    int VisibleColumns() const;
    int WrapWidth() const;
    int MaxFirstLine() const;

    // "codeeditor.syntax", "codeeditor.area_width", "codeeditor.area_height",
    // "codeeditor.area_color", "codeeditor.text_scale", "codeeditor.show_line_numbers",
    // "codeeditor.word_wrap".
    static void BuildProperties(UICompPropertyList* list);

    int32_t syntax;
    float area_width;
    float area_height;
    float area_color[4];
    float text_scale;
    bool show_line_numbers;
    bool word_wrap;

    std::vector<UICompCodeEditorLine> lines;
    int caret_line, caret_column;
    int anchor_line, anchor_column;
    bool selecting;
    int first_line, first_column;
    float char_width, line_height, gutter_width;
    std::vector<UICompCodeEditorUndoRecord> undo;
    int undo_index;
    std::vector<UICompCodeEditorMarker> markers;
    int64_t last_click_time;  // -1 before the first press
    uint32_t blink_time;

private:
    // Fetches the font, makes its first 256 glyphs 26 units wide and sets the metrics; null
    // without the font.
    dr_font_t* SetUpFont();
    void ScrollCaretIntoView();
    void ClampFirstLine();
    // Breaks every logical line afresh (word wrap), keeping the caret at the same place in the
    // text.
    void Rewrap();
    // Offset of (line, column) in GetRawText and back.
    int RawOffset(int line, int column) const;
    void PositionAtRawOffset(int offset, int* line, int* column) const;
    void SelectFromAnchor();
    void ShiftSelection();
    bool OnKey(int key, bool* taken);
    void TypeCharacter(char character);
    void RestoreUndo(int index);
    void ClampCaret();
};
