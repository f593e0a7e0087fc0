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
    // The modding web site, the only address "OpenWebsite" opens.
    static constexpr const char* kModdingWebsite = "https://gloomkin.drabex.com/modding";
    // The longest name a new mod's folder may have.
    static constexpr int kMaxModNameLength = 64;

    // Named "CreateMod"; the UI is loaded from "editor/ui/CreateMod.xml".
    ScreenCreateMod();

    bool OnLoad() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    // "SelectFolder", "Refresh", "OpenMyDocuments", "OpenWebsite", "Back"; "NewMod" makes a mod
    // named by the editbox "NewModName"; "Publish" opens the publishing screen on the mod.
    bool OnClick(UIComp* comp) override;
    // Always 1.
    bool OnEvent(const dr_event_t* event) override;
    // "SelectedFolder" (the path of the chosen mod-info.xml): the mod is read from it.
    void OnScreenMessage(const char* key, const char* value) override;

    // The texts and whether `Publish` is enabled (a source folder of more than 4 characters).
    void Refresh();

    // A name a new mod's folder may take: 1 to 64 characters, no "..", '/', '\\', ':' (so no
    // scheme) and no control characters.
    static bool IsValidModName(const char* name);
    // Writes "<mods folder>/<name>/" with a mod-info.xml that passes validation and a
    // preview.jpg, then shows it. Refused (false, with a popup) for a bad name or when that
    // folder already holds a mod.
    bool CreateModSkeleton(const char* name);

    // ---- Fields, in order. ----
    ModInfo mod;  // the mod being looked at
    Array<ModPublishPopup> popups_shown;

private:
    void SelectFolder();
    void OpenModsFolder();
    void OpenPublishing();
    void Close();
};
