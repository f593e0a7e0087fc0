// The interactions screen: loading, entering and leaving, the list, the drop-downs, the panel
// shown from the selected interaction and read back into it, the copy into the actor type, the
// marker of the selected interaction in the preview, and the unsaved-changes prompt.
#include "framework/editor/screen_actor_interactions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/command_words.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/script_arguments.h"
#include "framework/services/framework_services.h"
#include "framework/stage/debug_helpers.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kRefused[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const size_t kLongestOffsetItem = 63;
const int kTriggerCount = 9;
const int kScriptButtonLength = 48;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

void SetTint(UIComp* comp, const float* tint) {
    if (comp) memcpy(comp->color, tint, sizeof comp->color);
}

String ScriptOf(const ActorInteraction* interaction, int index) {
    switch (index) {
        case 0:
            return interaction->script_to_test_if_interaction_is_available;
        case 1:
            return interaction->script_to_run_on_interaction;
        case 2:
            return interaction->script_to_run_on_interaction_started;
        case 3:
            return interaction->script_to_run_on_interaction_cancelled;
        case 4:
            return interaction->script_to_run_when_actor_enters_radius;
        default:
            return interaction->script_to_run_when_actor_leaves_radius;
    }
}

bool BelongsToActor(const ActorInteraction* interaction) { return interaction && interaction->owner.Get() != nullptr; }

}  // namespace

const char* const ScreenActorInteractions::kScriptComps[6] = {
    "Interaction_script_to_test_if_interaction_is_available", "Interaction_script_to_run_on_interaction",
    "Interaction_script_to_run_on_interaction_started",       "Interaction_script_to_run_on_interaction_cancelled",
    "Interaction_script_to_run_when_actor_enters_radius",     "Interaction_script_to_run_when_actor_leaves_radius"};

String GetInteractionCommandSummary(const Command& command) {
    if (command.command_word == 0) return String("(none)");
    String text;
    const char* name = GetCommandWordName(command.command_word);
    text.AppendFormat("%s", name ? name : "");
    const int count = command.parameters ? command.parameters->GetCount() : 0;
    if (count > 0) text.AppendFormat(" (+%d kvs)", count);
    return text;
}

String StripInteractionId(const char* text) {
    std::string id;
    for (const char* c = text ? text : ""; *c; c++) {
        if (*c != '\t' && *c != '\n' && *c != '\r' && *c != ' ') id += *c;
    }
    return String(id.c_str());
}

void ParseInteractionOffset(const char* text, float* out) {
    const std::string all = text ? text : "";
    size_t start = 0;
    for (int i = 0; i < 3; i++) {
        out[i] = 0.0f;
        if (start > all.size()) continue;
        const size_t comma = all.find(',', start);
        const std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty() && item.size() <= kLongestOffsetItem) out[i] = static_cast<float>(atof(item.c_str()));
        start = comma == std::string::npos ? all.size() + 1 : comma + 1;
    }
}

ScreenActorInteractions::ScreenActorInteractions() {
    SetName(kName);
    preview.delegate_name = "Editor";
}

ScreenActorInteractions::~ScreenActorInteractions() {
    preview.Release();
    if (clipboard) DR_ReleaseBuffer(clipboard);
    for (ActorInteraction* interaction : removed_) delete interaction;
}

bool ScreenActorInteractions::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    return true;
}

ActorType* ScreenActorInteractions::GetEditedType() const {
    if (actor_type) return actor_type;
    return actor ? actor->GetActorType() : nullptr;
}

bool ScreenActorInteractions::IsGameStarted() const {
    const Stage* stage = Stage::GetActive();
    return stage && stage->initialised && stage->game_started;
}

bool ScreenActorInteractions::AICallsOnThink() const {
    const ActorType* type = GetEditedType();
    return type && type->ai && type->ai->GetThinkInterval() > 0;
}

bool ScreenActorInteractions::ClipboardHasData() const { return clipboard && clipboard->length > 0; }

