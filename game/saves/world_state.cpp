// The world-state module: its hooks, the load, save and resets of the profile's world, the
// folding of won and failed runs into it, the generated character, the four players' records
// between levels and the currencies. The world advance and the quest list are world_advance.cpp.
#include "game/saves/world_state.h"

#include <climits>
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/stage.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/achievements_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_manager.h"
#include "game/modules/stats_module.h"
#include "game/modules/world_gen_module.h"
#include "game/saves/item_stash.h"
#include "game/saves/profile_manager.h"

namespace {

constexpr const char* kCurrenciesFile = "currencies.xml";
constexpr const char* kCoin = "COIN";
constexpr const char* kBloodstone = "BLOODSTONE";

// The module whose character answers the upgrade table's character skill levels.
GloomkinModuleWorldState* skill_module = nullptr;

int32_t AnswerCharacterSkillLevel(const char* name) {
    return skill_module ? skill_module->GetCharacterSkillLevel(name) : 0;
}

PlayerManager& Players() { return GloomkinGame::Instance().players; }

// The quest being played; null outside a quest.
Quest* CurrentQuest() { return GloomkinGame::Instance().level_flow.current_quest; }

// The live player's data of the index as the saves know it; null without one.
PlayerData* LivePlayerData(int32_t index) { return dynamic_cast<PlayerData*>(Players().GetPlayerData(index)); }

// The progress event to the platform's analytics, when the platform takes events.
void SendProgressEvent(const char* name) {
    if (dr && dr->statistics && dr->statistics->DR_Statistics_SendEvent) {
        dr->statistics->DR_Statistics_SendEvent(-1, 0, name, nullptr);
    }
}

// The run's result screen ("Fail" or "Success") is asked to gather the run's statistics. Both
// are the game's own screens; a program without them (a tool) has none to ask, and asking by
// name would try to make one from a UI file and pop up an error.
void AskResultScreenForStats(const char* screen) {
    if (Screen::FindScreen(screen)) ScreenManager::Instance().SendScreenMessageByName(screen, "get_stats", "");
}

// The command word to every live player, queued on its stage.
void SendToLivePlayers(const char* word) {
    Command command;
    command.InitWithCommandWord(GetCommandWordId(word));
    PlayerManager& players = Players();
    for (int i = 0; i < players.count; i++) {
        SOActor* actor = players.GetPlayer(i);
        if (actor && actor->stage) actor->stage->QueueActorCommand(actor, &command);
    }
}

// The negated amount, held within the 32-bit range.
int32_t Negated(int32_t amount) { return amount == INT_MIN ? INT_MAX : -amount; }

// The equipment of every record deleted (the trinket kept when asked), the stats applied.
void ClearEquipment(PlayerData* records, int32_t count, bool keep_trinket) {
    for (int i = 0; i < count; i++) {
        records[i].inventory.Clear(keep_trinket);
        records[i].ApplyStatsToActor();
    }
}

// A save from before the currency list kept its coins and bloodstones in the world values.
void MigrateOldCurrencies(Currencies* currencies, const WorldStateData& data, const GameStats& world_stats) {
    if (!data.currencies.IsEmpty()) return;
    currencies->SetCurrencyToValue(kCoin, data.coins);
    currencies->SetCurrencyToValue(kBloodstone, data.current_points);
    currencies->SetAllTimeCurrencyToValue(kBloodstone, data.career_points);
    currencies->SetAllTimeCurrencyToValue(kCoin, world_stats.coins_lifetime);
}

void AddStats(GameStats* total, const GameStats& run) {
    total->damage_dealt += run.damage_dealt;
    total->time_spent += run.time_spent;
    total->enemies_killed += run.enemies_killed;
    total->loot_found += run.loot_found;
    total->xp_from_damage += run.xp_from_damage;
    total->xp_from_kills += run.xp_from_kills;
    total->coins += run.coins;
    total->coins_lifetime += run.coins_lifetime;
    total->bloodstones += run.bloodstones;
    total->hit_points_gained += run.hit_points_gained;
    total->hit_points_lost += run.hit_points_lost;
    total->deaths += run.deaths;
    total->revives_done += run.revives_done;
}

}  // namespace

