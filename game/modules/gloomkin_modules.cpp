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

void GloomkinModuleLoot::GrantRandomPerk(SOActor* actor, const Array<AffixType*>& excluded, int32_t rarity) {
    PerkGrant grant;
    grant.actor.Set(actor);
    for (const AffixType* type : excluded) grant.excluded.Add(type);
    grant.rarity = rarity;
    perk_grants.Add(grant);
}

void GloomkinModuleLoot::DropCoins(SOActor* source, SOActor* killer, int32_t amount, float multiplier) {
    CoinDrop drop;
    drop.source.Set(source);
    drop.killer.Set(killer);
    drop.amount = amount;
    drop.multiplier = multiplier;
    coin_drops.Add(drop);
}
