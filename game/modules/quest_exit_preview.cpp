// The quest map shown at a level exit, drawn by the interaction prompt of an exit.
#include "game/modules/quest_exit_preview.h"

#include "framework/screens/screen.h"
#include "game/modules/player_data_base.h"
#include "game/modules/quest_structure_module.h"

void DrawQuestExitPreview(GloomkinModuleQuestStructure* network, int32_t next_level, SOActor* activator,
                          float alpha) {
    if (!network) return;
    Screen* stage_screen = Screen::FindScreen("Stage");
    UIComp* comp = stage_screen ? stage_screen->GetComp(kQuestExitPreviewComponent) : nullptr;
    if (!comp) return;
    network->DrawQuestMap(comp, 1, next_level, FindActorPlayerData(activator), alpha);
}