GloomkinModuleWorldState* GetWorldState() {
    return dynamic_cast<GloomkinModuleWorldState*>(GloomkinGame::Instance().world_state);
}

GloomkinModuleWorldState::GloomkinModuleWorldState() {
    Upgrades::SetGame(&upgrades);
    skill_module = this;
    Upgrades::Services().character_skill_level = AnswerCharacterSkillLevel;
    // Each record reads the saved hit points of its own slot; the loadout screen later gives
    // them their bar pictures too (InitPlayerSlots).
    for (int i = 0; i < kPlayerSlots; i++) {
        players[i].slot = i;
        players[i].stats.player_index = i;
    }
}

GloomkinModuleWorldState::~GloomkinModuleWorldState() {
    if (&Upgrades::Game() == &upgrades) Upgrades::SetGame(nullptr);
    if (skill_module == this) {
        skill_module = nullptr;
        if (Upgrades::Services().character_skill_level == AnswerCharacterSkillLevel) {
            Upgrades::Services().character_skill_level = nullptr;
        }
    }
    // The quests go with the module: the game core must not keep pointing at one of them.
    GloomkinGame& game = GloomkinGame::Instance();
    for (Quest** held : {&game.level_flow.current_quest, &game.pending_quest}) {
        if (*held && (quests.items.Contains(*held) || retired_quests.Contains(*held))) *held = nullptr;
    }
    DeleteRetiredQuests(true);
}

// ---- Module hooks. ----

void GloomkinModuleWorldState::OnProfileSelected(KeyValueStore*) { LoadWorldState(); }

void GloomkinModuleWorldState::OnGatherLocalizationStrings() { upgrades.CollectLocalizedTexts(); }

void GloomkinModuleWorldState::OnInit() {
    upgrades.Free();
    upgrades.Load();
    currencies.LoadDefinitions(kCurrenciesFile);
    run_end_currencies.LoadDefinitions(kCurrenciesFile);
    RefreshCharacterName();
}

void GloomkinModuleWorldState::OnQuestFailed() { OnRunFailed(); }

void GloomkinModuleWorldState::OnQuestStarted(Quest*) {
    DeleteRetiredQuests(false);
    CollectPlayersRunResults();
    SaveWorldState();
}

void GloomkinModuleWorldState::OnQuestCompleted(Quest* quest, int32_t value) { OnRunWon(quest, value != 0); }

// ---- Loading, saving, resetting. ----

void GloomkinModuleWorldState::LoadWorldState() {
    // The quest being played (if any) is retired rather than freed with the old list.
    ClearQuests();
    quests.LoadFromProfile(kQuestsArray);
    upgrades.ResetLevels();
    data.SetToResetValues();
    data.key_values.Clear();
    data.LoadFromProfile(kWorldArray, kWorldNode);
    ClearEquipment(players, kPlayerSlots, false);
    LoadPlayerLoadouts();
    ItemStash::Instance().Load();
    if (data.character_seed >= 0) SetCharacter(data.character_seed, data.character_perk);
    StringIntMap levels;
    data.GetUpgradeLevels(upgrades.GetUpgradeNames(), &levels);
    upgrades.SetLevels(levels);
    currencies.SetCurrenciesFromString(data.currencies.c_str(), Currencies::kCurrent);
    currencies.SetCurrenciesFromString(data.all_time_currencies.c_str(), Currencies::kAllTime);
    world_stats.Reset();
    world_stats.key_values.Clear();
    world_stats.LoadFromProfile(kStatsArray, kStatsNode);
    MigrateOldCurrencies(&currencies, data, world_stats);
}

