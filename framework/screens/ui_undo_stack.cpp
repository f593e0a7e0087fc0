// The UI designer's undo stack.
#include "framework/screens/ui_undo_stack.h"

#include <string.h>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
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
}

void UIUndoStack::RemoveAt(int index) {
    if (index < 0 || index >= snapshots.Count()) return;
    delete snapshots[index];
    snapshots.RemoveAt(index);
}

void UIUndoStack::Restore(const UIUndoSnapshot* snapshot) {
    if (!snapshot || !snapshot->screen || !snapshot->screen->ui_set) return;
    UISet* set = snapshot->screen->ui_set;
    set->RemoveAllComponents();
    if (!set->LoadFromMemory(snapshot->text.c_str()) && dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("UI undo: the snapshot of '%s' did not load.", set->name.c_str());
    }
}
