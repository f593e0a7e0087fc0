// The game's own screens: one instance of each, made once at start-up and registered under its
// fixed screen name before the UI files are read, destroyed at program exit; and the issue tip
// the menus share.
#include "game/screens/game_screens.h"

#include <string.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/stage_creator/stage_creator_screen.h"
#include "game/modules/localized_format.h"
#include "game/screens/item_info_panel.h"
#include "game/screens/screen_bestiary.h"
#include "game/screens/screen_change_language.h"
#include "game/screens/screen_change_log.h"
#include "game/screens/screen_credits.h"
#include "game/screens/screen_death.h"
#include "game/screens/screen_enemy_info.h"
#include "game/screens/screen_gear_vendor.h"
#include "game/screens/screen_graphics_resolutions.h"
#include "game/screens/screen_item_info.h"
#include "game/screens/screen_keep_display_settings.h"
#include "game/screens/screen_main_menu.h"
#include "game/screens/screen_multiplayer_mapping.h"
#include "game/screens/screen_options_unified.h"
#include "game/screens/screen_pause_menu.h"
#include "game/screens/screen_purchase_prompt.h"
#include "game/screens/screen_quest_details.h"
#include "game/screens/screen_skeleton_select.h"
#include "game/screens/screen_stash.h"
#include "game/screens/screen_stash_action_dialog.h"
#include "game/screens/screen_stash_equipped_info.h"
#include "game/screens/screen_success.h"
#include "game/screens/screen_throne_room.h"
#include "game/screens/screen_trinkets.h"
#include "game/screens/screen_upgrades.h"
#include "game/screens/screen_profiles.h"
#include "game/screens/screen_weapon_info.h"
#include "game/screens/screen_worldmap.h"
#include "game/screens/screen_item_picker.h"
#include "game/screens/screen_loadout.h"
#include "game/screens/screen_character_perk_changer.h"
#include "game/screens/screen_perk_info.h"
#include "game/screens/screen_perk_picker.h"
#include "game/screens/screen_stats.h"
#include "game/screens/screen_story_begin.h"
#include "game/screens/screen_quest_complete.h"
#include "game/screens/screen_version_notes.h"
#include "game/screens/screen_cam_info.h"
#include "game/screens/screen_drabex_news.h"
#include "game/screens/screen_applying_mods.h"
#include "game/screens/screen_modding_tools.h"
#include "game/screens/screen_mods.h"
#include "game/screens/screen_create_mod.h"
#include "game/screens/screen_publish_mod.h"
#include "game/screens/screen_publishing_mod.h"
#include "game/screens/control_options_tab.h"

