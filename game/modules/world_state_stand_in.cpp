// The world state's values, quests and difficulty bounds until the saves subsystem builds it.
#include "game/modules/world_state_stand_in.h"

#include <string.h>

#include "framework/flow/game_settings.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/new_game_scaling.h"

namespace {

struct DifficultyRange {
    int32_t low = 1;
    int32_t high = 1;
};

DifficultyRange RangeOf(const Biome* biome) {
    DifficultyRange range;
    if (biome) {
        range.low = biome->key_values.GetKeyValueInteger("min_diff", 1);
        range.high = biome->key_values.GetKeyValueInteger("max_diff", 1);
    }
    return range;
}

// The world's first step in the dungeon at the easiest tier.
bool IsFirstDungeonQuest(int32_t world_time, int32_t tier, const Biome* biome) {
    return world_time <= 1 && tier == QUEST_TIER_EASY && biome && strcmp(biome->id.c_str(), "dungeon") == 0;
}

int32_t ScaleForNewGame(int32_t level, const Biome* biome, int32_t difficulty) {
    return static_cast<int32_t>(ScaleDifficultyForNewGameLevel(level, biome, static_cast<float>(difficulty)));
}

}  // namespace

void WorldStateStandIn::Reset(int32_t mode) {
    if (mode == kResetNewProfile || mode == kResetNewGame) {
        fixed_quest_ids.Clear();
        current_quests.DeleteAll();
        seed = 0;
        ironman = 0;
        time = 0;
        quests_completed = 0;
        completed_quests = "";
    }
    if (mode == kResetNewProfile) {
        new_game_level = 0;
        max_new_game_level = 0;
        bloodstones = 0;
    }
    selected_character = -1;
    for (float& hit_points : stored_hit_points) hit_points = 0.0f;
}

void WorldStateStandIn::AdvanceWorld(Quest*, bool, bool) { time++; }

Array<Quest*> WorldStateStandIn::GetQuests() const {
    Array<Quest*> list;
    for (int i = 0; i < current_quests.Count(); i++) list.Add(current_quests.GetQuest(i));
    return list;
}

void WorldStateStandIn::AddQuest(Quest* quest) {
    if (!quest) return;
    quest->world_index = current_quests.Count();
    current_quests.Add(quest);
}

Quest* WorldStateStandIn::AddFixedQuest(const char* id, const char* biome_id, bool has_boss, int32_t required_xp) {
    Quest* quest = new Quest();
    quest->id = id ? id : "";
    quest->biome = BiomeDatabase::GetBiome(biome_id);
    quest->has_boss = has_boss;
    quest->required_xp = required_xp;
    quest->length = 4;
    quest->seed = seed;
    quest->creation_time = time;
    AddQuest(quest);
    if (!IsFixedQuest(quest)) fixed_quest_ids.Add(quest->id);
    return quest;
}

bool WorldStateStandIn::IsFixedQuest(const Quest* quest) const {
    for (const String& id : fixed_quest_ids) {
        if (strcmp(id.c_str(), quest->id.c_str()) == 0) return true;
    }
    return false;
}

void WorldStateStandIn::ClearQuests() {
    Array<Quest*> kept;
    for (int i = 0; i < current_quests.Count(); i++) {
        Quest* quest = current_quests.GetQuest(i);
        if (quest && !quest->completed && IsFixedQuest(quest)) {
            kept.Add(quest);
        } else {
            delete quest;
        }
    }
    current_quests.items.Clear();
    for (Quest* quest : kept) AddQuest(quest);
}

Quest* WorldStateStandIn::FindQuestById(const char* id) const {
    if (!id) return nullptr;
    for (int i = 0; i < current_quests.Count(); i++) {
        Quest* quest = current_quests.GetQuest(i);
        if (quest && strcmp(quest->id.c_str(), id) == 0) return quest;
    }
    return nullptr;
}

bool WorldStateStandIn::HasCompletedQuest(const char* id) const {
    return id && strstr(completed_quests.c_str(), id) != nullptr;
}

int32_t WorldStateStandIn::CountOpenQuests(const Biome* biome, const Quest* excluded) const {
    int32_t count = 0;
    for (int i = 0; i < current_quests.Count(); i++) {
        const Quest* quest = current_quests.GetQuest(i);
        if (!quest || quest == excluded || quest->completed || quest->failed) continue;
        if (biome && quest->biome != biome) continue;
        count++;
    }
    return count;
}

int32_t WorldStateStandIn::GetQuestMinDifficulty(const Biome* biome, const Quest* quest, int32_t level) const {
    const DifficultyRange range = RangeOf(biome);
    const int32_t tier = Quest::GetDifficultyTier(quest);
    const float step = static_cast<float>(range.high - range.low) / 3.0f;
    int32_t difficulty = static_cast<int32_t>(static_cast<float>(range.low) + step * static_cast<float>(tier - 1));
    if (IsFirstDungeonQuest(time, tier, biome) && difficulty > 1) difficulty = 1;
    return ScaleForNewGame(level, biome, difficulty);
}

int32_t WorldStateStandIn::GetQuestMaxDifficulty(const Biome* biome, const Quest* quest, int32_t level) const {
    const DifficultyRange range = RangeOf(biome);
    const int32_t tier = Quest::GetDifficultyTier(quest);
    const float step = static_cast<float>(range.high - range.low) / 3.0f;
    int32_t difficulty = static_cast<int32_t>(static_cast<float>(range.low) + step * static_cast<float>(tier));
    if (tier < QUEST_TIER_HARD) {
        const float margin = GameSettings::Instance().GetFloat("DIFF_LEVEL_MARGIN", 0.2f);
        difficulty = static_cast<int32_t>(static_cast<float>(difficulty) - margin * step);
    }
    if (IsFirstDungeonQuest(time, tier, biome) && difficulty > 2) difficulty = 2;
    return ScaleForNewGame(level, biome, difficulty);
}

int32_t WorldStateStandIn::SpendBloodStones(int32_t amount) {
    if (amount <= 0) return 0;
    const int32_t spent = amount < bloodstones ? amount : bloodstones;
    bloodstones -= spent;
    return spent;
}