void GloomkinModuleWorldState::SaveWorldState() {
    SERVICE_LOG(0, "calling GloomkinModuleWorldState::SaveWorldState");
    quests.SaveToProfile(kQuestsArray);
    StringIntMap levels;
    upgrades.GetLevels(&levels);
    data.SetUpgradeLevels(levels);
    data.currencies = currencies.GetSaveableString(Currencies::kCurrent);
    data.all_time_currencies = currencies.GetSaveableString(Currencies::kAllTime);
    data.SaveToProfile(kWorldArray, kWorldNode);
    ItemStash::Instance().Save();
    SavePlayerLoadouts();
    world_stats.SaveToProfile(kStatsArray, kStatsNode);
    SERVICE_LOG(0, "GloomkinModuleWorldState::SaveWorldState saveprofiles");
    ProfileManager::Instance().SaveProfiles();
    SERVICE_LOG(0, "ending GloomkinModuleWorldState::SaveWorldState");
}

void GloomkinModuleWorldState::ResetWorldState(int32_t mode) {
    if (mode == kResetNewGame || mode == kResetAfterDeath) {
        if (!GameSettings::Instance().GetBool("KEEP_ITEMS_AFTER_DEATH", false)) {
            ClearEquipment(players, kPlayerSlots, true);
        }
        if (mode == kResetNewGame) ClearQuests();
    }
    if (mode == kResetFull) {
        ClearEquipment(players, kPlayerSlots, false);
        ClearQuests();
        world_stats.Reset();
        world_stats.key_values.Clear();
    }
    WorldStateSaveDataReset(&data, mode);
    currencies.Reset(mode);
    data.currencies = currencies.GetSaveableString(Currencies::kCurrent);
    data.all_time_currencies = currencies.GetSaveableString(Currencies::kAllTime);
    if (mode == kResetFull) upgrades.ResetLevels();
    const float hit_points = upgrades.GetSkillValue("HEALTH", nullptr) *
                             static_cast<float>(GameSettings::Instance().GetInt("PLAYER_HIT_POINTS", 0));
    for (int32_t& health : data.health) health = static_cast<int32_t>(hit_points);
}

void GloomkinModuleWorldState::CollectPlayersRunResults() {
    PlayerManager& live = Players();
    for (int i = 0; i < live.count && i < kPlayerSlots; i++) {
        PlayerData* player = LivePlayerData(i);
        if (!player) continue;
        if (const SOActor* actor = player->GetActor()) {
            data.health[i] = static_cast<int32_t>(actor->attributes.hit_points);
        }
        data.career_points += player->stats.bloodstones;
        currencies.ChangeCurrency(kCoin, player->stats.coins);
        currencies.ChangeCurrency(kBloodstone, player->stats.bloodstones);
        AddStats(&world_stats, player->stats);
        last_run_stats.time_spent = player->stats.time_spent;
    }
}

void GloomkinModuleWorldState::OnRunFailed() {
    run_end_currencies.SetCurrencyToValue(kCoin, currencies.GetCurrencyValue(kCoin));
    run_end_currencies.SetCurrencyToValue(kBloodstone, currencies.GetCurrencyValue(kBloodstone));
    currencies.Reset(Currencies::kResetAfterDeath);
    // An endless challenge keeps the character and the world as they are.
    const bool challenge = IsEndlessChallengeRunning();
    if (!challenge) {
        data.character_seed = -1;
        data.character_perk = nullptr;
    }
    AskResultScreenForStats("Fail");
    CollectPlayersRunResults();
    Players().ClearPlayerInventories();
    Players().SavePlayerData();
    Quest* quest = CurrentQuest();
    if (!challenge && quest && !quest->has_boss && !quest->repeating) MarkQuestFailed(quest);
    if (quest && quests.items.Contains(quest)) quest->retries++;
    if (!challenge) {
        last_quest_reward = 0;
        AdvanceWorld(quest, false, false);
    }
    SaveWorldState();
}

