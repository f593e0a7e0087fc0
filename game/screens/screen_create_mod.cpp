// The mod creation screen "CreateMod": shows what a chosen mod-info.xml holds and links to the
// mods folder, the modding web site and publishing.
#include "game/screens/screen_create_mod.h"

#include <string.h>

#include "engine/core/dr_api.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "game/screens/screen_modding_tools.h"

namespace {

bool Equal(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

String ModsFolder() { return CobaltfernFramework::Instance().mods.GetModsFolder(); }

void OnModInfoPicked(const char* picked_file, void* data) {
    Screen* screen = static_cast<Screen*>(data);
    if (picked_file) ScreenManager::Instance().SendScreenMessage(screen, "SelectedFolder", picked_file);
}

}  // namespace

ScreenCreateMod::ScreenCreateMod() { SetName(kName); }

bool ScreenCreateMod::OnLoad() {
    LoadUI("editor/ui");
    return true;
}

void ScreenCreateMod::OnUpdate(float dt) {
    (void)dt;
    Refresh();
}

void ScreenCreateMod::OnEnter() { Refresh(); }

void ScreenCreateMod::OnLeave() {}

void ScreenCreateMod::Refresh() {
    ScreenManager& screens = ScreenManager::Instance();
    screens.SetCompText(GetComp("ModFolder"), "%s", mod.source_folder.c_str());
    screens.SetCompText(GetComp("ModTitle"), "%s", mod.title.c_str());
    screens.SetCompText(GetComp("ModAuthor"), "%s", mod.author.c_str());
    screens.SetCompText(GetComp("ModDesc"), "%s", mod.description.c_str());
    screens.SetCompEnabled(GetComp("Publish"), mod.source_folder.Length() > 4);
}

bool ScreenCreateMod::OnClick(UIComp* comp) {
    if (!comp || comp->name.IsEmpty()) return false;
    const char* name = comp->name.c_str();
    if (Equal(name, "SelectFolder")) {
        SelectFolder();
    } else if (Equal(name, "Refresh")) {
        // The record is reset by the read, so the folder is kept apart first.
        const String folder = mod.source_folder;
        mod.LoadFromFolder(folder.c_str());
    } else if (Equal(name, "OpenMyDocuments")) {
        ScreenModdingTools::OpenModsFolder();
    } else if (Equal(name, "OpenWebsite")) {
        ScreenModdingTools::OpenWebsite();
    } else if (Equal(name, "Publish")) {
        OpenPublishing();
    } else if (Equal(name, "Back")) {
        Close();
    } else {
        return false;
    }
    return true;
}

bool ScreenCreateMod::OnEvent(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenCreateMod::OnScreenMessage(const char* key, const char* value) {
    if (!Equal(key, "SelectedFolder")) return;
    mod.LoadFromFile(value);
    Refresh();
}

void ScreenCreateMod::SelectFolder() {
    ScreenFilePicker::ShowWithCallback(ModsFolder().c_str(), "mod-info.xml", true, false, OnModInfoPicked, this);
}

void ScreenCreateMod::OpenPublishing() {
    if (mod.source_folder.Length() <= 4) return;
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessageByName(ScreenPublishMod::kName, "ModFolder", mod.source_folder.c_str());
    screens.PushScreenByName(ScreenPublishMod::kName);
}

void ScreenCreateMod::Close() { ScreenManager::Instance().PopScreen(this, true); }
