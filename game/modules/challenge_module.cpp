// The challenge module: the altar of the stage, its waves, kills, perk pickups, completion,
// endless scores and the progress text.
#include "game/modules/challenge_module.h"

#include <string.h>
#include <time.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/tags.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/services/game_settings.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/player_data_base.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/gameplay_random.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/localized_format.h"
#include "game/modules/loot_base.h"
#include "game/modules/quest_stand_ins.h"

namespace {

const int32_t kAffixTriggerChallengeStarted = 23;
const int32_t kAnnounceKindChallenge = 3;
const float kAnnounceSeconds = 3.0f;
const int kAlignCenter = 12;  // DR_ALIGN_CENTER
const float kTwoPi = 6.28318530718f;

float Setting(const char* name, float default_value) { return GameSettings::Instance().GetFloat(name, default_value); }

bool ProductFeature(const char* token) { return dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists(token); }

// dr's log and debug print take any arguments; nothing without the services.
template <typename... Args>
void Log(int level, const char* format, Args... args) {
    if (dr && dr->DR_Log) dr->DR_Log(level, format, args...);
}
template <typename... Args>
void DebugPrint(const char* format, Args... args) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, args...);
}

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void DrawText(dr_font_t* font, float x, float y, const char* text) {
    if (!font || !Graphics() || !Graphics()->DR_Graphics_DrawText) return;
    Graphics()->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

vec3_t PositionOf(const StageObject* object) {
    const float* at = object->transform.stage_position;
    return vec3_t{at[0], at[1], at[2]};
}

// The running quest's base difficulty, or the fallback without a quest.
int32_t QuestDifficulty(const GloomkinGame& game, int32_t fallback) {
    const Quest* quest = game.level_flow.current_quest;
    return quest ? quest->GetBaseDifficulty() : fallback;
}

// The items a completed challenge drops: 0.4 per point of the quest's base difficulty, rounded
// up; one without a quest.
int32_t RewardCountFor(const Quest* quest) {
    if (!quest) return 1;
    return static_cast<int32_t>(std::ceil(0.4f * static_cast<float>(quest->GetBaseDifficulty())));
}

}  // namespace

GloomkinModuleChallenge::GloomkinModuleChallenge(GloomkinGame* owner) : game(owner) {}

GloomkinGame& GloomkinModuleChallenge::Game() const { return game ? *game : GloomkinGame::Instance(); }

void GloomkinModuleChallenge::Reset() {
    banned_types.Clear();
    active = false;
    elapsed = 0.0f;
    kills = 0;
    altar.Set(nullptr);
    spawners.Clear();
    spawned.Clear();
    time_required = -1.0f;
    kills_required = -1;
    spawn_interval = 0.0f;
    spawn_timer = 0.0f;
    random.Seed(static_cast<uint32_t>(time(nullptr)));
    endless = false;
    perk_spawns_left = 0;
}

void GloomkinModuleChallenge::OnStageLoaded(Stage* stage) {
    Reset();
    ActorResultArray* found = nullptr;
    if (stage && stage->query_service) {
        Tags tags;
        tags.AddTag("CHALLENGE");
        found = stage->query_service->QueryActorsWithFlagsAndTags(0, tags);
    }
    if (found && found->count > 0) {
        SOActor* first = found->items[0];
        altar.Set(first);
        endless = first->key_values.GetKeyValueBoolean("endless", false);
    }
    kills_text = LocalizationManager::GetTextById("CHALLENGE_KILLS");
    time_text = LocalizationManager::GetTextById("CHALLENGE_TIME");
    kill_count_text = LocalizationManager::GetTextById("KILL_COUNT");
    if (found) stage->query_service->ReleaseActorResultArray(found);
}

void GloomkinModuleChallenge::OnStageLeave(Screen*, Stage*) { Reset(); }

bool GloomkinModuleChallenge::HoldsLevelOpen() const { return endless && HasAltar(); }

bool GloomkinModuleChallenge::HasAltar() const { return GetActor(altar) != nullptr; }

