#include "game/modules/stats_module.h"

#include <math.h>
#include <string.h>

#include "engine/core/clamped_int.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "engine/data/profile.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/modules/achievements_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"
#include "game/modules/world_state_base.h"

namespace {

bool IsKind(const SOActor* actor, int32_t kind) { return actor && SOActor::GetActorKind(actor) == kind; }

// The actor, or its actor type, carries the tag.
bool HasTag(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    if (!actor || tag <= 0) return false;
    return actor->tags.HasTag(tag) || (actor->actor_type && actor->actor_type->tags.HasTag(tag));
}

// Adds to a PLAYER actor's statistics; nothing for other actors or without player data.
void AddToPlayer(const SOActor* actor, PlayerDataBase::GameStat stat, double amount) {
    if (!IsKind(actor, ACTOR_KIND_PLAYER)) return;
    if (PlayerDataBase* data = FindActorPlayerData(actor)) data->AddToGameStat(stat, amount);
}

void AddToProfileStat(const char* name) {
    if (Profile* profile = Profile::GetCurrent()) profile->AddToStat(name, 1);
}

template <typename T>
void AddOnce(Array<const T*>* list, const T* entry) {
    if (entry && !list->Contains(entry)) list->Add(entry);
}

}  // namespace

GloomkinModuleStats::GloomkinModuleStats(GloomkinGame* owner) : game(owner) {}

GloomkinGame& GloomkinModuleStats::Game() const { return game ? *game : GloomkinGame::Instance(); }

// ---- Profile records. ----

void GloomkinModuleStats::OnProfileSelected(KeyValueStore*) {
    const Profile* profile = Profile::GetCurrent();
    money_gained = profile ? static_cast<float>(profile->GetStat(kMoneyStat)) : 0.0f;
    ForgetTypes();
    const GloomkinGameServices& services = Game().services;
    Array<String> keys;
    ReadListNode(kFoundItemsNode, &keys);
    // A profile holds each key once, but a hand-edited one may repeat a key: every list keeps an
    // entry once all the same.
    for (const String& key : keys) {
        if (services.find_item_type) AddOnce(&found_item_types, services.find_item_type(key.c_str()));
    }
    ReadListNode(kUsedPerksNode, &keys);
    for (const String& key : keys) {
        const AffixType* perk = services.find_perk ? services.find_perk(key.c_str()) : nullptr;
        AddOnce(&used_perks, perk);
        AddOnce(&seen_perks, perk);
    }
    ReadListNode(kSeenPerksNode, &keys);
    for (const String& key : keys) {
        if (services.find_perk) AddOnce(&seen_perks, services.find_perk(key.c_str()));
    }
}

void GloomkinModuleStats::ReadListNode(const char* node_id, Array<String>* keys) {
    keys->Clear();
    const Profile* profile = Profile::GetCurrent();
    DMArray* lists = profile ? profile->CopyArray(kListArray) : nullptr;
    const DMNode* node = lists ? lists->FindNode(node_id) : nullptr;
    for (int i = 0; node && i < node->GetValueCount(); i++) {
        const char* key = node->GetKeyAt(i);
        if (key && strcmp(key, "id") != 0) keys->Add(String(key));
    }
    delete lists;
}

void GloomkinModuleStats::OnStageLeave(Screen*, Stage*) {
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    profile->SetStat(kMoneyStat, GetMoneyGained());
    const GloomkinGameServices& services = Game().services;
    if (services.get_item_type_id) WriteListNode(kFoundItemsNode, found_item_types, services.get_item_type_id);
    if (services.get_perk_id) {
        WriteListNode(kUsedPerksNode, used_perks, services.get_perk_id);
        WriteListNode(kSeenPerksNode, seen_perks, services.get_perk_id);
    }
}

template <typename T>
void GloomkinModuleStats::WriteListNode(const char* node_id, const Array<const T*>& entries,
                                        const char* (*get_id)(const T*)) {
    Profile* profile = Profile::GetCurrent();
    for (const T* entry : entries) {
        const char* id = get_id(entry);
        // "id" names the node itself and is no entry.
        if (id && *id && strcmp(id, "id") != 0) profile->SetValue(kListArray, node_id, id, "1");
    }
}

void GloomkinModuleStats::OnLevelExit(Stage* stage, int32_t, int32_t) {
    const char* file = stage ? stage->filename.c_str() : nullptr;
    if (!file || !strstr(file, "tutorial")) AddToProfileStat(kLevelsCompletedStat);
    const WorldStateBase* world = Game().world_state;
    if (world && world->GetCharacterSeed() >= 0) AddUsedPerkByName(world->GetCharacterPerkName().c_str());
}

// ---- Found item types and perks. ----

