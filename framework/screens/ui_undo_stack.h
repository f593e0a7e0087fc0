// The UI designer's undo stack: whole-UI-set snapshots of one screen in the text form of a UI
// file, at most 30, with a position that separates the past from the redo branch.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"

class Screen;

// One captured UI set: the screen it belongs to and the UI file text UISet::WriteXml gave.
struct UIUndoSnapshot {
    Screen* screen = nullptr;
    String text;
};

class UIUndoStack {
public:
    static const int kMaxSnapshots = 30;

    UIUndoStack() = default;
    ~UIUndoStack() { Clear(); }
    UIUndoStack(const UIUndoStack&) = delete;
    UIUndoStack& operator=(const UIUndoStack&) = delete;

    // Captures the screen's UI set as the newest snapshot. Snapshots of another screen are
    // dropped first; a capture equal to the present state is discarded; the redo branch is
    // cut; the oldest snapshot goes when more than 30 are held. Nothing without a UI set.
    void Push(Screen* screen);
    // Restores the snapshot before the present one; the first snapshot is the base state and
    // is never passed. False when there was nothing to restore.
    bool Undo();
    // Restores the snapshot after the present one; false when there is none.
    bool Redo();
    // Deletes every snapshot; position and count become 0.
    void Clear();
    // Deletes one snapshot and closes the gap.
    void RemoveAt(int index);

    // The UI file text of the screen's UI set as it was when its first snapshot was captured
    // (editing started), kept while snapshots come and go; null for another screen or none.
    // A save tells by it the values the designer changed from those the screen set itself.
    const String* GetEditBase(const Screen* screen) const;

    int GetCount() const { return snapshots.Count(); }
    int GetPosition() const { return position; }
    const UIUndoSnapshot* GetSnapshot(int index) const { return snapshots[index]; }

private:
    // Replaces the components of the snapshot's screen's UI set that its UI file keeps with
    // the snapshot's; the components made at run time stay, and the designer's selection is
    // taken up by the restored component of the same name (or place). A text that does not
    // parse leaves only the run-time components.
    static void Restore(const UIUndoSnapshot* snapshot);

    int position = 0;  // snapshots that make up the present and the past
    Array<UIUndoSnapshot*> snapshots;
    UIUndoSnapshot edit_base;
};
