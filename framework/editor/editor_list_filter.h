// What the editor's list tools (file picker, bitmap browser, scripting-API help, database
// searcher) share: a "Filter" edit box whose spaces are removed as they are typed, a list box
// rebuilt when the cleaned filter changes (the selection kept, a single line selected, scrolled
// to the selection), a "%d files" count, and key presses the screen leaves to the list.
//
// A screen keeps one EditorListFilter, calls UpdateFromEditbox every frame and rebuilds its
// list with RebuildEditorList when that returns true (and whenever its entries change).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/string.h"

class UIComp;
class UICompEditbox;
class UICompListbox;

// How an entry is compared with the filter text (a contains test in every mode).
enum class EditorListMatch {
    kLowerName,  // the entry's A-Z lowered, the filter as typed (file names)
    kLowerBoth,  // both lowered (A-Z only)
    kExact,      // both as they are
};

// The text with ASCII A-Z lowered; every other byte kept.
String EditorListLowered(const char* text);
// The text with every space removed.
String EditorListWithoutSpaces(const char* text);
// An empty or null filter passes everything; otherwise the entry passes when it contains the
// filter under the mode's lowering.
bool EditorListMatches(const char* entry, const char* filter, EditorListMatch mode = EditorListMatch::kLowerName);

// For screens that keep their filter text themselves: the box's text with its spaces removed is
// written back (only when a space went) and, when it differs from *filter (both empty count as
// equal), stored there; true when the list wants a rebuild. Null box: false.
bool UpdateEditorListFilterText(UIComp* box, String* filter);

class EditorListFilter {
public:
    explicit EditorListFilter(EditorListMatch mode = EditorListMatch::kLowerName) : mode_(mode) {}

    // The box's text with its spaces removed is written back into the box ("%s"); when that
    // cleaned text differs from the stored filter (both empty counts as equal) it becomes the
    // filter and the result is true: the list wants a rebuild. Null box: false.
    bool UpdateFromEditbox(UICompEditbox* box);
    // Stores the filter (spaces removed) and shows it in the box when there is one.
    void Set(const char* filter, UICompEditbox* box = nullptr);
    const String& Get() const { return filter_; }
    bool Matches(const char* entry) const { return EditorListMatches(entry, filter_.c_str(), mode_); }
    EditorListMatch GetMode() const { return mode_; }

private:
    EditorListMatch mode_;
    String filter_;
};

// One line of a list tool: its id (what the screen acts on) and its display text.
struct EditorListLine {
    String id;
    String text;
};

// The list rebuilt from the lines that pass the filter: the selected line's id is remembered,
// the list emptied, each passing line added ("%s" of its text, its id set), the remembered id
// selected again, a list of exactly one line has it selected, the list scrolls to the selected
// line; count_text (when not null) shows "%d files" with the number of lines. Returns that number.
int RebuildEditorList(UICompListbox* list, UIComp* count_text, const std::vector<EditorListLine>& lines,
                      const EditorListFilter& filter);
// The same for entries that are their own display text.
int RebuildEditorList(UICompListbox* list, UIComp* count_text, const Array<String>& entries,
                      const EditorListFilter& filter);

// A key the screen does not handle itself, given to the list for its cursor navigation
// (Up, Down, Page Up, Page Down, Home, End). True when the list used it.
bool PassKeyToEditorList(UICompListbox* list, int32_t key_code);

// The id of the list's selected line, or empty when none is selected.
String EditorListSelectedId(const UICompListbox* list);
