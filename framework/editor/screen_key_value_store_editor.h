// The developer screen "KeyValueStoreEditor" and its nested levels: every key value of one
// key-value store shown as a row and edited in place (keys renamed, values set through a
// component or picker chosen by the value's type, values added by type, deleted, cloned,
// sorted, selected, copied and pasted). A nested store opens the next level on the nested
// store itself; at most three levels are stacked. Key-value templates offer candidate values
// for keys of a given name and type through a row's "Pick" button.
//
// Openers use editor_entry_points::OpenKeyValueStoreEditor or OpenStageObjectKeyValueEditor,
// which send "KeyValueStore" or "StageObject", "HelpText", "ReturnMessage", "CallerScreen",
// "AllowAddingAndEditingKeys" and "AllowEditingValues" and push the free level. On leaving the
// editor sends the return message (no value) to the caller screen.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "framework/screens/screen.h"
#include "framework/services/key_value_templates.h"

class StageObject;
class UIComp;
class UICompEditbox;
struct dr_event_t;

// How a row shows its value, by the value's type.
enum KeyValueEditorValueKind : int32_t {
    KEY_VALUE_EDITOR_VALUE_NONE = 0,  // INVALID: no value component
    KEY_VALUE_EDITOR_VALUE_BUTTON,
    KEY_VALUE_EDITOR_VALUE_EDITBOX,
    KEY_VALUE_EDITOR_VALUE_CHECKBOX
};
KeyValueEditorValueKind GetKeyValueEditorValueKind(int32_t type);

// The text of a value's button: the command word's name (and " +N kvs"), a path's point count,
// a script's preview, a resolved stage-object reference, a nested store's summary, else the
// text form; "NONE - Pick..." for an empty text (never for PATH and KEY_VALUE_STORE).
String GetKeyValueEditorButtonText(const KeyValue* value);

// UI file "editor/ui/KeyValueStoreEditor.xml" (every level loads it): the header
// "StageObjectName", the column titles "TitleId", "TitleType", "TitleFlags", "TitleValue",
// "TitleDelete", "TitleTemplatePick" and the checkbox "SelectAll" in "TitleGroup", the
// aligner "ValueAligner" that stacks the rows, "HelpText", "panel", "fader" and the buttons
// "Back", "Sort", "CopyKeyValues", "PasteKeyValues" and "Add_STAGE_OBJECT_REFERENCE".
// Rows are temporary components "value_%d" (the row), "value_%d_select", "value_%d_id",
// "value_%d_type", "value_%d_flags", "value_%d_value", "value_%d_delete" and
// "value_%d_template_pick"; after them "new_value_group" holds the button "AddValue".
class ScreenKeyValueStoreEditor : public Screen {
public:
    static constexpr const char* kName = "KeyValueStoreEditor";

    ScreenKeyValueStoreEditor();
    // Deletes the screen's templates.
    ~ScreenKeyValueStoreEditor() override;

    // Outside the development environment the screen is disabled and loads nothing; otherwise
    // the UI loads, Tab walks the components, fades take 1/4 s and the file templates of
    // editor/editor.xml are read.
    bool OnLoad() override;
    // Deletes the file templates, which hold the sounds, models and pictures of their values, while
    // the engine's registries still stand; the next load reads them again.
    void OnUnload() override;
    // The panel follows whether the editor (or a selector, file picker or popup above it) is
    // on top, and slides in from below; the copy and paste buttons show their counts.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    // The row edits applied, the return message sent, the stage object checked again.
    void OnLeave() override;
    void OnBackAction() override;
    // A row editbox that loses the focus applies the row edits; a key renamed to or away from
    // a template's name rebuilds the rows on the next update.
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    // The rows are rebuilt, so values a picker or nested editor changed show at once.
    void OnBecomingTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnLongPress(UIComp* comp) override;
    // A typed key or value tints its editbox as pending.
    void OnEditboxChanged(UICompEditbox* editbox) override;
    // Ctrl+N adds a value as "+ Add New Value" does; Enter (outside text entry) applies the
    // row edits and rebuilds.
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;

