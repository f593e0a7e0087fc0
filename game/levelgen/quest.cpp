// Quests: the saved record and the values the game derives from it.
#include "game/levelgen/quest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/key_value.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/services/game_settings.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/new_game_scaling.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/story.h"

namespace {

// lo + (r mod (hi - lo + 1)) over the generator's next raw output, in unsigned arithmetic; no
// draw when the bounds are equal. The bounds may come in either order.
int32_t DrawInRange(MersenneTwister* random, int32_t a, int32_t b) {
    const int32_t lo = std::min(a, b);
    const int32_t hi = std::max(a, b);
    if (lo == hi) return lo;
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    const uint32_t r = random->Next();
    // A span of 2^32 wraps to 0: every output is already in range.
    const uint32_t offset = span == 0 ? r : r % span;
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
}

int32_t BiomeInteger(const Biome* biome, const char* key, int32_t default_value) {
    return biome ? biome->key_values.GetKeyValueInteger(key, default_value) : default_value;
}

float BiomeFloat(const Biome* biome, const char* key, float default_value) {
    return biome ? biome->key_values.GetKeyValueFloat(key, default_value) : default_value;
}

bool IsBiome(const Biome* biome, const char* id) { return biome && strcmp(biome->id.c_str(), id) == 0; }

int32_t NewGameLevel() {
    const QuestWorldServices& services = GetQuestWorldServices();
    return services.new_game_level ? services.new_game_level() : 0;
}

int32_t MaxNewGameLevel() {
    const QuestWorldServices& services = GetQuestWorldServices();
    return services.max_new_game_level ? services.max_new_game_level() : 0;
}

// Without the world state the bounds are the biome's own difficulty range.
int32_t QuestMinDifficulty(const Biome* biome, const Quest* quest, int32_t new_game_level) {
    const QuestWorldServices& services = GetQuestWorldServices();
    if (services.quest_min_difficulty) return services.quest_min_difficulty(biome, quest, new_game_level);
    return BiomeInteger(biome, "min_diff", 1);
}

int32_t QuestMaxDifficulty(const Biome* biome, const Quest* quest, int32_t new_game_level) {
    const QuestWorldServices& services = GetQuestWorldServices();
    if (services.quest_max_difficulty) return services.quest_max_difficulty(biome, quest, new_game_level);
    return BiomeInteger(biome, "max_diff", 1);
}

}  // namespace

QuestWorldServices& GetQuestWorldServices() {
    static QuestWorldServices services;
    return services;
}

Quest::Quest() : instructions_template(new LevelInstructions()) {
    std::random_device device;
    random.Seed(device());
}

Quest::~Quest() {
    delete story;
    for (Story* forgotten : forgotten_stories) delete forgotten;
    delete instructions_template;
}

void Quest::ResetSavedFields() {
    current_level = 0;
    starting_level = 0;
    length = 0;
    difficulty = 0;
    seed = 0;
    required_xp = 0;
    required_coins = 0;
    creation_time = 0;
    max_age = 0;
    biome = nullptr;
    id = "";
    stories_source = "quest_stories.xml";
    forced_level = "";
    seen = false;
    started = false;
    completed = false;
    has_boss = false;
    failed = false;
    repeating = false;
    increase_new_game = false;
    complete_screen = "Success";
    required_condition = "";
    forced_feature = "";
    world_index = -1;
    tier = QUEST_TIER_UNSET;
    retries = 0;
}

void Quest::SaveToKeyValues() {
    KeyValueStore& store = key_values;
    store.Clear();
    store.SetKeyValueInteger("QLENGTH", length);
    store.SetKeyValueInteger("QDIFF", difficulty);
    store.SetKeyValueInteger("QSEED", seed);
    // A quest without a biome saves an empty id, which loads back as no biome.
    store.SetKeyValueString("QBIOME", biome ? biome->id.c_str() : "");
    store.SetKeyValueString("QUEST_ID", id.c_str());
    store.SetKeyValueInteger("WORLD_INDEX", world_index);
    store.SetKeyValueInteger("QSTARTING_LEVEL", starting_level);
    store.SetKeyValueInteger("QCURRENT_LEVEL", current_level);
    store.SetKeyValueBoolean("QSTARTED", started);
    store.SetKeyValueBoolean("QSEEN", seen);
    store.SetKeyValueBoolean("HAS_BOSS", has_boss);
    store.SetKeyValueBoolean("INCREASE_NG", increase_new_game);
    store.SetKeyValueString("COMPLETE_SCR", complete_screen.c_str());
    store.SetKeyValueInteger("REQUIRED_XP", required_xp);
    store.SetKeyValueInteger("REQUIRED_COIN", required_coins);
    store.SetKeyValueBoolean("COMPLETED", completed);
    store.SetKeyValueBoolean("FAILED", failed);
    store.SetKeyValueInteger("CREATION_TIME", creation_time);
    store.SetKeyValueInteger("MAX_AGE", max_age);
    store.SetKeyValueString("STORIES_SOURCE", stories_source.c_str());
    store.SetKeyValueString("FORCED_LEVEL", forced_level.c_str());
    store.SetKeyValueInteger("MACRO_DIFF", tier);
    store.SetKeyValueString("required_condition", required_condition.c_str());
    store.SetKeyValueString("forced_feature", forced_feature.c_str());
    store.SetKeyValueBoolean("repeating", repeating);
    store.SetKeyValueInteger("retries", retries);
    // The store is the quest's save form: every value goes to the profile.
    store.SetFlagOnAll(KEY_VALUE_FLAG_PERSISTENT, true);
}

