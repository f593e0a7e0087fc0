// Level detailing.
#include "game/levelgen/level_detailing.h"

void LevelGenerationDetailing::OnEngineOneTimeInitializationComplete() { initialized = true; }

void LevelGenerationDetailing::PlaceDetails(Stage*, const LevelInstructions&) {}

DetailEntry* LevelGenerationDetailing::ChooseEntry(const char*, const DetailArea&) { return nullptr; }
