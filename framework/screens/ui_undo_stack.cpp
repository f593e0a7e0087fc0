// The UI designer's undo stack.
#include "framework/screens/ui_undo_stack.h"

#include <string.h>

#include <vector>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"

void UIUndoStack::Push(Screen* screen) {
    if (!screen || !screen->ui_set) return;
    if (snapshots.Count() > 0 && snapshots[0]->screen != screen) Clear();

    UIUndoSnapshot* snapshot = new UIUndoSnapshot;
    snapshot->screen = screen;
    snapshot->text = screen->ui_set->WriteXml();

    // Nothing changed since the present state: pressing and releasing without edits costs
    // one capture and no entry.
    if (position > 0 && position <= snapshots.Count()) {
        const String& present = snapshots[position - 1]->text;
        if (present.Length() == snapshot->text.Length() &&
            memcmp(present.c_str(), snapshot->text.c_str(), static_cast<size_t>(present.Length())) == 0) {
            delete snapshot;
            return;
        }
    }

    if (snapshots.Count() == 0 && edit_base.screen != screen) {
        edit_base.screen = screen;
        edit_base.text = snapshot->text;
    }

    // The redo branch goes, newest first.
    for (int i = snapshots.Count() - 1; i >= position && i >= 0; i--) RemoveAt(i);
    snapshots.Add(snapshot);
    position = snapshots.Count();
    if (snapshots.Count() > kMaxSnapshots) {
        RemoveAt(0);
        position--;
    }
}

bool UIUndoStack::Undo() {
    if (snapshots.Count() == 0 || position <= 1) return false;
    position--;
    Restore(snapshots[position - 1]);
    return true;
}

bool UIUndoStack::Redo() {
    if (position >= snapshots.Count()) return false;
    Restore(snapshots[position]);
    position++;
    return true;
}

void UIUndoStack::Clear() {
    for (int i = 0; i < snapshots.Count(); i++) delete snapshots[i];
    snapshots.Clear();
    position = 0;
    edit_base.screen = nullptr;
    edit_base.text = String();
}

const String* UIUndoStack::GetEditBase(const Screen* screen) const {
    if (!screen || edit_base.screen != screen || !edit_base.text.text) return nullptr;
    return &edit_base.text;
}

void UIUndoStack::RemoveAt(int index) {
    if (index < 0 || index >= snapshots.Count()) return;
    delete snapshots[index];
    snapshots.RemoveAt(index);
}

namespace {

// Whether the UI file text of the set keeps the component (UISet::WriteXml leaves out the
// components made at run time and their direct children).
bool IsWritten(const UIComp* comp) {
    return comp->save_to_ui_xml && !(comp->parent && !comp->parent->save_to_ui_xml);
}

// A component the restore leaves in place and the name of the written parent it goes back to.
struct KeptComp {
    UIComp* comp;
    String parent_name;
    int parent_index;  // among the written components, for a parent without a name
};

}  // namespace

void UIUndoStack::Restore(const UIUndoSnapshot* snapshot) {
    if (!snapshot || !snapshot->screen || !snapshot->screen->ui_set) return;
    UISet* set = snapshot->screen->ui_set;
    ScreenManager& manager = ScreenManager::Instance();
    // Only what the snapshot holds is replaced: the components the screen made at run time
    // (rows, lines, previews) stay as they are, and the selection comes back by name, else by
    // its place among the written components.
    Array<UIComp*> written;
    for (int i = 0; i < set->GetComponentCount(); i++) {
        if (IsWritten(set->GetComponent(i))) written.Add(set->GetComponent(i));
    }
    auto index_of = [&written](const UIComp* comp) {
        for (int i = 0; i < written.Count(); i++) {
            if (written[i] == comp) return i;
        }
        return -1;
    };
    const int selected_index = manager.designer_selected ? index_of(manager.designer_selected) : -1;
    const String selected_name = selected_index >= 0 ? manager.designer_selected->name : String();
    std::vector<KeptComp> kept;
    for (int i = 0; i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        if (IsWritten(comp)) continue;
        KeptComp entry{comp, String(), -1};
        if (comp->parent && IsWritten(comp->parent)) {
            entry.parent_name = comp->parent->name;
            entry.parent_index = index_of(comp->parent);
        }
        kept.push_back(entry);
    }
    // The written components go from the last to the first, as UISet::RemoveAllComponents
    // takes them; every component hears of each removal, and a kept child is let go by its
    // parent before the parent is deleted.
    for (int i = written.Count() - 1; i >= 0; i--) {
        written[i]->SetParent(nullptr);
        set->RemoveComponent(written[i]);
    }
    if (!set->LoadFromMemory(snapshot->text.c_str()) && dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("UI undo: the snapshot of '%s' did not load.", set->name.c_str());
    }
    Array<UIComp*> loaded;
    for (int i = 0; i < set->GetComponentCount(); i++) {
        if (IsWritten(set->GetComponent(i))) loaded.Add(set->GetComponent(i));
    }
    auto find_loaded = [&loaded, set](const String& name, int index) -> UIComp* {
        if (!name.IsEmpty()) {
            if (UIComp* comp = set->FindComponent(name.c_str())) return comp;
        }
        return index >= 0 && index < loaded.Count() ? loaded[index] : nullptr;
    };
    // The kept components are drawn after the restored ones, as they were after the loaded
    // file, and go back under the restored parent of the same name (or place).
    for (const KeptComp& entry : kept) {
        set->MoveComponentToEnd(entry.comp);
        if (entry.parent_index < 0 && entry.parent_name.IsEmpty()) continue;
        if (UIComp* parent = find_loaded(entry.parent_name, entry.parent_index)) {
            manager.ChangeComponentParent(entry.comp, parent);
        }
    }
    if (selected_index >= 0) manager.designer_selected = find_loaded(selected_name, selected_index);
}
