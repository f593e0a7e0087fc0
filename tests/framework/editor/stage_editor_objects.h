// Stage objects the stage editor's tests put on a real stage: created as the editor creates
// them, named, and the stage's markers read back by id.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/editor/stage_editor_selection.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

namespace stage_editor_test {

using Ids = std::vector<std::string>;

// An object of the type at (x, y) named id, its creation finished; none (and a failure) when
// the stage refuses it.
inline StageObject* AddObject(Stage& stage, int32_t type, const char* id, float x = 0.0f, float y = 0.0f) {
    StageObjectCreateInfo info;
    info.type = type;
    info.position[0] = x;
    info.position[1] = y;
    StageObject* object = stage.CreateStageObject(info);
    EXPECT_NE(object, nullptr);
    if (!object) return nullptr;
    object->SetId(id);
    stage.FinishStageObjectCreation(object, false);
    return object;
}

// An object at the origin the editor may delete.
inline StageObject* AddDeletable(Stage& stage, int32_t type, const char* id) {
    StageObject* object = AddObject(stage, type, id);
    if (object) object->SetDeletable(true);
    return object;
}

// An object of the type at (x, y) that the stage's save writes; on a multichunk stage it
// belongs to the chunk under it.
inline StageObject* AddSavedObject(Stage& stage, int32_t type, const char* id, float x, float y) {
    StageObject* object = AddObject(stage, type, id, x, y);
    if (!object) return nullptr;
    object->SetSaved(true);
    if (stage.IsMultichunk()) object->SetGlobal(false, true);
    return object;
}

// A marker at (x, y) that the stage's save writes.
inline StageObject* AddSavedMarker(Stage& stage, const char* id, float x, float y) {
    StageObject* marker = AddObject(stage, SO_TYPE_MARKER, id, x, y);
    if (marker) marker->SetSaved(true);
    return marker;
}

// The ids of the stage's markers, sorted.
inline Ids MarkerIds(const Stage& stage) {
    Ids ids;
    for (int i = 0; i < stage.GetNumStageObjectsOfType(SO_TYPE_MARKER); i++) {
        ids.push_back(stage.GetStageObjectOfType(SO_TYPE_MARKER, i)->id.c_str());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The selection becomes exactly these objects, in this order.
inline void SelectObjects(StageEditorSelection& selection, std::initializer_list<StageObject*> objects) {
    selection.Clear();
    for (StageObject* object : objects) selection.Add(object);
}

// The ids of the selected objects that still exist, sorted.
inline Ids SelectedIds(const StageEditorSelection& selection) {
    Ids ids;
    for (int i = 0; i < selection.Count(); i++) {
        if (StageObject* object = selection.Get(i)) ids.push_back(object->id.c_str());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace stage_editor_test
