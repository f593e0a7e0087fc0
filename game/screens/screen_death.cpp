// The death screen "Fail", shown when every player has died: the run's results (time, currency
// gained or the endless-challenge score, each player's statistics) and the way out: back to the
// hub after a quest, or in the tutorial a retry of the tutorial quest or the main menu.
#include "game/screens/screen_death.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/service_messages.h"
#include "framework/screens/screen_manager.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/modules/world_gen_module.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"
#include "game/screens/run_results.h"

namespace {

// The whole text as a decimal number within the 32-bit range; false for anything else.
bool ParseDecimal(const char* text, int32_t* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

void SetVisible(UIComp* comp, bool on) {
    if (comp) comp->SetVisible(on);
}

// The new-game reset after a death, and the world saved.
void ResetWorldAfterDeath() {
    GloomkinGame& game = GloomkinGame::Instance();
    if (game.world_gen) game.world_gen->Reset(WorldStateBase::kResetAfterDeath);
    if (GloomkinModuleWorldState* world = GetWorldState()) world->SaveWorldState();
}

}  // namespace

ScreenDeath::ScreenDeath() { SetName(kName); }

bool ScreenDeath::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenDeath::OnDraw() { DrawComponents(); }

void ScreenDeath::OnEnter() {
    SetVisible(GetComp("retry"), tutorial);
    SetVisible(GetComp("main_menu"), tutorial);
    SetVisible(GetComp("menu"), !tutorial);
    AudioManager::Get().StopMusic(0.5f);
    AudioManager::Get().PlayMusicByName("music/death-theme");
    const int32_t mode = endless_score < 0 ? RunResults::kBloodstonesGained : RunResults::kEndlessScore;
    RunResults::ShowSummary(this, player_stats, mode, endless_score);
    endless_score = -1;
}

void ScreenDeath::OnLeave() { tutorial = false; }

bool ScreenDeath::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : "";
    if (strcmp(name, "main_menu") == 0) {
        LeaveToMainMenu();
    } else if (strcmp(name, "menu") == 0) {
        LeaveToHub();
    } else if (strcmp(name, "reset") == 0) {
        RebuildPlayerStats();
    } else if (strcmp(name, "retry") == 0) {
        RetryQuest();
    }
    return false;
}

void ScreenDeath::LeaveToMainMenu() {
    ResetWorldAfterDeath();
    SERVICE_DEBUG("Deah screen -> main menu");
    ScreenManager::Instance().TransitionToScreen("MainMenu");
}

void ScreenDeath::LeaveToHub() {
    ResetWorldAfterDeath();
    // The level ends and the hub loads behind the loading screen.
    GloomkinGame::Instance().ReturnToHub(false);
}

void ScreenDeath::RetryQuest() {
    // The buttons of the tutorial show only after a failed quest was named.
    if (!failed_quest) return;
    GloomkinGame& game = GloomkinGame::Instance();
    game.players.RestoreAllToFullHealth();
    game.players.SavePlayerData();
    // The quest again at once, every module told.
    game.StartQuest(failed_quest);
}

bool ScreenDeath::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}

void ScreenDeath::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "get_stats") == 0) {
        GloomkinModuleStats* stats = GloomkinGame::Instance().stats;
        player_stats = stats ? stats->GetPlayersGameStats() : Array<GameStats*>();
        RebuildPlayerStats();
    } else if (strcmp(key, "endless") == 0) {
        if (!ParseDecimal(value, &endless_score)) endless_score = -1;
    }
}

void ScreenDeath::OnScreenPointer(const char* key, void* value) {
    if (!key || strcmp(key, "failed_quest") != 0) return;
    failed_quest = static_cast<Quest*>(value);
    if (failed_quest && !failed_quest->id.IsEmpty()) tutorial = strcmp(failed_quest->id.c_str(), "TUTORIAL") == 0;
}

void ScreenDeath::RebuildPlayerStats() {
    UIComp* aligner = GetComp("aligner");
    if (aligner) RunResults::BuildStatsTable(this, aligner, player_stats);
}