void Quest::LoadFromKeyValues() {
    ResetSavedFields();
    const KeyValueStore& store = key_values;
    current_level = store.GetKeyValueInteger("QCURRENT_LEVEL", 1);
    starting_level = store.GetKeyValueInteger("QSTARTING_LEVEL", 1);
    length = store.GetKeyValueInteger("QLENGTH", 1);
    difficulty = store.GetKeyValueInteger("QDIFF", 1);
    seed = store.GetKeyValueInteger("QSEED", 1);
    required_xp = store.GetKeyValueInteger("REQUIRED_XP", 0);
    required_coins = store.GetKeyValueInteger("REQUIRED_COIN", 0);
    creation_time = store.GetKeyValueInteger("CREATION_TIME", 0);
    max_age = store.GetKeyValueInteger("MAX_AGE", 0);
    // An id the database does not hold leaves no biome (the database logs the id).
    biome = BiomeDatabase::GetBiome(store.GetKeyValueString("QBIOME", ""));
    id = store.GetKeyValueString("QUEST_ID", "");
    stories_source = store.GetKeyValueString("STORIES_SOURCE", "");
    forced_level = store.GetKeyValueString("FORCED_LEVEL", "");
    seen = store.GetKeyValueBoolean("QSEEN", false);
    started = store.GetKeyValueBoolean("QSTARTED", false);
    completed = store.GetKeyValueBoolean("COMPLETED", false);
    has_boss = store.GetKeyValueBoolean("HAS_BOSS", false);
    failed = store.GetKeyValueBoolean("FAILED", false);
    repeating = store.GetKeyValueBoolean("repeating", false);
    increase_new_game = store.GetKeyValueBoolean("INCREASE_NG", false);
    complete_screen = store.GetKeyValueString("COMPLETE_SCR", "Success");
    required_condition = store.GetKeyValueString("required_condition", "");
    forced_feature = store.GetKeyValueString("forced_feature", "");
    world_index = store.GetKeyValueInteger("WORLD_INDEX", 0);
    tier = store.GetKeyValueInteger("MACRO_DIFF", 0);
    retries = store.GetKeyValueInteger("retries", 0);
}

void Quest::InitRandom(int32_t new_seed, int32_t lowest_difficulty, int32_t highest_difficulty) {
    random.Seed(static_cast<uint32_t>(new_seed));
    ResetSavedFields();
    length = 4;
    difficulty = DrawInRange(&random, lowest_difficulty, highest_difficulty);
    seed = new_seed;
    current_level = 0;
    starting_level = 0;
    started = false;
    completed = false;
    failed = false;
    max_age = 3;

    Array<Biome*> unlocked;
    BiomeDatabase::GetBiomes(&unlocked, false);
    if (unlocked.Count() == 0) {
        // Nothing to pick from: the quest stays without a biome until its caller gives it one.
        SERVICE_LOG(1, "Quest::InitRandom: no unlocked biome for quest with seed %d", new_seed);
        return;
    }
    biome = unlocked[DrawInRange(&random, 0, unlocked.Count() - 1)];
}

void Quest::UpdateFromStaticQuest(const Quest& static_quest) {
    complete_screen = static_quest.complete_screen;
    required_xp = static_quest.required_xp;
    required_coins = static_quest.required_coins;
    increase_new_game = NewGameLevel() == MaxNewGameLevel() ? static_quest.increase_new_game : false;
}

int32_t Quest::GetBaseDifficulty() const {
    const int32_t minimum = BiomeInteger(biome, "min_diff", 1);
    MersenneTwister generator;
    generator.Seed(static_cast<uint32_t>(GetSeed()));
    int32_t lo = 0;
    int32_t hi = 0;
    if (strcmp(forced_feature.c_str(), "ENDLESS_CHALLENGE") == 0) {
        lo = hi = QuestMaxDifficulty(biome, this, 0);
    } else {
        const int32_t new_game_level = NewGameLevel();
        lo = QuestMinDifficulty(biome, this, new_game_level);
        hi = QuestMaxDifficulty(biome, this, new_game_level);
    }
    return std::max(DrawInRange(&generator, lo, hi), minimum);
}

