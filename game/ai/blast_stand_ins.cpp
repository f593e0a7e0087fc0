#include "game/ai/blast_stand_ins.h"

#include "game/modules/gloomkin_game.h"

bool& BlastTrapSwitch() { return GloomkinGame::Instance().hazards_active; }

