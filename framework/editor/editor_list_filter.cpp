// The list tools' filter box, filter test and list rebuild.
#include "framework/editor/editor_list_filter.h"

#include <cstring>
#include <string>

#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

String EditorListLowered(const char* text) {
    std::string lowered = text ? text : "";
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return String(lowered.c_str());
}

String EditorListWithoutSpaces(const char* text) {
    std::string cleaned;
    for (const char* c = text ? text : ""; *c; c++) {
        if (*c != ' ') cleaned += *c;
    }
    return String(cleaned.c_str());
}

bool EditorListMatches(const char* entry, const char* filter, EditorListMatch mode) {
    if (!filter || !*filter) return true;
    if (!entry) entry = "";
    switch (mode) {
        case EditorListMatch::kLowerName:
            return strstr(EditorListLowered(entry).c_str(), filter) != nullptr;
        case EditorListMatch::kLowerBoth:
            return strstr(EditorListLowered(entry).c_str(), EditorListLowered(filter).c_str()) != nullptr;
        case EditorListMatch::kExact:
            return strstr(entry, filter) != nullptr;
    }
    return false;
}

bool UpdateEditorListFilterText(UIComp* box, String* filter) {
    if (!box || !filter) return false;
    ScreenManager& screens = ScreenManager::Instance();
    const String typed = screens.GetCompText(box, "");
    const String cleaned = EditorListWithoutSpaces(typed.c_str());
    if (cleaned.Length() != typed.Length()) screens.SetCompText(box, "%s", cleaned.c_str());
    if (strcmp(cleaned.c_str(), filter->c_str()) == 0) return false;
    *filter = cleaned;
    return true;
}

bool EditorListFilter::UpdateFromEditbox(UICompEditbox* box) {
    if (!box) return false;
    const String cleaned = EditorListWithoutSpaces(box->text.c_str());
    // Written back only when a space went, so the caret of an unchanged text stays put.
    if (cleaned.Length() != box->text.Length()) box->SetText("%s", cleaned.c_str());
    if (strcmp(cleaned.c_str(), filter_.c_str()) == 0) return false;
    filter_ = cleaned;
    return true;
}

void EditorListFilter::Set(const char* filter, UICompEditbox* box) {
    filter_ = EditorListWithoutSpaces(filter);
    if (box) box->SetText("%s", filter_.c_str());
}

int RebuildEditorList(UICompListbox* list, UIComp* count_text, const std::vector<EditorListLine>& lines,
                      const EditorListFilter& filter) {
    int count = 0;
    if (list) {
        const String remembered = EditorListSelectedId(list);
        list->RemoveAllLines();
        for (const EditorListLine& line : lines) {
            if (!filter.Matches(line.text.c_str())) continue;
            const int index = list->AddLine(nullptr, "%s", line.text.c_str());
            list->SetLineId(index, line.id.c_str());
        }
        list->SelectLineById(remembered.c_str());
        if (list->GetLineCount() == 1) list->SetSelectedIndex(0);
        if (list->GetSelectedIndex() >= 0) list->ScrollToLine(list->GetSelectedIndex());
        count = list->GetLineCount();
    }
    if (count_text) ScreenManager::Instance().SetCompText(count_text, "%d files", count);
    return count;
}

int RebuildEditorList(UICompListbox* list, UIComp* count_text, const Array<String>& entries,
                      const EditorListFilter& filter) {
    std::vector<EditorListLine> lines;
    lines.reserve(entries.Count());
    for (int i = 0; i < entries.Count(); i++) lines.push_back({entries[i], entries[i]});
    return RebuildEditorList(list, count_text, lines, filter);
}

bool PassKeyToEditorList(UICompListbox* list, int32_t key_code) { return list && list->OnKeyDown(key_code); }

String EditorListSelectedId(const UICompListbox* list) {
    if (!list) return String();
    const char* id = list->GetSelectedLineId();
    return String(id ? id : "");
}
