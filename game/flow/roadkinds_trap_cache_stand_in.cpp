#include "game/flow/roadkinds_trap_cache_stand_in.h"

#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/stage/stage.h"

namespace {

// The trap list of the stage step it was gathered in.
struct TrapCache {
    Array<StageObjectHandle> traps;
    const Stage* gathered_stage = nullptr;
    int32_t gathered_step = -1;
    uint32_t gathered_time = 0;
};

TrapCache& Cache() {
    static TrapCache cache;
    return cache;
}

}  // namespace

const Array<StageObjectHandle>* GetRoadkindsTrapHandlesStandIn(Stage* stage) {
    TrapCache& cache = Cache();
    if (!stage) return nullptr;
    if (stage == cache.gathered_stage && stage->step_counter == cache.gathered_step &&
        stage->stage_time == cache.gathered_time) {
        return &cache.traps;
    }
    cache.traps.Clear();
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!actor || SOActor::GetActorKind(actor) != ACTOR_KIND_TRAP) continue;
        StageObjectHandle handle;
        handle.Set(actor);
        cache.traps.Add(handle);
    }
    cache.gathered_stage = stage;
    cache.gathered_step = stage->step_counter;
    cache.gathered_time = stage->stage_time;
    return &cache.traps;
}

void ClearRoadkindsTrapHandlesStandIn() { Cache() = TrapCache(); }
