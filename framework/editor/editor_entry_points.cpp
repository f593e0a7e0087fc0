#include "framework/editor/editor_entry_points.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/service_messages.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/editor_tool.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"

namespace editor_entry_points {

namespace {

// Nested stores open one editor screen per level; these are all the levels there are.
const char* const kKeyValueEditorScreens[] = {"KeyValueStoreEditor", "KeyValueStoreEditorSublevel1",
                                              "KeyValueStoreEditorSublevel2"};

const int kEditorToolButtonCount = 10;

uint32_t NowMs() { return (dr && dr->DR_GetTime) ? dr->DR_GetTime() : 0; }

// Tells the free key-value editor everything but what it edits ("KeyValueStore" or
// "StageObject", sent by the caller first) and pushes it on top.
Screen* OpenKeyValueEditorOn(const char* pointer_key, void* edited, const char* help_text, const char* return_message,
                             bool allow_adding_and_editing_keys, bool allow_editing_values) {
    Screen* screen = GetFreeKeyValueStoreEditor();
    if (!screen) return nullptr;
    ScreenManager& manager = ScreenManager::Instance();
    manager.SendScreenPointer(screen, pointer_key, edited);
    manager.SendScreenMessage(screen, "HelpText", help_text ? help_text : "");
    manager.SendScreenMessage(screen, "ReturnMessage", return_message ? return_message : "");
    manager.SendScreenPointer(screen, "CallerScreen", manager.GetScreenFromTop(0));
    manager.SendScreenMessage(screen, "AllowAddingAndEditingKeys", allow_adding_and_editing_keys ? "1" : "0");
    manager.SendScreenMessage(screen, "AllowEditingValues", allow_editing_values ? "1" : "0");
    manager.PushScreen(screen, 0);
    return screen;
}

void OpenInteractionEditor(SOActor* actor, ActorType* type, Array<ActorInteraction*>* interactions) {
    Screen* screen = Screen::GetScreen("ActorInteractions");
    if (!screen) return;
    ScreenManager& manager = ScreenManager::Instance();
    manager.SendScreenPointer(screen, "Actor", actor);
    manager.SendScreenPointer(screen, "ActorType", type);
    manager.SendScreenPointer(screen, "ActorInteractionSet", interactions);
    manager.PushScreen(screen, 0);
}

}  // namespace

Screen* GetFreeKeyValueStoreEditor() {
    ScreenManager& manager = ScreenManager::Instance();
    for (const char* name : kKeyValueEditorScreens) {
        if (!manager.IsNamedScreenInStack(name)) return Screen::GetScreen(name);
    }
    SERVICE_POPUP(1, "Too deep key value store chain, not showing key value store. This limit can be adjusted if needed.");
    return nullptr;
}

Screen* OpenKeyValueStoreEditor(KeyValueStore* store, const char* help_text, const char* return_message,
                                bool allow_adding_and_editing_keys, bool allow_editing_values) {
    if (!store) return nullptr;
    return OpenKeyValueEditorOn("KeyValueStore", store, help_text, return_message, allow_adding_and_editing_keys,
                                allow_editing_values);
}

Screen* OpenStageObjectKeyValueEditor(StageObject* object, const char* help_text, const char* return_message,
                                      bool allow_adding_and_editing_keys, bool allow_editing_values) {
    if (!object) return nullptr;
    return OpenKeyValueEditorOn("StageObject", object, help_text, return_message, allow_adding_and_editing_keys,
                                allow_editing_values);
}

void OpenActorInteractions(SOActor* actor) {
    if (!actor) return;
    OpenInteractionEditor(actor, actor->GetActorType(), &actor->interactions);
}

void OpenActorTypeInteractions(ActorType* type) {
    if (!type) return;
    OpenInteractionEditor(nullptr, type, &type->interactions);
}

Array<EditorTool*> GetEditorTools(int32_t category) {
    Array<EditorTool*> tools;
    CobaltfernDelegate* first = FrameworkServices::Instance().GetFirstDelegate();
    if (!first) return tools;
    Array<EditorTool*> offered = first->GetEditorTools(category);
    for (int i = 0; i < offered.Count(); i++) {
        if (offered[i] && offered[i]->category == category) tools.Add(offered[i]);
    }
    return tools;
}

void FillEditorToolButtons(Screen* screen, int32_t category, const char* prefix) {
    if (!screen) return;
    ScreenManager& manager = ScreenManager::Instance();
    const Array<EditorTool*> tools = GetEditorTools(category);
    for (int i = 0; i < kEditorToolButtonCount; i++) {
        UIComp* comp = screen->GetComp(String::Format("%s%d", prefix ? prefix : "", i).c_str());
        if (!comp) break;
        const bool used = i < tools.Count();
        manager.SetCompVisible(comp, used);
        // Tool labels are the game's own texts, shown as they are.
        comp->localize = false;
        if (used) {
            manager.SetCompText(comp, "%s", tools[i]->label.c_str());
            comp->tooltip_text = tools[i]->tooltip_text;
            comp->user_string = tools[i]->name;
            comp->user_value = category;
        } else {
            manager.SetCompText(comp, "%s", "");
            comp->tooltip_text = "";
            comp->user_string = "";
        }
        if (i == 0 && tools.Count() == 0) {
            manager.SetCompVisible(comp, true);
            manager.SetCompText(comp, "%s", "No tools added");
            comp->tooltip_text = "Add tools in your CobaltfernDelegate implementation to enable this button.";
        }
    }
}

EditorTool* ClickEditorTool(UIComp* comp, const EditorToolClickContext& context) {
    if (!comp || comp->user_string.IsEmpty()) return nullptr;
    CobaltfernDelegate* first = FrameworkServices::Instance().GetFirstDelegate();
    if (!first) return nullptr;
    // The button remembers the category it was filled with; the delegate's whole answer for
    // it is searched, so the tool is found by name alone.
    Array<EditorTool*> tools = first->GetEditorTools(comp->user_value);
    EditorTool* clicked = nullptr;
    for (int i = 0; i < tools.Count() && !clicked; i++) {
        if (tools[i] && strcmp(tools[i]->name.c_str(), comp->user_string.c_str()) == 0) clicked = tools[i];
    }
    if (!clicked) return nullptr;
    clicked->click_context.data = context.data;
    clicked->click_context.entries = context.entries;
    first->OnEditorToolClicked(clicked);
    return clicked;
}

void OpenPath(const char* path) {
    if (!path || !path[0] || !dr || !dr->fs || !dr->fs->DR_FileSystem_OpenPath) return;
    const String found = FindFileInSearchPaths(path);
    dr->fs->DR_FileSystem_OpenPath(found.IsEmpty() ? path : found.c_str());
}

void LoadAndSaveAllActorTypes() {
    SERVICE_DEBUG("Loading and Saving All SOActor Types...");
    const uint32_t start = NowMs();
    int processed = 0;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles("actors", "*.xml", true);
    if (files) {
        for (int i = 0; i < files->count; i++) {
            const char* name = files->items[i];
            if (!name || strstr(name, "animation-sets/")) continue;
            ActorType* type = ActorType::LoadActorType(name);
            if (!type) continue;
            // SaveActorType writes beside the file and renames over it: a failed save keeps
            // the old file.
            type->SaveActorType();
            ActorType::ReleaseActorType(type);
            processed++;
        }
        dr->DR_ReleaseStringList(files);
    }
    SERVICE_DEBUG("Loaded and saved %d actor types took %d msecs.", processed, static_cast<int>(NowMs() - start));
}

}  // namespace editor_entry_points
