// The interactions screen's commands and replies: adding, pasting, copying, duplicating,
// removing and sorting interactions, the offset steps, the pickers and code editors of the
// fields, and the unsaved-changes answer.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/screen_actor_interactions.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const int kKeyShift = 16;
const int kKeyControl = 17;
const int kLastNameNumber = 99;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

bool Held(int key) { return DRI_Engine.key_states[key] != 0; }

bool IdUsed(const Array<ActorInteraction*>& list, const char* id) {
    for (const ActorInteraction* interaction : list) {
        if (interaction && Is(interaction->id.c_str(), id)) return true;
    }
    return false;
}

String* ScriptField(ActorInteraction* interaction, int index) {
    switch (index) {
        case 0:
            return &interaction->script_to_test_if_interaction_is_available;
        case 1:
            return &interaction->script_to_run_on_interaction;
        case 2:
            return &interaction->script_to_run_on_interaction_started;
        case 3:
            return &interaction->script_to_run_on_interaction_cancelled;
        case 4:
            return &interaction->script_to_run_when_actor_enters_radius;
        default:
            return &interaction->script_to_run_when_actor_leaves_radius;
    }
}

const char* const kScriptTitles[6] = {"EditCode: Script run on interaction",
                                      "Script run on interaction",
                                      "Script run on interaction started",
                                      "Script run on interaction cancelled",
                                      "Script to run",
                                      "Script to run"};
const char* const kScriptTemplates[6] = {
    "function IsInteractionAvailable(so_self, so_activator)\n{\n return false;\n}\n",
    "function OnInteraction(so_self, so_activator)\n{\n\n}\n",
    "function OnInteractionStarted(so_self, so_activator)\n{\n\n}\n",
    "function OnInteractionCancelled(so_self, so_activator)\n{\n\n}\n",
    "function OnActorEntersRadius(so_self, so_activator)\n{\n\n}\n",
    "function OnActorLeavesRadius(so_self, so_activator)\n{\n\n}\n"};

int ScriptIndex(const char* name) {
    for (int i = 0; i < 6; i++) {
        if (Is(name, ScreenActorInteractions::kScriptComps[i])) return i;
    }
    return -1;
}

String Trimmed(const char* text) {
    std::string value = text ? text : "";
    const char* blanks = "\t\n\r ";
    const size_t begin = value.find_first_not_of(blanks);
    if (begin == std::string::npos) return String("");
    const size_t end = value.find_last_not_of(blanks);
    return String(value.substr(begin, end - begin + 1).c_str());
}

}  // namespace

void ScreenActorInteractions::AddInteraction() {
    if (!list) return;
    ActorInteraction* interaction = new ActorInteraction();
    for (int n = list->Count(); n <= kLastNameNumber; n++) {
        String id;
        id.AppendFormat("id%d", n);
        if (!IdUsed(*list, id.c_str())) {
            interaction->id = id;
            break;
        }
    }
    if (actor) {
        interaction->owner.Set(actor);
    } else {
        interaction->inherited = true;
    }
    interaction->actor_type = actor_type ? actor_type : GetEditedType();
    list->Add(interaction);
    selected = interaction;
    if (UICompListbox* lines = GetComp<UICompListbox>("Interactions")) lines->SetSelectedIndex(list->Count() - 1);
    RefreshFields();
    PropagateToActorType();
    RefreshFields();
}

void ScreenActorInteractions::CopyToClipboard() {
    if (!selected) return;
    if (!clipboard) clipboard = DR_CreateBuffer(1024);
    if (!clipboard) return;
    clipboard->length = 0;
    clipboard->read_position = 0;
    clipboard_name = selected->id.IsEmpty() ? String("clipboard0") : selected->id;
    selected->WriteBinary(clipboard);
}