void GloomkinModuleChallenge::StartChallenge(SOActor* altar_actor) {
    if (!altar_actor) return;
    LevelGenerator& generator = LevelGenerator::Get();
    const KeyValueStore& values = altar_actor->key_values;
    const float base_threat = GetLevelThreatDensity(generator.current);

    endless = values.GetKeyValueBoolean("endless", false);
    perk_spawns_left = values.GetKeyValueInteger("perk_spawns", endless ? 12 : 0);
    perk_spawns_total = static_cast<float>(perk_spawns_left);
    next_perk_kill = static_cast<int32_t>(random.Next() % 6u) + 3;

    kills_required = values.GetKeyValueInteger("kills_required", -1);
    time_required = values.GetKeyValueFloat("time_required", -1.0f);
    spawn_interval = values.GetKeyValueFloat("spawn_interval", 10.0f);

    // The multiplier counts twice: a set value is squared, an unset one gives 2.0 once.
    threat_multiplier = values.GetKeyValueFloat("enemy_threat_mul", 2.0f);
    threat_budget = base_threat * threat_multiplier * 1200.0f * Setting("GLOBAL_CHALLENGE_DIFF_MULTIPLIER", 1.0f);
    threat_budget *= values.GetKeyValueFloat("enemy_threat_mul", 1.0f);

    spawn_count = 0;
    active = true;
    altar.Set(altar_actor);

    for (int i = 0;; i++) {
        char key[32];
        snprintf(key, sizeof(key), "spawner_%d", i);
        KeyValueStageObjectReference* reference = values.FindKeyValueStageObjectReference(key);
        if (!reference) break;
        StageObjectHandle handle;
        handle.Set(reference->GetStageObject());
        spawners.Add(handle);
    }

    const int32_t players = generator.current.player_count;
    float m = 1.0f;
    if (players == 4) {
        m = Setting("COOP_CHALLENGE_MULTI_4P", 3.0f);
    } else if (players == 3) {
        m = Setting("COOP_CHALLENGE_MULTI_3P", 2.0f);
    } else if (players == 2) {
        m = Setting("COOP_CHALLENGE_MULTI_2P", 1.0f);
    }
    if (ProductFeature("LOW_DIFF")) m *= Setting("LOW_DIFF_MULTI", 0.85f);
    if (players >= 2) {
        kills_required = static_cast<int32_t>(m * 1.2f * static_cast<float>(kills_required));
        threat_budget *= m;
        spawn_interval /= m;
    }

    for (int i = 1;; i++) {
        char key[32];
        snprintf(key, sizeof(key), "ban_type_%d", i);
        if (!values.FindKeyValueActorType(key)) break;
        banned_types.Add(static_cast<ActorType*>(values.GetKeyValueActorType(key, nullptr)));
    }

    DebugPrint("altar power is %.0f", static_cast<double>(threat_budget));

    if (Game().level_flow.current_quest) {
        spawn_interval -= 0.1f * static_cast<float>(Game().level_flow.current_quest->GetBaseDifficulty());
    }
    if (spawn_interval < kMinSpawnInterval) spawn_interval = kMinSpawnInterval;

    if (spawners.Count() == 0) {
        Log(1, "no spawners for challenge altar! add kv stageobjectreferences with ids 'spawner_0-n'");
    }
    if (kills_required <= 0 && time_required <= 0.0f) {
        Log(1, "challenge altar needs either int kv 'kills_required' or float kv 'time_required'!");
    }

    PlayerManager& players_of_game = Game().players;
    for (int i = 0; i < players_of_game.count; i++) {
        SOActor* player = players_of_game.GetLivingPlayer(i);
        PlayerDataBase* data = FindActorPlayerData(player);
        if (!data) continue;
        AffixTriggerEvent event;
        event.kind = kAffixTriggerChallengeStarted;
        event.actor = player;
        event.targets.Add(altar_actor);
        data->TriggerAffixes(event);
    }
}

void GloomkinModuleChallenge::OnStageUpdate(Stage* stage, float dt) {
    if (!active) return;
    elapsed += dt;
    if (time_required > 0.0f && elapsed >= time_required && !endless) {
        Complete();
        return;
    }
    spawn_timer -= dt;
    if (spawn_timer > 0.0f) return;
    if (endless) {
        // From 150 kills on the waves come at 0.3 of the interval.
        float factor = static_cast<float>(kills / -150 + 1);
        if (factor < 0.3f) factor = 0.3f;
        spawn_timer += spawn_interval * factor;
    } else {
        spawn_timer += spawn_interval;
    }
    SpawnWave(stage);
}

float GloomkinModuleChallenge::GetThreatDivisor() const {
    // The kills still to come share the budget; a challenge without a kill goal (time only)
    // divides like an endless one, so that its targets stay positive.
    if (!endless && kills_required > 0) return static_cast<float>(kills_required - spawn_count);
    const int32_t divisor = 20 - kills;
    return static_cast<float>(divisor > 10 ? divisor : 10);
}

