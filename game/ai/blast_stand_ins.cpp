#include "game/ai/blast_stand_ins.h"

#include "game/modules/gloomkin_game.h"

bool& BlastTrapSwitch() { return GloomkinGame::Instance().hazards_active; }

int& BlastHealthBarRefreshes() {
    static int count = 0;
    return count;
}

void BlastRefreshEnemyHealthBar(SOActor* actor) {
    if (actor) BlastHealthBarRefreshes()++;
}
