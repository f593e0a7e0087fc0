// Level generation's start-up loading, in the order its parts depend on each other.
#include "game/modules/level_generation_startup.h"

#include "framework/actors/actor_combat.h"
#include "framework/script/script_api_stage.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generation_hooks.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/wall_tile_assemblers.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/loot_base.h"
#include "game/modules/world_state_base.h"

namespace {

// The game core's world state; null before the program installs it (the answers below then
// give a world without a character, on its first day, with no completed quests).
const WorldStateBase* World() { return GloomkinGame::Instance().world_state; }

void AddDeveloperMarker(const char* text, const vec3_t& position, const float colour[4]) {
    if (GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap)
        minimap->AddDeveloperMarker(text, position, colour);
}

void AddTextMarker(const char* text, const vec3_t& position, const float colour[4]) {
    if (GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap)
        minimap->AddTextMarker(text, position, colour);
}

// The loot's random treasure. The loot makes its actors on the stage being played, where the
// level is generated; for another stage, or without a loot module, nothing is made (rather than
// a treasure on the wrong stage).
SOActor* CreateRandomTreasure(Stage* stage, const Array<ActorType*>& blocked, const vec3_t& position, float angle) {
    LootBase* loot = GloomkinGame::Instance().loot;
    if (!stage || stage != Stage::GetActive() || !loot) return nullptr;
    return loot->CreateTreasure(blocked, position, angle);
}

bool AnyPlayerHasCapability(int32_t capability) { return GloomkinGame::Instance().players.HasCapability(capability); }

int32_t CharacterSeed() { return World() ? World()->GetCharacterSeed() : -1; }

bool IsReturningToHub() { return GloomkinGame::Instance().return_to_hub; }

Quest* CurrentQuest() { return GloomkinGame::Instance().level_flow.current_quest; }

int32_t WorldDay() { return World() ? World()->GetWorldTime() : 0; }

// The healing counts of every path from the running network's first level.
bool CountHealingOnPaths(Array<int32_t>* counts) {
    GloomkinModuleQuestStructure* network = GloomkinGame::Instance().quest_structure;
    LevelInstructions* first = network ? network->GetFirstLevel() : nullptr;
    if (!first) return false;
    network->CountHealingOnPaths(first, counts);
    return true;
}

int32_t WorldNewGameLevel() { return World() ? World()->GetNewGameLevel() : 0; }

int32_t WorldMaxNewGameLevel() { return World() ? World()->GetMaxNewGameLevel() : 0; }

// Without a world state a quest's bounds are the biome's own range.
int32_t BiomeDifficulty(const Biome* biome, const char* key) {
    return biome ? biome->key_values.GetKeyValueInteger(key, 1) : 1;
}

int32_t WorldQuestMinDifficulty(const Biome* biome, const Quest* quest, int32_t level) {
    return World() ? World()->GetQuestMinDifficulty(biome, quest, level) : BiomeDifficulty(biome, "min_diff");
}

int32_t WorldQuestMaxDifficulty(const Biome* biome, const Quest* quest, int32_t level) {
    return World() ? World()->GetQuestMaxDifficulty(biome, quest, level) : BiomeDifficulty(biome, "max_diff");
}

const char* WorldCompletedQuests() { return World() ? World()->GetCompletedQuestsText() : ""; }

}  // namespace

void LoadBiomesAndLayouts() {
    BiomeDatabase::Load();
    CombatServices& combat = GetCombatServices();
    combat.unlocked_biome_count = &BiomeDatabase::CountUnlockedBiomes;
    combat.unlocked_biome_integer = &BiomeDatabase::GetUnlockedBiomeInteger;
}

void LevelGenerationStart() { LevelGenerator::Get().OnEngineOneTimeInitializationComplete(); }

void InstallLevelGenerationHooks() {
    LevelGenerationHooks& hooks = GetLevelGenerationHooks();
    hooks.add_developer_marker = &AddDeveloperMarker;
    hooks.add_text_marker = &AddTextMarker;
    hooks.create_random_treasure = &CreateRandomTreasure;
    hooks.any_player_has_capability = &AnyPlayerHasCapability;
    hooks.character_seed = &CharacterSeed;
    hooks.is_returning_to_hub = &IsReturningToHub;
    hooks.current_quest = &CurrentQuest;
    hooks.world_day = &WorldDay;
    QuestWorldServices& world = GetQuestWorldServices();
    world.count_healing_on_paths = &CountHealingOnPaths;
    world.new_game_level = &WorldNewGameLevel;
    world.max_new_game_level = &WorldMaxNewGameLevel;
    world.quest_min_difficulty = &WorldQuestMinDifficulty;
    world.quest_max_difficulty = &WorldQuestMaxDifficulty;
    BiomeDatabase::completed_quests = &WorldCompletedQuests;
    // Scripts place tileset wall tiles through the stage script API.
    GetScriptStageHooks().set_wall_tile_from_tileset = &SetWallTileFromTileset;
}

void RemoveLevelGenerationHooks() {
    GetLevelGenerationHooks() = LevelGenerationHooks();
    GetQuestWorldServices() = QuestWorldServices();
    BiomeDatabase::completed_quests = nullptr;
    GetScriptStageHooks() = ScriptStageHooks();
}

void UnloadBiomesAndLayouts() {
    LevelGenerator::Get().ResetInstructions();
    LevelGenerator::Get().ResetLayoutBag();
    CombatServices& combat = GetCombatServices();
    combat.unlocked_biome_count = nullptr;
    combat.unlocked_biome_integer = nullptr;
    BiomeDatabase::Clear();
}
