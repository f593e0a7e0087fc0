// World generation: the world's resets, its random quests and the biomes' static quests.
#include "game/modules/world_gen_module.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <random>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/profile_services.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_stand_ins.h"
#include "game/modules/world_state_base.h"

namespace {

constexpr int32_t kMissingNumber = 99999;

void DebugPrint(const char* text) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("%s", text);
}

const char* Text(const DMNode* node, const char* key, const char* fallback) {
    const char* value = node->GetValue(key);
    return value ? value : fallback;
}

int32_t Number(const DMNode* node, const char* key, int32_t fallback) {
    const char* value = node->GetValue(key);
    return value ? atoi(value) : fallback;
}

bool Flag(const DMNode* node, const char* key) {
    const char* value = node->GetValue(key);
    return value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
}

uint32_t SecondsSinceEpoch() { return static_cast<uint32_t>(::time(nullptr)); }

bool g_has_fixed_world_seed = false;
uint32_t g_fixed_world_seed = 0;

}  // namespace

void GloomkinModuleWorldGen::SetFixedWorldSeed(uint32_t seed) {
    g_has_fixed_world_seed = true;
    g_fixed_world_seed = seed;
}

bool GloomkinModuleWorldGen::GetFixedWorldSeed(uint32_t* seed) {
    if (g_has_fixed_world_seed && seed) *seed = g_fixed_world_seed;
    return g_has_fixed_world_seed;
}

GloomkinModuleWorldGen::GloomkinModuleWorldGen(GloomkinGame* owner) : game(owner) {
    random.Seed(std::random_device()());
}

WorldStateBase* GloomkinModuleWorldGen::WorldState() const { return game ? game->world_state : nullptr; }

void GloomkinModuleWorldGen::OnProfileCreated() { Reset(WorldStateBase::kResetFull); }

void GloomkinModuleWorldGen::OnStageLoaded(Stage*) {}

void GloomkinModuleWorldGen::OnInit() { random.Seed(SecondsSinceEpoch()); }

void GloomkinModuleWorldGen::Reset(int32_t mode) {
    DebugPrint("Starting GloomkinModuleWorldGen::Reset...");
    if (Profile* profile = Profile::GetCurrent()) {
        profile->RemoveArray("saved_quest");
        ProfileServicesSaveProfiles();
        profile->RemoveArray("player_stash");
        if (mode == WorldStateBase::kResetNewGame) profile->RemoveArray("hub_dialogues");
    } else {
        ProfileServicesSaveProfiles();
    }
    if (WorldStateBase* world = WorldState()) {
        world->ResetWorldState(mode);
        const int32_t world_seed = g_has_fixed_world_seed
                                       ? static_cast<int32_t>(g_fixed_world_seed % 2000000000u)
                                       : (rand() % 20001) + static_cast<int32_t>(SecondsSinceEpoch()) - 10000;
        world->SetWorldSeed(world_seed);
        random.Seed(static_cast<uint32_t>(world_seed));
        world->SetIronman(1);
        if (mode == WorldStateBase::kResetNewGame) world->AddCompletedQuest("TUTORIAL", "dungeon", false, 0);
        if (mode == WorldStateBase::kResetFull || mode == WorldStateBase::kResetNewGame) RegenerateQuests();
        DebugPrint("GloomkinModuleWorldGen::Reset SaveWorldState");
        world->SaveWorldState();
    }
    DebugPrint("Ending GloomkinModuleWorldGen::Reset...");
}

void GloomkinModuleWorldGen::RegenerateQuests() {
    WorldStateBase* world = WorldState();
    if (!world) return;
    world->ClearQuests();
    AddStaticQuests();
    world->AdvanceWorld(nullptr, false, false);
}

