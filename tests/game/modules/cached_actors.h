// Tests' way to start play for actors as the running game does: the process's game core's actor
// cache lists each by its kind. The lists are emptied again when the object goes, so no test
// leaves actors in the cache behind it.
#pragma once

#include "game/modules/actor_cache_module.h"
#include "game/modules/gloomkin_game.h"

namespace test_support {

class CachedActors {
public:
    CachedActors() = default;
    CachedActors(const CachedActors&) = delete;
    CachedActors& operator=(const CachedActors&) = delete;
    ~CachedActors() { Cache().OnStageLeave(nullptr, nullptr); }

    // The actor (its kind already set) starts play: the cache hears of it.
    SOActor* Start(SOActor* actor) {
        Cache().OnActorGameStart(actor);
        return actor;
    }
    static GloomkinModuleActorCache& Cache() { return *GloomkinGame::Instance().actor_cache; }
};

}  // namespace test_support
