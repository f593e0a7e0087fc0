// One player's data: binding to the actor, the saved form, the stats the equipment gives and the
// queries combat, loot, the HUD and the scripts make.
#include "game/saves/player_data.h"

#include <cfloat>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/services/game_settings.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/items/upgrades.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/stats_module.h"
#include "game/saves/world_state.h"

namespace {

// Hit points a load gives an actor when the saved record holds none.
constexpr float kDefaultHitPoints = 10.0f;

// The actor's game AI state (its shield), or null.
const GloomkinAIState* GameState(const SOActor* actor) {
    return SOActor::HasGloomkinAIState(actor) ? dynamic_cast<const GloomkinAIState*>(actor->GetAIState()) : nullptr;
}

// An endless challenge is running: the level stays open while its altar exists.
bool IsEndlessChallengeActive() {
    const GloomkinModuleChallenge* challenge = GloomkinGame::Instance().challenge;
    return challenge && challenge->HoldsLevelOpen();
}

// The player hit points the game's settings cache holds (with the extra hit points when that
// option is on); the cache's default before the settings are read.
float SettingsPlayerHitPoints() {
    const GloomkinSettingsCache* cache = GetGloomkinSettingsCache();
    return cache ? cache->player_hit_points : GloomkinSettingsCache().player_hit_points;
}

dr_bitmap_t* AcquireBitmap(const char* name) {
    return dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap ? dr->graphics->DR_Graphics_GetBitmap(name)
                                                                      : nullptr;
}

// A clone of every value of the source, in order, appended to the destination.
void CopyValues(KeyValueStore* destination, const KeyValueStore& source) {
    for (int i = 0; i < source.GetCount(); i++) {
        if (const KeyValue* value = source.GetKeyValueAt(i)) destination->AddKeyValue(value->Clone());
    }
}

void CopyStats(GameStats* destination, const GameStats& source) {
    CopyValues(&destination->key_values, source.key_values);
    destination->player_index = source.player_index;
    destination->damage_dealt = source.damage_dealt;
    destination->time_spent = source.time_spent;
    destination->enemies_killed = source.enemies_killed;
    destination->loot_found = source.loot_found;
    destination->xp_from_damage = source.xp_from_damage;
    destination->xp_from_kills = source.xp_from_kills;
    destination->coins = source.coins;
    destination->bloodstones = source.bloodstones;
    destination->coins_lifetime = source.coins_lifetime;
    destination->hit_points_gained = source.hit_points_gained;
    destination->hit_points_lost = source.hit_points_lost;
    destination->deaths = source.deaths;
    destination->revives_done = source.revives_done;
}

int32_t AddClamped(int32_t value, int32_t amount) {
    return ClampToInt(static_cast<long long>(value) + static_cast<long long>(amount));
}

}  // namespace

PlayerData::PlayerData() : inventory(this) {}

PlayerData::PlayerData(const PlayerData& other)
    : PlayerDataBase(), bar(other.bar), slot(other.slot), menu_clock(other.menu_clock), actor(other.actor),
      inventory(this) {
    CopyValues(&key_values, other.key_values);
    CopyStats(&stats, other.stats);
    inventory.CopyFrom(other.inventory);
    CopyValues(&stat_modifiers, other.stat_modifiers);
}

PlayerData::~PlayerData() {
    stat_modifiers.Clear();
}

// ---- Binding and persistence. ----

void PlayerData::SetSlot(int32_t new_slot) {
    slot = new_slot;
    stats.player_index = new_slot;
    // The pictures are the same for every slot. They come from the engine's shared bitmaps
    // (DR_Graphics_GetBitmap), which hold their one reference themselves: nothing gives them
    // back here.
    if (!bar.background) bar.background = AcquireBitmap(kBarBackground);
    if (!bar.foreground) bar.foreground = AcquireBitmap(kBarForeground);
}

void PlayerData::SetPlayer(SOActor* player_actor, int32_t new_slot) {
    SetSlot(new_slot);
    actor.Set(player_actor);
}

SOActor* PlayerData::GetActor() const { return ::GetActor(actor); }

void PlayerData::ClearInventory() { inventory.Clear(false); }

void PlayerData::SaveToProfile(int32_t player_slot) {
    SaveableData::SaveToProfile(String::Format("playerdata_%d", player_slot).c_str(), "player_data");
    inventory.SaveItems(player_slot);
    stats.SaveToProfile(String::Format("playerstats_%d", player_slot).c_str(), "game_stats");
}