void ScreenActorInteractions::CheckIntervalTriggers() {
    if (!list || AICallsOnThink()) return;
    const ActorType* type = GetEditedType();
    for (const ActorInteraction* interaction : *list) {
        if (!interaction || interaction->trigger != INTERACTION_TRIGGER_ON_INTERVAL) continue;
        FrameworkServices::Instance().PrintWarning(
            "Actor AI '%s' doesn't support TriggerType ON_INTERVAL for interaction '%s'. Change it AI that calls "
            "OnThink.",
            type && type->ai ? type->ai->GetName() : "", interaction->id.c_str());
    }
}

void ScreenActorInteractions::OnEnter() {
    ActorType* type = GetEditedType();
    preview.LoadStage(StagePreview::kActorTypeStage, type, this);
    selected = nullptr;
    RefreshList();
    FillDropDowns();
    Screens().SetCompText(GetComp("Title"), "%s", "Actor Interactions");
    if (UICompListbox* lines = GetComp<UICompListbox>("Interactions")) lines->SetSelectedIndex(0);
    RefreshFields();
    CheckIntervalTriggers();
}

void ScreenActorInteractions::RefreshList() {
    UICompListbox* lines = GetComp<UICompListbox>("Interactions");
    if (!lines) return;
    lines->RemoveAllLines();
    if (list) {
        for (const ActorInteraction* interaction : *list) {
            const char* id = interaction ? interaction->id.c_str() : "";
            const int line = interaction && interaction->inherited && BelongsToActor(interaction)
                                 ? lines->AddLine(nullptr, "[ActorType] %s", id)
                                 : lines->AddLine(nullptr, "%s", id);
            lines->SetLineId(line, id);
            lines->SetLineRightText(line, "%s", interaction ? interaction->text.c_str() : "");
        }
    }
    if (!selected) lines->SetSelectedIndex(0);
    int index = lines->GetSelectedIndex();
    if (index > lines->GetLineCount() - 1) index = lines->GetLineCount() - 1;
    if (list && index >= 0 && index < list->Count()) {
        selected = (*list)[index];
        lines->SetSelectedIndex(index);
    } else {
        selected = nullptr;
    }
}

void ScreenActorInteractions::FillDropDowns() {
    filling_ = true;
    if (UICompDropDownList* triggers = GetComp<UICompDropDownList>("Interaction_trigger")) {
        triggers->RemoveAllLines();
        for (int i = 0; i < kTriggerCount; i++) {
            std::string text = ActorInteraction::TriggerToString(i);
            for (char& c : text) {
                if (c == '_') c = ' ';
            }
            triggers->AddLine(ActorInteraction::TriggerToString(i), text.c_str());
        }
    }
    if (UICompDropDownList* buttons = GetComp<UICompDropDownList>("Interaction_controller_button")) {
        buttons->RemoveAllLines();
        buttons->AddLine(nullptr, "(NOT ASSIGNED)");
        ControllerButtons& registry = ControllerButtons::Global();
        for (int i = 0; i < registry.GetButtonCount(); i++) {
            const char* name = registry.GetButtonName(i);
            buttons->AddLine(name, name ? name : "");
        }
    }
    if (UICompDropDownList* bones = GetComp<UICompDropDownList>("Interaction_bone_id")) {
        bones->RemoveAllLines();
        bones->AddLine(nullptr, "(NONE)");
        const ActorType* type = selected ? selected->actor_type : nullptr;
        if (!type) type = GetEditedType();
        const Skeleton* skeleton = selected && type && type->model ? type->model->skeleton : nullptr;
        if (skeleton) {
            for (const SkeletonBone* bone : skeleton->bones) {
                if (bone) bones->AddLine(bone->name.c_str(), bone->name.c_str());
            }
        }
    }
    filling_ = false;
}

