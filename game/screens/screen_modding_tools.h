// The modding hub "ModdingTools": links to mod creation, the mods list, the mods folder, the
// modding web site and the stage editor.
#pragma once

#include "framework/screens/screen.h"

class ScreenModdingTools : public Screen {
public:
    static constexpr const char* kName = "ModdingTools";
    // The modding web site's address; a placeholder until the site exists.
    static constexpr const char* kWebsite = "https://modding.gloomkin.example/";

    // Named "ModdingTools"; the UI is loaded from "editor/ui/ModdingTools.xml".
    ScreenModdingTools();

    bool OnLoad() override;
    void OnDrawComp(UIComp* comp) override { (void)comp; }
    void OnUpdate(float dt) override { (void)dt; }
    void OnLeave() override {}
    bool OnClick(UIComp* comp) override;

private:
    void OpenModsFolder();
    void Close();
};
