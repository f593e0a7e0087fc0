// The developer screen "ActorInteractions": the interaction definitions of an actor type, or of
// one actor placed in a stage, listed, added, pasted, duplicated, sorted, removed and edited
// field by field in place, with a preview stage marking where the selected interaction sits.
// An actor's inherited interactions stay linked to the type's definition of the same id until
// the stage's game starts, so edits made on the actor reach the type.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorInteraction;
class ActorType;
class SOActor;
class UICompDropDownList;
struct dr_buffer_t;

// The one-line summary of an interaction's command: "(none)" for the null command word, else the
// word's name with " (+%d kvs)" when it carries key values.
String GetInteractionCommandSummary(const Command& command);
// The id typed into the panel without tabs, line feeds, carriage returns and spaces.
String StripInteractionId(const char* text);
// The three numbers of an offset text "x,y,z": a missing item, or one longer than 63
// characters, gives 0.
void ParseInteractionOffset(const char* text, float* out);

// UI file "editor/ui/ActorInteractions.xml": the list "Interactions", the panel "InteractionInfo"
// with the field components "Interaction_*", the command buttons, "Preview" and "Back"/"fader".
class ScreenActorInteractions : public Screen {
public:
    static constexpr const char* kName = "ActorInteractions";
    // The six inline scripts' components, in the field order.
    static const char* const kScriptComps[6];

    ScreenActorInteractions();
    ~ScreenActorInteractions() override;

    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    void OnEditboxChanged(UICompEditbox* editbox) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;
    void OnDropDownSelectionChanged(UICompDropDownList* list, int previous_index) override;

    void RefreshList();
    void FillDropDowns();
    void RefreshFields();
    void ApplyFields();
    void PropagateToActorType();
    void SortAlphabetically();
    void LeaveWithPrompt();
    void AddInteraction();
    void PasteFromClipboard();
    void RemoveSelectedInteraction();
    void DuplicateSelectedInteraction();
    void CopyToClipboard();
    // The warning for every ON_INTERVAL interaction when the type's AI does not think.
    void CheckIntervalTriggers();

    // The type shown: the actor type, or the actor's type when only an actor is set.
    ActorType* GetEditedType() const;
    bool IsGameStarted() const;
    // Whether the AI of the edited type calls OnThink.
    bool AICallsOnThink() const;
    bool ClipboardHasData() const;

    ActorInteraction* selected = nullptr;      // not owned
    Array<ActorInteraction*>* list = nullptr;  // not owned
    SOActor* actor = nullptr;                  // not owned
    ActorType* actor_type = nullptr;           // not owned
    Command trigger_command;
    String clipboard_name;
    dr_buffer_t* clipboard = nullptr;  // owned
    StagePreview preview;

private:
    // A line the user picked in a drop-down since the last read-back: only then is the
    // drop-down read back, so a stored value a drop-down cannot show stays as it is.
    bool picked_trigger_ = false;
    bool picked_button_ = false;
    bool picked_bone_ = false;
    bool filling_ = false;  // the screen itself is setting the components
    // Interactions taken out of a list: actors' copies may still name them as their type's
    // definition, so they are kept until the screen goes.
    Array<ActorInteraction*> removed_;
    // Whether the list's interaction at the index belongs to an actor.
    bool BelongsToActorList(int index) const;
    void ShowTriggerComponents();
    void ApplyScriptReply(const char* key, const char* value);
    void MoveAttachOffset(UIComp* comp);
};
