// The modding hub "ModdingTools": links to mod creation, the mods list, the mods folder, the
// modding web site and the stage editor.
#pragma once

#include "framework/screens/screen.h"

class ScreenModdingTools : public Screen {
public:
    static constexpr const char* kName = "ModdingTools";
    // The modding web site's address when the setting "modding_website" does not name one; a
    // placeholder until the site exists.
    static constexpr const char* kWebsite = "https://modding.gloomkin.example/";
    static constexpr const char* kWebsiteSetting = "modding_website";

    // The site the modding screens link to: the setting's address, else kWebsite.
    static String GetWebsite();
    // Opens the modding web site with the system; the address is the configured one only.
    static void OpenWebsite();
    // Creates the mods folder when it is missing and opens it with the system.
    static void OpenModsFolder();
    // Shows a folder in the desktop's file manager when it is the mods folder, the mod library's
    // folder (the program parameter "ugc_folder") or a folder inside one of them; any other
    // path is refused with a log line. True when the platform opened it.
    static bool OpenModFolder(const char* folder);

    // Named "ModdingTools"; the UI is loaded from "editor/ui/ModdingTools.xml".
    ScreenModdingTools();

    bool OnLoad() override;
    void OnDrawComp(UIComp* comp) override { (void)comp; }
    void OnUpdate(float dt) override { (void)dt; }
    void OnLeave() override {}
    bool OnClick(UIComp* comp) override;

private:
    void Close();
};