void PlayerData::LoadFromProfile(int32_t player_slot) {
    SaveableData::LoadFromProfile(String::Format("playerdata_%d", player_slot).c_str(), "player_data");
    inventory.LoadItems(player_slot);
    if (SOActor* player_actor = GetActor()) inventory.AttachToActor(player_actor);
    stats.LoadFromProfile(String::Format("playerstats_%d", player_slot).c_str(), "game_stats");
    RebuildStatModifiers();
    ApplyStatsToActor();
}

void PlayerData::SaveToKeyValues() {
    const float previous = key_values.GetKeyValueFloat("hit_points", kDefaultHitPoints);
    key_values.Clear();
    if (const SOActor* player_actor = GetActor()) {
        // During an endless challenge the run's hit points are not carried on.
        const float hit_points = IsEndlessChallengeActive() ? previous : player_actor->attributes.hit_points;
        key_values.SetKeyValueFloat("hit_points", hit_points);
    }
    inventory.SavePerks(&key_values);
}

void PlayerData::LoadFromKeyValues() {
    if (SOActor* player_actor = GetActor()) {
        float hit_points = key_values.GetKeyValueFloat("hit_points", kDefaultHitPoints);
        if (!(hit_points == hit_points)) hit_points = kDefaultHitPoints;
        // An endless challenge starts full: ApplyStatsToActor lowers this to the maximum.
        player_actor->attributes.hit_points = IsEndlessChallengeActive() ? FLT_MAX : hit_points;
    }
    inventory.LoadPerks(key_values);
}

// ---- Stats and queries. ----

void PlayerData::RebuildStatModifiers() {
    GameSettings& settings = GameSettings::Instance();
    stat_modifiers.Clear();
    stat_modifiers.MergeFrom(&settings.GetPlayerModifiers());
    inventory.AddStatModifiers(&stat_modifiers);
    const KeyValueStore& caps = settings.GetPlayerCapsMin();
    for (int i = 0; i < caps.GetCount(); i++) {
        const KeyValue* cap = caps.GetKeyValueAt(i);
        if (!cap || (cap->GetType() != KEY_VALUE_TYPE_FLOAT && cap->GetType() != KEY_VALUE_TYPE_INTEGER)) continue;
        KeyValueFloat* value = stat_modifiers.FindKeyValueFloat(cap->GetName());
        const float minimum = static_cast<float>(caps.GetKeyValueNumber(cap->GetName(), 0.0));
        if (value && value->value < minimum) value->value = minimum;
    }
}

void PlayerData::ApplyStatsToActor() {
    SOActor* player_actor = GetActor();
    if (!player_actor) return;
    float armor = 0.0f;
    float armor_max = 0.0f;
    inventory.GetArmor(&armor, &armor_max);
    ActorCombat::SetShieldPoints(player_actor, armor, armor_max);
    int32_t base = 0;
    GetBaseMaxHitPoints(&base, nullptr);
    ActorAttributes& attributes = player_actor->attributes;
    attributes.max_hit_points = static_cast<float>(base) + inventory.GetHealthBonus();
    if (attributes.hit_points > attributes.max_hit_points) attributes.hit_points = attributes.max_hit_points;
    GloomkinGame::Instance().players.RefreshPlayerBar(player_actor);
}

float PlayerData::GetMaxHitPoints() const {
    if (const SOActor* player_actor = GetActor()) return player_actor->attributes.max_hit_points;
    int32_t base = 0;
    GetBaseMaxHitPoints(&base, nullptr);
    return static_cast<float>(base) + inventory.GetHealthBonus();
}

void PlayerData::GetBaseMaxHitPoints(int32_t* rounded, float* raw) const {
    const float value = SettingsPlayerHitPoints() * Upgrades::Game().GetSkillValue("HEALTH", this);
    if (rounded) *rounded = RoundToInt(value);
    if (raw) *raw = value;
}

float PlayerData::GetHitPoints() const {
    if (const SOActor* player_actor = GetActor()) {
        const float hit_points = player_actor->attributes.hit_points;
        return hit_points > 0.0f ? hit_points : 0.0f;
    }
    // The world state keeps the hit points of each player slot (WS_HEALTH_%d); no other slot
    // has saved hit points, and without a world state there are none.
    const GloomkinModuleWorldState* world = GetWorldState();
    if (!world || slot < 0 || slot >= WorldStateData::kPlayerSlots) return 0.0f;
    return static_cast<float>(world->data.health[slot]);
}

