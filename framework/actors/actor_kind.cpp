#include "framework/actors/actor_kind.h"

#include <cstring>

namespace {

const char* const kActorKindNames[] = {"PLAYER", "UNIT",    "COLLECTIBLE", "BREAKABLE", "PROJECTILE",
                                       "THROWN_SKULL", "TRAP", "TRIGGER_AREA", "EXPLOSIVE", "OBSTACLE"};

}  // namespace

int32_t GetActorKindByName(const char* name) {
    if (!name) return ACTOR_KIND_NONE;
    for (int i = 0; i < 10; i++) {
        if (strcmp(kActorKindNames[i], name) == 0) return i + 1;
    }
    return ACTOR_KIND_NONE;
}
