// The developer screen "ActorTypeEditor": one actor type at a time is edited in place (its name,
// physics, movement and combat values, actor flags, material, damage types, persistency flags,
// friend group, tags and key values) beside a preview stage whose actor runs its AI; from here
// the type's sub-editors open, and types are validated one by one or all together, saved, saved
// under another path, reloaded, resaved in bulk, created and deleted.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/editor/editor_written_texts.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorType;
class UIComp;
class UICompEditbox;
struct dr_event_t;
struct dr_string_list_t;

// A summary button's text: the prefix, then "(0)" without ids, else "(%d: " with the count and
// the ids joined by ", "; once the text passes 40 characters while ids remain it ends in "...".
String ActorTypeListSummary(const char* prefix, const Array<String>& ids);
// Seconds typed in the time-awake field as whole milliseconds: seconds x 1000 rounded half away
// from zero.
int32_t ActorTypeTimeAwakeFromSeconds(double seconds);
// The collider button's type name: 1 NONE .. 7 CONVEX_HULL, any other value "NULL".
const char* ActorTypeEditorColliderName(int type);
// The actor-type name of a path written by "save as": the rest after the first search path
// (in list order) that is a prefix of it; empty when none is.
String ActorTypeNameOfSavePath(const char* path, const dr_string_list_t* search_paths);
// The actor-type files under "actors/" (subfolders searched), in the order found, with or
// without those below an "/animation-sets/" folder.
Array<String> ListActorTypeFiles(bool with_animation_sets);
// The types a deletion took out of the list of known types: other objects may still point at
// them, so they stay allocated (and reachable here) for the rest of the program.
Array<ActorType*>& RemovedActorTypes();

// UI file "editor/ui/ActorTypeEditor.xml": the touch field "TF" holding the panel
// "ActorTypeInfo" (the value editboxes "ActorName" and "Actor_*", the checkboxes
// "Actor_copy_key_values_to_actor_on_allocate" and "Actor_localize_name", the selector buttons,
// the summary buttons and the aligner "AlignerFlags" that receives the flag checkboxes), the
// text "ActorTypeFilename", the component "Preview" and the command buttons named after their
// commands ("Back", "SelectActorType", "SaveActorType", ...), "DelegateTool_0".."DelegateTool_9".
class ScreenActorTypeEditor : public Screen {
public:
    static constexpr const char* kName = "ActorTypeEditor";
    static constexpr const char* kValidationStopped =
        "\n\n|#ff1111|Validation stopped, fix this actor type to continue.";
    // Validate-all works this many types per frame at most.
    static const int kValidationsPerFrame = 11;

    ScreenActorTypeEditor();
    ~ScreenActorTypeEditor() override;

    // The registered instance, or null.
    static ScreenActorTypeEditor* Get();

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnEditboxKey(UICompEditbox* editbox, uint32_t character) override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    void OnBecameTop() override;
    void OnScreenPushedAbove(Screen* above) override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    // ---- The panel (screen_actor_type_editor.cpp). ----
    void RefreshPanel();
    void RefreshFields();
    void RefreshFlagCheckboxes();
    // One checkbox per named flag but PERMANENT, PROP and ALIVE in "AlignerFlags"; existing
    // ones are set up again, so entering twice creates nothing twice.
    void CreateFlagCheckboxes();
    // Every field into the type; a field still showing what the screen wrote is not read back.
    void ApplyFields();
    String GetInteractionsSummary() const;
    String GetRenderablesSummary() const;
    // Makes the type the edited one, refreshes the panel and shows it in the preview.
    void EditType(ActorType* type);

    // ---- Validation and files (screen_actor_type_editor_files.cpp). ----
    // The first delegate's check of the type: true when it reports nothing; otherwise the
    // "Validation Error" popup (show) or a warning, with the suffix appended.
    bool ValidateActorType(ActorType* type, bool show, const char* suffix);
    // Fills the validation queue with every actor-type file but the animation sets.
    void StartValidateAll();
    // Works up to kValidationsPerFrame queued types.
    void StepValidateAll();
    // Saving, "save as", reloading one, reloading all, resaving all, deleting.
    void SaveActorType();
    void SaveActorTypeAs();
    void ReloadActorType();
    void ReloadAllActorTypes();
    void ReloadAndSaveAllActorTypes();
    void AskDeleteActorSource();
    void DeleteActorSource();
    // A type with an AI, a renderer and a file name whose file differs from what saving would
    // write, or whose file cannot be read (its edits would be lost otherwise).
    bool HasUnsavedChanges() const;
    // The "Unsaved changes" prompt when there are unsaved changes, else the pop.
    void LeaveWithPrompt();
    void SelectActorTypeWithPrompt();
    void ShowActorTypeFilePicker();

    ActorType* actor_type = nullptr;  // not owned
    StagePreview preview;
    String remembered_delegate;
    Array<String> validation_queue;  // worked from the end

private:
    // Loads the preview stage with the edited type and its two editor switches.
    void LoadPreview();
    // Shows the edited type in the preview, framed unless it is the type already shown.
    void ShowTypeInPreview();
    void ReleasePreview();
    // The current stage emptied and the preview released before types are read again.
    void ClearStagesForReload();
    void OpenSubEditor(const char* screen_name);
    void OnClickSelector(const char* name);
    void WriteField(const char* name, const String& text);
    // The field's text when it is to be read back; false when it still shows what was written.
    bool ReadField(const char* name, String* text);

    EditorWrittenTexts written_;
};