Quest* GloomkinModuleWorldGen::AcceptNewQuest(int32_t, int32_t tier, Biome* biome) {
    Quest* quest = new Quest();
    quest->InitRandom(static_cast<int32_t>(random.Next() & 0x7fffffffu), 0, 0);
    quest->tier = tier;
    if (biome) {
        quest->biome = biome;
    } else {
        Array<Biome*> unlocked;
        BiomeDatabase::GetUnlockedBiomes(&unlocked);
        if (unlocked.Count() == 0) {
            // No biome to send the players to: no quest is offered.
            if (dr && dr->DR_Log) dr->DR_Log(1, "No unlocked biome for a new quest; none is offered.");
            delete quest;
            return nullptr;
        }
        // From the module's own generator, as the quest's seed: the same world offers the same
        // biomes however many draws the shared rand() saw.
        quest->biome = unlocked[static_cast<int32_t>(random.Next() % static_cast<uint32_t>(unlocked.Count()))];
    }
    WorldStateBase* world = WorldState();
    if (world) quest->creation_time = world->GetWorldTime();
    String title;
    if (Story* story = quest->GetStory()) StoryElement::ComposeText(story->GetElement("title"), &title);
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("accepted quest %s ", title.c_str());
    if (world) world->AddQuest(quest);
    return quest;
}

Quest* GloomkinModuleWorldGen::CreateStaticQuest(const DMNode* node) {
    Quest* quest = new Quest();
    if (!node) return quest;
    quest->biome = BiomeDatabase::GetBiome(node->GetValue("biome"));
    quest->difficulty = Number(node, "difficulty", kMissingNumber);
    quest->tier = Number(node, "macro_difficulty", kMissingNumber);
    quest->required_xp = Number(node, "required_xp", kMissingNumber);
    quest->required_coins = Number(node, "coin_required", kMissingNumber);
    const int32_t length_min = Number(node, "length_min", 4);
    const int32_t length_max = Number(node, "length_max", 4);
    if (length_min == length_max) {
        quest->length = length_min;
    } else {
        const int32_t lower = length_min < length_max ? length_min : length_max;
        const int32_t upper = length_min < length_max ? length_max : length_min;
        const uint32_t span = static_cast<uint32_t>(upper - lower) + 1u;
        quest->length = lower + static_cast<int32_t>(random.Next() % span);
    }
    quest->starting_level = 0;
    quest->seed = static_cast<int32_t>(random.Next() % 20001u);
    quest->has_boss = Flag(node, "has_boss");
    const WorldStateBase* world = WorldState();
    quest->increase_new_game = Flag(node, "increase_max_ng_on_complete") && world &&
                               world->GetNewGameLevel() == world->GetMaxNewGameLevel();
    quest->complete_screen = Text(node, "complete_screen", "Success");
    quest->forced_level = Text(node, "forced_level", "");
    quest->stories_source = Text(node, "stories", "");
    quest->id = Text(node, "quest_id", "");
    quest->required_condition = Text(node, "required_condition", "");
    quest->forced_feature = Text(node, "forced_features", "");
    quest->repeating = Flag(node, "repeating_quest");
    return quest;
}

void GloomkinModuleWorldGen::AddStaticQuests() {
    WorldStateBase* world = WorldState();
    if (!world) return;
    Array<Biome*> biomes;
    BiomeDatabase::GetBiomes(&biomes, true);
    DataManager& data = DataManager::GetProgramInstance();
    for (Biome* biome : biomes) {
        const DMArray* array = data.GetArray(biome->file.c_str(), "static_quests");
        const int count = array ? array->GetNodeCount() : 0;
        for (int i = 0; i < count; i++) {
            Quest* quest = CreateStaticQuest(array->GetNodeAt(i));
            const bool completed_before = world->IsQuestIdCompleted(quest->id.c_str());
            if (completed_before && !quest->has_boss) {
                delete quest;
                continue;
            }
            if (Quest* existing = world->FindQuestById(quest->id.c_str())) {
                existing->UpdateFromStaticQuest(*quest);
                delete quest;
                continue;
            }
            if (strcmp(quest->required_condition.c_str(), "EMPTY_BIOME") == 0) {
                const bool occupied =
                    world->CountOpenQuests(quest->biome, nullptr) > 0 && world->GetNewGameLevel() < 1;
                if (occupied || !BiomeDatabase::IsBiomeUnlocked(quest->biome)) {
                    delete quest;
                    continue;
                }
            }
            if (completed_before) {
                quest->seen = true;
                quest->completed = true;
            }
            world->AddQuest(quest);
        }
    }
}