void GloomkinModuleStats::ForgetTypes() {
    found_item_types.Clear();
    used_perks.Clear();
    seen_perks.Clear();
}

void GloomkinModuleStats::AddFoundItemType(const ItemType* type) { AddOnce(&found_item_types, type); }

Array<const ItemType*> GloomkinModuleStats::GetFoundItemTypes() const { return found_item_types; }

void GloomkinModuleStats::AddSeenPerk(const AffixType* perk) { AddOnce(&seen_perks, perk); }

bool GloomkinModuleStats::IsPerkSeen(const AffixType* perk) const { return perk && seen_perks.Contains(perk); }

bool GloomkinModuleStats::IsPerkUsed(const AffixType* perk) const { return perk && used_perks.Contains(perk); }

void GloomkinModuleStats::AddUsedPerkByName(const char* name) {
    const GloomkinGameServices& services = Game().services;
    if (name && services.find_perk) AddOnce(&used_perks, services.find_perk(name));
}

// ---- Money. ----

void GloomkinModuleStats::AddMoneyGained(const float* amount) {
    if (!amount || !isfinite(*amount) || *amount < 0.0f) return;
    money_gained += *amount;
    if (GloomkinModuleAchievements* achievements = Game().achievements) achievements->CheckMoney(*amount);
}

int32_t GloomkinModuleStats::GetMoneyGained() const { return ClampToInt(static_cast<double>(money_gained)); }

int32_t GloomkinModuleStats::GetEnemiesKilledByTrap() const {
    const Profile* profile = Profile::GetCurrent();
    return profile ? profile->GetStat(kTrapKillsStat) : 0;
}

int32_t GloomkinModuleStats::GetEnemiesKilledByDeflectedProjectiles() const {
    const Profile* profile = Profile::GetCurrent();
    return profile ? profile->GetStat(kDeflectedKillsStat) : 0;
}

// ---- Per-player statistics. ----

void GloomkinModuleStats::OnStageUpdate(Stage* stage, float dt) {
    if (stage && stage->key_values.GetKeyValueBoolean("is_hub", false)) return;
    for (PlayerDataBase* data : PresentPlayers()) data->AddToGameStat(PlayerDataBase::kStatTimeSpent, dt);
}

void GloomkinModuleStats::OnActorKilled(SOActor* actor) {
    if (IsKind(actor, ACTOR_KIND_PLAYER)) {
        AddToPlayer(actor, PlayerDataBase::kStatDeaths, 1);
        return;
    }
    if (!IsKind(actor, ACTOR_KIND_UNIT)) return;
    const SOActor* killer = GetActor(actor->last_damage.dealer);
    AddToPlayer(killer, PlayerDataBase::kStatEnemiesKilled, 1);
    if (IsKind(killer, ACTOR_KIND_TRAP)) AddToProfileStat(kTrapKillsStat);
    if (HasTag(killer, "DEFLECTED")) AddToProfileStat(kDeflectedKillsStat);
}

void GloomkinModuleStats::OnDamage(DamageInfo* damage) {
    const SOActor* dealer = damage ? GetActor(damage->dealer) : nullptr;
    const SOActor* receiver = damage ? GetActor(damage->target) : nullptr;
    if (!dealer || !receiver) return;
    if (IsKind(receiver, ACTOR_KIND_UNIT)) AddToPlayer(dealer, PlayerDataBase::kStatDamageDealt, damage->amount);
    AddToPlayer(receiver, PlayerDataBase::kStatHitPointsLost, damage->amount);
}

void GloomkinModuleStats::AddHealing(SOActor*, SOActor* actor, float amount) {
    AddToPlayer(actor, PlayerDataBase::kStatHitPointsGained, amount);
}

void GloomkinModuleStats::AddReviveDone(SOActor*, SOActor* reviver) {
    AddToPlayer(reviver, PlayerDataBase::kStatRevivesDone, 1);
}

Array<PlayerDataBase*> GloomkinModuleStats::PresentPlayers() const {
    Array<PlayerDataBase*> present;
    const PlayerManager& players = Game().players;
    for (int slot = 0; slot < players.count && slot < PlayerManager::kMaxPlayers; slot++) {
        if (!players.GetPlayer(slot)) continue;
        if (PlayerDataBase* data = players.GetPlayerData(slot)) present.Add(data);
    }
    return present;
}

Array<GameStats*> GloomkinModuleStats::GetPlayersGameStats() const {
    Array<GameStats*> list;
    for (PlayerDataBase* data : PresentPlayers()) {
        if (GameStats* stats = data->GetGameStats()) list.Add(stats);
    }
    return list;
}

void GloomkinModuleStats::LogDesignEvent(const char* text) {
    if (text && dr && dr->DR_Log) dr->DR_Log(0, "design event %s", text);
}
