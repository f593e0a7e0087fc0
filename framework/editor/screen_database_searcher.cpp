// The database searcher: the snapshot of the loaded databases, the match through names, keys
// and values, the list, loading every XML file and opening a database's file.
#include "framework/editor/screen_database_searcher.h"

#include <cstring>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/root_services.h"
#include "engine/data/data_manager.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int32_t kKeyEnter = 13;
const int32_t kKeySpace = 32;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

bool Contains(const char* text, const char* part) { return text && strstr(text, part) != nullptr; }

}  // namespace

bool DatabaseMentions(const DMDatabase* database, const char* text) {
    if (!text || !*text) return true;
    if (!database) return false;
    if (Contains(database->GetFileName(), text)) return true;
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const DMArray* array = database->GetArrayAt(a);
        if (!array) continue;
        for (int i = 0; i < array->GetAttributeCount(); i++) {
            if (Contains(array->GetAttributeKeyAt(i), text) || Contains(array->GetAttributeValueAt(i), text)) {
                return true;
            }
        }
        for (int n = 0; n < array->GetNodeCount(); n++) {
            const DMNode* node = array->GetNodeAt(n);
            if (!node) continue;
            for (int v = 0; v < node->GetValueCount(); v++) {
                if (Contains(node->GetKeyAt(v), text) || Contains(node->GetValueAt(v), text)) return true;
            }
        }
    }
    return false;
}

ScreenDatabaseSearcher::ScreenDatabaseSearcher() { SetName(kName); }

bool ScreenDatabaseSearcher::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenDatabaseSearcher::TakeSnapshot() { DataManager::GetProgramInstance().GetDatabases(&databases); }

void ScreenDatabaseSearcher::RebuildList() {
    // A database unloaded since the snapshot is freed: it leaves the snapshot before it is read.
    Array<DMDatabase*> registered;
    DataManager::GetProgramInstance().GetDatabases(&registered);
    for (int i = databases.Count() - 1; i >= 0; i--) {
        if (!registered.Contains(databases[i])) databases.RemoveAt(i);
    }
    std::vector<EditorListLine> lines;
    for (int i = 0; i < databases.Count(); i++) {
        if (!DatabaseMentions(databases[i], filter.Get().c_str())) continue;
        const String name(databases[i]->GetFileName());
        lines.push_back({name, name});
    }
    // The lines are chosen already; the list shows them all.
    RebuildEditorList(GetComp<UICompListbox>("DatabaseList"), GetComp("NumberOfFiles"), lines,
                      EditorListFilter(EditorListMatch::kExact));
}

void ScreenDatabaseSearcher::OnEnter() {
    ScreenManager& manager = Screens();
    UICompEditbox* box = GetComp<UICompEditbox>("Filter");
    filter.Set("", box);
    if (UICompListbox* list = GetComp<UICompListbox>("DatabaseList")) list->ScrollToLine(0);
    TakeSnapshot();
    RebuildList();
    manager.SetKeyboardFocusComp(box);
}

void ScreenDatabaseSearcher::OnUpdate(float) {
    if (filter.UpdateFromEditbox(GetComp<UICompEditbox>("Filter"))) RebuildList();
}

void ScreenDatabaseSearcher::OnBackAction() { Screens().PopScreen(this); }

void ScreenDatabaseSearcher::LoadAllDatabases() {
    DataManager& data = DataManager::GetProgramInstance();
    if (dr && dr->fs && dr->fs->DR_FileSystem_FindFiles) {
        if (dr_string_list_t* found = dr->fs->DR_FileSystem_FindFiles("", "*.xml", true)) {
            for (int i = 0; i < found->count; i++) {
                if (found->items[i]) data.GetDatabase(found->items[i]);
            }
            DR_ReleaseStringList(found);
        }
    }
    TakeSnapshot();
    RebuildList();
}

bool ScreenDatabaseSearcher::OnClick(UIComp* comp) {
    ScreenManager& manager = Screens();
    if (Named(comp, "Back") || Named(comp, "fader")) {
        manager.PopScreen(this);
    } else if (Named(comp, "Help")) {
        ScreenEditorPopup::Show(kHelpTitle, kHelpText, nullptr, nullptr, nullptr, nullptr, nullptr);
    } else if (Named(comp, "OpenInTextEditor")) {
        const String id = EditorListSelectedId(GetComp<UICompListbox>("DatabaseList"));
        if (id.IsEmpty()) return true;
        if (DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(id.c_str())) {
            editor_entry_points::OpenPath(database->GetFileName());
        }
    } else if (Named(comp, "LoadAllDatabases")) {
        LoadAllDatabases();
    } else {
        return false;
    }
    return true;
}

bool ScreenDatabaseSearcher::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return false;
    Screens().SetKeyboardFocusComp(GetComp("Filter"));
    const int32_t key = event->key.key;
    if (key == kKeyEnter || key == kKeySpace) return true;
    PassKeyToEditorList(GetComp<UICompListbox>("DatabaseList"), key);
    return true;
}
