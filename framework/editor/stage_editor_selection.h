// The stage editor's selection: the selected stage objects as weak handles, in selection
// order, the per-type and text filters that limit what can be selected, and the state of the
// move or transform that works on the selection.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class StageObject;

struct StageEditorSelection {
    StageEditorSelection();

    // Adds the object at the end unless it is null, already selected, the stage's own camera
    // or not selectable.
    void Add(StageObject* object);
    // Takes the object's handle out, closing the gap.
    void Remove(StageObject* object);
    // Count 0; the caller then sends "ShowInspectorForSelectedStageObject" to the editor.
    void Clear();
    int Count() const { return objects.Count(); }
    bool IsEmpty() const { return objects.Count() == 0; }
    // The object of entry i while it still exists, else null (also out of range).
    StageObject* Get(int i) const;
    bool Contains(const StageObject* object) const;
    // Whether the type is on, the include filter (when set) matches and the exclude filter
    // (when set) does not; the object's own IsSelectable is not asked.
    bool PassesFilters(const StageObject* object) const;
    // Zeroes the manipulation state, the count and the manipulation data (entering the editor).
    void Reset();

    bool type_filters[8];   // by stage-object type id; all on at start
    String include_filter;  // "SelectionAcceptFilter"
    String exclude_filter;  // "SelectionDenyFilter"
    Array<StageObjectHandle> objects;

    // The move or transform under way: 0 none; the pointer moves and the keyboard transform
    // modes set the others.
    int32_t mode = 0;
    // The object under the pointer the last time it was picked (none while transforming).
    StageObjectHandle hovered;
};