// The actor's shield points (its AI state's) while it exists, else the items' armour sums.
void PlayerData::GetArmorPair(float* current, float* maximum) const {
    *current = *maximum = 0.0f;
    if (const SOActor* player_actor = GetActor()) {
        if (const GloomkinAIState* state = GameState(player_actor)) {
            *current = state->shield_points;
            *maximum = state->shield_points_max;
        }
        return;
    }
    inventory.GetArmor(current, maximum);
}

float PlayerData::GetArmor() const {
    float current = 0.0f, maximum = 0.0f;
    GetArmorPair(&current, &maximum);
    return current;
}

float PlayerData::GetMaxArmor() const {
    float current = 0.0f, maximum = 0.0f;
    GetArmorPair(&current, &maximum);
    return maximum;
}

float PlayerData::GetLuck() const {
    return Upgrades::Game().GetSkillValue("LUCK", this) - 1.0f + inventory.GetLuck();
}

float PlayerData::GetInventoryLuck() const { return inventory.GetLuck(); }

bool PlayerData::HasCapability(int32_t capability) const {
    if (capability == 28 && Upgrades::Game().GetSkillValue("DODGE", this) > 1.0f) return true;
    return inventory.HasCapability(capability);
}

bool PlayerData::IsHeadless() const {
    const SOActor* player_actor = GetActor();
    if (!player_actor) return true;
    SOActor* (*thrown_skull)(const SOActor*) = GXItem::Services().thrown_skull;
    const SOActor* skull = thrown_skull ? thrown_skull(player_actor) : nullptr;
    return skull && skull->GetAge() >= 0.0f;
}

float PlayerData::GetThrownSkullAge() const {
    const SOActor* player_actor = GetActor();
    if (!player_actor) return 0.0f;
    SOActor* (*thrown_skull)(const SOActor*) = GXItem::Services().thrown_skull;
    const SOActor* skull = thrown_skull ? thrown_skull(player_actor) : nullptr;
    return skull ? skull->GetAge() : -1.0f;
}

bool PlayerData::HasMasterKey() const { return stat_modifiers.GetKeyValueBoolean("master_key", false); }

float PlayerData::GetSkullReturnHoldTime() const {
    const float setting = GameSettings::Instance().GetFloat("SKULL_RETURN_HOLD_TIME", -1.0f);
    const float modifier = stat_modifiers.GetKeyValueFloat("skull_hold_return_time", 0.0f);
    const float sum = setting + modifier;
    // A modifier shortens the hold, never lengthens it, and never below 0.1 s.
    if (sum < 0.1f) return 0.1f;
    return sum < setting ? sum : setting;
}

void PlayerData::GetColor(float rgba[4]) const {
    static const float kColors[4][4] = {
        {1.0f, 0.0f, 0.1f, 1.0f},
        {0.0f, 1.0f, 0.0f, 1.0f},
        {0.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, 1.0f, 1.0f},
    };
    const float* color = slot >= 0 && slot < 3 ? kColors[slot] : kColors[3];
    for (int i = 0; i < 4; i++) rgba[i] = color[i];
}

// ---- Changes. ----

bool PlayerData::EquipItem(GXItem* item, bool delete_old) { return inventory.EquipItem(item, delete_old); }

void PlayerData::TriggerAffixes(const AffixTriggerEvent& event) { inventory.TriggerEvent(event); }

void PlayerData::Update(SOActor* player_actor, ActorIntent* intent, float time_step) {
    inventory.Update(player_actor, intent, time_step);
}

void PlayerData::HandleCommand(SOActor* player_actor, Command* command) {
    if (!command) return;
    if (!IsCommandWord(command, "repair_armor")) {
        inventory.HandleCommand(player_actor, command);
        return;
    }
    const KeyValueStore* parameters = command->parameters;
    const int32_t amount = parameters ? parameters->GetKeyValueInteger("amount", 0) : 0;
    const float share = parameters ? parameters->GetKeyValueFloat("amount_pc", 0.0f) : 0.0f;
    float maximum = 0.0f;
    if (player_actor) {
        const GloomkinAIState* state = GameState(player_actor);
        maximum = state ? state->shield_points_max : 0.0f;
    } else {
        float armor = 0.0f;
        inventory.GetArmor(&armor, &maximum);
    }
    const int32_t restored = AddClamped(ClampToInt(static_cast<double>(share) * maximum), amount);
    inventory.RestoreArmor(static_cast<float>(restored));
    ApplyStatsToActor();
}

void PlayerData::AddCoins(int32_t amount) {
    stats.coins = AddClamped(stats.coins, amount);
    stats.coins_lifetime = AddClamped(stats.coins_lifetime, amount);
    if (GloomkinModuleStats* counter = GloomkinGame::Instance().stats) {
        const float gained = static_cast<float>(amount);
        counter->AddMoneyGained(&gained);
    }
}

