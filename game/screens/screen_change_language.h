// The language screen "ChangeLanguage": one button per installed localisation that selects it, and
// in developer mode the scans that collect the texts still to be translated.
#pragma once

#include "framework/screens/screen.h"

class ScreenChangeLanguage : public Screen {
public:
    static constexpr const char* kName = "ChangeLanguage";
    // The template every language button inherits, from ui/templates.xml.
    static constexpr const char* kButtonTemplate = "LanguageButton";
    static constexpr const char* kButtonPrefix = "SetLanguage_";

    // Named "ChangeLanguage"; the UI is loaded from "ui/ChangeLanguage.xml".
    ScreenChangeLanguage();

    bool OnLoad() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    // Reads the language list again and makes the buttons anew ("SetLanguage_<code>" under
    // "aligner_languages", in the manager's order), the earlier ones removed first.
    void OnEnter() override;
    // Saves the global values, so the chosen language reaches the global profile index.
    void OnLeave() override;
    void OnBackAction() override;
    // "SetLanguage_<code>": select it (an unknown code is refused) and close; "Back": close;
    // developer mode only: "ScanAllLanguages" and the names containing "ScanForLocalizations".
    bool OnClick(UIComp* comp) override;

private:
    void CreateLanguageButtons();
    void ScanAllLanguages();
    void ScanForLocalizations(bool keep);
    void Close();
};
