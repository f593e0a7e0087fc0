// The AI properties screen: the AI class and behaviour choices, the key-value editors, the
// embedded script with its preview, and the script cache file edited outside the program.
#include "framework/editor/screen_actor_type_ai_properties.h"

#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/ai_behavior.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
const size_t kPreviewLimit = 1024;
const size_t kPreviewCut = 1014;
const char* const kDefaultScript =
    "function OnAllocateActor(so_actor)\n{\n\n}\n\nfunction OnThink(so_actor, tdelta)\n{\n\n}\n\n";

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
        text->replace(at, from.size(), to);
    }
}

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Actors of a stage whose AI is the old object take the new one (a copy of their own when the
// new class is not shared).
void RepointActors(Stage* stage, const ActorAI* old_ai, ActorAI* new_ai) {
    if (!stage) return;
    for (StageObject* object : stage->GetAllStageObjects()) {
        if (!object || object->type != SO_TYPE_ACTOR) continue;
        SOActor* actor = static_cast<SOActor*>(object);
        if (actor->ai != old_ai) continue;
        if (new_ai->IsShared()) {
            actor->ai = new_ai;
        } else {
            actor->ai = new_ai->Clone();
            actor->ai->OnCloned();
        }
    }
}

}  // namespace

String GetEmbeddedScriptCacheFile(const char* type_file_name) {
    std::string name = std::string(type_file_name ? type_file_name : "") + "-embedded-script.nut";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return String(("cache://" + name).c_str());
}

String FormatEmbeddedScriptPreview(const char* script) {
    std::string text = std::string("\n") + (script ? script : "");
    ReplaceAll(&text, "|", "||");
    ReplaceAll(&text, "function", "|#00ff00|function|#ffffff|");
    if (text.size() > kPreviewLimit) text = text.substr(0, kPreviewCut) + "|#ff00ff|...";
    return String(text.c_str());
}

String TrimScriptText(const char* text) {
    std::string value = text ? text : "";
    size_t begin = 0, end = value.size();
    while (begin < end && IsBlank(value[begin])) begin++;
    while (end > begin && IsBlank(value[end - 1])) end--;
    return String(value.substr(begin, end - begin).c_str());
}

ScreenActorTypeAIProperties::ScreenActorTypeAIProperties() { SetName(kName); }

ScreenActorTypeAIProperties::~ScreenActorTypeAIProperties() {
    for (AIBehavior* behavior : removed_behaviors_) delete behavior;
}

bool ScreenActorTypeAIProperties::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    actor_type = ActorType::GetActorTypeCount() > 0 ? ActorType::GetActorTypeAt(0) : nullptr;
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

int ScreenActorTypeAIProperties::GetValidBehaviorSelection() const {
    const UICompListbox* list = const_cast<ScreenActorTypeAIProperties*>(this)->GetComp<UICompListbox>("AIBehaviors");
    if (!list || !actor_type) return -1;
    const int index = list->GetSelectedIndex();
    return index >= 0 && index < actor_type->attributes.behaviors.Count() ? index : -1;
}

void ScreenActorTypeAIProperties::RefreshPanel() {
    ScreenManager& screens = Screens();
    if (!actor_type) return;
    ActorAI* ai = actor_type->ai;
    screens.SetCompText(GetComp("ActorAI"), "%s", ai ? ai->GetName() : "");
    if (UICompListbox* list = GetComp<UICompListbox>("AIBehaviors")) {
        const int selected = list->GetSelectedIndex();
        list->RemoveAllLines();
        for (AIBehavior* behavior : actor_type->attributes.behaviors) {
            list->AddLine(nullptr, "%s", behavior ? behavior->GetName() : "");
        }
        list->SetSelectedIndex(selected < list->GetLineCount() ? selected : -1);
    }
    screens.SetCompText(GetComp("EditAIKeyValues"), "Edit AI key values... (%d)", ai ? ai->parameters.GetCount() : 0);
    const int selection = GetValidBehaviorSelection();
    if (selection < 0) {
        screens.SetCompText(GetComp("EditBehaviorKeyValues"), "%s", "Edit Behavior key values...");
    } else {
        const AIBehavior* behavior = actor_type->attributes.behaviors[selection];
        screens.SetCompText(GetComp("EditBehaviorKeyValues"), "Edit Behavior key values... (%d)",
                            behavior ? behavior->parameters.GetCount() : 0);
    }
    screens.SetCompText(GetComp("script_preview"), "%s",
                        FormatEmbeddedScriptPreview(actor_type->embedded_ai_script.c_str()).c_str());
}