void PlayerData::AddBloodStones(int32_t amount) { stats.bloodstones = AddClamped(stats.bloodstones, amount); }

void PlayerData::SpendBloodStones(int32_t amount) {
    stats.bloodstones = ClampToInt(static_cast<long long>(stats.bloodstones) - static_cast<long long>(amount));
}

void PlayerData::ResetStats() { stats.Reset(); }

void PlayerData::AddToGameStat(GameStat stat, double amount) {
    const int32_t whole = ClampToInt(amount);
    switch (stat) {
        case kStatEnemiesKilled: stats.enemies_killed = AddClamped(stats.enemies_killed, whole); break;
        case kStatDeaths: stats.deaths = AddClamped(stats.deaths, whole); break;
        case kStatRevivesDone: stats.revives_done = AddClamped(stats.revives_done, whole); break;
        case kStatDamageDealt: stats.damage_dealt += static_cast<float>(amount); break;
        case kStatHitPointsLost: stats.hit_points_lost += static_cast<float>(amount); break;
        case kStatHitPointsGained: stats.hit_points_gained += static_cast<float>(amount); break;
        case kStatTimeSpent: stats.time_spent += amount; break;
    }
}

void PlayerData::SaveStats(int32_t player_slot) {
    stats.SaveToProfile(String::Format("playerstats_%d", player_slot).c_str(), "game_stats");
}

// ---- What the game core asks of the equipment. ----

bool PlayerData::GiveItem(const char* type_id, int32_t level) {
    GXItem* item = ItemDatabase::Instance().CreateItem(type_id, level, -1);
    if (!item) return false;
    SOActor* player_actor = GetActor();
    return player_actor ? inventory.EquipItemFor(item, false, player_actor) : inventory.EquipItem(item, false);
}

bool PlayerData::HasItemInSlot(int32_t item_slot) const { return inventory.GetItemInSlot(item_slot) != nullptr; }

void PlayerData::AttachInventoryToActor() {
    if (SOActor* player_actor = GetActor()) inventory.AttachToActor(player_actor);
}

void PlayerData::RestoreArmor(float amount) { inventory.RestoreArmor(amount); }

void PlayerData::RestoreFullArmor() {
    inventory.RestoreFullArmor();
    inventory.ResetAffixRunState();
}

void PlayerData::ResetAffixRunState() { inventory.ResetAffixRunState(); }

bool PlayerData::CopyTrinketFrom(const PlayerDataBase& source) {
    const PlayerData* other = dynamic_cast<const PlayerData*>(&source);
    const GXItem* trinket = other ? other->inventory.GetItemInSlot(ITEM_SLOT_TRINKET) : nullptr;
    GXItem* copy = trinket ? trinket->Clone() : nullptr;
    // The inventory deletes an item it cannot equip.
    if (!copy || !inventory.EquipItem(copy, true)) return false;
    copy->SetOwner(GetActor());
    RebuildStatModifiers();
    ApplyStatsToActor();
    return true;
}

void PlayerData::CopyEquipmentFrom(const PlayerDataBase& source) {
    const PlayerData* other = dynamic_cast<const PlayerData*>(&source);
    // Clearing first would lose the very items to copy.
    if (!other || other == this) return;
    inventory.Clear(false);
    for (int32_t i = 0; i < Inventory::kSlotCount; i++) {
        const GXItem* item = other->inventory.GetItemInSlot(i);
        GXItem* copy = item ? item->Clone() : nullptr;
        if (!copy) continue;
        copy->RestoreFullArmor();
        inventory.EquipItem(copy, true);
    }
}

void PlayerData::ClearPerks() { inventory.ClearPerks(); }

void PlayerData::ResetItems() { inventory.ResetItems(); }

void PlayerData::SendPerksToScreen(Screen* screen) { inventory.SendPerksToScreen(screen); }

String PlayerData::GetReviveAnimation() const { return inventory.GetReviveAnimation(); }

void PlayerData::DrawWorld() {
    if (SOActor* player_actor = GetActor()) inventory.DrawWorld(player_actor);
}

void PlayerData::DrawOverlay() {
    if (SOActor* player_actor = GetActor()) inventory.DrawOverlay(player_actor);
}

PlayerData* GetActorPlayerData(const SOActor* actor) {
    if (SOActor::GetActorKind(actor) != ACTOR_KIND_PLAYER) return nullptr;
    return dynamic_cast<PlayerData*>(FindActorPlayerData(actor));
}
