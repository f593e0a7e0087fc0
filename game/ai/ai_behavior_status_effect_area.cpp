#include "game/ai/ai_behavior_status_effect_area.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/stage/stage.h"

namespace {

const float kTwoPi = 6.28318530717959f;

}  // namespace

AIBehaviorStatusEffectArea::AIBehaviorStatusEffectArea()
    : AIBehaviorBase("StatusEffectArea", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, 0, 0, {}, {}) {}

void AIBehaviorStatusEffectArea::OnGameStart(SOActor* actor) {
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    const KeyValueStore& keys = type->custom_key_values;
    ring_drawer.SetBitmap(keys.GetKeyValueBitmap("behavior_status_effect_area_indicator", nullptr));
    effect = ParticleEffectManager::GetEffect(keys.GetKeyValueString("behavior_status_effect_pfx", ""));
    radius = keys.GetKeyValueFloat("behavior_status_effect_area_radius", 0.0f);
    const char* type_id = keys.GetKeyValueString("behavior_status_effect_type", "NULL");
    const float value = keys.GetKeyValueFloat("behavior_status_effect_float_value", 0.0f);
    AddStatusEffectCapability(actor, type_id);
    continuous = keys.GetKeyValueBoolean("behavior_status_effect_continuous", true);
    const float duration = keys.GetKeyValueFloat("behavior_status_effect_duration", 1.1f * interval);
    MakeStatusEffectCommand(&command, actor, type_id, duration, value);
    target_kinds.Clear();
    target_kinds.Add(keys.GetKeyValueBoolean("behavior_status_effect_area_target_player", false) ? ACTOR_KIND_PLAYER
                                                                                                  : ACTOR_KIND_UNIT);
}

int AIBehaviorStatusEffectArea::GiveEffect(SOActor* actor) {
    Stage* stage = actor->stage;
    if (!stage) return 0;
    ActorResultArray* hits = QueryLivingActorsAroundActor(actor, &radius, target_kinds, nullptr);
    if (!hits) return 0;
    const int count = hits->count;
    SendStatusEffectCommandToActors(command, hits->items, hits->count, nullptr);
    if (stage->query_service) stage->query_service->ReleaseActorResultArray(hits);
    return count;
}

void AIBehaviorStatusEffectArea::SpawnEffect(SOActor* actor) {
    if (!effect || !actor->stage || !actor->stage->particle_system) return;
    ParticleSpawnParameters spawn;
    spawn.system = actor->stage->particle_system;
    for (int axis = 0; axis < 3; axis++) spawn.position[axis] = actor->transform.stage_position[axis];
    spawn.scale = radius / 100.0f;
    ParticleEffectManager::SpawnEffectWithParameters(effect, spawn);
}

void AIBehaviorStatusEffectArea::Think(SOActor* actor, float frame_time) {
    if (!continuous) return;
    ring_rotation += 0.2f * frame_time;
    if (ring_rotation > kTwoPi) ring_rotation -= kTwoPi;
    if (actor->HasIntervalElapsed(interval)) GiveEffect(actor);
    if (effect && actor->HasIntervalElapsed(effect_interval)) SpawnEffect(actor);
}

void AIBehaviorStatusEffectArea::OnCommand(SOActor* actor, Command* command_in) {
    if (!IsCommandWord(command_in, "trigger_status_effect_area")) return;
    GiveEffect(actor);
    SpawnEffect(actor);
}

void AIBehaviorStatusEffectArea::DrawEffects(SOActor* actor) {
    if (!continuous || !actor->HasFlag(SO_FLAG_ACTIVE) || actor->attributes.hit_points <= 0.0f) return;
    const float zero = 0.0f;
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetDepthDefault) {
        dr->graphics->DR_Graphics_SetDepthDefault(&zero);
    }
    const float color[4] = {1.0f, 1.0f, 1.0f, 0.3f};
    const float* p = actor->transform.stage_position;
    // The radius comes from the type file: kept within int range before it is truncated.
    const float ring_radius = radius > 1.0e6f ? 1.0e6f : (radius > 0.0f ? radius : 0.0f);
    ring_drawer.DrawDashedCircle(static_cast<int>(ring_radius), 30, color, false, p[0], p[1], -1.0f, 1.0f, 0.0f,
                                 ring_rotation);
}