int32_t Quest::GetLength() {
    int32_t levels = length;
    if (forced_level.IsEmpty() && !repeating) {
        double multiplier = 1.0;
        if (Story* quest_story = GetStory()) {
            KeyValueStore* merged = quest_story->GetMergedKeyValues();
            if (merged) {
                // Read as a decimal number; a text that is no number reads as 0.
                multiplier = atof(merged->GetKeyValueString("length_multiplier", "1.0"));
                delete merged;
            }
        }
        levels = static_cast<int32_t>(std::ceil(multiplier * levels));
    }
    if (creation_time <= 2 && GetDifficultyTier(this) <= QUEST_TIER_EASY && IsBiome(biome, "dungeon")) {
        levels = std::min(levels, 5);
        if (creation_time <= 1) levels = std::min(levels, 4);
    }
    const int32_t new_game_level = NewGameLevel();
    if (new_game_level >= 1) levels += GetExtraQuestLengthForNewGameLevel(new_game_level);
    // A quest without a level has no network to play: every quest has at least one.
    return std::max(levels, 1);
}

int32_t Quest::GetMaxHealingPlaces() {
    if (max_healing_places >= 0) return max_healing_places;
    int32_t on_paths = 999;
    const QuestWorldServices& services = GetQuestWorldServices();
    Array<int32_t> counts;
    if (services.count_healing_on_paths && services.count_healing_on_paths(&counts)) {
        on_paths = 0;
        for (int32_t count : counts) on_paths = std::max(on_paths, count);
    }
    int32_t in_story = 0;
    for (int32_t feature : GetStoryFeatures()) {
        if (feature == TIP_TYPE_HEALING) in_story++;
    }
    max_healing_places = std::min(in_story, on_paths);
    return max_healing_places;
}

int32_t Quest::GetBloodstoneReward() {
    if (has_boss || strcmp(id.c_str(), "TUTORIAL") == 0) return 0;
    GameSettings& settings = GameSettings::Instance();
    char setting[64];
    snprintf(setting, sizeof(setting), "GLOBAL_REWARD_MULTI_%s", GetDifficultyTierKey(this));
    const float tier_multiplier = settings.GetFloat(setting, 0.85f);
    const int32_t levels = GetLength();
    const float per_level = BiomeFloat(biome, "reward_multi", 20.0f);
    const int32_t healing = GetMaxHealingPlaces();
    const float fountain_multiplier = settings.GetFloat("FOUNTAIN_STONE_DECREASE_MULTI", 0.5f);
    const int32_t minimum = BiomeInteger(biome, "min_stones", 1);
    const float whole = tier_multiplier * (per_level * static_cast<float>(levels));
    const int32_t base = static_cast<int32_t>(std::floor(whole));
    const float fountains = per_level * static_cast<float>(healing) * fountain_multiplier;
    const int32_t reward = static_cast<int32_t>(std::ceil(static_cast<float>(base) - fountains));
    return std::max(minimum, reward);
}

int32_t Quest::GetDifficultyTier(const Quest* quest) { return quest && quest->tier > 0 ? quest->tier : 2; }

const char* Quest::GetDifficultyTierKey(const Quest* quest) {
    switch (quest ? quest->tier : QUEST_TIER_MEDIUM) {
        case QUEST_TIER_EASY:
            return "EASY";
        case QUEST_TIER_HARD:
            return "HARD";
        case QUEST_TIER_INSANE:
            return "INSANE";
        default:
            return "MEDIUM";
    }
}

String Quest::GetDifficultyTierText(const Quest* quest) {
    if (quest && quest->tier > QUEST_TIER_INSANE) return String("Medium");
    return LocalizationManager::GetTextById(GetDifficultyTierKey(quest));
}

void Quest::GetDifficultyColor(float rgba[4]) const {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    if (has_boss) {
        green = 0.0f;
    } else if (tier == QUEST_TIER_EASY) {
        red = 0.5f;
        blue = 0.5f;
    } else if (tier <= QUEST_TIER_MEDIUM) {
        blue = 0.5f;
    } else if (tier == QUEST_TIER_HARD) {
        green = 0.5f;
        blue = 0.5f;
    } else if (tier == QUEST_TIER_INSANE) {
        red = 0.5f;
    }
    rgba[0] = red;
    rgba[1] = green;
    rgba[2] = blue;
    rgba[3] = 1.0f;
}

Story* Quest::GetStory() {
    if (!story) story = GenerateQuestStory(this);
    return story;
}

void Quest::ResetStory() {
    if (story) forgotten_stories.Add(story);
    story = nullptr;
}

Array<int32_t> Quest::GetStoryFeatures() {
    Story* quest_story = GetStory();
    return quest_story ? quest_story->GetFeatures() : Array<int32_t>();
}

void Quest::GetWorldMapPosition(Screen* screen, float* x, float* y) const {
    float position_x = 0.0f;
    float position_y = 0.0f;
    const UIComp* comp = screen ? screen->GetComp(id.c_str()) : nullptr;
    if (comp) comp->GetScreenPosition(&position_x, &position_y);
    if (dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled() && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("static loc %.0f - %.0f", position_x, position_y);
    }
    if (x) *x = position_x;
    if (y) *y = position_y;
}
