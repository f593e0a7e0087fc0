// The code editor component's text model and editing: lines, caret, selection, clipboard,
// auto-indent, word moves, undo and redo, and its keyboard and pointer input.
#include "framework/ui/ui_comp_code_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/ui/screen_pointer.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_value.h"

namespace {

enum {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46,
    kKeyA = 65,
    kKeyC = 67,
    kKeyV = 86,
    kKeyX = 88,
    kKeyY = 89,
    kKeyZ = 90,
    kMouseButton = 510
};

const char* const kIndent = "    ";

bool IsIdentifier(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string ReplaceTabs(const char* text) {
    std::string out;
    for (const char* c = text ? text : ""; *c; c++) {
        if (*c == '\t') {
            out += kIndent;
        } else {
            out += *c;
        }
    }
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

int LeadingBlanks(const std::string& text) {
    int n = 0;
    while (n < static_cast<int>(text.size()) && (text[n] == ' ' || text[n] == '\t')) n++;
    return n;
}

}  // namespace

UICompCodeEditor::UICompCodeEditor()
    : syntax(UI_CODE_SYNTAX_SQUIRREL),
      area_width(200.0f),
      area_height(100.0f),
      area_color{0.2f, 0.2f, 0.2f, 1.0f},
      text_scale(0.55f),
      show_line_numbers(true),
      word_wrap(false),
      caret_line(0),
      caret_column(0),
      anchor_line(0),
      anchor_column(0),
      selecting(false),
      first_line(0),
      first_column(0),
      char_width(0.0f),
      line_height(0.0f),
      gutter_width(0.0f),
      undo_index(-1),
      last_click_time(-1),
      blink_time(0) {
    type = kType;
    interactive = true;
    lines.emplace_back();
}

void UICompCodeEditor::BuildProperties(UICompPropertyList* list) {
    UICompPropertyRegistry::Append(list, "codeeditor.syntax",
                                   new UIValueEnumeration(UI_MEMBER(UICompCodeEditor, syntax),
                                                          UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH, "NONE,SQUIRREL,XML"));
    UICompPropertyRegistry::Append(list, "codeeditor.area_width",
                                   new UIValueFloat(UI_MEMBER(UICompCodeEditor, area_width), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "codeeditor.area_height",
                                   new UIValueFloat(UI_MEMBER(UICompCodeEditor, area_height), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "codeeditor.area_color",
                                   new UIValueColor(UI_MEMBER(UICompCodeEditor, area_color), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "codeeditor.text_scale",
                                   new UIValueFloat(UI_MEMBER(UICompCodeEditor, text_scale), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "codeeditor.show_line_numbers",
                                   new UIValueBoolean(UI_MEMBER(UICompCodeEditor, show_line_numbers), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "codeeditor.word_wrap",
                                   new UIValueBoolean(UI_MEMBER(UICompCodeEditor, word_wrap), UIVALUE_SAVED));
}

// ---- Component operations ----

UIComp* UICompCodeEditor::Clone(const char* new_name) {
    UICompCodeEditor* copy = new UICompCodeEditor;
    InitClone(copy, new_name);
    return copy;
}

void UICompCodeEditor::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f) area_width = new_width;
    if (new_height > 0.0f) area_height = new_height;
    UpdateLayout();
    MarkForRelayout();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
}

bool UICompCodeEditor::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    if (const UICompCodeEditor* source = dynamic_cast<const UICompCodeEditor*>(template_comp_in)) {
        area_width = source->area_width;
        area_height = source->area_height;
    }
    UpdateLayout();
    return true;
}

void UICompCodeEditor::UpdateLayout() {
    width_before_scaling = area_width;
    height_before_scaling = area_height;
    width = area_width * scale;
    height = area_height * scale;
    if (width == 0.0f) width = 16.0f;
    if (height == 0.0f) height = 16.0f;
    UpdateScale();
    width *= final_scale;
    height *= final_scale;
    if (scale_type == UI_SCALE_STRETCH_TO_COVER_SCREEN) CoverVirtualScreen();
    ColourAllLines();
    SetUpFont();
}

// ---- Derived figures ----

int UICompCodeEditor::VisibleLines() const {
    if (!(line_height > 0.0f)) return 0;
    return std::max(0, static_cast<int>(std::floor(area_height / line_height - 1.0f)));
}

int UICompCodeEditor::VisibleColumns() const {
    if (!(char_width > 0.0f)) return 0;
    return std::max(0, static_cast<int>(std::floor(area_width / char_width - 6.0f)));
}

int UICompCodeEditor::WrapWidth() const {
    if (!(char_width > 0.0f)) return 9;
    // At least one character, so that breaking a line always ends.
    return std::max(1, static_cast<int>(std::floor((area_width - gutter_width) / char_width)));
}

int UICompCodeEditor::MaxFirstLine() const {
    const int count = GetLineCount();
    return count <= 20 ? 10 : count - 10;
}

// ---- Text ----

int UICompCodeEditor::InsertLine(const char* text, int index) {
    index = Clamp(index, 0, GetLineCount());
    UICompCodeEditorLine line;
    line.text = ReplaceTabs(text);
    lines.insert(lines.begin() + index, line);
    if (word_wrap) {
        // Each piece past the wrap width becomes the next line, broken the same way.
        const size_t w = static_cast<size_t>(WrapWidth());
        int at = index;
        while (lines[static_cast<size_t>(at)].text.size() > w) {
            UICompCodeEditorLine rest;
            rest.text = lines[static_cast<size_t>(at)].text.substr(w);
            rest.continuation = lines[static_cast<size_t>(at)].continuation;
            lines[static_cast<size_t>(at)].text.resize(w);
            lines[static_cast<size_t>(at)].continuation = true;
            ColourLine(&lines[static_cast<size_t>(at)]);
            lines.insert(lines.begin() + at + 1, rest);
            at++;
        }
        ColourLine(&lines[static_cast<size_t>(at)]);
    } else {
        ColourLine(&lines[static_cast<size_t>(index)]);
    }
    return index;
}

void UICompCodeEditor::SetText(const char* text) {
    lines.clear();
    first_line = 0;
    first_column = 0;
    for (const std::string& piece : SplitLines(text ? text : "")) InsertLine(piece.c_str(), GetLineCount());
    if (lines.empty()) lines.emplace_back();
}

String UICompCodeEditor::GetText(bool convert_leading_spaces, bool trim_trailing_blanks) const {
    std::string out;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string text = lines[i].text;
        if (trim_trailing_blanks) {
            while (!text.empty() && IsBlank(text.back())) text.pop_back();
        }
        if (convert_leading_spaces) {
            size_t spaces = 0;
            while (spaces < text.size() && text[spaces] == ' ') spaces++;
            const size_t groups = spaces / 4;
            text = std::string(groups, '\t') + text.substr(groups * 4);
        }
        if (i > 0) out += '\n';
        out += text;
    }
    return String(out.c_str());
}

std::string UICompCodeEditor::GetRawText() const {
    // A word-wrap piece is joined to the next one without a line feed; the last line never
    // gets one, so setting the raw text again gives the same lines.
    std::string out;
    for (size_t i = 0; i < lines.size(); i++) {
        out += lines[i].text;
        if (i + 1 < lines.size() && !lines[i].continuation) out += '\n';
    }
    return out;
}

std::string UICompCodeEditor::GetSelectedText() const {
    std::string out;
    for (const UICompCodeEditorLine& line : lines) {
        if (line.selection_start < 0) continue;
        const int length = static_cast<int>(line.text.size());
        const int start = Clamp(line.selection_start, 0, length);
        const int end = Clamp(line.selection_end, start, length);
        out += line.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        if (!line.continuation) out += '\n';
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void UICompCodeEditor::SetSyntax(int32_t new_syntax) {
    syntax = new_syntax;
    ColourAllLines();
}

// ---- Caret and selection ----

void UICompCodeEditor::ClampCaret() {
    if (lines.empty()) {
        caret_line = caret_column = 0;
        return;
    }
    caret_line = Clamp(caret_line, 0, GetLineCount() - 1);
    caret_column = Clamp(caret_column, 0, static_cast<int>(lines[static_cast<size_t>(caret_line)].text.size()));
}

void UICompCodeEditor::ScrollCaretIntoView() {
    const int v = VisibleLines(), c = VisibleColumns();
    if (first_line > caret_line) first_line = caret_line;
    if (first_line < caret_line - v) first_line = caret_line - v;
    if (first_column > caret_column) first_column = caret_column;
    if (first_column < caret_column - c) first_column = caret_column - c;
    if (word_wrap) first_column = 0;
    if (first_line < 0) first_line = 0;
    if (first_column < 0) first_column = 0;
}

void UICompCodeEditor::ClampFirstLine() { first_line = Clamp(first_line, 0, MaxFirstLine()); }

void UICompCodeEditor::SetCaret(int line, int column) {
    caret_line = line;
    caret_column = column;
    ClampCaret();
    ScrollCaretIntoView();
}

void UICompCodeEditor::ClearSelections() {
    for (UICompCodeEditorLine& line : lines) {
        line.selection_start = -1;
        line.selection_end = 0;
    }
}

bool UICompCodeEditor::HasSelection() const {
    for (const UICompCodeEditorLine& line : lines)
        if (line.selection_start >= 0) return true;
    return false;
}

void UICompCodeEditor::SetSelection(int from_line, int from_column, int to_line, int to_column) {
    ClearSelections();
    if (lines.empty() || (from_line == to_line && from_column == to_column)) return;
    if (to_line < from_line || (to_line == from_line && to_column < from_column)) {
        std::swap(from_line, to_line);
        std::swap(from_column, to_column);
    }
    from_line = Clamp(from_line, 0, GetLineCount() - 1);
    to_line = Clamp(to_line, 0, GetLineCount() - 1);
    auto column_in = [&](int line, int column) {
        return Clamp(column, 0, static_cast<int>(lines[static_cast<size_t>(line)].text.size()));
    };
    if (from_line == to_line) {
        UICompCodeEditorLine& line = lines[static_cast<size_t>(from_line)];
        line.selection_start = column_in(from_line, from_column);
        line.selection_end = column_in(from_line, to_column);
        return;
    }
    for (int i = from_line; i <= to_line; i++) {
        UICompCodeEditorLine& line = lines[static_cast<size_t>(i)];
        const int length = static_cast<int>(line.text.size());
        line.selection_start = i == from_line ? column_in(i, from_column) : 0;
        line.selection_end = i == to_line ? column_in(i, to_column) : length;
    }
}

void UICompCodeEditor::SelectFromAnchor() { SetSelection(anchor_line, anchor_column, caret_line, caret_column); }

void UICompCodeEditor::ShiftSelection() {
    if (selecting) {
        SelectFromAnchor();
    } else {
        ClearSelections();
    }
}

bool UICompCodeEditor::Find(int from_line, int from_column, const char* text, int* found_line,
                            int* found_column) const {
    if (!text || !*text || from_line < 0 || lines.empty()) return false;
    for (int i = from_line; i < GetLineCount(); i++) {
        const std::string& line = lines[static_cast<size_t>(i)].text;
        const size_t start =
            i == from_line ? static_cast<size_t>(Clamp(from_column, 0, static_cast<int>(line.size()))) : 0;
        const size_t at = line.find(text, start);
        if (at != std::string::npos) {
            *found_line = i;
            *found_column = static_cast<int>(at);
            return true;
        }
    }
    return false;
}

std::string UICompCodeEditor::GetWordAtCaret() const {
    if (caret_line < 0 || caret_line >= GetLineCount()) return std::string();
    const std::string& text = lines[static_cast<size_t>(caret_line)].text;
    if (text.empty()) return std::string();
    int at = Clamp(caret_column, 0, static_cast<int>(text.size()));
    at = at > 0 ? at - 1 : 0;
    if (!IsIdentifier(text[static_cast<size_t>(at)])) return std::string();
    int start = at, end = at;
    while (start > 0 && IsIdentifier(text[static_cast<size_t>(start - 1)])) start--;
    while (end < static_cast<int>(text.size()) && IsIdentifier(text[static_cast<size_t>(end)])) end++;
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

void UICompCodeEditor::ReplaceWordAtCaret(const char* text) {
    if (caret_line < 0 || caret_line >= GetLineCount()) return;
    UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
    int end = Clamp(caret_column, 0, static_cast<int>(line.text.size()));
    while (end < static_cast<int>(line.text.size()) && IsIdentifier(line.text[static_cast<size_t>(end)])) end++;
    int start = end;
    while (start > 0 && IsIdentifier(line.text[static_cast<size_t>(start - 1)])) start--;
    const std::string inserted = ReplaceTabs(text);
    line.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), inserted);
    caret_column = start + static_cast<int>(inserted.size());
    ColourLine(&line);
    ClearSelections();
}

void UICompCodeEditor::MoveCaretByWord(int direction) {
    if (caret_line < 0 || caret_line >= GetLineCount()) return;
    const std::string& text = lines[static_cast<size_t>(caret_line)].text;
    const int length = static_cast<int>(text.size());
    int at = Clamp(caret_column, 0, length);
    if (direction > 0) {
        if (at >= length) return;
        const char c = text[static_cast<size_t>(at)];
        if (IsIdentifier(c)) {
            while (at < length && IsIdentifier(text[static_cast<size_t>(at)])) at++;
        } else if (IsBlank(c)) {
            while (at < length && IsBlank(text[static_cast<size_t>(at)])) at++;
        } else {
            at++;
        }
    } else {
        if (at <= 0) return;
        const char c = text[static_cast<size_t>(at - 1)];
        if (IsIdentifier(c)) {
            while (at > 0 && IsIdentifier(text[static_cast<size_t>(at - 1)])) at--;
        } else if (IsBlank(c)) {
            while (at > 0 && IsBlank(text[static_cast<size_t>(at - 1)])) at--;
        } else {
            at--;
        }
    }
    caret_column = at;
}

void UICompCodeEditor::SelectWordAtCaret() {
    ClearSelections();
    selecting = false;
    if (caret_line < 0 || caret_line >= GetLineCount()) return;
    UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
    const int length = static_cast<int>(line.text.size());
    int at = Clamp(caret_column, 0, length);
    const bool at_caret = at < length && IsIdentifier(line.text[static_cast<size_t>(at)]);
    const bool before = at > 0 && IsIdentifier(line.text[static_cast<size_t>(at - 1)]);
    if (!at_caret && !before) return;
    if (!at_caret) {
        at--;
        caret_column = at;
    }
    int start = at, end = at;
    while (start > 0 && IsIdentifier(line.text[static_cast<size_t>(start - 1)])) start--;
    while (end < length && IsIdentifier(line.text[static_cast<size_t>(end)])) end++;
    line.selection_start = start;
    line.selection_end = end;
}

void UICompCodeEditor::DeleteSelection() {
    if (anchor_line < caret_line || (anchor_line == caret_line && anchor_column < caret_column)) {
        caret_line = anchor_line;
        caret_column = anchor_column;
    }
    int first_selected = -1;
    int first_column_left = 0;
    bool first_removed = false;
    bool later_selected = false;
    bool deleted = false;
    std::vector<UICompCodeEditorLine> kept;
    kept.reserve(lines.size());
    for (UICompCodeEditorLine& line : lines) {
        if (line.selection_start < 0) {
            kept.push_back(line);
            continue;
        }
        const int length = static_cast<int>(line.text.size());
        const int start = Clamp(line.selection_start, 0, length);
        const int end = Clamp(line.selection_end, start, length);
        const bool whole = start == 0 && end == length;
        if (first_selected < 0) {
            first_selected = static_cast<int>(kept.size());
            first_column_left = whole ? 0 : start;
            first_removed = whole;
        } else {
            later_selected = true;
        }
        if (whole) {
            deleted = true;
            continue;
        }
        if (end > start) deleted = true;
        line.text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        kept.push_back(line);
    }
    lines.swap(kept);
    if (first_selected >= 0) {
        caret_line = first_selected;
        caret_column = first_column_left;
    }
    if (lines.empty()) lines.emplace_back();
    ClampCaret();
    // The next line joins only when the first selected line's own line end was part of the
    // selection: the selection went on into a later line. A selection that ends at the end of
    // its only line leaves the line end, and a wholly removed line took its line end with it.
    if (deleted && !first_removed && later_selected) {
        const size_t at = static_cast<size_t>(caret_line);
        if (caret_column == static_cast<int>(lines[at].text.size()) && at + 1 < lines.size()) {
            lines[at].text += lines[at + 1].text;
            lines[at].continuation = lines[at + 1].continuation;
            lines.erase(lines.begin() + static_cast<long>(at) + 1);
        }
    }
    selecting = false;
    ClearSelections();
    ColourAllLines();
}

int UICompCodeEditor::RawOffset(int line, int column) const {
    int offset = 0;
    for (int i = 0; i < line && i < GetLineCount(); i++) {
        offset += static_cast<int>(lines[static_cast<size_t>(i)].text.size());
        if (!lines[static_cast<size_t>(i)].continuation) offset++;
    }
    return offset + column;
}

void UICompCodeEditor::PositionAtRawOffset(int offset, int* line, int* column) const {
    for (int i = 0; i < GetLineCount(); i++) {
        const UICompCodeEditorLine& at = lines[static_cast<size_t>(i)];
        const int length = static_cast<int>(at.text.size());
        // A position at the end of a wrapped piece belongs to the start of the next piece.
        if (offset < length || (offset == length && !at.continuation) || i + 1 == GetLineCount()) {
            *line = i;
            *column = Clamp(offset, 0, length);
            return;
        }
        offset -= length + (at.continuation ? 0 : 1);
    }
    *line = 0;
    *column = 0;
}

void UICompCodeEditor::Rewrap() {
    if (!word_wrap) return;
    ClampCaret();
    const int offset = RawOffset(caret_line, caret_column);
    const std::string raw = GetRawText();
    const int keep_first = first_line;
    SetText(raw.c_str());
    first_line = keep_first;
    PositionAtRawOffset(offset, &caret_line, &caret_column);
}

void UICompCodeEditor::Paste(const char* text) {
    if (!text || lines.empty()) return;
    if (HasSelection()) DeleteSelection();
    ClampCaret();
    // Pieces of any length are pasted whole.
    const std::vector<std::string> pieces = SplitLines(text);
    UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
    const std::string tail = line.text.substr(static_cast<size_t>(caret_column));
    line.text.resize(static_cast<size_t>(caret_column));
    if (pieces.size() == 1) {
        const std::string piece = ReplaceTabs(pieces[0].c_str());
        line.text += piece + tail;
        caret_column += static_cast<int>(piece.size());
    } else {
        const bool continuation = line.continuation;
        line.text += ReplaceTabs(pieces[0].c_str());
        line.continuation = false;
        int at = caret_line;
        for (size_t i = 1; i < pieces.size(); i++) {
            at = InsertLine(pieces[i].c_str(), at + 1);
            // A wrapped piece continues in the lines InsertLine made after it.
            while (at + 1 < GetLineCount() && lines[static_cast<size_t>(at)].continuation) at++;
        }
        UICompCodeEditorLine& last = lines[static_cast<size_t>(at)];
        caret_line = at;
        caret_column = static_cast<int>(last.text.size());
        last.text += tail;
        last.continuation = continuation;
    }
    Rewrap();
    ColourAllLines();
    ClampCaret();
    ScrollCaretIntoView();
}

void UICompCodeEditor::IndentSelection(bool outdent) {
    for (UICompCodeEditorLine& line : lines) {
        if (line.selection_start < 0 || line.selection_end == 0) continue;
        if (outdent) {
            int removed = 0;
            while (removed < 4 && removed < static_cast<int>(line.text.size()) &&
                   line.text[static_cast<size_t>(removed)] == ' ')
                removed++;
            line.text.erase(0, static_cast<size_t>(removed));
            line.selection_end = std::max(0, line.selection_end - removed);
        } else {
            line.text.insert(0, kIndent);
            line.selection_end += 4;
        }
        ColourLine(&line);
    }
    ClampCaret();
    PushUndo();
}

// ---- Markers and undo ----

void UICompCodeEditor::AddMarker(const char* message, int line, int column) {
    UICompCodeEditorMarker marker;
    marker.message = message ? message : "";
    marker.line = line;
    marker.column = column;
    markers.push_back(marker);
}

void UICompCodeEditor::PushUndo() {
    UICompCodeEditorUndoRecord record;
    record.text = GetRawText();
    record.caret_line = caret_line;
    record.caret_column = caret_column;
    record.first_line = first_line;
    record.first_column = first_column;
    while (static_cast<int>(undo.size()) > kMaxUndo - 1) {
        undo.erase(undo.begin());
        undo_index--;
    }
    if (undo_index >= 0 && undo_index < static_cast<int>(undo.size()) &&
        undo[static_cast<size_t>(undo_index)].text == record.text) {
        undo[static_cast<size_t>(undo_index)] = record;
        return;
    }
    undo_index++;
    if (undo_index < 0) undo_index = 0;
    undo.insert(undo.begin() + undo_index, record);
    if (undo_index >= 1) undo.resize(static_cast<size_t>(undo_index) + 1);
}

void UICompCodeEditor::ResetUndo() {
    undo.clear();
    undo_index = -1;
    PushUndo();
    selecting = false;
    ClearSelections();
}

void UICompCodeEditor::RestoreUndo(int index) {
    const UICompCodeEditorUndoRecord record = undo[static_cast<size_t>(index)];
    SetText(record.text.c_str());
    caret_line = record.caret_line;
    caret_column = record.caret_column;
    first_line = record.first_line;
    first_column = record.first_column;
    ClampCaret();
    undo_index = index;
}

void UICompCodeEditor::Undo() {
    if (undo_index >= 1 && undo_index - 1 < static_cast<int>(undo.size())) RestoreUndo(undo_index - 1);
}

void UICompCodeEditor::Redo() {
    if (undo_index + 1 < static_cast<int>(undo.size())) RestoreUndo(undo_index + 1);
}

// ---- Input ----

bool UICompCodeEditor::HasPointerFocus() const {
    const UIHost& manager = UIHost::Instance();
    for (int i = 0; i < UIHost::kPointerCount; i++)
        if (manager.pointers[i].focus == this) return true;
    return false;
}

void UICompCodeEditor::PositionAtPoint(float x, float y, int* line, int* column) const {
    *line = caret_line;
    *column = caret_column;
    if (!ContainsPoint(x, y) || lines.empty()) return;
    // The ray from the UI eye through the point meets the component's plane; the meeting point
    // in component space is the point in the text area (as ContainsPoint finds it).
    const UIHost& manager = UIHost::Instance();
    float world[4];
    manager.UnprojectToUI(x, y, world);
    const float* eye = manager.ui_eye;
    const float direction[3] = {world[0] - eye[0], world[1] - eye[1], world[2] - eye[2]};
    const float normal[3] = {transform[2], transform[6], transform[10]};
    const float facing = normal[0] * direction[0] + normal[1] * direction[1] + normal[2] * direction[2];
    if (facing == 0.0f) return;
    const float to_plane[3] = {transform[3] - eye[0], transform[7] - eye[1], transform[11] - eye[2]};
    const float t = (normal[0] * to_plane[0] + normal[1] * to_plane[1] + normal[2] * to_plane[2]) / facing;
    const float hit[3] = {eye[0] + t * direction[0], eye[1] + t * direction[1], eye[2] + t * direction[2]};
    const float* m = inverse_transform;
    const float lx = m[0] * hit[0] + m[1] * hit[1] + m[2] * hit[2] + m[3];
    const float ly = m[4] * hit[0] + m[5] * hit[1] + m[6] * hit[2] + m[7];
    int l = line_height > 0.0f ? static_cast<int>(std::floor(ly / line_height)) + first_line : first_line;
    l = Clamp(l, 0, GetLineCount() - 1);
    const float c = char_width > 0.0f ? (lx - gutter_width) / char_width + static_cast<float>(first_column) : 0.0f;
    // Halves round away from zero.
    const long rounded = std::lround(c);
    const int col = rounded < 0 ? 0 : (rounded > INT32_MAX ? INT32_MAX : static_cast<int>(rounded));
    *line = l;
    *column = Clamp(col, 0, static_cast<int>(lines[static_cast<size_t>(l)].text.size()));
}

void UICompCodeEditor::TypeCharacter(char character) {
    if (HasSelection()) DeleteSelection();
    ClampCaret();
    UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
    line.text.insert(static_cast<size_t>(caret_column), 1, character);
    caret_column++;
    ColourLine(&line);
    Rewrap();
    ScrollCaretIntoView();
    ClearSelections();
}

bool UICompCodeEditor::OnKey(int key, bool* taken) {
    const bool ctrl = KeyHeld(kKeyControl), shift = KeyHeld(kKeyShift);
    *taken = true;
    switch (key) {
        case kKeyControl:
            return true;
        case kKeyZ:
        case kKeyY:
        case kKeyA:
        case kKeyC:
        case kKeyX:
        case kKeyV:
            if (!ctrl) break;
            if (key == kKeyZ) {
                if (shift) {
                    Redo();
                } else {
                    Undo();
                }
            } else if (key == kKeyY) {
                Redo();
            } else if (key == kKeyA) {
                for (UICompCodeEditorLine& line : lines) {
                    line.selection_start = 0;
                    line.selection_end = static_cast<int>(line.text.size());
                }
            } else if (key == kKeyC || key == kKeyX) {
                if (dr && dr->DR_Call) dr->DR_Call("Clipboard_SetText", GetSelectedText().c_str());
                if (key == kKeyX) {
                    DeleteSelection();
                    PushUndo();
                }
            } else {
                const char* pasted = dr && dr->DR_Call ? dr->DR_Call("Clipboard_GetText", nullptr) : nullptr;
                // The reply lives in the platform layer until its next call.
                const std::string copy = pasted ? pasted : "";
                if (pasted) Paste(copy.c_str());
                PushUndo();
            }
            return true;
        default:
            break;
    }
    *taken = false;
    const int v = VisibleLines();
    const bool had_selection = HasSelection();
    const int before_line = caret_line, before_column = caret_column;
    switch (key) {
        case kKeyDown:
            if (ctrl) {
                first_line = Clamp(first_line + 1, caret_line - v, caret_line);
                first_column = std::min(first_column, caret_column);
            } else if (caret_line + 1 >= GetLineCount()) {
                SetCaret(GetLineCount() - 1, static_cast<int>(lines.back().text.size()));
                ShiftSelection();
            } else {
                SetCaret(caret_line + 1, caret_column);
                ShiftSelection();
            }
            break;
        case kKeyUp:
            if (ctrl) {
                first_line = Clamp(first_line - 1, caret_line - v, caret_line);
                first_column = std::min(first_column, caret_column);
            } else {
                if (caret_line == 0) {
                    SetCaret(0, 0);
                } else {
                    SetCaret(caret_line - 1, caret_column);
                }
                ShiftSelection();
            }
            break;
        case kKeyLeft:
        case kKeyRight: {
            const bool left = key == kKeyLeft;
            if (ctrl) {
                MoveCaretByWord(left ? -1 : 1);
            } else if (left) {
                if (caret_column > 0) {
                    caret_column--;
                } else if (caret_line > 0) {
                    caret_line--;
                    caret_column = static_cast<int>(lines[static_cast<size_t>(caret_line)].text.size());
                }
            } else {
                if (caret_column < static_cast<int>(lines[static_cast<size_t>(caret_line)].text.size())) {
                    caret_column++;
                } else if (caret_line + 1 < GetLineCount()) {
                    caret_line++;
                    caret_column = 0;
                }
            }
            if (selecting) {
                SelectFromAnchor();
            } else {
                if (had_selection) {
                    // The caret goes to the side of the selection the key points to.
                    const bool anchor_first =
                        anchor_line < before_line || (anchor_line == before_line && anchor_column < before_column);
                    if (left == anchor_first) {
                        caret_line = anchor_line;
                        caret_column = anchor_column;
                    } else {
                        caret_line = before_line;
                        caret_column = before_column;
                    }
                }
                ClearSelections();
            }
            ClampCaret();
            ScrollCaretIntoView();
            break;
        }
        case kKeyReturn: {
            if (HasSelection()) DeleteSelection();
            ClampCaret();
            selecting = false;
            UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
            const int length = static_cast<int>(line.text.size());
            const int indent = LeadingBlanks(line.text);
            const bool at_end = caret_column >= length;
            const bool opens_block = !line.text.empty() && line.text.back() == '{';
            UICompCodeEditorLine added;
            added.text =
                line.text.substr(0, static_cast<size_t>(indent)) + line.text.substr(static_cast<size_t>(caret_column));
            added.continuation = line.continuation;
            line.text.resize(static_cast<size_t>(caret_column));
            line.continuation = false;
            int column = 0;
            if (syntax != UI_CODE_SYNTAX_NONE) {
                if (!at_end) {
                    if (caret_column <= indent) {
                        column = indent;
                    } else {
                        added.text.insert(static_cast<size_t>(indent), kIndent);
                        column = indent + 4;
                    }
                } else {
                    if (opens_block) added.text += kIndent;
                    column = static_cast<int>(added.text.size());
                }
            }
            lines.insert(lines.begin() + caret_line + 1, added);
            caret_line++;
            caret_column = column;
            Rewrap();
            ColourAllLines();
            ClampCaret();
            ScrollCaretIntoView();
            break;
        }
        case kKeyHome:
            if (ctrl) {
                caret_line = 0;
                caret_column = 0;
            } else if (caret_column != 0) {
                caret_column = 0;
            } else {
                caret_column = LeadingBlanks(lines[static_cast<size_t>(caret_line)].text);
            }
            ClampCaret();
            ScrollCaretIntoView();
            ShiftSelection();
            break;
        case kKeyEnd:
            if (ctrl) caret_line = GetLineCount() - 1;
            caret_column = static_cast<int>(lines[static_cast<size_t>(caret_line)].text.size());
            ScrollCaretIntoView();
            ShiftSelection();
            break;
        case kKeyPageUp:
        case kKeyPageDown: {
            const int step = key == kKeyPageUp ? -8 : 8;
            first_line = Clamp(first_line + step, 0, MaxFirstLine());
            caret_line += step;
            ClampCaret();
            ScrollCaretIntoView();
            ShiftSelection();
            break;
        }
        default:
            break;
    }
    ClampFirstLine();
    if (key == kKeyTab) {
        if (HasSelection()) {
            IndentSelection(shift);
            *taken = true;
            return true;
        }
        ClampCaret();
        UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
        if (shift) {
            int removed = 0;
            while (removed < 4 && caret_column - removed > 0 &&
                   line.text[static_cast<size_t>(caret_column - removed - 1)] == ' ')
                removed++;
            line.text.erase(static_cast<size_t>(caret_column - removed), static_cast<size_t>(removed));
            caret_column -= removed;
        } else {
            line.text.insert(static_cast<size_t>(caret_column), kIndent);
            caret_column += 4;
        }
        selecting = false;
        ClearSelections();
        ColourLine(&lines[static_cast<size_t>(caret_line)]);
        Rewrap();
    } else if (key == kKeyDelete) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (ctrl) {
            SelectWordAtCaret();
            if (HasSelection()) {
                const UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
                anchor_line = caret_line;
                anchor_column = line.selection_start;
                caret_column = line.selection_end;
                DeleteSelection();
            }
        } else {
            ClampCaret();
            UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
            if (caret_column >= static_cast<int>(line.text.size())) {
                if (caret_line + 1 < GetLineCount()) {
                    line.text += lines[static_cast<size_t>(caret_line) + 1].text;
                    line.continuation = lines[static_cast<size_t>(caret_line) + 1].continuation;
                    lines.erase(lines.begin() + caret_line + 1);
                }
            } else {
                line.text.erase(static_cast<size_t>(caret_column), 1);
            }
        }
        selecting = false;
        ClearSelections();
        Rewrap();
        ColourAllLines();
    } else if (key == kKeyBackspace) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (ctrl) {
            SelectWordAtCaret();
            if (HasSelection()) {
                const UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
                anchor_line = caret_line;
                anchor_column = line.selection_start;
                caret_column = line.selection_end;
                DeleteSelection();
                ColourAllLines();
                *taken = true;
                return true;
            }
        } else {
            ClampCaret();
            UICompCodeEditorLine& line = lines[static_cast<size_t>(caret_line)];
            if (caret_column > 0) {
                line.text.erase(static_cast<size_t>(caret_column) - 1, 1);
                caret_column--;
            } else if (caret_line > 0) {
                UICompCodeEditorLine& previous = lines[static_cast<size_t>(caret_line) - 1];
                caret_column = static_cast<int>(previous.text.size());
                previous.text += line.text;
                previous.continuation = line.continuation;
                lines.erase(lines.begin() + caret_line);
                caret_line--;
            }
            ColourAllLines();
        }
        selecting = false;
        ClearSelections();
        ScrollCaretIntoView();
        Rewrap();
    }
    return false;
}

bool UICompCodeEditor::HandleEvent(const dr_event_t* event) {
    if (!event) return false;
    if (event->type == DR_EVENT_FOCUS) return true;
    if (lines.empty() || !HasPointerFocus()) return true;
    const uint32_t now = Now();
    switch (event->type) {
        case DR_EVENT_POINTER_DOWN: {
            PositionAtPoint(static_cast<float>(event->pointer.x), static_cast<float>(event->pointer.y), &caret_line,
                            &caret_column);
            blink_time = now;
            if (last_click_time >= 0 && static_cast<int64_t>(now) - last_click_time < 300) {
                SelectWordAtCaret();
                MoveCaretByWord(1);
                return true;
            }
            last_click_time = now;
            const bool was_selecting = selecting;
            ClearSelections();
            selecting = false;
            if (event->pointer.pointer_index == 0) {
                if (was_selecting) {
                    SelectFromAnchor();
                } else {
                    anchor_line = caret_line;
                    anchor_column = caret_column;
                }
            }
            selecting = true;
            return true;
        }
        case DR_EVENT_KEY_UP:
            if (event->key.key != kKeyShift) break;
            selecting = false;
            return true;
        case DR_EVENT_KEY_DOWN:
            if (event->key.key != kKeyShift) break;
            if (!selecting) {
                anchor_line = caret_line;
                anchor_column = caret_column;
                selecting = true;
            }
            return true;
        case DR_EVENT_POINTER_MOVE:
            if (!selecting) break;
            if (KeyHeld(kMouseButton)) {
                PositionAtPoint(static_cast<float>(event->pointer.x), static_cast<float>(event->pointer.y), &caret_line,
                                &caret_column);
                SelectFromAnchor();
            }
            return true;
        case DR_EVENT_POINTER_UP:
            if (!selecting) break;
            PositionAtPoint(static_cast<float>(event->pointer.x), static_cast<float>(event->pointer.y), &caret_line,
                            &caret_column);
            if (event->pointer.pointer_index == 0) SelectFromAnchor();
            selecting = false;
            return true;
        default:
            break;
    }
    if (caret_line < 0 || caret_line >= GetLineCount()) return false;
    if (event->type == DR_EVENT_POINTER_MOVE) return true;
    blink_time = now;
    PushUndo();
    if (event->type == DR_EVENT_MOUSE_WHEEL) {
        const int delta = event->pointer.wheel_delta;
        if (KeyHeld(kKeyControl)) {
            text_scale += static_cast<float>(delta) / 120.0f * 0.1f;
            text_scale = std::min(3.0f, std::max(0.1f, text_scale));
        } else {
            first_line = Clamp(first_line - delta / 60, 0, MaxFirstLine());
        }
    } else if (event->type == DR_EVENT_KEY_DOWN) {
        bool taken = false;
        OnKey(event->key.key, &taken);
        if (taken) return true;
    } else if (event->type == DR_EVENT_CHARACTER) {
        const char character = static_cast<char>(event->character.character);
        if (KeyHeld(kKeyControl) && character == ' ') return true;
        if (character >= 32 && character <= 126) TypeCharacter(character);
    }
    PushUndo();
    return false;
}
