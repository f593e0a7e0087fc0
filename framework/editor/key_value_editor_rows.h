// Editor rows for key-value stores: one row per value (marker, field, label) inside a UI
// container, filled from the values, read back into them, and file pickers for file values.
#pragma once

#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "framework/ui/ui_comp.h"

// The store's editor operations. With P the name prefix (null reads as empty, except in
// OnEditorComponentClicked), K a key and T its type name, every row is found by name:
// marker "%smarker_%s" (P, K), field "%s%s.%s" (P, T, K), label "%sid_%s" (P, K).
// Rows are temporary components ("save_to_ui_xml" off) of the container's screen; a field
// carries its KeyValue in the user pointer.
class KeyValueEditorRows {
public:
    // Removes the earlier rows (the temporary components under the container), sets the
    // container to stack its rows, builds one row per value in store order, then fills them.
    static void CreateEditorComponents(KeyValueStore* store, UIComp* container, const char* prefix, float width);
    // Puts every value's current content into its field; values without a field are skipped.
    static void ToEditorComponents(const KeyValueStore* store, UIComp* container, const char* prefix);
    // Reads every field back into its value. With bit 0 of create_flags, direct children of
    // the container named P + T + "." + K also make values for keys the store lacks.
    static void FromEditorComponents(KeyValueStore* store, UIComp* container, const char* prefix, int create_flags);
    // Opens the file picker for a clicked field button under the container whose value names
    // files; the picked file then sets the value (OnKeyValueFilePicked).
    static void OnEditorComponentClicked(UIComp* container, const char* prefix, UIComp* component);

    static String GetMarkerName(const char* prefix, const char* key);
    static String GetFieldName(const char* prefix, const char* type_name, const char* key);
    static String GetLabelName(const char* prefix, const char* key);
    // BUTTON for ACTOR_TYPE, BITMAP, PARTICLE_EFFECT, SOUND, MODEL and FILE; CHECKBOX for
    // BOOLEAN; EDITBOX for every other type.
    static UICompType GetFieldType(int32_t value_type);
    // "EditorWideThinButton", "EditorCheckbox" or "EditorEditboxWide", by field type.
    static const char* GetFieldTemplateName(int32_t value_type);
};

// The file picker's callback: data is the field button; sets the value it carries from the
// picked file and shows the value's new text on the button.
void OnKeyValueFilePicked(const char* picked_file, void* data);
