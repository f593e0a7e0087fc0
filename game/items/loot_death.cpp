// Death, interaction and chest loot: what a dying actor drops (potions, deeds, treasure, random
// items, coins, bloodstones, the level-clear reward), what a chest, perk altar or potion stand
// gives, and how deeds and perk altars are set up when they appear. Every roll comes from the
// module generator in a fixed order, so the same seeds give the same loot.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/tags.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/services/program_info.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/items/upgrades.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/localized_format.h"
#include "game/modules/player_data_base.h"
#include "game/modules/world_state_base.h"

namespace {

// The actor types this loot spawns or recognises.
const char* const kPotionRedType = "actors/interactive/potion-red.xml";
const char* const kPotionFullType = "actors/interactive/potion-full.xml";
const char* const kDeedType = "actors/interactive/deed.xml";
const char* const kChestCommonType = "actors/interactive/chest-common.xml";
const char* const kArmorStationType = "actors/interactive/armor.xml";
const char* const kPerkAltarType = "actors/interactive/perk-skeleton.xml";
const char* const kCoinType = "actors/coin.xml";
const char* const kCoin10Type = "actors/coin_10.xml";
const char* const kBloodstoneType = "actors/blood-crystal.xml";

const float kTwoPi = 6.28318530717958647692f;
const int32_t kCapabilityArmor = 8;
const int32_t kFlawlessAnnounceKind = 2;
const float kFlawlessAnnounceSeconds = 2.0f;
// Level-clear rewards appear this far above the dead actor (up is negative height).
const float kRewardHeight = 50.0f;
// Below this fraction of its hit points a player may get potions as the level-clear reward.
const float kLowHealthFraction = 0.8f;
// The sideways and upward speed of each of several potions spawned together.
const float kSpreadImpulse = 140.0f;
const float kSpreadImpulseUp = -378.0f;
// A coin total from this on is paid partly in ten-coin stacks.
const int32_t kTenCoinThreshold = 30;
const float kCoinSpreadSeconds = 0.8f;

GloomkinGame& Game() { return GloomkinGame::Instance(); }

vec3_t PositionOf(const SOActor* actor) {
    const float* p = actor->transform.stage_position;
    return vec3_t{p[0], p[1], p[2]};
}

// A type this loot spawns, its data read on first use; null when it cannot be loaded.
ActorType* SpawnType(const char* name) { return name ? ActorType::GetLoadedActorType(name) : nullptr; }

bool IsOfType(const SOActor* actor, const char* name) {
    return actor && actor->actor_type && actor->actor_type == ActorType::FindActorType(name);
}

bool HasTag(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    return actor && tag >= 0 && actor->tags.HasTag(tag);
}

bool IsKind(const SOActor* actor, int32_t kind) { return actor && SOActor::GetActorKind(actor) == kind; }

// The killer of an actor: the root owner of the actor that dealt the killing blow.
SOActor* DirectKiller(const SOActor* dead) { return GetActor(dead->last_damage.dealer); }
SOActor* RootOf(SOActor* actor) { return actor ? SOActor::GetRootOwner(actor) : nullptr; }

bool IsLootDisabled(const Stage* stage) {
    return !stage || stage->key_values.GetKeyValueBoolean("loot_disabled", false);
}

bool IsEndlessChallengeRunning() {
    const GloomkinModuleChallenge* challenge = Game().challenge;
    return challenge && challenge->HoldsLevelOpen();
}

bool AreAllUpgradesMaxed() { return Upgrades::Game().AreAllMaxed(); }

Quest* CurrentQuest() { return Game().level_flow.current_quest; }

// The biome of the level being played; null while there is none (no biomes loaded and no level
// biome).
const Biome* CurrentBiome() {
    if (!LevelGenerator::Get().current.biome && BiomeDatabase::GetBiomeCount() == 0) return nullptr;
    return BiomeDatabase::GetCurrentBiome();
}

int32_t BiomeInteger(const char* key, int32_t default_value) {
    const Biome* biome = CurrentBiome();
    return biome ? biome->key_values.GetKeyValueInteger(key, default_value) : default_value;
}

int32_t PlayerCount() { return Game().players.count; }
SOActor* PlayerActor(int slot) { return Game().players.GetPlayer(slot); }

// Alive: the alive flag set and hit points above 0.
bool IsAlive(const SOActor* actor) {
    return actor && actor->HasActorFlag(ACTOR_FLAG_ALIVE) && actor->attributes.hit_points > 0.0f;
}

const KeyValueStore* TypeStore(const SOActor* actor) {
    return actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
}

float TypeFloat(const SOActor* actor, const char* key, float default_value) {
    const KeyValueStore* store = TypeStore(actor);
    return store ? store->GetKeyValueFloat(key, default_value) : default_value;
}

bool TypeBoolean(const SOActor* actor, const char* key) {
    const KeyValueStore* store = TypeStore(actor);
    return store && store->GetKeyValueBoolean(key, false);
}

// The actor's own FLOAT; when it is below 0 (or missing) the actor type's.
float OwnThenTypeFloat(const SOActor* actor, const char* key, float own_default, float type_default) {
    const float own = actor->key_values.GetKeyValueFloat(key, own_default);
    return own < 0.0f ? TypeFloat(actor, key, type_default) : own;
}

// The ACTOR_TYPE of the actor's own store, else of its type's; null when neither has one.
ActorType* ActorTypeValue(const SOActor* actor, const char* key) {
    const KeyValueActorType* value = actor->key_values.FindKeyValueActorType(key);
    const KeyValueStore* type_store = TypeStore(actor);
    if (!value && type_store) value = type_store->FindKeyValueActorType(key);
    return value ? static_cast<ActorType*>(value->actor_type) : nullptr;
}

float LuckOf(const PlayerDataBase* player) { return player ? player->GetLuck() : 0.0f; }

// Truncation toward zero of a figure that may come from data: not-a-number gives 0 and the
// result stays inside the int32 range.
int32_t Truncate(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Throw i of n bloodstones: 0.2 s apart for up to seven, else spread over two seconds.
float BloodstoneDelay(int32_t i, int32_t n) {
    return n <= 7 ? static_cast<float>(i) * 0.2f : static_cast<float>(i) * 2.0f / static_cast<float>(n);
}

// The settings cache's enemy-coins switch (the cheats screen's "enemy_coins"); on without a cache.
bool AreEnemyCoinsOn() {
    const GloomkinSettingsCache* cache = GetGloomkinSettingsCache();
    return !cache || cache->enemy_coins;
}

void Popup(const char* format, const char* text) {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, format, text ? text : "");
}

// The hit points the world state recorded for the slot at the start of the level (its record of
// the slot, which no actor holds); 0 without a world state.
float LevelStartHitPoints(int slot) {
    WorldStateBase* world = Game().world_state;
    const PlayerDataBase* record = world ? world->GetPlayerData(slot) : nullptr;
    return record ? record->GetHitPoints() : 0.0f;
}

// The lowest hit-point fraction among the living players; 1 when none lives.
float LowestPlayerHealthFraction() {
    float lowest = 1.0f;
    bool found = false;
    for (int slot = 0; slot < PlayerCount(); slot++) {
        const SOActor* player = PlayerActor(slot);
        if (!IsAlive(player) || !(player->attributes.max_hit_points > 0.0f)) continue;
        const float fraction = player->attributes.hit_points / player->attributes.max_hit_points;
        if (!found || fraction < lowest) lowest = fraction;
        found = true;
    }
    return found ? lowest : 1.0f;
}

// Lays the item in the world at the point; an item no collectible could carry is deleted.
SOActor* SpawnItem(GXItem* item, Stage* stage, const vec3_t& at) {
    if (!item) return nullptr;
    SOActor* collectible = item->SpawnCollectible(stage, at.x, at.y, at.z);
    if (!collectible) delete item;
    return collectible;
}

}  // namespace