void GloomkinModuleChallenge::SpawnWave(Stage*) {
    LevelGenerator& generator = LevelGenerator::Get();
    const Biome* biome = GloomkinGame::GetCurrentBiome();
    const char* biome_id = biome ? biome->id.c_str() : "dungeon";
    const int32_t level = QuestDifficulty(Game(), 4);

    Array<ActorType*> candidates =
        generator.enemy_spawner.GetEnemyTypesForLevel(level, Game().GetNewGameLevel());
    if (candidates.Count() == 0) {
        Log(2, "No enemy types available for %d in biome %s", level, biome_id);
        return;
    }
    for (ActorType* banned : banned_types) {
        for (int i = candidates.Count() - 1; i >= 0; i--) {
            if (candidates[i] == banned) candidates.RemoveAt(i);
        }
    }
    if (candidates.Count() == 0) return;

    uint16_t immunities_word = GetCommandWordId("set_immunities");
    for (const StageObjectHandle& handle : spawners) {
        if (kills_required > 0 && spawned.Count() >= kills_required && !endless) break;
        if (spawned.Count() - kills >= maximum_alive) break;
        StageObject* spawner = GetStageObject(handle);
        if (!spawner || !spawner->stage) continue;
        Stage* stage = spawner->stage;

        ActorType* type = candidates[0];
        if (candidates.Count() > 1) type = candidates[static_cast<int>(random.Next() % candidates.Count())];
        const vec3_t at = PositionOf(spawner);
        SOActor* enemy = stage->CreateActor(type, at, NextUnit() * kTwoPi);
        if (!enemy) continue;

        const float u = NextUnit();
        float spread = (u + 0.4f) * (u + 0.4f);
        if (spread < 0.5f) spread = 0.5f;
        float target = threat_budget / GetThreatDivisor() * spread;
        if (endless) target *= static_cast<float>(kills / 40 + 1);
        const float reached = generator.enemy_leveling.LevelToPower(enemy, &generator, target);

        if (endless) {
            const float p = static_cast<float>(spawn_count) / 100.0f;
            if (p > static_cast<float>(GameplayRand()) / 2147483647.0f) {
                generator.enemy_spawner.AddImmunities(enemy, p > 2.0f ? 3 : (p > 1.0f ? 2 : 1));
                if (immunities_word) stage->SendActorCommandWord(enemy, immunities_word);
            }
        } else {
            threat_budget -= reached;
        }
        DebugPrint("randomized threat target %.2f, got %.2f", static_cast<double>(target), static_cast<double>(reached));

        StageObjectHandle enemy_handle;
        enemy_handle.Set(enemy);
        spawned.Add(enemy_handle);
        spawn_count++;

        ParticleEffect* effect = Game().resources.effect_challenge_enemy_spawn;
        if (effect && stage->particle_system) {
            const float position[3] = {at.x, at.y, at.z};
            ParticleEffectManager::SpawnEffect(effect, stage->particle_system, position, 0.0f, 0.0f, 0.0f, 0.0f, enemy,
                                               true);
        }
    }
}

bool GloomkinModuleChallenge::IsSpawned(const SOActor* actor) const {
    for (const StageObjectHandle& handle : spawned) {
        if (RefersTo(handle, actor)) return true;
    }
    return false;
}

void GloomkinModuleChallenge::OnActorKilled(SOActor* actor) {
    if (!active || !actor || !IsSpawned(actor)) return;
    kills++;
    TryPerkDrop(actor);
    if (kills_required > 0 && kills >= kills_required && !endless) Complete();
}

void GloomkinModuleChallenge::TryPerkDrop(SOActor* killed) {
    if (perk_spawns_left <= 0 || kills < next_perk_kill) return;
    Stage* stage = killed->stage ? killed->stage : Stage::GetActive();
    ActorType* perk = Game().resources.actor_type_perk_skeleton;
    const float angle = NextUnit() * kTwoPi;
    if (stage && perk) stage->CreateActor(perk, PositionOf(killed), angle);
    // The fewer pickups are left, the longer the gap to the next.
    const int32_t left = perk_spawns_left;
    perk_spawns_left = left - 1;
    int32_t gap = static_cast<int32_t>(perk_spawns_total * 14.0f / static_cast<float>(left + 1));
    if (gap >= 2) gap += static_cast<int32_t>(random.Next() % 3u) - 1;
    next_perk_kill = kills + gap;
}

