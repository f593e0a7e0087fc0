// Level generation's start-up loading, in the order its parts depend on each other.
#include "game/modules/level_generation_startup.h"

#include "framework/actors/actor_combat.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"

void LoadBiomesAndLayouts() {
    BiomeDatabase::Load();
    CombatServices& combat = GetCombatServices();
    combat.unlocked_biome_count = &BiomeDatabase::CountUnlockedBiomes;
    combat.unlocked_biome_integer = &BiomeDatabase::GetUnlockedBiomeInteger;
}

void LevelGenerationStart() { LevelGenerator::Get().OnEngineOneTimeInitializationComplete(); }

void UnloadBiomesAndLayouts() {
    LevelGenerator::Get().ResetInstructions();
    LevelGenerator::Get().ResetLayoutBag();
    CombatServices& combat = GetCombatServices();
    combat.unlocked_biome_count = nullptr;
    combat.unlocked_biome_integer = nullptr;
    BiomeDatabase::Clear();
}
