#include "game/ai/ai_drawing.h"

#include "engine/core/array.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/stage.h"
#include "game/ai/ai_debug_drawing.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/gloomkin_game.h"

void DrawAIStates(Stage* stage) {
    for (int i = 0; stage && i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!actor || !SOActor::HasGloomkinAIState(actor)) continue;
        if (ActorAIBase* ai = dynamic_cast<ActorAIBase*>(actor->GetAI())) ai->DrawEffects(actor);
    }
}

void DrawUnitAIClusterExtras(int32_t render_pass) {
    Array<SOActor*> units;
    GloomkinGame::GetActorsOfKind(CobaltfernFramework::Instance().main_stage, ACTOR_KIND_UNIT, &units);
    for (SOActor* unit : units) {
        if (ActorAIBase* ai = dynamic_cast<ActorAIBase*>(unit->GetAI())) ai->DrawLayer(unit, render_pass, 0);
    }
}

void DrawStageAIDebug(Stage* stage) {
    // The actor cache's tracked actors (those that got a status effect on this stage) get their
    // collider outlines drawn.
    const GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache;
    DrawAIDebug(stage, cache ? &cache->affected_actors : nullptr);
}
