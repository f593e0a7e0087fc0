// The interface the stage editor talks to for every palette: the item grids from which actor
// types, lights, decals and the other stage things are placed. Every operation has a neutral
// behaviour here; the concrete palettes override what they offer.
#pragma once

#include <cstring>

#include "engine/core/array.h"
#include "engine/core/string.h"

class StageObject;
class UIComp;
struct dr_event_t;

class EditorPalette {
public:
    EditorPalette() = default;
    virtual ~EditorPalette() = default;
    EditorPalette(const EditorPalette&) = delete;
    EditorPalette& operator=(const EditorPalette&) = delete;

    virtual void OnEditorUnload() {}
    // Words offered by the palette filter's autocompletion.
    virtual void BuildFilterSuggestions() { filter_suggestions.Clear(); }
    virtual void Update(float dt) { (void)dt; }
    // Draws the item button of the page's entry; false when the palette draws nothing.
    virtual bool DrawItemButton(UIComp* button, int index) { (void)button, (void)index; return false; }
    virtual void SetSelectedIndex(int index) { (void)index; }
    virtual int GetSelectedIndex() const { return -1; }
    // The entry whose item button is under a screen point, -1 for none.
    virtual int GetItemIndexAt(float x, float y) const { (void)x, (void)y; return -1; }
    virtual void OnEditorLeave() {}
    virtual void OnEditorResumed() { ActivateSelectedItem(); }
    virtual void ActivateSelectedItem() {}
    virtual void OnClick(UIComp* component) { (void)component; }
    virtual void OnDoubleClick(UIComp* component) { (void)component; }
    virtual void OnLongPress(UIComp* component) { (void)component; }
    // True when the palette consumed the screen message.
    virtual bool HandleScreenMessage(const char* key, const char* value) { (void)key, (void)value; return false; }
    virtual const char* GetName() const { return nullptr; }
    virtual String GetFilter() const { return String(); }
    virtual void SetFilter(const char* filter, int first_item) { (void)filter, (void)first_item; }
    // A new stage object for the selected entry, or null.
    virtual StageObject* CreateStageObject() { return nullptr; }
    // A group of new objects (a prefab); empty for single-object palettes.
    virtual Array<StageObject*> CreateStageObjects() { return Array<StageObject*>(); }
    // The objects a multi-object placement is dragging (not owned).
    virtual void SetPlacedObjects(const Array<StageObject*>& objects) { placed_objects = objects; }
    virtual Array<StageObject*> GetPlacedObjects() const { return placed_objects; }
    // The object created from the selected entry while it is dragged into the stage.
    virtual void SetPlacedObject(StageObject* object) { (void)object; }
    virtual StageObject* GetPlacedObject() const { return nullptr; }
    virtual bool HandleKeyEvent(const dr_event_t* event) { (void)event; return false; }

    Array<String> filter_suggestions;

protected:
    Array<StageObject*> placed_objects;
};

// The palette of that name in the list, as its own class; null when the list has none.
template <typename Palette>
Palette* FindPalette(const Array<EditorPalette*>& palettes, const char* name) {
    for (EditorPalette* palette : palettes) {
        const char* palette_name = palette ? palette->GetName() : nullptr;
        if (palette_name && name && strcmp(palette_name, name) == 0) return static_cast<Palette*>(palette);
    }
    return nullptr;
}