// ---- Death loot. ----

void GloomkinModuleLoot::ThrowRandomItemFor(SOActor* player) {
    if (!player || !player->stage) return;
    ThrowActor(SpawnItem(CreateRandomItem(player), player->stage, PositionOf(player)), player, nullptr);
}

void GloomkinModuleLoot::OnActorDeath(SOActor* dead) {
    if (!dead || IsLootDisabled(dead->stage)) return;
    SOActor* direct_killer = DirectKiller(dead);
    SOActor* killer = RootOf(direct_killer);
    if (ActorType* dropped = ActorTypeValue(dead, "drop_actor_on_death")) DropActors(dropped, dead, killer, 1);
    DropBloodstonesOnDeath(dead, killer);
    RollDeathLoot(dead, killer);
    DropCoinsOnDeath(dead, direct_killer);
    GiveLevelClearReward(dead, killer);
}

void GloomkinModuleLoot::DropBloodstonesOnDeath(SOActor* dead, SOActor* killer) {
    if (!dead || IsEndlessChallengeRunning()) return;
    int32_t count = dead->key_values.GetKeyValueInteger("bloodstones_on_death", 0);
    if (HasTag(dead, "REVENGE_TARGET") && !HasTag(dead, "BOSS")) {
        for (int slot = 0; slot < PlayerCount(); slot++) {
            const PlayerDataBase* player = FindActorPlayerData(PlayerActor(slot));
            if (player) count += player->key_values.GetKeyValueInteger("extra_bloodstone_from_target", 0);
        }
        count += GetFlawlessBonus();
    }
    ThrowBloodstones(dead, killer, count);
}

