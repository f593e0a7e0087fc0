// The perk and rarity choice of the loot module: the rarity roll, the rules that decide which
// perks a player may be offered, the low-health priority, the four offers of a perk altar and
// the random perk a trigger grants.
#include <cstring>

#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"
#include "game/modules/player_manager.h"
#include "game/modules/world_state_base.h"

namespace {

// Below this share of its maximum a player counts as low on hit points.
constexpr float kLowHealthShare = 0.2f;
// The offers a perk altar holds.
constexpr int kPerkOffers = 4;

WorldStateBase* World() { return GloomkinGame::Instance().world_state; }

// The quest being played, or null.
Quest* ActiveQuest() { return GloomkinGame::Instance().level_flow.current_quest; }

bool IsEndlessChallengeRunning() {
    const GloomkinModuleChallenge* challenge = GloomkinGame::Instance().challenge;
    return challenge && challenge->HoldsLevelOpen();
}

bool IsAtFullHealth(const PlayerDataBase& player) { return player.GetHitPoints() >= player.GetMaxHitPoints(); }

bool IsLowOnHealth(const PlayerDataBase& player) {
    return player.GetHitPoints() < kLowHealthShare * player.GetMaxHitPoints();
}

// Whether one of the player's perks may still be raised to a higher rarity.
bool HasUpgradeablePerk(const PlayerDataBase& player) {
    Array<GXItemAffix*> perks;
    player.CollectPerks(&perks);
    for (const GXItemAffix* perk : perks) {
        if (perk && perk->CanRaiseRarity()) return true;
    }
    return false;
}

// Whether a character is selected and its perk is of the type.
bool IsCharacterPerk(const AffixType& type) {
    const WorldStateBase* world = World();
    if (!world || world->GetCharacterSeed() < 0 || !type.id) return false;
    return strcmp(world->GetCharacterPerkName().c_str(), type.id) == 0;
}

// The player's perks of the type; the selected character's perk counts as one more while the
// player has not received it yet.
int32_t CountStackedPerks(const PlayerDataBase& player, const AffixType& type) {
    const int32_t held = player.CountPerks(&type);
    return IsCharacterPerk(type) && !player.HasCharacterPerk() ? held + 1 : held;
}

// The present players' perks of the type, added up.
int32_t CountPresentPlayersPerks(const AffixType& type) {
    const PlayerManager& players = GloomkinGame::Instance().players;
    int32_t total = 0;
    for (int i = 0; i < players.count && i < PlayerManager::kMaxPlayers; i++) {
        if (const PlayerDataBase* data = players.GetPlayerData(i)) total += data->CountPerks(&type);
    }
    return total;
}

// What the rules read of the run, gathered once per filtering; the enemy types allowed for the
// level are only looked up when a rule asks for them.
struct PerkFilterState {
    int32_t rarity = 0;
    PlayerDataBase* player = nullptr;
    bool run_pick = false;
    bool endless = false;
    int32_t world_day = 0;
    int32_t player_count = 0;
    Quest* quest = nullptr;
    bool enemy_types_known = false;
    Array<ActorType*> enemy_types;