void GloomkinModuleWorldState::OnRunWon(Quest* quest, bool give_reward) {
    if (quest && quest->increase_new_game) {
        if (data.max_new_game_level == 0) SendProgressEvent("GameProgressEnd");
        data.max_new_game_level++;
    }
    run_end_currencies.SetCurrencyToValue(kCoin, currencies.GetCurrencyValue(kCoin));
    run_end_currencies.SetCurrencyToValue(kBloodstone, currencies.GetCurrencyValue(kBloodstone));
    CollectPlayersRunResults();
    Players().ClearPlayerInventories();
    Players().SavePlayerData();
    Quest* current = CurrentQuest();
    if (current && !current->repeating) MarkQuestCompleted(current);
    AwardQuest(current, true, true, give_reward);
    // Asked once the quest's reward is known: the win screen shows the reward just awarded.
    AskResultScreenForStats("Success");
    AdvanceWorld(current, true, false);
    SaveWorldState();
}

// ---- World values. ----

void GloomkinModuleWorldState::Ascend(int32_t level) {
    GloomkinGame& game = GloomkinGame::Instance();
    game.level_flow.ResetLevels();
    data.new_game_level = level;
    if (game.world_gen) game.world_gen->Reset(kResetNewGame);
    game.ReturnToHub(true);
}

void GloomkinModuleWorldState::AddEncounter(const ActorType* type) {
    if (!type || data.encounters.Contains(type)) return;
    data.encounters.Add(type);
    if (!type->custom_key_values.GetKeyValueBoolean("in_bestiary", true)) return;
    const String title = LocalizationManager::GetTextById("ANNOUNCE_NEW_MONSTER");
    const String name = type->display_name.IsEmpty() ? type->GetDefaultDisplayName() : type->display_name;
    const String text = LocalizationManager::Localize(name.c_str());
    GloomkinGame::Instance().Announce(8, title.c_str(), text.c_str(), 0, -1, 3.0f);
}

void GloomkinModuleWorldState::UnlockTrinket(const AffixType* type) {
    // Only trinket types are kept; any other type would never read back as unlocked.
    if (!type || type->slot != ITEM_SLOT_TRINKET || data.trinkets.Contains(type)) return;
    data.trinkets.Add(type);
    if (GloomkinModuleAchievements* achievements = GloomkinGame::Instance().achievements) {
        achievements->CheckTrinkets(type);
    }
}

bool GloomkinModuleWorldState::IsTrinketUnlocked(const AffixType* type) const {
    return type && type->slot == ITEM_SLOT_TRINKET && data.trinkets.Contains(type);
}

// ---- The generated character. ----

String GloomkinModuleWorldState::GetCharacterPerkName() const {
    return data.character_perk && data.character_perk->id ? String(data.character_perk->id) : String();
}

void GloomkinModuleWorldState::SetCharacterSeed(int32_t seed) { ApplyCharacter(seed, nullptr, true); }

void GloomkinModuleWorldState::SetCharacter(int32_t seed, const AffixType* perk) {
    ApplyCharacter(seed, perk, false);
}

void GloomkinModuleWorldState::ApplyCharacter(int32_t seed, const AffixType* perk, bool refill) {
    data.character_seed = seed;
    if (seed < 0) {
        // A negative seed is no character: nothing to generate or give.
        character.Clear();
        data.character_perk = nullptr;
        return;
    }
    GenerateCharacter(seed, perk, &character);
    data.character_perk = character.perk;
    if (GloomkinModuleStats* stats = GloomkinGame::Instance().stats) stats->AddSeenPerk(character.perk);
    PlayerManager& live = Players();
    live.GiveCharacterPerk();
    if (refill) live.RestoreAllToFullHealth();
    live.SavePlayerData();
}

void GloomkinModuleWorldState::SetCharacterPerk(const AffixType* perk) {
    character.perk = perk;
    data.character_perk = perk;
    SendToLivePlayers("remove_character_perk");
    Players().GiveCharacterPerk();
}