int32_t GloomkinModuleLoot::GetFlawlessBonus() {
    int32_t bonus = BiomeInteger("flawless_bloodstones", 1);
    for (int slot = 0; slot < PlayerCount(); slot++) {
        const SOActor* player = PlayerActor(slot);
        if (!IsAlive(player) || player->attributes.hit_points < LevelStartHitPoints(slot)) return 0;
        if (slot != 0) continue;
        if (const PlayerDataBase* data = FindActorPlayerData(player)) {
            bonus += data->key_values.GetKeyValueInteger("extra_flawless_bloodstones", 0);
        }
    }
    const String title = FormatLocalized("ANNOUNCE_FLAWLESS", "d", bonus);
    Game().Announce(kFlawlessAnnounceKind, title.c_str(), "", 0, -1, kFlawlessAnnounceSeconds);
    return bonus;
}

void GloomkinModuleLoot::ThrowBloodstones(SOActor* source, SOActor* target, int32_t count) {
    if (!source || count < 1) return;
    ActorType* bloodstone = SpawnType(kBloodstoneType);
    for (int32_t i = 0; i < count; i++) QueueThrow(source, target, bloodstone, BloodstoneDelay(i, count));
}

void GloomkinModuleLoot::RollChanceDrop(SOActor* dead, SOActor* killer, const char* key, const char* actor_type,
                                        bool per_player) {
    if (!dead || !key) return;
    float chance = OwnThenTypeFloat(dead, key, -1.0f, -1.0f);
    if (chance <= 0.0f) return;
    int32_t count = 1;
    if (per_player) {
        count = chance >= 1.0f ? PlayerCount() : 1;
        chance *= static_cast<float>(PlayerCount());
    }
    if (const PlayerDataBase* player = FindActorPlayerData(killer)) chance *= 2.0f * player->GetLuck() + 1.0f;
    if (Roll() >= chance || count < 1) return;
    ActorType* type = SpawnType(actor_type);
    const vec3_t at = PositionOf(dead);
    for (int32_t i = 0; i < count; i++) {
        SOActor* drop = dead->stage ? dead->stage->CreateActor(type, at, Roll() * kTwoPi) : nullptr;
        if (count < 2 || !drop) continue;
        // Several drops at once fly apart.
        const float theta = kTwoPi * static_cast<float>(GameplayRand()) / 2147483647.0f;
        drop->AddLinearVelocityImpulse(
            vec3_t{kSpreadImpulse * cosf(theta), kSpreadImpulse * sinf(theta), kSpreadImpulseUp});
    }
}

