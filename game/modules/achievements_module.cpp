#include "game/modules/achievements_module.h"

#include <cstring>
#include <string>

#include "engine/core/clock.h"
#include "engine/data/profile.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/player_data_base.h"
#include "game/modules/stats_module.h"
#include "game/modules/world_state_base.h"

namespace {

const char kStateArray[] = "achievement_state";
const char kStateNode[] = "run_status";
const char kTutorialQuest[] = "TUTORIAL";
const int32_t kMinMultiKill = 6;
const int32_t kAchievementMultiKill = 8;
const float kMultiKillSeconds = 0.8f;
const int32_t kCoinsNeeded = 100000;
const int32_t kTrapKillsAbove = 99;
const int32_t kDeflectedKillsAbove = 49;
const int32_t kPerksAbove = 9;
const double kSwiftSeconds = 150.0;
const int32_t kQuestsNeeded = 50;

void Unlock(const char* id) {
    GloomkinGameServices& services = GloomkinGame::Instance().services;
    if (id && *id && services.unlock_achievement) services.unlock_achievement(id);
}

bool HasTag(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    return actor && tag >= 0 && actor->tags.HasTag(tag);
}

bool IsTutorialQuest(const Quest* quest) { return quest && strcmp(quest->id.c_str(), kTutorialQuest) == 0; }

// "1", "true" and "TRUE" read as true; anything else (or nothing) as false.
bool ReadFlag(const Profile& profile, const char* key) {
    const char* value = profile.GetValue(kStateArray, kStateNode, key);
    return value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
}

// The boss achievement of the biome being played: its id in capitals (a to z only) before
// "_BOSS". Empty without a biome, which has no such achievement.
String BossAchievementId() {
    const Biome* biome = GloomkinGame::GetCurrentBiome();
    if (!biome || biome->id.IsEmpty()) return String();
    std::string id = biome->id.c_str();
    for (char& c : id) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return String::Format("%s_BOSS", id.c_str());
}

}  // namespace

// ---- Hooks. ----

void GloomkinModuleAchievements::OnStageLoaded(Stage*) {
    kill_times.Clear();
    boss_killed = false;
}

void GloomkinModuleAchievements::OnStageUpdate(Stage*, float dt) {
    TestRampage();
    weapon_multi_kill_timer += dt;
    skull_multi_kill_timer += dt;
}

void GloomkinModuleAchievements::TestRampage() {
    const uint32_t now = DR_GetTime();
    while (kill_times.Count() > 0) {
        // The difference is taken unsigned, so a clock that wrapped still measures right.
        if (now - kill_times[0] < kRampageWindowMs) {
            if (kill_times.Count() >= kRampageKills) Unlock("RAMPAGE");
            return;
        }
        kill_times.RemoveAt(0);
    }
}

void GloomkinModuleAchievements::OnActorKilled(SOActor* actor) {
    if (SOActor::GetActorKind(actor) != ACTOR_KIND_UNIT) return;
    SOActor* killer = GetActor(actor->last_damage.dealer);
    SOActor* owner = killer ? SOActor::GetRootOwner(killer) : nullptr;
    if (SOActor::GetActorKind(owner) == ACTOR_KIND_PLAYER && !boss_killed) kill_times.Add(DR_GetTime());
    // The statistics module comes first in the module list: its counters hold this kill.
    const GloomkinModuleStats* stats = game ? game->stats : nullptr;
    if (stats && SOActor::GetActorKind(killer) == ACTOR_KIND_TRAP &&
        stats->GetEnemiesKilledByTrap() > kTrapKillsAbove) {
        Unlock("TRAPPER");
    }
    if (stats && HasTag(killer, "DEFLECTED") &&
        stats->GetEnemiesKilledByDeflectedProjectiles() > kDeflectedKillsAbove) {
        Unlock("DEFLECTOR");
    }
    const bool boss = HasTag(actor, "BOSS");
    if (boss || HasTag(actor, "REVENGE_TARGET")) boss_killed = true;
    const String boss_id = boss ? BossAchievementId() : String();
    if (!boss_id.IsEmpty()) Unlock(boss_id.c_str());
}

void GloomkinModuleAchievements::OnLevelExit(Stage* stage, int32_t, int32_t) {
    if (stage && strstr(stage->filename.c_str(), "tutorial")) Unlock("BABY_STEPS");
}

void GloomkinModuleAchievements::OnQuestStarted(Quest* quest) {
    const bool counted = !IsTutorialQuest(quest);
    evader = headway = dasher = counted;
}

