// The kinds of actor the game's AI state tells apart (SOActor::GetActorKind answers one) and
// their names in content.
#pragma once

#include <cstdint>

// Actor kinds, stored in GloomkinAIState::actor_kind.
enum ActorKind : int32_t {
    ACTOR_KIND_NONE = 0,
    ACTOR_KIND_PLAYER = 1,
    ACTOR_KIND_UNIT = 2,
    ACTOR_KIND_COLLECTIBLE = 3,
    ACTOR_KIND_BREAKABLE = 4,
    ACTOR_KIND_PROJECTILE = 5,
    ACTOR_KIND_THROWN_SKULL = 6,
    ACTOR_KIND_TRAP = 7,
    ACTOR_KIND_TRIGGER_AREA = 8,
    ACTOR_KIND_EXPLOSIVE = 9,
    ACTOR_KIND_OBSTACLE = 10,
};

// The kind named exactly ("PLAYER" .. "OBSTACLE"); null or any other text gives 0.
int32_t GetActorKindByName(const char* name);