void ScreenActorTypeAIProperties::DeleteScriptCacheFile() {
    if (!actor_type || !dr || !dr->fs) return;
    const String file = GetEmbeddedScriptCacheFile(actor_type->GetFileName());
    if (dr->fs->DR_FileSystem_FileExists(file.c_str())) dr->fs->DR_FileSystem_DeleteFile(file.c_str());
}

void ScreenActorTypeAIProperties::LoadScriptCacheFile(bool delete_after) {
    if (!actor_type || !dr || !dr->fs) return;
    const String file = GetEmbeddedScriptCacheFile(actor_type->GetFileName());
    if (!dr->fs->DR_FileSystem_FileExists(file.c_str())) return;
    if (dr_file_t* handle = dr->fs->DR_FileSystem_OpenFile(file.c_str(), "r")) {
        std::string bytes;
        char chunk[4096];
        size_t count = 0;
        while ((count = dr->fs->DR_FileSystem_ReadFile(chunk, sizeof chunk, handle)) > 0) bytes.append(chunk, count);
        dr->fs->DR_FileSystem_CloseFile(handle);
        actor_type->embedded_ai_script.Assign(bytes.c_str());
    }
    if (delete_after) dr->fs->DR_FileSystem_DeleteFile(file.c_str());
}

void ScreenActorTypeAIProperties::ReplaceAI(const ActorAI* prototype) {
    if (!actor_type || !prototype) return;
    ActorAI* old_ai = actor_type->ai;
    ActorAI* new_ai = prototype->Clone();
    new_ai->OnCloned();
    actor_type->ai = new_ai;
    // Actors of a shared AI class point at the type's own object: they are moved to the new
    // one first, so that none keeps the deleted object.
    if (old_ai && old_ai->IsShared()) {
        FrameworkServices& framework = FrameworkServices::Instance();
        RepointActors(framework.main_stage, old_ai, new_ai);
        if (Stage::GetActive() != framework.main_stage) RepointActors(Stage::GetActive(), old_ai, new_ai);
    }
    delete old_ai;
}

void ScreenActorTypeAIProperties::OnUpdate(float dt) {
    (void)dt;
    ScreenManager& screens = Screens();
    const bool any = actor_type && actor_type->attributes.behaviors.Count() > 0;
    screens.SetCompEnabled(GetComp("EditBehaviorKeyValues"), any);
    screens.SetCompEnabled(GetComp("RemoveSelectedAIBehavior"), any);
    const ActorAI* ai = actor_type ? actor_type->ai : nullptr;
    screens.SetCompVisible(GetComp("panel_behaviors"), ai && ai->SupportsBehaviors());
    screens.SetCompVisible(GetComp("panel_embedded_script"), ai && ai->SupportsEmbeddedScript());
}

void ScreenActorTypeAIProperties::OnEnter() {
    RefreshPanel();
    DeleteScriptCacheFile();
}

void ScreenActorTypeAIProperties::OnLeave() {
    LoadScriptCacheFile(true);
    if (actor_type && actor_type->ai) actor_type->ai->OnTypeLoaded(actor_type);
}

void ScreenActorTypeAIProperties::OnBackAction() { Screens().PopScreen(this); }

void ScreenActorTypeAIProperties::OnBecameTop() { RefreshPanel(); }

bool ScreenActorTypeAIProperties::OnEvent(const dr_event_t* event) {
    if (event && event->type == DR_EVENT_FOCUS && event->focus.inactive == 0) {
        LoadScriptCacheFile(false);
        RefreshPanel();
    }
    return false;
}