void CreateGameScreens() {
    // Each screen is made on the first call and lives until the program exits.
    // The key capture of the options' Controls page.
    static ScreenControlOptionsBind control_options_bind;
    // The news screen; the news feed pushes it at a transition its item allows.
    static ScreenDrabexNews drabex_news;
    static ScreenMainMenu main_menu;
    static ScreenLoadOut loadout;
    static ScreenItemPicker item_picker;
    static ScreenDeath death;
    static ScreenThroneRoom throne_room;
    static ScreenPurchasePrompt purchase_prompt;
    static ScreenQuestDetails quest_details;
    static ScreenWorldmap world_map;
    static SkeletonSelect skeleton_select;
    static ScreenMultiplayerMapping multiplayer_mapping;
    static ScreenPauseMenu pause_menu;
    static ScreenSuccess success;
    static ScreenGearVendor gear_vendor;
    // The hub's upgrade shop, and the save slots opened from the main menu.
    static ScreenUpgrades upgrades;
    static ScreenProfiles profiles;
    static ScreenItemInfo item_info;
    // The stash of every owned item, with its dialog for one item and the worn item's panel.
    static ScreenStash stash;
    static ScreenStashActionDialog stash_action_dialog;
    static ScreenStashEquippedInfo stash_equipped_info;
    static ScreenTrinkets trinkets;
    static ScreenBestiary bestiary;
    static ScreenChangeLog change_log;
    static ScreenCredits credits;
    // The options: the language and the display mode with its confirmation.
    static ScreenChangeLanguage change_language;
    static ScreenGraphicsResolutions graphics_resolutions;
    static ScreenKeepDisplaySettings keep_display_settings;
    // The tabbed options menu, opened from the main menu and the pause menu.
    static ScreenOptionsUnified options_unified;
    // The developer screen; it disables itself outside the development environment.
    static ScreenStageCreator stage_creator;
    // Developer views, opened from the main menu in developer mode.
    static ScreenEnemyInfo enemy_info;
    static ScreenWeaponInfo weapon_info;
    // The altar that sells character perks for bloodstones, and the statistics over all runs.
    static ScreenCharacterPerkChanger character_perk_changer;
    static ScreenStats stats;
    // The opening story a new profile reads before its first quest.
    static ScreenStoryBegin story_begin;
    // The quest's victory screen, the version notes, and the developer camera panel.
    static ScreenQuestComplete quest_complete;
    static ScreenVersionNotes version_notes;
    static ScreenCamInfo cam_info;
    // The perk cards a chest offers, and the collection of every perk seen and taken.
    static ScreenPerkPicker perk_picker;
    static ScreenPerkInfo perk_info;
    // The mods list, the reload after the mounted mods changed, and the modding hub.
    static ScreenMods mods;
    static ScreenApplyingMods applying_mods;
    static ScreenModdingTools modding_tools;
    // Making a mod, and publishing it with its upload.
    static ScreenCreateMod create_mod;
    static ScreenPublishMod publish_mod;
    static ScreenPublishingMod publishing_mod;
    // The HUD's perk row draws its icons with the item panel's framed perk icon.
    ItemInfoPanel::InstallGameDrawing();
}

void ShowIssueTip(UICompTextbox* tip, int control_type) {
    if (!tip) return;
    if (!ProgramInfo::ProductFeatureExists("ISSUE_REPORTER")) {
        tip->SetVisible(false);
        return;
    }
    tip->SetVisible(true);
    ControllerButtons& buttons = ControllerButtons::Global();
    const int key = buttons.GetButtonKey(0, control_type, buttons.GetButtonIndex("REPORT_ISSUE"));
    const String key_text = buttons.GetKeyMarkup(key, 0.6f);
    // The localised pattern takes exactly one text; a translation that asks for more is not used.
    const String text = FormatLocalized("ISSUE_TIP", "s", key_text.c_str());
    tip->SetText("%s", text.c_str());
}

String FormattedTextAsShown(const char* text) {
    String shown(text ? text : "");
    shown.Replace("%%", "%");
    return shown;
}

UIComp* CreateItemSlotButton(Screen* screen, int32_t index, UIComp* parent) {
    ScreenManager& manager = ScreenManager::Instance();
    UIComp* button = manager.CreateComponent(UICOMP_BUTTON, 0.0f, 0.0f, screen);
    if (!button) return nullptr;
    // Creating a component hands it the designer's selection and the keyboard focus; a slot
    // takes neither.
    if (manager.designer_selected == button) manager.designer_selected = nullptr;
    manager.SetKeyboardFocusComp(nullptr);
    if (UIComp* look = manager.GetTemplate("InvisibleButton")) manager.ChangeComponentInheritTemplate(button, look);
    if (parent) button->SetParent(parent);
    button->name = String::Format("item_%d", index);
    button->UpdateNameHash();
    button->save_to_ui_xml = false;
    button->SetAlign(UI_ALIGN_VCENTER | UI_ALIGN_HCENTER);
    button->user_string = String::Format("%d", index);
    button->SetSize(64.0f, 64.0f);
    button->interactive = true;
    button->custom_draw = true;
    button->active = true;
    button->SetVisible(true);
    return button;
}

bool GetComponentNamePart(const char* name, String* part) {
    *part = String("");
    const char* start = name ? strchr(name, '_') : nullptr;
    if (!start) return false;
    start++;
    const char* end = strchr(start, '_');
    *part = end ? String(start).Substring(0, static_cast<int>(end - start)) : String(start);
    return true;
}
