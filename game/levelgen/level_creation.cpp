// The level creation pipeline.
#include "game/levelgen/level_generator.h"

void LevelGenerator::GenerateAndEnter(Stage*, const LevelInstructions& instructions) { current = instructions; }

void LevelGenerator::PopulateStage(Stage*) {}

void LevelGenerator::SetUpLighting(Stage*) {}

void LevelGenerator::ApplyBiomeFog(Stage*) {}

int32_t LevelGenerator::CountOpenCells(Stage*) { return 0; }

bool LevelGenerator::IsCryptStart(Stage*) { return false; }

SOMarker* LevelGenerator::GetPlayerStartMarker(Stage*, int32_t) { return nullptr; }

void LevelGenerator::PlaceTreasure(Stage*, StageObject*) {}
