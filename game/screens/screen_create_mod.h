// The mod creation screen "CreateMod": shows what a chosen mod-info.xml holds, makes a new mod's
// skeleton in the mods folder and links to the mods folder, the modding web site and publishing.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/flow/mod_manager.h"
#include "framework/screens/screen.h"
#include "game/screens/screen_publish_mod.h"

class UIComp;

class ScreenCreateMod : public Screen {
public:
    static constexpr const char* kName = "CreateMod";

    // Named "CreateMod"; the UI is loaded from "editor/ui/CreateMod.xml".
    ScreenCreateMod();

    bool OnLoad() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    // "SelectFolder", "Refresh", "OpenMyDocuments", "OpenWebsite", "Back"; "Publish" opens the
    // publishing screen on the mod.
    bool OnClick(UIComp* comp) override;
    // Always 1.
    bool OnEvent(const dr_event_t* event) override;
    // "SelectedFolder" (the path of the chosen mod-info.xml): the mod is read from it.
    void OnScreenMessage(const char* key, const char* value) override;

    // The texts and whether `Publish` is enabled (a source folder of more than 4 characters).
    void Refresh();

    // ---- Fields, in order. ----
    ModInfo mod;  // the mod being looked at
    Array<ModPublishPopup> popups_shown;

private:
    void SelectFolder();
    void OpenPublishing();
    void Close();
};
