// The modding hub "ModdingTools": links to mod creation, the mods list, the mods folder, the
// modding web site and the stage editor.
#include "game/screens/screen_modding_tools.h"

#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/mod_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "game/screens/screen_mods.h"

namespace {

// The path is the folder itself or lies inside it (a trailing '/' of either does not count).
bool IsInFolder(const char* path, const char* folder) {
    if (!path || !folder) return false;
    size_t length = strlen(folder);
    while (length > 0 && folder[length - 1] == '/') length--;
    if (length == 0 || strncmp(path, folder, length) != 0) return false;
    return path[length] == '\0' || path[length] == '/';
}

}  // namespace

ScreenModdingTools::ScreenModdingTools() { SetName(kName); }

bool ScreenModdingTools::OnLoad() { return LoadUI("editor/ui"); }

bool ScreenModdingTools::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* name = comp->name.c_str();
    ScreenManager& screens = ScreenManager::Instance();
    if (strcmp(name, "CreateMod") == 0) {
        screens.PushScreenByName("CreateMod", 0);
    } else if (strcmp(name, "Mods") == 0) {
        Close();
        screens.PushScreenByName(ScreenMods::kName, 0);
    } else if (strcmp(name, "OpenMyDocuments") == 0) {
        OpenModsFolder();
    } else if (strcmp(name, "OpenWebsite") == 0) {
        OpenWebsite();
    } else if (strcmp(name, "StageEditor") == 0) {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        if (CobaltfernDelegate* first = framework.GetFirstDelegate()) framework.SetActiveDelegate(first->GetName());
        OpenModStageEditor();
    } else if (strcmp(name, "Back") == 0) {
        Close();
    } else {
        return false;
    }
    return true;
}

// The mods folder, made when missing, opened with the system.
String ScreenModdingTools::GetWebsite() {
    const KeyValueString* value = CobaltfernFramework::Instance().settings.FindKeyValueString(kWebsiteSetting);
    return value && value->text.Length() > 0 ? value->text : String(kWebsite);
}

void ScreenModdingTools::OpenWebsite() {
    if (dr && dr->DR_Call) dr->DR_Call("OpenURL", GetWebsite().c_str());
}

void ScreenModdingTools::OpenModsFolder() {
    const String folder = GetScreenModManager().GetModsFolder();
    if (dr && dr->fs && dr->fs->DR_FileSystem_CreateDirectory) dr->fs->DR_FileSystem_CreateDirectory(folder.c_str());
    OpenModFolder(folder.c_str());
}

bool ScreenModdingTools::OpenModFolder(const char* folder) {
    if (!folder || !dr) return false;
    const char* library = dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter("ugc_folder") : nullptr;
    const bool allowed = !strstr(folder, "..") && (IsInFolder(folder, GetScreenModManager().GetModsFolder().c_str()) ||
                                                    IsInFolder(folder, library));
    if (!allowed) {
        SERVICE_LOG(1, "Not opening '%s': only the mods folder and the mod library's folder are shown.", folder);
        return false;
    }
    return dr->DR_Call && dr->DR_Call("OpenFolder", folder) != nullptr;
}

void ScreenModdingTools::Close() { ScreenManager::Instance().PopScreen(this, true); }
