// The stage editor's selection: adding with its refusals, removing, the filters and the reset
// on entering the editor.
#include "framework/editor/stage_editor_selection.h"

#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"

StageEditorSelection::StageEditorSelection() {
    for (bool& on : type_filters) on = true;
    // Removing objects one by one gives the storage back as the list empties.
    objects.shrink = true;
}

void StageEditorSelection::Add(StageObject* object) {
    if (!object || Contains(object)) return;
    // The stage's own camera is the editor's view: never selected, moved or deleted with the rest.
    const Stage* stage = object->stage;
    if (stage && (object == stage->base_camera || object == stage->active_camera)) return;
    if (!object->IsSelectable()) return;
    StageObjectHandle handle;
    handle.Set(object);
    objects.Add(handle);
}

void StageEditorSelection::Remove(StageObject* object) {
    if (!object) return;
    for (int i = 0; i < objects.Count(); i++) {
        if (RefersTo(objects[i], object)) {
            objects.RemoveAt(i);
            return;
        }
    }
}

void StageEditorSelection::Clear() { objects.Clear(); }

StageObject* StageEditorSelection::Get(int i) const {
    if (i < 0 || i >= objects.Count()) return nullptr;
    return GetStageObject(objects[i]);
}

bool StageEditorSelection::Contains(const StageObject* object) const {
    if (!object) return false;
    for (int i = 0; i < objects.Count(); i++) {
        if (RefersTo(objects[i], object)) return true;
    }
    return false;
}

bool StageEditorSelection::PassesFilters(const StageObject* object) const {
    if (!object || object->type < 0 || object->type >= 8 || !type_filters[object->type]) return false;
    if (!include_filter.IsEmpty() && !object->MatchesSearchText(include_filter.c_str())) return false;
    if (!exclude_filter.IsEmpty() && object->MatchesSearchText(exclude_filter.c_str())) return false;
    return true;
}

void StageEditorSelection::Reset() {
    mode = 0;
    objects.Clear();
    hovered = StageObjectHandle();
    grab_pivot = StageObjectHandle();
    for (float& v : grab_offset) v = 0.0f;
    for (float& v : grab_pointer) v = 0.0f;
}