void GloomkinModuleWorldState::RefreshCharacterName() { character.name = GenerateCharacterName(character.seed); }

int32_t GloomkinModuleWorldState::GetCharacterSkillLevel(const char* name) const {
    if (data.character_seed < 0 || !name) return 0;
    const int32_t* level = character.skills.Find(name);
    return level ? *level : 0;
}

// ---- Players between levels. ----

PlayerDataBase* GloomkinModuleWorldState::GetPlayerData(int32_t slot) { return GetWorldPlayerData(slot); }

PlayerData* GloomkinModuleWorldState::GetWorldPlayerData(int32_t slot) {
    return slot >= 0 && slot < kPlayerSlots ? &players[slot] : nullptr;
}

void GloomkinModuleWorldState::InitPlayerSlots() {
    for (int i = 0; i < kPlayerSlots; i++) players[i].SetSlot(i);
}

void GloomkinModuleWorldState::EquipTrinket(const AffixType* type) {
    GXItem* trinket = ItemDatabase::Instance().CreateTrinket(type);
    if (!trinket) return;
    for (PlayerData& record : players) {
        if (GXItem* copy = trinket->Clone()) record.inventory.EquipItem(copy, true);
    }
    delete trinket;
}

void GloomkinModuleWorldState::RemoveItemFromPlayers(GXItem* item) {
    for (PlayerData& record : players) {
        record.inventory.RemoveItem(item);
        record.ApplyStatsToActor();
    }
}

void GloomkinModuleWorldState::HealSavedHitPoints(float amount) {
    for (int32_t& health : data.health) health = static_cast<int32_t>(static_cast<float>(health) + amount);
}

void GloomkinModuleWorldState::SavePlayerLoadouts() {
    for (int i = 0; i < kPlayerSlots; i++) {
        players[i].inventory.SaveEquippedItems(String::Format(kLoadoutArrayFormat, i).c_str());
    }
}

void GloomkinModuleWorldState::LoadPlayerLoadouts() {
    for (int i = 0; i < kPlayerSlots; i++) {
        players[i].inventory.LoadEquippedItems(String::Format(kLoadoutArrayFormat, i).c_str());
        players[i].ApplyStatsToActor();
    }
}

int32_t GloomkinModuleWorldState::GetAverageGearLevel() const {
    int64_t sum = 0;
    int32_t counted = 0;
    for (const PlayerData& record : players) {
        const int32_t level = record.inventory.GetAverageGearLevel();
        if (level <= 0) continue;
        sum += level;
        counted++;
    }
    if (counted == 0) return 0;
    return static_cast<int32_t>(std::ceil(static_cast<double>(sum) / static_cast<double>(counted)));
}

// ---- Currencies. ----

void GloomkinModuleWorldState::AddCoins(int32_t amount) {
    currencies.ChangeCurrency(kCoin, amount);
    if (amount > 0) world_stats.coins_lifetime += amount;
}

void GloomkinModuleWorldState::AddBloodStones(int32_t amount) {
    currencies.ChangeCurrency(kBloodstone, amount);
    data.career_points += amount;
    world_stats.bloodstones += amount;
}

void GloomkinModuleWorldState::SpendBloodStones(int32_t amount) {
    currencies.ChangeCurrency(kBloodstone, Negated(amount));
}

void GloomkinModuleWorldState::ShowCoins(UICompTextbox* textbox, bool with_icon) {
    if (textbox) currencies.SetCurrencyText(kCoin, textbox, with_icon);
}

void GloomkinModuleWorldState::ShowBloodStones(UICompTextbox* textbox, bool with_icon) {
    if (textbox) currencies.SetCurrencyText(kBloodstone, textbox, with_icon);
}

String GloomkinModuleWorldState::GetBloodStonesText(bool with_icon, int32_t extra_amount) {
    return currencies.GetCurrencyText(kBloodstone, with_icon, extra_amount);
}
