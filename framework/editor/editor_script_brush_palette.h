// The script brush palette of the stage editor: every "*.nut" file of "scripts/script-brushes/"
// in a script VM of its own with a store of settings, listed in the list box "ScriptBrushList"
// (the list, not item buttons, picks the brush). It shows the brush's help text and the rows of
// its settings, and CONTROL-clicking a line opens the script in the code editor. It places
// nothing: the "Scripting" tab calls the selected brush's hooks.
#pragma once

#include <squirrel.h>

#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/editor_palette_template.h"

class ActorType;

// One brush. Entries are copied by the palette template, so the VM and the store are plain
// pointers, owned by the entry and freed only through ReleaseEntry.
struct EditorScriptBrushPaletteItem {
    String script;
    KeyValueStore* values = nullptr;
    HSQUIRRELVM vm = nullptr;  // named "EditorScriptBrushPalette"
};

class EditorScriptBrushPalette : public EditorPaletteTemplate<EditorScriptBrushPaletteItem, ActorType*> {
public:
    static constexpr const char* kFolder = "scripts/script-brushes/";
    static constexpr const char* kDefaultHelpText = "Add function GetHelpText() to define a help text for the script.";
    static constexpr int kInitialRadius = 10;

    EditorScriptBrushPalette();
    ~EditorScriptBrushPalette() override;

    // Every entry's VM destroyed and store freed; no entries left.
    void OnEditorUnload() override;
    // A valid index selects that line of "ScriptBrushList" and shows its help and settings.
    void SetSelectedIndex(int index) override;
    void OnEditorResumed() override;
    // "OnActivated" of the selected brush with its store, when it has one.
    void ActivateSelectedItem() override;
    // A pick in "ScriptBrushList" (CONTROL: the script opens in the code editor), then the
    // value rows' clicks and read-back; the template's buttons are not used.
    void OnClick(UIComp* component) override;
    // The entry of the selected line of "ScriptBrushList"; null without the list or a line
    // that names no entry.
    Entry* GetSelectedEntry() override;
    void ReleaseEntry(Entry* entry) override;
    // Loads and initialises every brush script and lists it.
    void PopulateEntries() override;
    // The brush name at scale 0.75 ("???" turned without a script).
    void DrawEntry(Entry* entry, UIComp* button) override;

    // "ScriptBrushHelpText": the brush's "GetHelpText", or the default text.
    void ShowHelpText();
    // "ScriptBrush_KeyValues" with the settings' summary, and the settings' editor rows.
    void RefreshValuesPanel();

    // The file's brush name: the path without the folder and ".nut", '-' shown as a blank.
    static String BrushName(const char* path);
    // The text the script's "GetHelpText" returns; empty without the function or a string
    // result (the latter with a popup).
    static String CallForHelpText(HSQUIRRELVM vm);
};

// The palette of one editor screen, made anew for each set-up of that screen.
EditorPalette* MakeStageEditorScriptBrushPalette(const void* editor);
