// The title menu "MainMenu": keeps the shared "Background" screen under the whole stack, fades
// its buttons in only while it is the top screen, starts the game on "play", opens the developer
// screens and, on entry, shows the crash report of an unclean exit, the version notes or the
// one-time change log.
#include "game/screens/screen_main_menu.h"

#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/core/string.h"
#include "engine/data/data_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/biome_database.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/profile_manager.h"
#include "game/screens/game_screens.h"
#include "tools/debug/crash_info.h"

namespace {

const char kChangeLogShownValue[] = "logging_info_shown";

// The menu's own scale growth: half the rate of the rest of the UI while the user enlarges it,
// none while it is made smaller.
float AlignerScaleModifier() { return ScreenManager::Instance().ui_scale_modifier >= 0.0f ? 0.5f : 0.0f; }

// ---- Treasure-marker statistics. ----

struct TreasureTally {
    int files = 0;
    int markers = 0;
};

int CountTreasureMarkers(const char* file) {
    const DMArray* markers = DataManager::GetProgramInstance().GetArray(file, "MARKER");
    int count = 0;
    for (int i = 0; markers && i < markers->GetNodeCount(); i++) {
        const DMNode* node = markers->GetNodeAt(i);
        const char* id = node ? node->GetValue("id") : nullptr;
        if (id && strcmp(id, "treasure") == 0) count++;
    }
    return count;
}

// The "*.xml" files of the folder, or null when the folder is not a valid path.
dr_string_list_t* ListXmlFiles(const String& folder) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_IsPathValid || !dr->fs->DR_FileSystem_FindFiles) return nullptr;
    if (!dr->fs->DR_FileSystem_IsPathValid(folder.c_str())) return nullptr;
    return dr->fs->DR_FileSystem_FindFiles(folder.c_str(), "*.xml", false);
}

void ReleaseList(dr_string_list_t* list) {
    if (!list) return;
    if (dr && dr->DR_ReleaseStringList) {
        dr->DR_ReleaseStringList(list);
    } else {
        DR_ReleaseStringList(list);
    }
}

// A class without files divides by zero and prints a value that is not a number, as designed
// for this developer output.
float PerFile(const TreasureTally& tally) {
    return static_cast<float>(tally.markers) / static_cast<float>(tally.files);
}

void PrintLayoutTreasures(const char* dir, const char* biome_id) {
    String folder;
    folder.AssignFormat("%s/%s/layouts", dir, biome_id);
    dr_string_list_t* files = ListXmlFiles(folder);
    if (!files) return;
    TreasureTally tally;
    for (int i = 0; i < files->count && files->items; i++) {
        if (!files->items[i]) continue;
        tally.files++;
        tally.markers += CountTreasureMarkers(files->items[i]);
    }
    SERVICE_DEBUG("%s: %.4f treasure markers per layout", biome_id, PerFile(tally));
    ReleaseList(files);
}

void PrintPrefabTreasures(const char* dir, const char* biome_id) {
    String folder;
    folder.AssignFormat("%s/%s/prefabs", dir, biome_id);
    dr_string_list_t* files = ListXmlFiles(folder);
    if (!files) return;
    TreasureTally normal, procedural;
    DataManager& data = DataManager::GetProgramInstance();
    for (int i = 0; i < files->count && files->items; i++) {
        const char* file = files->items[i];
        if (!file) continue;
        const char* type = data.GetNodeValue(file, "INFO", "key_values", "key.STRING.type");
        TreasureTally& tally = type && type[0] ? procedural : normal;
        tally.files++;
        tally.markers += CountTreasureMarkers(file);
    }
    SERVICE_DEBUG("%s: %.4f treasure markers per normal prefab", biome_id, PerFile(normal));
    SERVICE_DEBUG("%s: %.4f treasure markers per procedural prefab", biome_id, PerFile(procedural));
    ReleaseList(files);
}

}  // namespace

ScreenMainMenu::ScreenMainMenu() { SetName(kName); }

bool ScreenMainMenu::OnLoad() {
    // The ways to quit and to switch mods off: a mod's menu file without them is not used.
    ScreenManager::Instance().SetRequiredComponents(kName, "exit,mods");
    LoadUI("ui");
    if (UIComp* play = GetComp("play")) play->position_offset_y = -0.015f;
    return true;
}

void ScreenMainMenu::OnDraw() { DrawComponents(); }

