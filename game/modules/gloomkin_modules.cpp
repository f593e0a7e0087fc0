// The parts of the game modules that are more than declarations.
#include "game/modules/gloomkin_modules.h"

#include <stdlib.h>

#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"

SOActor* GloomkinModuleLoot::CreateRandomTreasure(Stage* stage, const Array<ActorType*>& blocked,
                                                 const vec3_t& position, float angle) {
    if (!stage) return nullptr;
    Array<ActorType*> allowed;
    for (const char* name : kTreasureTypes) {
        ActorType* type = ActorType::GetLoadedActorType(name);
        bool is_blocked = false;
        for (int i = 0; i < blocked.Count() && !is_blocked; i++) is_blocked = blocked[i] == type;
        if (type && !is_blocked) allowed.Add(type);
    }
    if (allowed.Count() == 0) return nullptr;
    ActorType* type = allowed[rand() % allowed.Count()];
    return stage->CreateActor(type, position, angle);
}

void GloomkinModuleLoot::DropReward(SOActor* at, SOActor* for_actor, int32_t count) {
    RewardDrop drop;
    drop.at.Set(at);
    drop.for_actor.Set(for_actor);
    drop.count = count;
    reward_drops.Add(drop);
}
