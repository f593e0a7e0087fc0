// The stage editor's selection: the selected stage objects as weak handles, in selection
// order, the per-type and text filters that limit what can be selected, and the state of the
// move or transform that works on the selection.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/stage/objects/stage_object_transform.h"

class StageObject;
struct dr_event_t;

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

    // Pointer selection and moving (stage_editor_pointer.cpp).
    // A pointer event in the stage view: clicks select, Shift-clicks add or remove, a press on
    // an object starts a grab (mode 7), a press elsewhere or with Alt a rectangle (mode 1), the
    // right button ends either and clears. True when the event is used up (the editor then
    // shows the selection in the inspector); false lets the editor go on.
    bool HandlePointerEvent(const dr_event_t* event);
    // One grab step towards the screen point for the modes 7 (free), 8 (along x), 9 (along y)
    // and 10 (along z); steps under 0.25 units leave an object and its chunk untouched.
    void MoveSelectedObjects(float screen_x, float screen_y);
    // Adds the selectable, filter-passing objects whose stage x and y lie in the rectangle
    // (ends included).
    void SelectInRectangle(float x0, float y0, float x1, float y1);
    // Re-parents every unlocked selected object keeping its stage position, angle about z and
    // scale; a parent under the object's own child is refused and leaves it unparented.
    void SetParentKeepingPlacement(StageObject* parent);
    // The filter-passing object under the pointer becomes the hovered one (none while a
    // transform mode 2 to 10 runs).
    void PickUnderPointer(float screen_x, float screen_y);
    // The point the transform modes turn around: the one selected object's saved stage
    // position, else the mean saved stage position of the selected objects whose parent is not
    // selected (the live position where no saved copy exists).
    vec3_t GetPivot() const;

    // Drawing in the stage view (stage_editor_selection_draw.cpp), with the stage camera's
    // transforms pushed unless said otherwise.
    // The selected visible objects' highlights with a line from each child to its parent, the
    // axis cross of a single selection and the rectangle of a rectangle selection (mode 1).
    void DrawSelection();
    // The object's highlight in the colour (red, green, blue, alpha): a loaded actor's outline,
    // a decal's outline, circles around other objects.
    void DrawObjectHighlight(StageObject* object, const float* colour);
    // In screen space, while a transform mode 2 .. 6 runs: a line from the pivot to the pointer.
    void DrawPivotLine();
    float rectangle_start[3] = {};
    float rectangle_end[3] = {};
    float grab_offset[3] = {};   // the grab pivot's stage position minus the pointer's point
    float grab_pointer[2] = {};  // the pointer at the grab's start; the last y of a grab along z
    StageObjectHandle grab_pivot;
    float pointer_down[2] = {};

    // Transform modes
    // One copy per selected object (selection order) taken when a mode starts; the modes
    // compute from these so the live objects are rewritten every frame without drift.
    Array<StageObjectTransform> saved_transforms;
    // Of the last selected light when the mode started (radius 32 when none).
    float light_radius = 32.0f;
    float light_values[2] = {0.0f, 0.0f};
    // The pointer's point on the horizontal plane through the pivot when the mode started.
    vec3_t start_point = {0.0f, 0.0f, 0.0f};
    // The object a grab follows.
    StageObjectHandle grabbed;
};