void ScreenActorInteractions::PasteFromClipboard() {
    if (!list || !ClipboardHasData()) return;
    clipboard->read_position = 0;
    String name = clipboard_name;
    for (int i = 2; i <= kLastNameNumber && IdUsed(*list, name.c_str()); i++) {
        name = String("");
        name.AppendFormat("%s%d", clipboard_name.c_str(), i);
    }
    ActorInteraction* interaction = new ActorInteraction();
    if (actor) {
        interaction->owner.Set(actor);
    } else {
        interaction->inherited = true;
    }
    interaction->actor_type = actor_type ? actor_type : GetEditedType();
    list->Add(interaction);
    selected = interaction;
    interaction->ReadBinary(clipboard);
    // The record's origin and type stay the list's, whatever the copied one had.
    if (actor) {
        interaction->owner.Set(actor);
        interaction->inherited = false;
    } else {
        interaction->owner.Set(nullptr);
        interaction->inherited = true;
    }
    interaction->type_interaction = nullptr;
    interaction->actor_type = actor_type ? actor_type : GetEditedType();
    interaction->id = name;
    RefreshFields();
    if (UICompListbox* lines = GetComp<UICompListbox>("Interactions")) lines->SelectLineById(name.c_str());
    PropagateToActorType();
    RefreshFields();
}