int32_t GloomkinModuleChallenge::GetRewardCount() const { return RewardCountFor(Game().level_flow.current_quest); }

void GloomkinModuleChallenge::Complete() {
    if (SOActor* altar_actor = GetActor(altar)) {
        altar_actor->PlayAnimation("win");
        const int32_t rewards = GetRewardCount();
        GloomkinGame& owner = Game();
        if (owner.loot) owner.loot->ThrowBloodstones(altar_actor, nullptr, rewards);
        const String title = LocalizationManager::GetTextById("ANNOUNCE_CHALLENGE_COMPLETE");
        const String text = FormatLocalized("ANNOUNCE_CHALLENGE_COMPLETE_SUB", "d", rewards);
        owner.Announce(kAnnounceKindChallenge, title.c_str(), text.c_str(), 0, -1, kAnnounceSeconds);
    }
    active = false;
}

void GloomkinModuleChallenge::RecordEndlessScore() {
    const Quest* quest = Game().level_flow.current_quest;
    const Biome* biome = quest ? quest->biome : nullptr;
    if (!biome) {
        Log(1, "trying to record endless challenge score without biome");
        return;
    }
    char key[160];
    snprintf(key, sizeof(key), "score_endless_%s_%d", biome->id.c_str(), Game().players.count);
    Profile* profile = Profile::GetCurrent();
    if (profile && profile->GetStat(key) < kills) profile->SetStat(key, kills);
}

void GloomkinModuleChallenge::OnQuestFailed() {
    if (endless) {
        if (Profile* profile = Profile::GetCurrent()) profile->SetAcknowledged("players", "after_victory", true);
        if (Game().level_flow.current_quest) RecordEndlessScore();
        char number[16];
        snprintf(number, sizeof(number), "%d", kills);
        if (Screen* fail = Screen::GetScreen("Fail")) ScreenManager::Instance().SendScreenMessage(fail, "endless", number);
    }
    active = false;
}

bool GloomkinModuleChallenge::OnDrawComponent(UIComp* comp) {
    if (!active || !comp || strcmp(comp->name.c_str(), "challenge_info") != 0) return false;
    comp->PushTransform();
    int align = kAlignCenter;
    if (Graphics() && Graphics()->DR_Graphics_SetTextAlign) Graphics()->DR_Graphics_SetTextAlign(&align);
    float alpha = comp->GetFinalAlpha();
    if (Graphics() && Graphics()->DR_Graphics_SetAlpha) Graphics()->DR_Graphics_SetAlpha(&alpha);
    const GloomkinResourceCache& resources = Game().resources;
    if (endless) {
        DrawText(resources.font_medium, 0.0f, 0.0f, FormatLocalized("KILL_COUNT", "d", kills).c_str());
        if (GloomkinGame::IsDeveloperMode()) {
            char line[48];
            snprintf(line, sizeof(line), "Spawns %d", spawn_count);
            DrawText(resources.font_small, 0.0f, 35.0f, line);
        }
    } else if (time_required > 0.0f) {
        const double left = static_cast<double>(time_required - elapsed);
        DrawText(resources.font_medium, 0.0f, 0.0f, FormatLocalized("CHALLENGE_TIME", "f", left).c_str());
    } else {
        DrawText(resources.font_medium, 0.0f, 0.0f,
                 FormatLocalized("CHALLENGE_KILLS", "dd", kills, kills_required).c_str());
    }
    comp->PopTransform();
    return true;
}

void GloomkinModuleChallenge::GetAltarInfoText(SOActor* altar_actor, String* text) {
    if (!text) return;
    // Without a translation only the line feed remains.
    *text = LocalizationManager::Localize("Challenge!") + "\n";
    if (!altar_actor) return;
    const KeyValueStore& values = altar_actor->key_values;
    const int32_t kills_goal = values.GetKeyValueInteger("kills_required", -1);
    if (values.GetKeyValueBoolean("endless", false)) {
        *text = *text + FormatLocalized("CHALLENGE_INFO_ENDLESS", "dd", kills_goal, 0);
    } else if (kills_goal > 0) {
        const int32_t rewards = RewardCountFor(GloomkinGame::Instance().level_flow.current_quest);
        *text = *text + FormatLocalized("CHALLENGE_INFO", "dd", kills_goal, rewards);
    }
}
