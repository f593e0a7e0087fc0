#include "game/flow/roadkinds_trap_cache_stand_in.h"

#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/stage/stage.h"

const Array<StageObjectHandle>* GetRoadkindsTrapHandlesStandIn(Stage* stage) {
    static Array<StageObjectHandle> traps;
    static const Stage* gathered_stage = nullptr;
    static int32_t gathered_step = -1;
    static uint32_t gathered_time = 0;
    if (!stage) return nullptr;
    if (stage == gathered_stage && stage->step_counter == gathered_step && stage->stage_time == gathered_time) {
        return &traps;
    }
    traps.Clear();
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!actor || SOActor::GetActorKind(actor) != ACTOR_KIND_TRAP) continue;
        StageObjectHandle handle;
        handle.Set(actor);
        traps.Add(handle);
    }
    gathered_stage = stage;
    gathered_step = stage->step_counter;
    gathered_time = stage->stage_time;
    return &traps;
}
