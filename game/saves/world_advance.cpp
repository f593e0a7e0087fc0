// The world's day: the clock advances, stale quests leave the list, every current biome's list
// is topped up; and the quest list's bookkeeping (adding, finding, marking, awarding, bounds).
#include <stdint.h>
#include <string.h>

#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "framework/services/game_settings.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/new_game_scaling.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/world_gen_module.h"
#include "game/saves/world_state.h"

namespace {

// Quests older than this many days leave the list on a world advance.
constexpr int32_t kQuestAgeLimit = 2;
// A biome never asks for more open quests than this; a larger "num_quests" is a data error.
constexpr int32_t kMaxQuestsPerBiome = 100;

int32_t BiomeInteger(const Biome* biome, const char* key, int32_t default_value) {
    return biome ? biome->key_values.GetKeyValueInteger(key, default_value) : default_value;
}

int32_t Ordering(const Biome* biome) { return BiomeInteger(biome, "ordering_number", 0); }

// The highest ordering among the unlocked biomes; 0 when none is unlocked.
int32_t MaxUnlockedOrdering() {
    Array<Biome*> unlocked;
    BiomeDatabase::GetBiomes(&unlocked, false);
    int32_t highest = 0;
    for (int i = 0; i < unlocked.Count(); i++) {
        const int32_t ordering = Ordering(unlocked[i]);
        if (i == 0 || ordering > highest) highest = ordering;
    }
    return highest;
}

// The quest a run plays or is about to start; it must outlive its place in the list.
bool IsQuestInPlay(const Quest* quest) {
    const GloomkinGame& game = GloomkinGame::Instance();
    return quest == game.level_flow.current_quest || quest == game.pending_quest;
}

void Retire(Array<Quest*>* retired, Quest* quest) {
    if (quest && !retired->Contains(quest)) retired->Add(quest);
}

void RenumberQuests(QuestCollection* quests) {
    for (int i = 0; i < quests->Count(); i++) quests->GetQuest(i)->world_index = i;
}

// The world's first quests in the dungeon at the easiest tier stay low.
bool IsFirstDayDungeonQuest(int32_t world_time, int32_t tier, const Biome* biome) {
    return world_time <= 1 && tier == QUEST_TIER_EASY && biome && strcmp(biome->id.c_str(), "dungeon") == 0;
}

// The integer part, held inside the 32-bit range (a saved tier may be any number).
int32_t Truncate(float value) {
    if (value != value) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t ScaleForNewGame(int32_t new_game_level, const Biome* biome, int32_t value) {
    return Truncate(ScaleDifficultyForNewGameLevel(new_game_level, biome, static_cast<float>(value)));
}

// One third of the biome's difficulty span.
float TierStep(const Biome* biome) {
    const int32_t low = BiomeInteger(biome, "min_diff", 1);
    const int32_t high = BiomeInteger(biome, "max_diff", 1);
    return static_cast<float>(high - low) / 3.0f;
}

// The tier of the n-th quest a top-up adds: HARD, EASY, then MEDIUM.
int32_t TopUpTier(int32_t n) {
    if (n == 0) return QUEST_TIER_HARD;
    return n == 1 ? QUEST_TIER_EASY : QUEST_TIER_MEDIUM;
}

GloomkinModuleWorldGen* WorldGen() { return GloomkinGame::Instance().world_gen; }

// The list's entry that is this very quest; null for a quest the list does not hold.
Quest* ListEntry(const QuestCollection& quests, const Quest* quest) {
    for (int i = 0; quest && i < quests.Count(); i++) {
        if (quests.GetQuest(i) == quest) return quests.GetQuest(i);
    }
    return nullptr;
}

}  // namespace

void GloomkinModuleWorldState::AdvanceWorld(Quest*, bool count_completion, bool all_biomes) {
    SERVICE_LOG(0, "Advancing world...");
    if (count_completion) data.quests_completed++;
    data.time++;
    data.last_gear_level = GetAverageGearLevel();
    if (GloomkinModuleWorldGen* world_gen = WorldGen()) world_gen->AddStaticQuests();
    Array<Biome*> targets;
    BiomeDatabase::GetBiomes(&targets, all_biomes);
    const int32_t max_ordering = MaxUnlockedOrdering();
    int32_t min_level = data.max_difficulty - 1;
    if (data.time > 2 && min_level < 2) min_level = 2;
    RemoveOldQuests(min_level, kQuestAgeLimit, max_ordering);
    for (Biome* biome : targets) UpdateBiome(biome, max_ordering);
}

void GloomkinModuleWorldState::RenewAllBiomes() {
    const int32_t max_ordering = MaxUnlockedOrdering();
    Array<Biome*> unlocked;
    BiomeDatabase::GetBiomes(&unlocked, false);
    for (Biome* biome : unlocked) UpdateBiome(biome, max_ordering);
}

void GloomkinModuleWorldState::RemoveOldQuests(int32_t min_level, int32_t age_limit, int32_t max_ordering) {
    DeleteRetiredQuests(false);
    SERVICE_LOG(0, "Removing quests with level below %d and age limit %d...", min_level, age_limit);
    int32_t removed = 0;
    for (int i = quests.Count() - 1; i >= 0; i--) {
        Quest* quest = quests.GetQuest(i);
        const bool older_biome = Ordering(quest->biome) < max_ordering;
        const bool finished = quest->completed || quest->failed;
        // The day a loaded quest was made may be any number: the age is taken in 64 bits.
        const int64_t age = static_cast<int64_t>(data.time) - quest->creation_time;
        const bool fresh = quest->GetBaseDifficulty() >= min_level && age <= age_limit;
        if (older_biome || finished || fresh || !quest->id.IsEmpty()) continue;
        // A run may still play the quest: it is deleted once no run refers to it.
        quests.RemoveAt(i);
        Retire(&retired_quests, quest);
        removed++;
    }
    RenumberQuests(&quests);
    SERVICE_LOG(0, "Removed %d quests", removed);
}

void GloomkinModuleWorldState::UpdateBiome(Biome* biome, int32_t max_ordering) {
    if (!biome) return;
    const int32_t ordering = Ordering(biome);
    int32_t wanted = BiomeInteger(biome, "num_quests", 20);
    if (wanted < 0) wanted = 0;
    if (wanted > kMaxQuestsPerBiome) {
        SERVICE_POPUP(1, "Biome %s asks for %d quests; it gets %d", biome->id.c_str(), wanted, kMaxQuestsPerBiome);
        wanted = kMaxQuestsPerBiome;
    }
    const int32_t open = CountOpenQuests(biome, nullptr);
    if (ordering < max_ordering) {
        SERVICE_LOG(0, "Skipping old biome");
        return;
    }
    const int32_t needed = wanted - open;
    SERVICE_LOG(0, "Updating biome (time:%d) %s: %d/%d quests, Needs %d more", data.time, biome->id.c_str(), open,
                wanted, needed);
    GloomkinModuleWorldGen* world_gen = WorldGen();
    if (!world_gen) return;
    // The world generation adds each accepted quest to this list itself.
    for (int32_t n = 0; n < needed; n++) world_gen->AcceptNewQuest(0, TopUpTier(n), biome);
}

int32_t GloomkinModuleWorldState::GetQuestMinDifficulty(const Biome* biome, const Quest* quest,
                                                         int32_t new_game_level) const {
    const int32_t tier = Quest::GetDifficultyTier(quest);
    const float low = static_cast<float>(BiomeInteger(biome, "min_diff", 1));
    int32_t value = Truncate(TierStep(biome) * static_cast<float>(tier - 1) + low);
    if (IsFirstDayDungeonQuest(data.time, tier, biome) && value > 1) value = 1;
    return ScaleForNewGame(new_game_level, biome, value);
}

int32_t GloomkinModuleWorldState::GetQuestMaxDifficulty(const Biome* biome, const Quest* quest,
                                                         int32_t new_game_level) const {
    const int32_t tier = Quest::GetDifficultyTier(quest);
    const float step = TierStep(biome);
    const float low = static_cast<float>(BiomeInteger(biome, "min_diff", 1));
    int32_t value = Truncate(step * static_cast<float>(tier) + low);
    if (tier < QUEST_TIER_HARD) {
        const float margin = GameSettings::Instance().GetFloat("DIFF_LEVEL_MARGIN", 0.2f) * step;
        value = Truncate(static_cast<float>(value) - margin);
    }
    if (IsFirstDayDungeonQuest(data.time, tier, biome) && value > 2) value = 2;
    return ScaleForNewGame(new_game_level, biome, value);
}

void GloomkinModuleWorldState::AwardQuest(Quest* quest, bool update_records, bool run, bool reward) {
    last_quest_reward = 0;
    if (quest && update_records) {
        const int32_t difficulty = quest->GetBaseDifficulty();
        if (difficulty > data.max_difficulty) data.max_difficulty = difficulty;
        if (difficulty > data.max_difficulty_career) data.max_difficulty_career = difficulty;
        if (!quest->id.IsEmpty() && !quest->repeating) data.completed_quests.AppendFormat(",%s", quest->id.c_str());
    }
    if (run && !reward) return;
    const int32_t amount = quest ? quest->GetBloodstoneReward() : 0;
    last_quest_reward = amount;
    currencies.ChangeCurrency("BLOODSTONE", amount);
    data.career_points += amount;
    world_stats.bloodstones += amount;
}

void GloomkinModuleWorldState::CompleteStaticQuests(Biome* biome) {
    GloomkinModuleWorldGen* world_gen = WorldGen();
    if (!biome || !world_gen) return;
    const DMArray* array = DataManager::GetProgramInstance().GetArray(biome->file.c_str(), "static_quests");
    const int count = array ? array->GetNodeCount() : 0;
    for (int i = 0; i < count; i++) {
        Quest* built = world_gen->CreateStaticQuest(array->GetNodeAt(i));
        // A node without an id is a quest of its own, not any generated quest (they have none).
        Quest* existing = built->id.IsEmpty() ? nullptr : FindQuestById(built->id.c_str());
        if (existing) {
            delete built;
            existing->completed = true;
            AwardQuest(existing, true, false, true);
            continue;
        }
        built->seen = true;
        built->started = true;
        built->completed = true;
        AddQuest(built);
        AwardQuest(built, true, false, true);
    }
}

void GloomkinModuleWorldState::AddQuest(Quest* quest) {
    if (!quest) return;
    quest->world_index = quests.Count();
    quests.Add(quest);
}

Quest* GloomkinModuleWorldState::AddCompletedQuest(const char* id, const char* biome_id, bool has_boss,
                                                   int32_t required_xp) {
    Quest* quest = new Quest();
    quest->id = id ? id : "";
    quest->biome = BiomeDatabase::GetBiome(biome_id);
    quest->has_boss = has_boss;
    quest->required_xp = required_xp;
    quest->seen = true;
    quest->started = true;
    quest->completed = true;
    AddQuest(quest);
    AwardQuest(quest, true, false, true);
    return quest;
}

void GloomkinModuleWorldState::ClearQuests() {
    DeleteRetiredQuests(false);
    for (int i = 0; i < quests.Count(); i++) {
        Quest* quest = quests.GetQuest(i);
        if (IsQuestInPlay(quest)) {
            Retire(&retired_quests, quest);
        } else {
            delete quest;
        }
    }
    quests.items.Clear();
}

int32_t GloomkinModuleWorldState::CountOpenQuests(const Biome* biome, const Quest* excluded) const {
    int32_t count = 0;
    for (int i = 0; i < quests.Count(); i++) {
        const Quest* quest = quests.GetQuest(i);
        if (quest == excluded || quest->completed || quest->failed) continue;
        if (biome && quest->biome != biome) continue;
        count++;
    }
    return count;
}

Array<Quest*> GloomkinModuleWorldState::GetQuests() const {
    Array<Quest*> list;
    for (int i = 0; i < quests.Count(); i++) list.Add(quests.GetQuest(i));
    return list;
}

Quest* GloomkinModuleWorldState::GetQuestByWorldIndex(const Quest& record) const {
    return quests.GetQuest(record.world_index);
}

// An empty id names no quest: generated quests carry none, and a static quest without id must
// not be taken for one of them.
Quest* GloomkinModuleWorldState::FindQuestById(const char* id) const {
    if (!id || !*id) return nullptr;
    for (int i = 0; i < quests.Count(); i++) {
        Quest* quest = quests.GetQuest(i);
        if (strcmp(quest->id.c_str(), id) == 0) return quest;
    }
    return nullptr;
}

Quest* GloomkinModuleWorldState::FindCompletedQuestById(const char* id) const {
    if (!id || !*id) return nullptr;
    for (int i = 0; i < quests.Count(); i++) {
        Quest* quest = quests.GetQuest(i);
        if (quest->completed && strcmp(quest->id.c_str(), id) == 0) return quest;
    }
    return nullptr;
}

bool GloomkinModuleWorldState::IsQuestIdCompleted(const char* id) const {
    return id && *id && strstr(data.completed_quests.c_str(), id) != nullptr;
}

bool GloomkinModuleWorldState::IsQuestIdNew(const char* id) const {
    if (!id || !*id || strstr(data.unlocks.c_str(), id)) return false;
    return strstr(data.perma_unlocks.c_str(), id) == nullptr;
}

void GloomkinModuleWorldState::SetQuestStarted(Quest* quest) {
    if (Quest* entry = ListEntry(quests, quest)) entry->started = true;
}

void GloomkinModuleWorldState::SetQuestSeen(Quest* quest) {
    if (Quest* entry = ListEntry(quests, quest)) entry->seen = true;
}

void GloomkinModuleWorldState::MarkQuestCompleted(Quest* quest) {
    Quest* entry = ListEntry(quests, quest);
    if (entry && !entry->repeating) entry->completed = true;
}

void GloomkinModuleWorldState::MarkQuestFailed(Quest* quest) {
    Quest* entry = ListEntry(quests, quest);
    if (entry && !entry->repeating) entry->failed = true;
}

void GloomkinModuleWorldState::GenerateQuestStories() {
    for (int i = 0; i < quests.Count(); i++) quests.GetQuest(i)->GetStory();
}

void GloomkinModuleWorldState::DeleteRetiredQuests(bool all) {
    for (int i = retired_quests.Count() - 1; i >= 0; i--) {
        Quest* quest = retired_quests[i];
        if (!all && IsQuestInPlay(quest)) continue;
        retired_quests.RemoveAt(i);
        delete quest;
    }
}