    // Every row removed and built again from the store.
    void RebuildRows();
    // Each row's key editbox and (for the editbox types) value editbox into the value. An
    // empty key becomes "id_%d" (random); a key another value already has is refused: the
    // old key stays and the key editbox is tinted red.
    void ApplyRowEdits();
    // The values whose row selection flag is set, in row order.
    Array<KeyValue*> GetSelectedValues() const;
    // The row number of "value_<digits>_<suffix>" (the suffix into suffix when given); -1 for
    // another name or a number part longer than 63 characters.
    static int GetRowIndex(const char* component_name, String* suffix);
    void OnValueComponentClicked(UIComp* comp, int row, const char* suffix);
    // "delete": the row's value cloned under the first free key "%s_clone", "%s_clone2", ...
    void OnValueComponentLongPressed(UIComp* comp, int row, const char* suffix);
    // A new PERSISTENT value of the named type under the first free "new_%d" (a BOOLEAN
    // starts true); the last row's key editbox gets the focus with its text selected. An
    // unknown type name does nothing.
    void AddNewKeyValue(const char* type_name);
    // "(empty)"; else line feeds as spaces, cut to 14 characters and "..." when longer.
    static String GetScriptPreview(const char* script);
    // The first key of the form "%s_clone", then "%s_clone2", "%s_clone3", ... that the store
    // does not hold.
    static String GetFreeCloneKey(const KeyValueStore* store, const char* key);

    // The registered templates (framework/services/key_value_templates.h), which the first
    // level alone offers.
    static void AddKeyValueTemplate(const char* template_name, const KeyValueStore* store) {
        ::AddKeyValueTemplate(template_name, store);
    }
    static const KeyValueTemplate* FindRegisteredTemplate(const char* template_name) {
        return FindRegisteredKeyValueTemplate(template_name);
    }
    static void ClearRegisteredTemplates() { ClearRegisteredKeyValueTemplates(); }
    // The editbox's suggestions: the key names in use for the type of its row's value.
    void SetupKeyEditbox(UICompEditbox* editbox);
    // The templates this level offers: its file templates, and on the first level the
    // registered ones after them. The first match of name (and, for Pick, type) wins.
    Array<const KeyValueTemplate*> GetTemplates() const;
    // The template of that name and type, or null.
    const KeyValueTemplate* FindTemplate(const char* template_name, int32_t type) const;

    // The state, in order.
    Array<KeyValueTemplate*> templates;  // file templates, owned
    String usage;                        // "CAMERA_PATH", "MOVE_ROUTE" or empty
    KeyValue* current_value = nullptr;   // the value a picker's reply goes to
    KeyValueStore* store = nullptr;
    StageObject* stage_object = nullptr;
    StageObject* reference_object = nullptr;
    KeyValue* reference_value = nullptr;  // the STAGE_OBJECT_REFERENCE being picked
    Screen* caller_screen = nullptr;
    String return_message;
    bool allow_keys = true;
    bool allow_values = true;
    // The row whose rename was refused last (its key editbox shows red), -1 for none.
    int refused_key_row = -1;
    // A focus loss asked for the rows to be rebuilt on the next update.
    bool rebuild_pending = false;
    // While the rows are rebuilt, the focus their removal takes away is no edit.
    bool rebuilding = false;

protected:
    // The templates of editor/editor.xml's "key_value_templates", each validated.
    void LoadFileTemplates();

private:
    void CreateRow(int row, KeyValue* value, UIComp* aligner, bool has_templates);
    void ClickValue(KeyValue* value);
    void OnTemplatePick(KeyValue* value);
    void ApplyToCurrentValue(const char* text);
    void SetRowSelection(int row, bool on);
    void CheckStageObjectReferences();
    void ValidateStageObject();
};

// A nested level: the same editor under another name; it loads the same UI file.
class ScreenKeyValueStoreEditorSublevel : public ScreenKeyValueStoreEditor {
public:
    explicit ScreenKeyValueStoreEditorSublevel(const char* level_name);
    bool OnLoad() override;
};

// The process-wide clipboard shared by every level: copies of the values copied last.
KeyValueStore& KeyValueEditorClipboard();
// The process-wide row selection flags shared by every level, and its select-all toggle.
Array<uint8_t>& KeyValueEditorSelection();
bool& KeyValueEditorSelectAll();