void GloomkinModuleLoot::RollDeathLoot(SOActor* dead, SOActor* killer) {
    if (!dead) return;
    RollChanceDrop(dead, killer, "loot_chance_hp_potion", kPotionRedType, true);
    RollChanceDrop(dead, killer, "loot_chance_full_hp_potion", kPotionFullType, true);
    if (!AreAllUpgradesMaxed() && !IsEndlessChallengeRunning()) {
        RollChanceDrop(dead, killer, "loot_chance_scroll", kDeedType, false);
    }
    if (TypeBoolean(dead, "treasure_on_death")) {
        Array<ActorType*> excluded;
        excluded.Add(dead->actor_type);
        excluded.Add(ActorType::GetActorType(kChestCommonType));
        if (!Game().players.HasCapability(kCapabilityArmor)) excluded.Add(ActorType::GetActorType(kArmorStationType));
        if (IsEndlessChallengeRunning()) excluded.Add(ActorType::GetActorType(kDeedType));
        CreateTreasure(excluded, PositionOf(dead), dead->transform.GetStageAngle());
    }
    if (IsEndlessChallengeRunning() || !IsKind(killer, ACTOR_KIND_PLAYER)) return;
    float chance = TypeFloat(dead, "loot_chance_item", -1.0f);
    if (chance <= 0.0f) return;
    if (const PlayerDataBase* player = FindActorPlayerData(killer)) chance += player->GetLuck() * 0.02f * Roll();
    if (chance > Roll()) SpawnItem(CreateRandomItem(killer), dead->stage, PositionOf(dead));
}

SOActor* GloomkinModuleLoot::CreateTreasure(const Array<ActorType*>& excluded, const vec3_t& position, float angle) {
    Array<ActorType*> blocked = excluded;
    ActorType* deed = ActorType::GetActorType(kDeedType);
    if (AreAllUpgradesMaxed() && !blocked.Contains(deed)) blocked.Add(deed);
    // The count guard alone cannot see a treasure array that names a type twice: the draws are
    // also bounded by the rest of the running cycle plus one full cycle of the bag, in which
    // every entry comes up at least once.
    const int32_t cycle = treasure_type.all.Count();
    const int32_t left = treasure_type.remaining.Count();
    int32_t draws = cycle + (left > 0 && left < cycle ? left : 0);
    ActorType* chosen = nullptr;
    if (blocked.Count() < treasure_type_count) {
        for (; draws > 0 && !chosen; draws--) {
            const ShuffleBagEntry entry = treasure_type.Draw();
            ActorType* type = entry.name.IsEmpty() ? nullptr : ActorType::GetLoadedActorType(entry.name.c_str());
            if (type && !blocked.Contains(type)) chosen = type;
        }
    }
    if (!chosen) {
        Popup("%s", "trying to create treasure while blocking everything");
        return nullptr;
    }
    Stage* stage = Stage::GetActive();
    return stage ? stage->CreateActor(chosen, position, angle) : nullptr;
}

// ---- Coins. ----

void GloomkinModuleLoot::DropCoinsOnDeath(SOActor* dead, SOActor* direct_killer) {
    if (!dead || IsLootDisabled(dead->stage)) return;
    const bool unit = IsKind(dead, ACTOR_KIND_UNIT);
    if (!IsKind(dead, ACTOR_KIND_BREAKABLE) && !(unit && AreEnemyCoinsOn())) return;
    float chance = dead->GetKeyValueFloat("loot_coins_chance", -1.0f);
    if (chance < 0.0f) return;
    float multiplier = 1.0f;
    SOActor* killer = RootOf(direct_killer);
    if (IsKind(killer, ACTOR_KIND_PLAYER)) {
        const PlayerDataBase* player = FindActorPlayerData(killer);
        chance += LuckOf(player) * 0.2f;
        if (unit && IsKind(direct_killer, ACTOR_KIND_THROWN_SKULL)) {
            multiplier = player ? player->key_values.GetKeyValueFloat("skull_kill_coin_mul", 1.0f) : 1.0f;
        }
    }
    if (chance < Roll()) return;
    if (unit && ProgramInfo::ProductFeatureExists("LOW_DENSITY")) {
        const float density = GameSettings::Instance().GetFloat("LOW_DENSITY_MULTI", 1.0f);
        multiplier /= density * density;
    }
    DropActorCoins(dead, killer, multiplier);
}

