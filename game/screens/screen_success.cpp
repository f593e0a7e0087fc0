// The end-of-run screen "Success" after a won quest: the quest-complete sound and the hub music
// on each entry, the run's summary (time, bloodstones and coins brought home), the quest's
// bloodstone reward and the per-player statistics table.
#include "game/screens/screen_success.h"

#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/saves/world_state.h"
#include "game/screens/run_results.h"

namespace {

void SetGraphicsAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

}  // namespace

ScreenSuccess::ScreenSuccess() { SetName(kName); }

bool ScreenSuccess::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenSuccess::OnDraw() { DrawComponents(); }

void ScreenSuccess::OnDrawComp(UIComp* comp) {
    (void)comp;
    SetGraphicsAlpha(transition_phase);
    ScreenManager::Instance().ResetLineWidth();
    SetGraphicsAlpha(1.0f);
}

void ScreenSuccess::OnEnter() {
    AudioManager& audio = AudioManager::Get();
    if (dr_sound_t* sound = GloomkinGame::Instance().resources.sound_quest_complete) audio.PlaySound(sound, 1.0f, 0.0f, 1.0f);
    audio.PlayMusicByName(kHubMusic);
    const Array<GameStats*> stats = player_stats;
    RunResults::ShowSummary(this, stats, 0, 0);
}

bool ScreenSuccess::OnClick(UIComp* comp) {
    (void)comp;
    return false;
}

bool ScreenSuccess::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}

void ScreenSuccess::OnScreenMessage(const char* key, const char* value) {
    (void)value;
    if (key && strcmp(key, "get_stats") == 0) TakeStats();
}

void ScreenSuccess::TakeStats() {
    GloomkinModuleStats* stats = GloomkinGame::Instance().stats;
    player_stats = stats ? stats->GetPlayersGameStats() : Array<GameStats*>();
    if (UIComp* table = GetComp("ending_stats")) {
        const Array<GameStats*> copy = player_stats;
        RunResults::BuildStatsTable(this, table, copy);
    }
    UICompTextbox* bloodstones = GetComp<UICompTextbox>("bloodstones");
    UIComp* perfect = GetComp("perfect_1");
    if (!bloodstones || !perfect) return;
    const GloomkinModuleWorldState* world = GetWorldState();
    const int reward = world ? static_cast<int>(world->last_quest_reward) : 0;
    bloodstones->SetText("%d|img src='ui/gfx/bloodstone.png' valign='center'|", reward);
    perfect->SetVisible(false);
}