    const Array<ActorType*>& AllowedEnemyTypes() {
        if (!enemy_types_known && quest) {
            enemy_types = LevelGenerator::Get().enemy_spawner.GetEnemyTypesForLevel(
                quest->GetBaseDifficulty(), GloomkinGame::Instance().GetNewGameLevel());
        }
        enemy_types_known = true;
        return enemy_types;
    }
};

// The rules on the endless challenge, the rarity, the run's picks, the player's state and the
// world, in this order.
bool IsBlockedByPlayerRules(const AffixType& type, PerkFilterState* state) {
    PlayerDataBase* player = state->player;
    const bool run = state->run_pick;
    if (type.block_in_endless_challenge && run && state->endless) return true;
    if (type.forced_rarity != 0 && type.forced_rarity != state->rarity) return true;
    if (player && player->CountRunPicks(&type) >= type.limit_picks_per_run) return true;
    if (type.require_damage && (!run || (player && IsAtFullHealth(*player)))) return true;
    if (type.require_capability != 0 && (!run || (player && !player->HasCapability(type.require_capability)))) {
        return true;
    }
    if (type.require_affix && (!run || (player && !player->HasAffixType(type.require_affix)))) return true;
    if (type.min_world_day >= 1 && (!run || state->world_day < type.min_world_day)) return true;
    if (type.require_min_players > 0 && (!run || state->player_count < type.require_min_players)) return true;
    return false;
}

// The rules on the quest, the level's enemies, the held perks, the stacking limits and the
// stage's units, in this order (after the others).
bool IsBlockedByRunRules(const AffixType& type, PerkFilterState* state) {
    PlayerDataBase* player = state->player;
    const bool run = state->run_pick;
    const LevelFlow& flow = GloomkinGame::Instance().level_flow;
    if (type.require_min_levels_left >= 1 && run && state->quest &&
        flow.GetQuestLevelCount() < flow.GetQuestCurrentLevel() + type.require_min_levels_left) {
        return true;
    }
    if (type.require_enemy_type_allowed &&
        (!run || (state->quest && !state->AllowedEnemyTypes().Contains(type.require_enemy_type_allowed)))) {
        return true;
    }
    if (type.require_non_boss_quest && run && state->quest && state->quest->has_boss) return true;
    if (type.require_upgradeable_perk && (!run || !player || !HasUpgradeablePerk(*player))) return true;
    if (type.max_stacking >= 1 && run && player && CountStackedPerks(*player, type) >= type.max_stacking) {
        return true;
    }
    if (type.max_stacking_multiplayer >= 1 && run && CountPresentPlayersPerks(type) >= type.max_stacking_multiplayer) {
        return true;
    }
    if (type.require_enemy_capability != 0) {
        // The game core's test of its units' capability lists (also named
        // StageHasEnemyWithCapability); it finds nothing without a stage.
        const SOActor* actor = player ? player->GetActor() : nullptr;
        Stage* stage = actor ? actor->stage : nullptr;
        if (!run || !stage ||
            !GloomkinGame::Instance().StageHasUnitWithBehaviourKind(stage, type.require_enemy_capability)) {
            return true;
        }
    }
    return false;
}

// Removes the list's entries the rules do not allow, walking from the last to the first.
void FilterPerks(Array<AffixType*>* list, int32_t rarity, PlayerDataBase* player, bool run_pick) {
    if (!list) return;
    const WorldStateBase* world = World();
    PerkFilterState state;
    state.rarity = rarity;
    state.player = player;
    state.run_pick = run_pick;
    state.endless = IsEndlessChallengeRunning();
    state.world_day = world ? world->GetWorldTime() : 0;
    state.player_count = GloomkinGame::Instance().players.GetPlayerCount();
    state.quest = ActiveQuest();
    for (int i = list->Count() - 1; i >= 0; i--) {
        const AffixType* type = (*list)[i];
        if (!type || IsBlockedByPlayerRules(*type, &state) || IsBlockedByRunRules(*type, &state)) list->RemoveAt(i);
    }
}

String OfferKey(const char* kind, const char* interaction_id, int offer) {
    return String::Format("force_%s_%s_%d", kind, interaction_id ? interaction_id : "", offer);
}

}  // namespace

int32_t GloomkinModuleLoot::ChooseRarity(PlayerDataBase* player) {
    float e = 0.0f;
    if (player) {
        e = player->stat_modifiers.GetKeyValueFloat("rare_perk_chance_increase", 0.0f) +
            player->GetLuck() * 0.3f * Roll();
    }
    const float common = 0.83f - e;
    const float rare = 0.1f + 0.6f * e;
    const float epic = 0.05f + 0.3f * e;
    const float f = Roll();
    // The top band is EPIC; LEGENDARY is the band between RARE and it.
    int32_t rarity = RARITY_LEGENDARY;
    if (f < common) {
        rarity = RARITY_COMMON;
    } else if (f < common + rare) {
        rarity = RARITY_RARE;
    } else if (f > 1.0f - epic) {
        rarity = RARITY_EPIC;
    }
    const WorldStateBase* world = World();
    const int32_t quests = world ? world->GetQuestsCompleted() : 0;
    if (quests < 4 && rarity > RARITY_RARE) return RARITY_RARE;
    if (quests < 6 && rarity == RARITY_LEGENDARY) return RARITY_EPIC;
    return rarity;
}