void ScreenActorInteractions::RemoveSelectedInteraction() {
    UICompListbox* lines = GetComp<UICompListbox>("Interactions");
    if (!list || !lines) return;
    const int index = lines->GetSelectedIndex();
    if (index < 0 || index >= list->Count()) return;
    ActorInteraction* interaction = (*list)[index];
    if (actor && interaction && interaction->inherited) {
        ScreenEditorPopup::Show("Cannot be removed",
                                "This interaction is inherited from the ActorType and cannot be removed. Edit the "
                                "ActorType if you want to remove it.",
                                nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // Kept (actors' copies may name it as their type's definition) without its script machine, so
    // that the copies compile their own and deleting it later touches no script VM.
    if (interaction) interaction->ReleaseScriptVM();
    removed_.Add(interaction);
    list->RemoveAt(index);
    int next = lines->GetSelectedIndex();
    if (next > list->Count() - 1) next = list->Count() - 1;
    selected = next >= 0 ? (*list)[next] : nullptr;
    lines->SetSelectedIndex(next);
    RefreshFields();
}

void ScreenActorInteractions::DuplicateSelectedInteraction() {
    UICompListbox* lines = GetComp<UICompListbox>("Interactions");
    if (!list || !lines) return;
    const int index = lines->GetSelectedIndex();
    if (index < 0 || index >= list->Count() || !(*list)[index]) return;
    ActorInteraction* copy = new ActorInteraction(*(*list)[index]);
    copy->script_vm = nullptr;
    String id = copy->id;
    id.AppendFormat("%s", "_dup");
    copy->id = id;
    list->Add(copy);
    lines->SetSelectedIndex(list->Count() - 1);
    if (actor) {
        copy->inherited = false;
        copy->type_interaction = nullptr;
    }
    RefreshFields();
}

void ScreenActorInteractions::SortAlphabetically() {
    if (!list) return;
    int first = 0;
    while (first < list->Count() && (*list)[first] && (*list)[first]->inherited && BelongsToActorList(first)) first++;
    for (int i = first; i < list->Count(); i++) {
        for (int j = i + 1; j < list->Count(); j++) {
            ActorInteraction* a = (*list)[i];
            ActorInteraction* b = (*list)[j];
            if (a && b && strcmp(b->id.c_str(), a->id.c_str()) < 0) {
                (*list)[i] = b;
                (*list)[j] = a;
            }
        }
    }
    PropagateToActorType();
    RefreshFields();
}

bool ScreenActorInteractions::BelongsToActorList(int index) const {
    return list && index >= 0 && index < list->Count() && (*list)[index] && (*list)[index]->owner.Get() != nullptr;
}

void ScreenActorInteractions::MoveAttachOffset(UIComp* comp) {
    if (!selected) return;
    const char* step_text = comp->user_string.text;
    float step = step_text && *step_text ? static_cast<float>(atof(step_text)) : 1.0f;
    if (Held(kKeyShift)) step *= 5.0f;
    const char* name = comp->name.text;
    if (strstr(name, "_x_")) selected->attach_offset[0] += step;
    if (strstr(name, "_y_")) selected->attach_offset[1] += step;
    if (strstr(name, "_z_")) selected->attach_offset[2] += step;
    RefreshFields();
}

bool ScreenActorInteractions::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    const char* name = comp->name.text;
    if (Is(name, "Back") || Is(name, "fader")) {
        LeaveWithPrompt();
        return true;
    }
    if (Is(name, "Interactions")) {
        RefreshList();
        RefreshFields();
        return true;
    }
    if (Is(name, "Sort_Alphabetically")) {
        SortAlphabetically();
        RefreshList();
        RefreshFields();
        return true;
    }
    if (strncmp(name, "MoveAttachOffset_", strlen("MoveAttachOffset_")) == 0) {
        MoveAttachOffset(comp);
        return true;
    }
    if (Is(name, "CopyToClipboard")) {
        CopyToClipboard();
        return true;
    }
    if (Is(name, "PasteFromClipboard")) {
        PasteFromClipboard();
        return true;
    }
    if (Is(name, "InteractionCommandWordThisActor") || Is(name, "InteractionCommandWordActivator")) {
        if (!selected) return true;
        const bool this_actor = Is(name, "InteractionCommandWordThisActor");
        ScreenEditorCommandWordSelector::Show(this_actor ? "This Actor Command Word" : "Activator Command Word", this,
                                              "SelectedCommandWord",
                                              this_actor ? &selected->command_to_send_to_actor_attached_to
                                                         : &selected->command_to_send_to_activator_actor,
                                              true);
        return true;
    }
    if (Is(name, "Interaction_external_script")) {
        if (!selected) return true;
        if (Held(kKeyControl)) {
            if (Held(kKeyShift)) {
                editor_entry_points::OpenPath(selected->external_script.c_str());
            } else {
                ScreenCodeEditor::ShowFile(selected->external_script.c_str(), selected->external_script.c_str(), this,
                                           nullptr);
            }
        } else {
            ScreenFilePicker::Show(Held(kKeyShift) ? "" : "scripts/interactions", "*.nut", true,
                                   "Interaction_external_script", true);
        }
        return true;
    }
    const int script = ScriptIndex(name);
    if (script >= 0) {
        if (!selected) return true;
        const String* text = ScriptField(selected, script);
        ScreenCodeEditor::Show(kScriptTitles[script], text->IsEmpty() ? kScriptTemplates[script] : text->c_str(), this,
                               name, true);
        selected->ReleaseScriptVM();
        return true;
    }
    if (Is(name, "Interaction_command_word")) {
        if (!selected) return true;
        trigger_command.command_word = selected->trigger_command_word;
        trigger_command.object = StageObjectHandle();
        if (trigger_command.parameters) trigger_command.parameters->Clear();
        ScreenEditorCommandWordSelector::Show("Trigger Command Word", this, "Interaction_command_word",
                                              &trigger_command, false);
        return true;
    }
    ApplyFields();
    if (Is(name, "AddInteraction")) AddInteraction();
    PropagateToActorType();
    if (Is(name, "RemoveSelectedInteraction")) RemoveSelectedInteraction();
    if (Is(name, "DuplicateSelectedInteraction")) DuplicateSelectedInteraction();
    return false;
}

void ScreenActorInteractions::ApplyScriptReply(const char* key, const char* value) {
    const int script = ScriptIndex(key);
    if (script < 0 || !selected) return;
    *ScriptField(selected, script) = Trimmed(value);
    selected->ReleaseScriptVM();
    const String* text = ScriptField(selected, script);
    if (!text->IsEmpty()) {
        SquirrelManager& scripts = SquirrelManager::Instance();
        if (HSQUIRRELVM vm = scripts.CreateVM("Validator")) {
            scripts.ExecString(vm, text->c_str());
            scripts.DestroyVM(vm);
        }
    }
    PropagateToActorType();
    RefreshFields();
}

void ScreenActorInteractions::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "SaveUnsavedChanges")) {
        if (Is(value, "Exit")) {
            Screens().PopScreen(this);
        } else if (Is(value, "Save")) {
            ActorType* type = GetEditedType();
            if (!type) return;
            PropagateToActorType();
            type->SaveActorType();
            Screens().PopScreen(this);
        }
        return;
    }
    if (!selected) return;
    if (Is(key, "SelectedCommandWord")) {
        PropagateToActorType();
        RefreshFields();
    } else if (Is(key, "Interaction_external_script")) {
        selected->external_script = value ? value : "";
        if (value && *value) selected->ReadMetadata(value);
        PropagateToActorType();
        RefreshFields();
    } else if (ScriptIndex(key) >= 0) {
        ApplyScriptReply(key, value);
    } else if (Is(key, "Interaction_command_word")) {
        selected->trigger_command_word = GetCommandWordId(value);
        PropagateToActorType();
        RefreshFields();
    }
}