void GloomkinModuleLoot::DropActorCoins(SOActor* actor, SOActor* killer, float multiplier) {
    if (!actor) return;
    float amount = OwnThenTypeFloat(actor, "coin_mul", -1.0f, 1.0f);
    const KeyValueStore* type_store = TypeStore(actor);
    // Only a FLOAT counts: an INTEGER value of the key is ignored.
    const KeyValueFloat* per_difficulty =
        type_store ? type_store->FindKeyValueFloat("extra_coins_per_difficulty") : nullptr;
    if (per_difficulty && CurrentQuest()) {
        amount += per_difficulty->value * static_cast<float>(CurrentQuest()->GetBaseDifficulty());
    }
    if (IsKind(actor, ACTOR_KIND_UNIT)) {
        const float per_hit_point = GameSettings::Instance().GetFloat("COIN_DROP_PER_HP", 0.025f);
        amount += ceilf(actor->attributes.max_hit_points * per_hit_point);
    }
    DropCoins(actor, killer, Truncate(amount), multiplier);
}

void GloomkinModuleLoot::DropCoins(SOActor* source, SOActor* killer, int32_t amount, float multiplier) {
    if (!source) return;
    if (const Biome* biome = CurrentBiome()) amount = Truncate(static_cast<float>(amount) * biome->coin_drop_mul);
    if (const PlayerDataBase* player = FindActorPlayerData(killer)) {
        const float luck = player->GetLuck();
        if (luck > Roll()) amount = Truncate(static_cast<float>(amount) * (luck * Roll() + 1.0f));
    }
    const int32_t total = Truncate(static_cast<float>(amount) * multiplier);
    int32_t tens = 0;
    int32_t ones = total;
    if (total >= kTenCoinThreshold) {
        tens = (total - (total < 39 ? total : 39) + 9) / 10 + 1;
        ones = total - 10 * tens;
    }
    ActorType* coin = SpawnType(kCoinType);
    ActorType* coin_10 = SpawnType(kCoin10Type);
    const int32_t objects = tens + ones;
    for (int32_t i = 0; i < objects; i++) {
        const float delay = static_cast<float>(i) * kCoinSpreadSeconds / static_cast<float>(total);
        QueueThrow(source, killer, i < tens ? coin_10 : coin, delay);
    }
}

// ---- The level-clear reward. ----

void GloomkinModuleLoot::GiveLevelClearReward(SOActor* dead, SOActor* killer) {
    if (!dead || !TypeBoolean(dead, "level_clear_reward")) return;
    const float lowest = LowestPlayerHealthFraction();
    const Quest* quest = CurrentQuest();
    const uint32_t boss = quest && quest->has_boss ? 1u : 0u;
    const uint32_t choices = (lowest < kLowHealthFraction ? 4u : 3u) - boss;
    const uint32_t kind = boss + generator.Next() % choices;
    vec3_t above = PositionOf(dead);
    above.z -= kRewardHeight;
    if (kind == 0) {
        ThrowBloodstones(dead, dead, BiomeInteger("treasure_bloodstones", 1));
    } else if (kind == 1) {
        SpawnItem(CreateRandomItem(killer), dead->stage, above);
    } else if (kind == 2) {
        PlayerDataBase* player = FindActorPlayerData(killer);
        if (!player) player = FindActorPlayerData(PlayerActor(0));
        const AffixType* perk = ChoosePerk(player, Array<AffixType*>(), RARITY_COMMON);
        GXItemAffix* affix = perk ? ItemDatabase::Instance().CreateAffix(perk->id, 1, 1) : nullptr;
        if (affix && !affix->SpawnCollectible(dead->stage, above.x, above.y, above.z)) delete affix;
    } else {
        const int32_t potions = BiomeInteger("ordering_number", 1) - 1 + PlayerCount();
        DropActors(SpawnType(kPotionRedType), dead, killer, potions);
    }
}

// ---- Loot interactions. ----