void ScreenActorInteractions::RefreshFields() {
    ScreenManager& screens = Screens();
    FillDropDowns();
    RefreshList();
    screens.SetCompVisible(GetComp("InteractionInfo"), selected != nullptr);
    if (!selected) return;
    const bool started = IsGameStarted();
    if (started && selected->type_interaction) {
        selected->type_interaction = nullptr;
        selected->GetScriptVM();
    }
    if (started && selected->inherited) {
        screens.SetCompText(GetComp("InteractionTitle"), "%s",
                            "Interaction |#00ff00|copied|#ffffff| from Actor Type (editable, Game Started)");
    } else if (!started && BelongsToActor(selected) && selected->inherited) {
        screens.SetCompText(
            GetComp("InteractionTitle"), "%s",
            "|#00ff00|INHERITED|#ffffff| Interaction (|#00ff00|EDITING ACTOR TYPE|#ffffff|, Game Not Started)");
    } else {
        screens.SetCompText(GetComp("InteractionTitle"), "%s", "Interaction");
    }

    filling_ = true;
    screens.SetCheckboxValue(GetComp("Interaction_enabled"), selected->enabled);
    screens.SetCheckboxValue(GetComp("Interaction_disable_after_interaction"), selected->disable_after_interaction);
    screens.SetCheckboxValue(GetComp("Interaction_localize"), selected->localize);
    screens.SetCompText(GetComp("Interaction_interaction_text"), "%s", selected->text.c_str());
    if (UICompDropDownList* triggers = GetComp<UICompDropDownList>("Interaction_trigger")) {
        const int trigger = selected->trigger >= 0 && selected->trigger < kTriggerCount
                                ? selected->trigger
                                : INTERACTION_TRIGGER_PRESS_BUTTON;
        triggers->SetSelectedIndex(trigger);
    }
    screens.SetCompText(GetComp("Interaction_trigger_parameter_float"), "%g", selected->trigger_parameter_float);
    const char* word = GetCommandWordName(selected->trigger_command_word);
    screens.SetCompText(GetComp("Interaction_command_word"), "%s", word ? word : "");
    screens.SetCompText(
        GetComp("CommandWordWarning"), "%s",
        AICallsOnThink() ? "" : "|#ff1111|WARNING:|#ffffff| Selected ActorAI is not processing command words!");
    screens.SetCompText(GetComp("Interaction_attach_offset"), "%g,%g,%g", selected->attach_offset[0],
                        selected->attach_offset[1], selected->attach_offset[2]);
    if (UICompDropDownList* buttons = GetComp<UICompDropDownList>("Interaction_controller_button")) {
        const char* name = ControllerButtons::Global().GetButtonName(selected->controller_button);
        int line = 0;
        if (selected->controller_button >= 0 && name) {
            for (int i = 1; i < buttons->GetLineCount(); i++) {
                if (Is(buttons->GetLine(i)->id.c_str(), name)) line = i;
            }
        }
        buttons->SetSelectedIndex(line);
    }
    screens.SetCompText(GetComp("Interaction_actor_this_interaction_tags"), "%s", selected->GetThisTagsText().c_str());
    screens.SetCompText(GetComp("Interaction_actor_activator_interaction_tags"), "%s",
                        selected->GetActivatorTagsText().c_str());
    screens.SetCompText(GetComp("InteractionCommandWordThisActor"), "%s",
                        GetInteractionCommandSummary(selected->command_to_send_to_actor_attached_to).c_str());
    screens.SetCompText(GetComp("InteractionCommandWordActivator"), "%s",
                        GetInteractionCommandSummary(selected->command_to_send_to_activator_actor).c_str());
    screens.SetCompText(GetComp("Interaction_interaction_radius"), "%.0f", selected->radius);
    screens.SetCompText(GetComp("Interaction_external_script"), "%s", selected->external_script.c_str());
    for (int i = 0; i < 6; i++) {
        UIComp* button = GetComp(kScriptComps[i]);
        screens.SetCompText(button, "%s",
                            TruncateTextWithEllipsis(ScriptOf(selected, i).c_str(), kScriptButtonLength).c_str());
        screens.SetCompVisible(button, selected->external_script.IsEmpty());
    }
    if (UICompDropDownList* bones = GetComp<UICompDropDownList>("Interaction_bone_id")) {
        int line = 0;
        if (!selected->bone_id.IsEmpty()) {
            for (int i = 1; i < bones->GetLineCount(); i++) {
                if (Is(bones->GetLine(i)->id.c_str(), selected->bone_id.c_str())) line = i;
            }
        }
        bones->SetSelectedIndex(line);
    }
    filling_ = false;
    // Setting the id reads the panel back into the interaction (the editbox tells the screen).
    screens.SetCompText(GetComp("Interaction_id"), "%s", selected->id.c_str());
    preview.Reload();
    CheckIntervalTriggers();
}