void GloomkinModuleAchievements::OnQuestCompleted(Quest* quest, int32_t) {
    if (IsTutorialQuest(quest)) return;
    if (evader) Unlock("EVADER");
    if (headway) Unlock("HEADWAY");
    if (dasher) Unlock("DASHER");
    double longest = 0.0;
    if (!GetLongestTimeSpent(&longest) || longest < kSwiftSeconds) Unlock("SWIFT");
    if (game && game->world_state && game->world_state->GetQuestsCompleted() >= kQuestsNeeded) {
        Unlock("QUESTS_COMPLETE");
    }
}

bool GloomkinModuleAchievements::GetLongestTimeSpent(double* seconds) const {
    if (!game) return false;
    bool any_player = false;
    *seconds = 0.0;
    for (int32_t slot = 0; slot < game->players.count && slot < GloomkinGame::kMaxPlayers; slot++) {
        const PlayerDataBase* data = game->players.GetPlayer(slot) ? game->players.GetPlayerData(slot) : nullptr;
        if (!data) continue;
        any_player = true;
        double spent = 0.0;
        if (game->services.get_time_spent && game->services.get_time_spent(data, &spent) && spent > *seconds) {
            *seconds = spent;
        }
    }
    return any_player;
}

// ---- What the rest of the game tells. ----

void GloomkinModuleAchievements::OnPlayerDamaged(SOActor*) { evader = false; }

void GloomkinModuleAchievements::OnAttack1Used() { headway = dasher = false; }

void GloomkinModuleAchievements::OnAttack2Used() { headway = dasher = false; }

void GloomkinModuleAchievements::OnAttack3Used() { dasher = false; }

void GloomkinModuleAchievements::SaveRunStatus() {
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    profile->SetValue(kStateArray, kStateNode, "evader", evader ? "true" : "false");
    profile->SetValue(kStateArray, kStateNode, "headway", headway ? "true" : "false");
    profile->SetValue(kStateArray, kStateNode, "dasher", dasher ? "true" : "false");
}

void GloomkinModuleAchievements::LoadRunStatus() {
    const Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    evader = ReadFlag(*profile, "evader");
    headway = ReadFlag(*profile, "headway");
    dasher = ReadFlag(*profile, "dasher");
}

void GloomkinModuleAchievements::CheckMoney(float) {
    if (game && game->stats && game->stats->GetMoneyGained() >= kCoinsNeeded) Unlock("COINS");
}

void GloomkinModuleAchievements::OnWeaponMultiKill(int32_t kills) {
    OnMultiKill(kills, &weapon_multi_kill_timer, "MULTIKILL2", "DEATHBLOW");
}

void GloomkinModuleAchievements::OnSkullMultiKill(int32_t kills) {
    OnMultiKill(kills, &skull_multi_kill_timer, "MULTIKILL", "DOOMSKULL");
}

void GloomkinModuleAchievements::OnMultiKill(int32_t kills, float* timer, const char* banner_id,
                                             const char* achievement) {
    if (kills < kMinMultiKill) return;
    if (*timer > kMultiKillCooldown) {
        const String title = FormatLocalized(banner_id, "d", kills);
        if (game) game->Announce(0, title.c_str(), "", 0, -1, kMultiKillSeconds);
        *timer = 0.0f;
    }
    if (kills >= kAchievementMultiKill) Unlock(achievement);
}

void GloomkinModuleAchievements::CheckPerks(SOActor* player) {
    if (const PlayerDataBase* data = FindActorPlayerData(player)) {
        Array<GXItemAffix*> perks;
        data->CollectPerks(&perks);
        if (perks.Count() > kPerksAbove) Unlock("PERK_UP");
    }
    const GloomkinGameServices* services = game ? &game->services : nullptr;
    if (!services || !services->get_solo_perk_types || !game->stats) return;
    Array<const AffixType*> solo;
    services->get_solo_perk_types(&solo);
    for (const AffixType* perk : solo) {
        if (!game->stats->IsPerkUsed(perk)) return;
    }
    Unlock("PERK_TESTER");
}

void GloomkinModuleAchievements::CheckTrinkets(const AffixType*) {
    const GloomkinGameServices* services = game ? &game->services : nullptr;
    if (!services || !services->get_trinket_types || !game->world_state) return;
    Array<const AffixType*> trinkets;
    services->get_trinket_types(&trinkets);
    for (const AffixType* trinket : trinkets) {
        if (!game->world_state->IsTrinketUnlocked(trinket)) return;
    }
    Unlock("COLLECTOR_TRINKETS");
}

void GloomkinModuleAchievements::CheckCollectedItems(const GXItem*) {
    const GloomkinGameServices* services = game ? &game->services : nullptr;
    if (!services || !services->count_generatable_item_types || !game->stats) return;
    if (game->stats->GetFoundItemTypes().Count() > services->count_generatable_item_types()) {
        Unlock("COLLECTOR_ITEMS");
    }
}

void GloomkinModuleAchievements::CheckNewGame() {
    if (game && game->GetNewGameLevel() >= 1) Unlock("NG");
}