void GloomkinModuleLoot::OnLootInteraction(ActorInteractionInstance* interaction) {
    const ActorInteraction* definition = interaction ? interaction->interaction : nullptr;
    const char* id = definition ? definition->id.c_str() : nullptr;
    if (!id || strncmp(id, "loot", 4) != 0) return;
    SOActor* looted = interaction->GetOwner();
    SOActor* player = RootOf(interaction->GetActivator());
    if (!looted || !IsKind(player, ACTOR_KIND_PLAYER)) return;
    const KeyValueStore* type_store = TypeStore(looted);
    const char* type_loot = type_store ? type_store->GetKeyValueString("loot_type", "") : "";
    String loot_type = type_loot ? type_loot : "";
    const float override_chance = looted->GetKeyValueFloat("override_loot_type_chance", -1.0f);
    if (override_chance > 0.0f && Roll() < override_chance) {
        const String replacement = looted->GetKeyValueString("override_loot_type", "");
        const char* text = replacement.c_str() ? replacement.c_str() : "";
        // While an endless challenge runs a chest never turns into bloodstones.
        if (!(strcmp(text, "bloodstone") == 0 && IsEndlessChallengeRunning())) loot_type = text;
    }
    GiveLoot(loot_type.c_str() ? loot_type.c_str() : "", looted, player, id);
}

void GloomkinModuleLoot::GiveLoot(const char* loot_type, SOActor* looted, SOActor* player, const char* id) {
    if (strcmp(loot_type, "perk") == 0) {
        PlayerDataBase* data = FindActorPlayerData(player);
        if (!data) return;
        PreparePerkOffers(data, looted, id);
        ScreenManager& screens = ScreenManager::Instance();
        Screen* picker = Screen::GetScreen("PerkPicker");
        if (!picker) return;
        screens.SendScreenPointer(picker, "player_data", data);
        screens.SendScreenPointer(picker, "looted_actor", looted);
        screens.SendScreenMessage(picker, "interaction_id", id);
        screens.PushScreen(picker, 0);
    } else if (strcmp(loot_type, "item") == 0) {
        ThrowActor(SpawnItem(CreateRandomItem(player), looted->stage, PositionOf(looted)), looted, player);
    } else if (strcmp(loot_type, "coin") == 0) {
        DropActorCoins(looted, player, 1.0f);
    } else if (strcmp(loot_type, "potion") == 0) {
        const float angle = Roll() * kTwoPi;
        Stage* stage = looted->stage;
        SOActor* potion = stage ? stage->CreateActor(SpawnType(kPotionRedType), PositionOf(looted), angle) : nullptr;
        SetSpawner(potion, looted);
        ThrowActor(potion, looted, player);
    } else if (strcmp(loot_type, "bloodstone") == 0) {
        ThrowBloodstones(looted, player, BiomeInteger("treasure_bloodstones", 1));
    } else {
        Popup("loot type %s not defined", loot_type);
    }
}

// ---- Actor set-up. ----

void GloomkinModuleLoot::OnActorSpawned(SOActor* actor) {
    if (IsOfType(actor, kDeedType) && !AreAllUpgradesMaxed()) ChooseDeedUpgrade(actor);
    if (IsOfType(actor, kPerkAltarType)) {
        const int32_t players = PlayerCount();
        if (players > 1) {
            const String key = String::Format("COOP_DOUBLE_PERK_CHANCE_%d", players);
            const float chance = GameSettings::Instance().GetFloat(key.c_str(), 0.0f);
            if (chance >= Roll()) return;
        }
        actor->SetInteractionEnabled("loot_2", false);
    }
}

void GloomkinModuleLoot::ChooseDeedUpgrade(SOActor* deed) {
    const Upgrades& upgrades = Upgrades::Game();
    Array<String> names = upgrades.GetUpgradeNames();
    while (names.Count() > 0) {
        const int32_t i = RandomIndex(names.Count());
        if (i < 0 || i >= names.Count()) return;
        const char* name = names[i].c_str();
        if (upgrades.GetBoughtLevel(name) < upgrades.GetMaxLevel(name)) {
            deed->key_values.SetKeyValueString("id", name);
            return;
        }
        names.RemoveAt(i);
    }
}