bool ScreenActorTypeAIProperties::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    const char* name = comp->name.text;
    ScreenManager& screens = Screens();
    if (Is(name, "Back") || Is(name, "fader")) {
        screens.PopScreen(this);
        return true;
    }
    if (!actor_type) return false;
    if (Is(name, "AIBehaviors")) {
        RefreshPanel();
    } else if (Is(name, "ActorAIScript")) {
        const char* script =
            actor_type->embedded_ai_script.IsEmpty() ? kDefaultScript : actor_type->embedded_ai_script.c_str();
        ScreenCodeEditor::Show("Actor AI Script", script, this, "ActorAIScript", true);
        RefreshPanel();
    } else if (Is(name, "ActorAI")) {
        Array<String> names, descriptions;
        for (int i = 0; i < ActorAI::GetActorAICount(); i++) {
            const ActorAI* prototype = ActorAI::GetActorAIAt(i);
            if (!prototype) continue;
            names.Add(String(prototype->GetName()));
            descriptions.Add(prototype->GetDescription());
        }
        ScreenEditorValueSelector::Show("Select AI", this, "SelectedActorAI", names,
                                        actor_type->ai ? actor_type->ai->GetName() : nullptr, false, descriptions);
    } else if (Is(name, "EditAIKeyValues")) {
        if (actor_type->ai) {
            editor_entry_points::OpenKeyValueStoreEditor(&actor_type->ai->parameters, nullptr, nullptr, true, true);
        }
    } else if (Is(name, "EditBehaviorKeyValues")) {
        const int selection = GetValidBehaviorSelection();
        Screen* editor = Screen::GetScreen("KeyValueStoreEditor");
        AIBehavior* behavior = selection >= 0 ? actor_type->attributes.behaviors[selection] : nullptr;
        if (behavior && editor) {
            screens.SendScreenPointer(editor, "KeyValueStore", &behavior->parameters);
            screens.PushScreen(editor);
        }
    } else if (Is(name, "AddAIBehavior")) {
        Array<String> names;
        for (int i = 0; i < AIBehavior::GetAIBehaviorCount(); i++) {
            if (const AIBehavior* prototype = AIBehavior::GetAIBehaviorAt(i)) names.Add(String(prototype->GetName()));
        }
        ScreenEditorValueSelector::Show("Add Behavior", this, "SelectedAIBehavior", names, nullptr, false);
    } else if (Is(name, "RemoveSelectedAIBehavior")) {
        const int selection = GetValidBehaviorSelection();
        if (selection >= 0) {
            removed_behaviors_.Add(actor_type->attributes.behaviors[selection]);
            actor_type->attributes.behaviors.RemoveAt(selection);
            RefreshPanel();
        }
    } else {
        return false;
    }
    return true;
}

void ScreenActorTypeAIProperties::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "SetActorType")) {
        actor_type = ActorType::LoadActorTypeOnce(value);
        RefreshPanel();
        return;
    }
    if (!actor_type) return;
    if (Is(key, "SelectedActorAI")) {
        const ActorAI* prototype = value && *value ? ActorAI::GetActorAI(value) : nullptr;
        if (!prototype) return;
        ReplaceAI(prototype);
        RefreshPanel();
    } else if (Is(key, "SelectedAIBehavior")) {
        const AIBehavior* prototype = value && *value ? AIBehavior::GetAIBehavior(value) : nullptr;
        if (!prototype) return;
        AIBehavior* copy = prototype->Clone();
        copy->OnCloned();
        actor_type->attributes.behaviors.Add(copy);
        RefreshPanel();
        if (UICompListbox* list = GetComp<UICompListbox>("AIBehaviors")) {
            list->SetSelectedIndex(list->GetLineCount() - 1);
        }
        RefreshPanel();
    } else if (Is(key, "ActorAIScript")) {
        actor_type->embedded_ai_script = TrimScriptText(value);
        if (actor_type->ai) actor_type->ai->OnTypeLoaded(actor_type);
    }
}
