// The statistics screen "Stats": the world's accumulated game statistics in the textboxes its UI
// file names inside "stats", and the completed quests, the deflected-projectile and trap kills
// and the perk types tried.
#include "game/screens/screen_stats.h"

#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/saves/game_stats.h"
#include "game/saves/world_state.h"

namespace {

// The statistics the screen shows and the text kind each is written as. GS_COINS_LIFETIME shows
// the coin total of the statistics, not their separate lifetime counter.
const struct {
    const char* name;
    int32_t kind;
} kShownStats[] = {
    {"GS_DAMAGE_DEALT", GameStats::kTextDamageDealt},
    {"GS_ENEMIES_KILLED", GameStats::kTextEnemiesKilled},
    {"GS_BLOODSTONES", GameStats::kTextBloodstones},
    {"GS_COINS_LIFETIME", GameStats::kTextCoins},
};

void PlayCloseSound() {
    dr_sound_t* sound = GloomkinGame::Instance().resources.sound_ui_close_screen;
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

void SetDrawingAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

int32_t ProfileStat(const char* name) {
    const Profile* profile = Profile::GetCurrent();
    return profile ? profile->GetStat(name) : 0;
}

const char* Grouped(int32_t value) { return LocalizationManager::Instance().FormatInteger(value); }

}  // namespace

ScreenStats::ScreenStats() { SetName(kName); }

bool ScreenStats::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenStats::OnDraw() { DrawComponents(); }

void ScreenStats::OnDrawComp(UIComp* comp) {
    (void)comp;
    SetDrawingAlpha(transition_phase);
    ScreenManager::Instance().ResetLineWidth();
    SetDrawingAlpha(1.0f);
}

void ScreenStats::OnEnter() {
    PlayCloseSound();
    FillStats();
    FillCounters();
}

void ScreenStats::OnBeforeLeave() { PlayCloseSound(); }

void ScreenStats::OnBackAction() { ScreenManager::Instance().PopScreen(this, true); }

bool ScreenStats::OnClick(UIComp* comp) {
    (void)comp;
    return false;
}

bool ScreenStats::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}

void ScreenStats::OnScreenMessage(const char* key, const char* value) { (void)key, (void)value; }

String ScreenStats::GetStatTextForName(const GameStats& stats, const char* name) {
    if (!name) return String();
    for (const auto& shown : kShownStats) {
        if (strcmp(shown.name, name) == 0) return stats.GetStatText(shown.kind);
    }
    return String();
}

String ScreenStats::BuildPerksTriedText() {
    const GloomkinModuleStats* stats = GloomkinGame::Instance().stats;
    const int32_t tried = stats ? stats->GetUsedPerks().Count() : 0;
    const int32_t all = ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, -1, false).Count();
    return String::Format("%d/%d", tried, all);
}

void ScreenStats::FillStats() {
    UIComp* parent = GetComp(kStatsParent);
    const GloomkinModuleWorldState* world = GetWorldState();
    if (!parent || !world) return;
    for (UIComp* child : parent->children) {
        if (!child || child->name.IsEmpty() || child->type != UICompTextbox::kType) continue;
        const String text = GetStatTextForName(world->world_stats, child->name.c_str());
        if (!text.IsEmpty()) static_cast<UICompTextbox*>(child)->SetText("%s", text.c_str());
    }
}

void ScreenStats::FillCounters() {
    const GloomkinModuleWorldState* world = GetWorldState();
    if (UICompTextbox* quests = GetComp<UICompTextbox>("QUESTS_COMPLETED")) {
        quests->SetText("%s", Grouped(world ? world->GetQuestsCompleted() : 0));
    }
    if (UICompTextbox* deflected = GetComp<UICompTextbox>("DEFLECT_KILLS")) {
        deflected->SetText("%s", Grouped(ProfileStat(GloomkinModuleStats::kDeflectedKillsStat)));
    }
    if (UICompTextbox* perks = GetComp<UICompTextbox>("PERKS_TRIED")) perks->SetText("%s", BuildPerksTriedText().c_str());
    if (UICompTextbox* trapper = GetComp<UICompTextbox>("TRAPPER")) {
        trapper->SetText("%s", Grouped(ProfileStat(GloomkinModuleStats::kTrapKillsStat)));
    }
}