void ScreenMainMenu::OnUpdate(float dt) {
    (void)dt;
    ScreenManager& screens = ScreenManager::Instance();
    const bool on_top = screens.GetScreenFromTop(0) == this;
    // The menu's buttons show only while it is on top: a screen over it is not read through them.
    for (const char* group : {"ButtonGroup", "MenuColumn", "Exit", "title_text"}) {
        screens.FadeCompVisible(GetComp(group), on_top);
    }
    for (const char* name : {"aligner_1", "aligner_2"}) {
        if (UIComp* aligner = GetComp(name)) {
            aligner->alpha = transition_phase;
            aligner->ui_scale_modifier = AlignerScaleModifier();
        }
    }
    for (const char* name : {"exit", "issue_tip"}) {
        if (UIComp* comp = GetComp(name)) comp->alpha = transition_phase;
    }
}

void ScreenMainMenu::OnEnter() {
    SERVICE_DEBUG("OnEnter main menu");
    // The menu's own theme; coming back from a screen over the menu keeps it playing.
    AudioManager::Get().PlayMusicByName("music/menu-theme");
    ScreenManager& screens = ScreenManager::Instance();
    // Under every screen already in the stack, the menu itself included.
    if (!screens.IsNamedScreenInStack("Background")) {
        screens.PushScreenByName("Background", screens.screen_stack.Count());
    }
    // The per-frame update fades them in.
    for (const char* group : {"ButtonGroup", "MenuColumn", "Exit"}) screens.SetCompVisible(GetComp(group), false);
    RunEntryScreens();
    // What the player must know about the start (a saved game or a mod's file not used) shows
    // over the menu now that it is up.
    screens.ReleaseStartNotices();
}

void ScreenMainMenu::RunEntryScreens() {
    // The crash report of a previous run that did not exit cleanly replaces the version notes.
    const bool crash_report_shown = CrashInfo::Instance().CheckPreviousSession();
    if (!crash_report_shown && ProgramInfo::ProductFeatureExists("SHOW_VERSION_NOTES")) {
        ScreenManager::Instance().PushScreenByName("VersionNotes", 0);
    }
    // The change log opens once per installation: the global value, whatever its text, says
    // it was shown.
    ProfileManager& profiles = ProfileManager::Instance();
    if (profiles.GetGlobalValue(kChangeLogShownValue) || !ProgramInfo::ProductFeatureExists("CHANGE_LOG")) return;
    profiles.SetGlobalValue(kChangeLogShownValue, "1");
    ScreenManager::Instance().PushScreenByName("ChangeLog", 0);
}

void ScreenMainMenu::OnLeave() {}

void ScreenMainMenu::OnEnterFinished() { RefreshIssueTip(); }

void ScreenMainMenu::RefreshIssueTip() {
    // Nobody has joined yet: the keyboard-and-mouse binding.
    ControllerButtons& buttons = ControllerButtons::Global();
    const int control_type = GloomkinGame::Instance().players.GetPlayerCount() < 1 ? ControllerButtons::WASDMOUSE
                                                                                      : buttons.GetLastControlType(0);
    ShowIssueTip(GetComp<UICompTextbox>("issue_tip"), control_type);
}

bool ScreenMainMenu::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : "";
    ScreenManager& screens = ScreenManager::Instance();
    if (strcmp(name, "play") == 0) {
        screens.SendScreenMessageByName("LoadingStage", "refresh", "");
        // The game core's play: the story, the tutorial or the hub.
        GloomkinGame::Instance().StartStoryOrHub();
    } else if (strcmp(name, "Editor") == 0) {
        screens.PushScreenByName("Editors", 0);
    } else if (strcmp(name, "PerformanceTests") == 0) {
        screens.PushScreenByName("PerformanceTests", 0);
    } else if (strcmp(name, "EnemyInfo") == 0 || strcmp(name, "WeaponInfo") == 0) {
        // The developer views of the same names.
        screens.PushScreenByName(name, 0);
    } else if (strcmp(name, "credits") == 0) {
        // From the menu the credits close back to the menu.
        screens.PushScreenByName("Credits", 0);
    } else if (strcmp(name, "count_treasures") == 0) {
        PrintTreasureStatistics();
    }
    return true;
}

bool ScreenMainMenu::OnEvent(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenMainMenu::PrintTreasureStatistics() {
    Array<Biome*> biomes;
    BiomeDatabase::GetBiomes(&biomes, true);
    const char* dir = GameSettings::Instance().GetString("LEVELGEN_STAGES_DIR");
    if (!dir) dir = "";
    for (int i = 0; i < biomes.Count(); i++) {
        if (!biomes[i]) continue;
        PrintLayoutTreasures(dir, biomes[i]->id.c_str());
        PrintPrefabTreasures(dir, biomes[i]->id.c_str());
    }
}