void ScreenActorInteractions::ApplyFields() {
    if (!selected || !list) return;
    ScreenManager& screens = Screens();
    const bool started = IsGameStarted();
    if (selected->inherited && !started) {
        selected->type_interaction = nullptr;
        const ActorType* type = selected->actor_type;
        if (type) {
            for (ActorInteraction* own : type->interactions) {
                if (own && own != selected && Is(own->id.c_str(), selected->id.c_str())) {
                    selected->type_interaction = own;
                    break;
                }
            }
        }
    }
    selected->enabled = screens.GetCheckboxValue(GetComp("Interaction_enabled"), selected->enabled);
    selected->disable_after_interaction =
        screens.GetCheckboxValue(GetComp("Interaction_disable_after_interaction"), selected->disable_after_interaction);
    selected->localize = screens.GetCheckboxValue(GetComp("Interaction_localize"), selected->localize);

    if (UIComp* id_box = GetComp("Interaction_id")) {
        const String id = StripInteractionId(screens.GetCompText(id_box, "").c_str());
        const char first = id.IsEmpty() ? 0 : id.c_str()[0];
        bool taken = false;
        for (const ActorInteraction* other : *list) {
            if (other && other != selected && Is(other->id.c_str(), id.c_str())) taken = true;
        }
        if (!id.IsEmpty() && ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && !taken) {
            selected->id = id;
            SetTint(id_box, kWhite);
        } else {
            SetTint(id_box, kRefused);
        }
    }
    if (selected->type_interaction) selected->type_interaction->id = selected->id;

    if (UIComp* text = GetComp("Interaction_interaction_text")) selected->text = screens.GetCompText(text, "");
    if (UICompDropDownList* triggers = GetComp<UICompDropDownList>("Interaction_trigger");
        triggers && picked_trigger_) {
        const UICompDropDownList::Line* line = triggers->GetSelectedLine();
        selected->trigger = ActorInteraction::TriggerFromString(line ? line->id.c_str() : nullptr);
    }
    picked_trigger_ = false;
    if (UIComp* parameter = GetComp("Interaction_trigger_parameter_float")) {
        const String text = screens.GetCompText(parameter, "");
        char* end = nullptr;
        const float value = strtof(text.c_str(), &end);
        selected->trigger_parameter_float = end && end != text.c_str() ? value : 1.0f;
    }
    if (UIComp* offset = GetComp("Interaction_attach_offset")) {
        ParseInteractionOffset(screens.GetCompText(offset, "").c_str(), selected->attach_offset);
    }
    if (UICompDropDownList* buttons = GetComp<UICompDropDownList>("Interaction_controller_button");
        buttons && picked_button_) {
        const UICompDropDownList::Line* line = buttons->GetSelectedLine();
        const char* name = line ? line->id.c_str() : nullptr;
        selected->controller_button = name && *name ? ControllerButtons::Global().GetButtonIndex(name) : -1;
    }
    picked_button_ = false;
    if (UIComp* tags = GetComp("Interaction_actor_this_interaction_tags")) {
        selected->SetThisTagsText(screens.GetCompText(tags, "").c_str());
    }
    if (UIComp* tags = GetComp("Interaction_actor_activator_interaction_tags")) {
        selected->SetActivatorTagsText(screens.GetCompText(tags, "").c_str());
    }
    if (UIComp* radius = GetComp("Interaction_interaction_radius")) {
        const String text = screens.GetCompText(radius, "");
        char* end = nullptr;
        const float value = strtof(text.c_str(), &end);
        if (end && end != text.c_str()) selected->radius = value;
    }
    if (UICompDropDownList* bones = GetComp<UICompDropDownList>("Interaction_bone_id"); bones && picked_bone_) {
        const UICompDropDownList::Line* line = bones->GetSelectedLine();
        selected->bone_id = line && line->id.c_str() ? line->id.c_str() : "";
    }
    picked_bone_ = false;
}

