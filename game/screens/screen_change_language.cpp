// The language screen "ChangeLanguage": one button per installed localisation that selects it, and
// in developer mode the scans that collect the texts still to be translated.
#include "game/screens/screen_change_language.h"

#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/core/string.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_set.h"
#include "game/saves/profile_manager.h"

namespace {

const char kScanAllPopup[] =
    "Will now scan for localizations for ALL enabled "
    "languages.\n\nThis may take a few minutes.";
const char kScanPopup[] =
    "Will now scan for localizations. Goes through all the screens and single "
    ".nut, .cpp, and .h files in the "
    "project.\n\nThis may take a few minutes.";

}  // namespace

ScreenChangeLanguage::ScreenChangeLanguage() { SetName(kName); }

bool ScreenChangeLanguage::OnLoad() { return LoadUI("ui"); }

void ScreenChangeLanguage::OnDraw() { DrawComponents(); }

void ScreenChangeLanguage::OnUpdate(float dt) { (void)dt; }

void ScreenChangeLanguage::OnEnter() {
    LocalizationManager::Instance().ScanLanguages();
    if (ui_set) ui_set->RemoveAllTemporaryComponents();
    CreateLanguageButtons();
}

void ScreenChangeLanguage::CreateLanguageButtons() {
    ScreenManager& screens = ScreenManager::Instance();
    LocalizationManager& localization = LocalizationManager::Instance();
    UIComp* aligner = GetComp("aligner_languages");
    for (int i = 0; i < localization.GetLanguageCount(); i++) {
        const char* code = localization.GetLanguageCode(i);
        UIComp* comp = screens.CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, this);
        if (!comp) continue;
        comp->ApplyTemplate(kButtonTemplate);
        comp->save_to_ui_xml = false;
        // Creating a component hands it the designer's selection and the keyboard focus; the
        // buttons take neither.
        if (screens.designer_selected == comp) screens.designer_selected = nullptr;
        screens.SetKeyboardFocusComp(nullptr);
        comp->name = String::Format("%s%s", kButtonPrefix, code);
        comp->UpdateNameHash();
        if (comp->type == UICOMP_BUTTON) {
            UICompButton* button = static_cast<UICompButton*>(comp);
            button->SetIconBitmap(localization.GetLanguageIcon(i));
            // The name comes from the language's own files: shown as text, never as a format.
            const LanguageInfo& language = localization.languages[i];
            const String& label = language.localized_name.IsEmpty() ? language.name : language.localized_name;
            button->SetText("%s", label.IsEmpty() ? code : label.c_str());
        }
        comp->SetParent(aligner);
    }
}

void ScreenChangeLanguage::OnLeave() { ProfileManager::Instance().SaveGlobalValues(); }

void ScreenChangeLanguage::OnBackAction() { Close(); }

void ScreenChangeLanguage::Close() { ScreenManager::Instance().PopScreen(this, true); }

bool ScreenChangeLanguage::OnClick(UIComp* comp) {
    if (!comp || comp->name.IsEmpty()) return false;
    const char* name = comp->name.c_str();
    if (TextStartsWith(name, kButtonPrefix)) {
        // An unknown code is refused (with the manager's popup); the screen closes either way.
        const String code(name + strlen(kButtonPrefix));
        LocalizationManager::Instance().SetLanguage(code.c_str(), false);
        Close();
        return true;
    }
    if (strcmp(name, "Back") == 0) {
        Close();
        return true;
    }
    if (!UIDeveloperMode()) return false;
    if (strcmp(name, "ScanAllLanguages") == 0) {
        ScanAllLanguages();
        return true;
    }
    if (strstr(name, "ScanForLocalizations")) {
        SERVICE_POPUP(1, "%s", kScanPopup);
        ScanForLocalizations(strcmp(name, "ResetAndScanForLocalizations") != 0);
        return true;
    }
    return false;
}

void ScreenChangeLanguage::ScanAllLanguages() {
    SERVICE_POPUP(1, "%s", kScanAllPopup);
    LocalizationManager& localization = LocalizationManager::Instance();
    const String current(localization.GetCurrentLanguage());
    // Switching languages does not change the list; the codes are copied all the same, as each
    // switch refreshes every screen.
    Array<String> codes;
    for (int i = 0; i < localization.GetLanguageCount(); i++) codes.Add(String(localization.GetLanguageCode(i)));
    for (int i = 0; i < codes.Count(); i++) {
        localization.SetLanguage(codes[i].c_str(), false);
        ScanForLocalizations(true);
    }
    localization.SetLanguage(current.c_str(), false);
}

void ScreenChangeLanguage::ScanForLocalizations(bool keep) { LocalizationManager::Instance().CollectAllStrings(keep); }
