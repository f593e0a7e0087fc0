#include "game/ai/ai_debug_drawing.h"

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/collider_model.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/stage.h"
#include "game/ai/gx_ai_player.h"
#include "game/modules/gloomkin_game.h"

namespace {

const int kKeyC = 67;

}  // namespace

void DrawAIDebug(Stage* stage, const Array<StageObjectHandle>* handles) {
    if (!stage || !CobaltfernFramework::Instance().settings.GetKeyValueBoolean("gloomkin_debug_draw", false)) return;
    AIPlayerManager& automatic = AIPlayerManager::Instance();
    if (automatic.IsEnabled()) {
        if (GXAIPlayer* player = dynamic_cast<GXAIPlayer*>(automatic.FindByName(GXAIPlayer::kName))) player->DebugDraw();
    }
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!actor || !SOActor::HasGloomkinAIState(actor)) continue;
        if (ActorAIBase* ai = dynamic_cast<ActorAIBase*>(actor->GetAI())) ai->DebugDraw(actor);
    }
    for (int i = 0; handles && i < handles->Count(); i++) {
        StageObject* object = static_cast<StageObject*>((*handles)[i].Get());
        if (!object || object->type != SO_TYPE_ACTOR) continue;
        SOActor* actor = static_cast<SOActor*>(object);
        if (const ColliderModel* collider = actor->collider.collider) {
            collider->DebugDraw(0xFFFF0000u, actor->transform.world_matrix);
        }
    }
}

bool HandleAIDebugKey(Stage* stage, const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN || event->key.key != kKeyC) return false;
    if (!dr || !dr->DR_IsDeveloperModeEnabled || !dr->DR_IsDeveloperModeEnabled()) return false;
    if (GloomkinGame::Instance().key_block) return false;
    if (stage && stage->key_values.GetKeyValueBoolean("is_hub", false)) return false;
    SOActor* exit = nullptr;
    if (stage && stage->query_service) {
        Tags tags;
        tags.AddTag("EXIT");
        ActorResultArray* found = stage->query_service->QueryActorsWithFlagsAndTags(0, tags);
        if (found && found->count > 0) exit = found->items[0];
        stage->query_service->ReleaseActorResultArray(found);
    }
    GloomkinGame::Instance().level_flow.SignalLevelComplete(exit, 1);
    return true;
}