void ScreenActorInteractions::PropagateToActorType() {
    if (!selected) return;
    if (IsGameStarted()) {
        selected->CreateScriptVM();
        return;
    }
    ActorType* type = selected->actor_type;
    if (!selected->inherited || !type || selected->id.IsEmpty()) return;
    ActorInteraction* own = nullptr;
    for (ActorInteraction* candidate : type->interactions) {
        if (candidate && Is(candidate->id.c_str(), selected->id.c_str())) {
            own = candidate;
            break;
        }
    }
    if (!own) return;
    if (own != selected) {
        dr_buffer_t* buffer = DR_CreateBuffer(1024);
        if (!buffer) return;
        if (selected->WriteBinary(buffer)) {
            buffer->read_position = 0;
            // The type's definition keeps its own origin: it is the type's, not the actor's.
            const StageObjectHandle owner = own->owner;
            const bool inherited = own->inherited;
            own->ReadBinary(buffer);
            own->owner = owner;
            own->inherited = inherited;
        }
        DR_ReleaseBuffer(buffer);
    }
    own->CreateScriptVM();
}

void ScreenActorInteractions::ShowTriggerComponents() {
    ScreenManager& screens = Screens();
    const int32_t trigger = selected ? selected->trigger : INTERACTION_TRIGGER_NONE;
    const bool button = trigger == INTERACTION_TRIGGER_PRESS_BUTTON || trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON;
    const bool parameter =
        trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON || trigger == INTERACTION_TRIGGER_ON_INTERVAL;
    screens.SetCompVisible(GetComp("Interaction_controller_button"), button);
    screens.SetCompVisible(GetComp("Interaction_trigger_parameter_float"), parameter);
    screens.SetCompVisible(GetComp("TitleParameterFloat"), parameter);
    screens.SetCompVisible(GetComp("Interaction_command_word"), trigger == INTERACTION_TRIGGER_ON_COMMAND_WORD);
    screens.SetCompVisible(GetComp("title_TriggerNote"), trigger == INTERACTION_TRIGGER_ON_CREATE);
    if (trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON) {
        screens.SetCompText(GetComp("TitleParameterFloat"), "%s", "Seconds to Hold Down");
    } else if (trigger == INTERACTION_TRIGGER_ON_INTERVAL) {
        screens.SetCompText(GetComp("TitleParameterFloat"), "%s", "Trigger Interval in Seconds");
    }
}

void ScreenActorInteractions::OnUpdate(float dt) {
    ScreenManager& screens = Screens();
    const UICompListbox* lines = GetComp<UICompListbox>("Interactions");
    const int index = lines ? lines->GetSelectedIndex() : -1;
    const bool valid = list && index >= 0 && index < list->Count();
    screens.SetCompEnabled(GetComp("RemoveSelectedInteraction"), valid);
    screens.SetCompEnabled(GetComp("DuplicateSelectedInteraction"), valid);
    screens.SetCompVisible(GetComp("SortGroup"), valid);
    screens.SetCompVisible(GetComp("CopyToClipboard"), valid);
    UIComp* paste = GetComp("PasteFromClipboard");
    screens.SetCompVisible(paste, ClipboardHasData());
    if (ClipboardHasData()) screens.SetCompText(paste, "Paste Add '%s' from Clipboard", clipboard_name.c_str());

    Stage* stage = preview.GetStage();
    if (stage) stage->debug_helpers.Clear();
    if (selected) {
        SOActor* shown = preview.GetFocusActor();
        if (stage && shown && stage->GetInteractionInstances()) {
            ActorInteractionInstance* instance = stage->GetInteractionInstances()->FindOrCreate(selected, shown, shown);
            if (instance) {
                instance->UpdatePosition();
                const float* p = instance->position;
                const float inner_min[3] = {p[0] - 0.25f, p[1] - 0.25f, p[2] - 0.25f};
                const float inner_max[3] = {p[0] + 0.25f, p[1] + 0.25f, p[2] + 0.25f};
                const double t = static_cast<double>(screens.ui_time % 1000);
                const float h = static_cast<float>((std::cos(2.0 * M_PI * t / 1000.0) + 5.0) / 2.0);
                const float outer_min[3] = {p[0] - h, p[1] - h, p[2] - h};
                const float outer_max[3] = {p[0] + h, p[1] + h, p[2] + h};
                const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
                DebugHelperBox* inner = new DebugHelperBox(inner_min, inner_max);
                memcpy(inner->color, green, sizeof green);
                DebugHelperBox* pulse = new DebugHelperBox(outer_min, outer_max);
                memcpy(pulse->color, green, sizeof green);
                DebugHelperText* label =
                    new DebugHelperText(p[0] + 10.0f, p[1] - 6.0f, p[2], "%s", selected->id.c_str());
                const float label_color[4] = {0.0f, 1.0f, 0.0f, 0.75f};
                memcpy(label->color, label_color, sizeof label_color);
                label->scale = 0.5f;
                stage->debug_helpers.Append(inner);
                stage->debug_helpers.Append(pulse);
                stage->debug_helpers.Append(label);
            }
        }
        screens.SetCompText(GetComp("CopyToClipboard"), "Copy '%s' to Clipboard", selected->id.c_str());
        ShowTriggerComponents();
    }
    preview.Update(dt);
}