AffixType* GloomkinModuleLoot::ChoosePerk(PlayerDataBase* player, const Array<AffixType*>& excluded, int32_t rarity) {
    Array<AffixType*> candidates = ItemDatabase::Instance().GetAffixTypesForSlot(
        ITEM_SLOT_GLOBAL, LevelGenerator::Get().GetBaseDifficulty(), false);
    FilterPerkCandidates(&candidates, rarity, player, true);
    for (AffixType* type : excluded) candidates.Remove(type);
    if (Roll() < 0.5f) {
        if (AffixType* low_health = ChooseLowHealthPerk(candidates, player)) return low_health;
    }
    if (candidates.Count() == 0) return nullptr;
    return candidates[RandomIndex(candidates.Count())];
}

void GloomkinModuleLoot::FilterPerkCandidates(Array<AffixType*>* list, int32_t rarity, PlayerDataBase* player,
                                              bool run_pick) {
    FilterPerks(list, rarity, player, run_pick);
}

AffixType* GloomkinModuleLoot::ChooseLowHealthPerk(const Array<AffixType*>& list, PlayerDataBase* player) {
    if (!player || !IsLowOnHealth(*player)) return nullptr;
    Array<AffixType*> preferred;
    for (AffixType* type : list) {
        if (type && type->prefers_low_health) preferred.Add(type);
    }
    if (preferred.Count() == 0) return nullptr;
    return preferred[RandomIndex(preferred.Count())];
}

void GloomkinModuleLoot::PreparePerkOffers(PlayerDataBase* player, SOActor* looted, const char* interaction_id) {
    if (!looted) return;
    KeyValueStore& store = looted->key_values;
    // An altar prepared before keeps its offers as stored, also when fewer than four were
    // found: drawing again would add offers (repeating the stored ones) on every reopening.
    const String prepared_key = String::Format("perk_offers_%s", interaction_id ? interaction_id : "");
    if (store.FindKeyValueInteger(prepared_key.c_str())) return;
    Array<AffixType*> taken;
    int offers = 0;
    for (int i = 1; i <= kPerkOffers; i++) {
        const String rarity_key = OfferKey("rarity", interaction_id, i);
        const int32_t rarity = store.FindKeyValueString(rarity_key.c_str())
                                   ? GetRarityByName(store.GetKeyValueString(rarity_key.c_str(), ""))
                                   : ChooseRarity(player);
        const String perk_key = OfferKey("perk", interaction_id, i);
        AffixType* perk = nullptr;
        if (store.FindKeyValueString(perk_key.c_str())) {
            perk = ItemDatabase::Instance().GetAffixType(store.GetKeyValueString(perk_key.c_str(), ""));
        }
        if (!perk) {
            perk = ChoosePerk(player, taken, rarity);
            if (!perk) break;
            taken.Add(perk);
        }
        store.SetKeyValueString(rarity_key.c_str(), GetRarityName(rarity));
        store.SetKeyValueString(perk_key.c_str(), perk->id);
        offers = i;
    }
    store.SetKeyValueInteger(prepared_key.c_str(), offers);
}

void GloomkinModuleLoot::GrantRandomPerk(SOActor* actor, const Array<AffixType*>& excluded, int32_t rarity) {
    if (!actor) return;
    const AffixType* perk = ChoosePerk(FindActorPlayerData(actor), excluded, rarity);
    const uint16_t word = GetCommandWordId(kPlayerCommandAddPerk);
    if (!perk || !actor->stage || !word) return;
    Command command;
    command.InitWithCommandWord(word);
    command.parameters->SetKeyValueString("type", perk->id);
    actor->stage->QueueActorCommand(actor, &command);
}

void GloomkinModuleLoot::FilterCharacterPerks(Array<AffixType*>* list) {
    if (!list) return;
    WorldStateBase* world = World();
    PlayerDataBase* first_player = world ? world->GetPlayerData(0) : nullptr;
    FilterPerks(list, RARITY_COMMON, first_player, false);
    for (int i = list->Count() - 1; i >= 0; i--) {
        if ((*list)[i]->single_use) list->RemoveAt(i);
    }
}