void ScreenActorInteractions::OnDraw() {
    opaque = !leaving && transition_phase >= 1.0f;
    DrawComponents();
    const float one = 1.0f;
    dr->graphics->DR_Graphics_SetAlpha(&one);
    dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
    dr->graphics->DR_Graphics_SetBlend(1);
}

void ScreenActorInteractions::OnDrawComp(UIComp* comp) {
    if (comp && Is(comp->name.text, "Preview")) preview.DrawToComp(comp, false, 0.0f);
}

void ScreenActorInteractions::LeaveWithPrompt() {
    ApplyFields();
    ActorType* type = GetEditedType();
    ScreenManager& screens = Screens();
    Screen* type_editor = Screen::FindScreen("ActorTypeEditor");
    if (!type || !type->IsModified() || (type_editor && screens.IsScreenInStack(type_editor))) {
        screens.PopScreen(this);
        return;
    }
    String text;
    text.AppendFormat("Actor type '%s' has unsaved changes.\n\nSave changes before leaving?", type->GetFileName());
    ScreenEditorPopup::Show("Unsaved changes", text.c_str(), "Save,Exit,Cancel", this, "SaveUnsavedChanges", nullptr,
                            nullptr);
}

void ScreenActorInteractions::OnLeave() {
    CheckIntervalTriggers();
    ScreenManager& screens = Screens();
    Screen* stage_editor = Screen::FindScreen("StageEditor");
    if (stage_editor && screens.IsScreenInStack(stage_editor) && !IsGameStarted() && actor) {
        if (Stage* stage = actor->stage ? actor->stage : Stage::GetActive()) stage->MarkStageObjectChunkModified(actor);
        screens.SendScreenMessage(stage_editor, "PushUndo", "");
    }
    actor = nullptr;
    actor_type = nullptr;
    preview.Release();
}

void ScreenActorInteractions::OnBackAction() { LeaveWithPrompt(); }

void ScreenActorInteractions::OnEditboxChanged(UICompEditbox* editbox) {
    if (!editbox || !Is(editbox->name.text, "Interaction_id")) return;
    ApplyFields();
    RefreshList();
}

bool ScreenActorInteractions::OnEvent(const dr_event_t* event) {
    const bool taken = preview.HandleEvent(event);
    if (event && (event->type == DR_EVENT_KEY_DOWN || event->type == DR_EVENT_CHARACTER)) {
        ApplyFields();
        RefreshList();
    }
    return taken;
}

void ScreenActorInteractions::OnDropDownSelectionChanged(UICompDropDownList* changed, int previous_index) {
    (void)previous_index;
    if (filling_ || !changed || !changed->name.text) return;
    if (Is(changed->name.text, "Interaction_trigger")) picked_trigger_ = true;
    if (Is(changed->name.text, "Interaction_controller_button")) picked_button_ = true;
    if (Is(changed->name.text, "Interaction_bone_id")) picked_bone_ = true;
    // The picked line is read at once, before any refresh shows the stored value again.
    ApplyFields();
    RefreshList();
}

void ScreenActorInteractions::OnScreenPointer(const char* key, void* value) {
    if (Is(key, "Actor")) {
        actor = static_cast<SOActor*>(value);
    } else if (Is(key, "ActorType")) {
        actor_type = static_cast<ActorType*>(value);
    } else if (Is(key, "ActorInteractionSet")) {
        list = static_cast<Array<ActorInteraction*>*>(value);
    }
}
